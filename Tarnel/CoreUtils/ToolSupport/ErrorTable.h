// Status codes: 32-bit values, 0 for success. Bits 31-30 give the severity (01 information,
// 10 warning, 11 error), bits 29-24 are 000001, bits 23-16 the facility and bits 15-0 the number.
// errorTable maps every defined code to its symbolic name; the name keys the message text in the
// "KolvarErrors" string table of the Tarnel bundle.
#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>

struct ErrorTableEntry {
    uint32_t code;  // host byte order
    char name[128]; // NUL-terminated ASCII, NUL-padded
};
static_assert(sizeof(ErrorTableEntry) == 132, "errorTable records are 132 bytes");

extern "C" {
// Every defined code, then one record with code 0 and an empty name.
extern const ErrorTableEntry errorTable[];
}
extern const size_t kErrorTableEntryCount; // without the terminating record

enum class StatusSeverity : uint32_t { Success = 0, Information = 1, Warning = 2, Error = 3 };

constexpr uint32_t kStatusSuccess = 0;

constexpr uint32_t MakeStatusCode(StatusSeverity severity, uint8_t facility, uint16_t number)
{
    return (uint32_t(severity) << 30) | (1u << 24) | (uint32_t(facility) << 16) | number;
}
constexpr StatusSeverity StatusCodeSeverity(uint32_t code) { return StatusSeverity(code >> 30); }
constexpr uint8_t StatusCodeFacility(uint32_t code) { return uint8_t((code >> 16) & 0xFF); }
constexpr uint16_t StatusCodeNumber(uint32_t code) { return uint16_t(code & 0xFFFF); }
constexpr bool StatusIsError(uint32_t code) { return StatusCodeSeverity(code) == StatusSeverity::Error; }

// The record of code, or null for 0 and for codes without one.
const ErrorTableEntry* FindErrorTableEntry(uint32_t code);
// The symbolic name; empty when the code has no record.
QString ErrorNameForCode(uint32_t code);
// The localised message text; empty when the code has no record or the table no text.
QString ErrorMessageForCode(uint32_t code);
// The code of a symbolic name, 0 when unknown.
uint32_t ErrorCodeForName(const QString& name);

// The names one source name takes under each file system of the disc image: ISO 9660 level 1 (an
// upper-case 8.3 name made unique by a numbered suffix), Joliet (forbidden characters removed,
// composed, at most 64 UCS-2 characters) and UDF (the composed name as an OSTA compressed Unicode
// identifier). Names are UTF-16 strings; results are new strings the caller owns.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>

// A 16-bit count and up to 255 UTF-16 code units.
struct ZVLUniStr255 {
    uint16_t length = 0;
    char16_t unicode[255] = {};
};

class UniqueNameGenerator {
public:
    explicit UniqueNameGenerator(const std::u16string& key);
    ~UniqueNameGenerator();

    void Reset();
    // The name itself when no equal name was given out in the current set, else its first free
    // mangled form ("_002", "_003" …); the result is recorded. A new context starts a new set.
    std::u16string ProcessFilename(const std::u16string& name, const void* context, unsigned char unused = 0);

    // Mode 0 keeps the code units; modes 2 and 3 decompose them canonically.
    static void CFStringToZVLUniStr255(const std::u16string& name, ZVLUniStr255& buffer, int mode);
    static std::u16string MangleName(const std::u16string& name, const std::u16string& key, uint32_t number);
    static void AppendMangleCode(ZVLUniStr255& buffer, uint32_t number, uint32_t longestNamePart, uint32_t longestWhole,
                                 bool trailingDotIsExtension);
    static void RemapBadNames(ZVLUniStr255& buffer);
    // Moves the extension (with its ".") out of the buffer; false when there is none.
    static bool ExtractExtension(ZVLUniStr255& buffer, ZVLUniStr255& extension, bool trailingDotIsExtension);

private:
    std::u16string mKey;
    const void* mContext = nullptr;
    std::unique_ptr<std::set<std::u16string>> mTakenNames;
};

void InitStringConversion();

class ISOLevelOneName {
public:
    static std::u16string GenerateFromCFString(const std::u16string& name, bool isDirectory);
    static std::u16string GenerateFromZVLUniStr255(const ZVLUniStr255& buffer, bool isDirectory);
    static std::u16string MangleName(const std::u16string& name, uint32_t number);
};

// The other name classes mangle by the common rule with their own limits; they generate no names.
class ISOLevelTwoName {
public:
    static std::u16string GenerateFromCFString(const std::u16string&) { return {}; }
    static std::u16string MangleName(const std::u16string& name, uint32_t number);
};
class JolietName {
public:
    static std::u16string GenerateFromCFString(const std::u16string&) { return {}; }
    static std::u16string MangleName(const std::u16string& name, uint32_t number);
};
class UDFName {
public:
    static std::u16string GenerateFromCFString(const std::u16string&) { return {}; }
    static std::u16string MangleName(const std::u16string& name, uint32_t number);
};
class ZVLPlusName {
public:
    static std::u16string GenerateFromCFString(const std::u16string& name);
    static std::u16string GenerateFromZVLUniStr255(const ZVLUniStr255& buffer);
    static std::u16string MangleName(const std::u16string& name, uint32_t number);
};

class UUnicodeNormalizer {
public:
    // Fills exactly outBytes bytes: each character as 0x00 and the character, then 0x00 and pad.
    static void AsciiToFixedUnicode(char* out, unsigned long outBytes, const char* text, unsigned long textLength,
                                    char pad);
    // The name without the characters Joliet forbids, "/" as "-", and only its last ".".
    static void FixupJolietString(std::u16string& out, const std::u16string& name);
    // The name in Normalization Form C as big-endian UCS-2; length gets the bytes written (at most
    // maxBytes unless it is 0).
    static void UnicodeNormalize(char* out, unsigned long& length, const std::u16string& name, unsigned long maxBytes);
    // The composed name as an OSTA compressed Unicode identifier (compression ID 8 or 16). On entry
    // length is the room of out; on return the bytes written (0 for an empty name).
    static void UnicodeNormalizeAndCompressName(uint8_t* out, unsigned long& length, const std::u16string& name);
};

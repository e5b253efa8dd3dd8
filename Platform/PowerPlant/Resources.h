// Resources of the class library: string lists read by id and index, single strings by id, and
// typed binary resources by four-character type and id, from one resource file per process.
//
// A resource file is a property list (see docs/formats.md, "Resource files"):
//   "STR#" : { "<id>": [ "text", ... ] }          string lists, entries counted from 1
//   "STR " : { "<id>": "text" }                   single strings
//   "<type>" : { "<id>": data or [ [n, n, ...], ... ] }   binary resources; rows of integers are
//                                                  stored as big-endian 16-bit words, and a type
//                                                  whose rows carry a count ("DvEr") starts with it
#pragma once

#include "PowerPlant/LException.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace PowerPlant {

// Error numbers the resource calls raise (as LException).
constexpr int32_t kResNotFound = -192;
constexpr int32_t kResFileNotOpen = -193;

// Opens the process-wide resource file; a later call replaces it. Returns false when the file
// cannot be read (the previous one stays).
bool OpenResourceFile(const std::string& path);
bool ResourceFileIsOpen();
void CloseResourceFile();

// Entry index (from 1) of string list listId as a counted string; empty when missing.
void GetIndString(unsigned char* out, int16_t listId, int16_t index);
// The single string resource id ('STR '); nothing when missing.
std::optional<std::string> GetStringResource(int16_t id);
// A binary resource; nothing when missing.
std::optional<std::vector<uint8_t>> GetResource(uint32_t type, int16_t id);
// The same, raising LException(kResNotFound) when missing (the loader's behaviour).
std::vector<uint8_t> GetResourceOrThrow(uint32_t type, int16_t id);

} // namespace PowerPlant

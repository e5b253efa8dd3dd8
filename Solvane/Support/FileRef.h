// How the disc-image code refers to items of the file system. A file reference is an absolute path;
// the catalog information is what the image needs of an item. Linux files have no resource fork and no
// browser information: their resource fork is empty and their file-manager records are zero, except
// that items whose names begin with "." carry the invisible flag, as the desktop hides them.
#pragma once

#include <cstdint>
#include <string>

struct FSRef {
    std::string path; // absolute path; empty for "no item"
    bool IsValid() const { return !path.empty(); }
};

// A UTC date in seconds since 1904-01-01 00:00:00 (48 bits) and a 1/65536 fraction; all zero is "no date".
struct UTCDateTime {
    uint16_t highSeconds = 0;
    uint32_t lowSeconds = 0;
    uint16_t fraction = 0;
    bool IsZero() const { return highSeconds == 0 && lowSeconds == 0 && fraction == 0; }
    int64_t Seconds() const { return (int64_t(highSeconds) << 32) | lowSeconds; }
};

// Seconds from 1904-01-01 to 1970-01-01.
constexpr int64_t kSecondsFrom1904To1970 = 2082844800LL;

enum : uint16_t { kFSNodeIsDirectoryMask = 0x0010 };
enum : uint16_t { kFinderFlagIsInvisible = 0x4000 };

struct FSCatalogInfo {
    uint16_t nodeFlags = 0;
    UTCDateTime createDate;
    UTCDateTime contentModDate;
    uint8_t finderInfo[16] = {};    // file (or folder) information record, big-endian fields
    uint8_t extFinderInfo[16] = {}; // extended record
    uint64_t dataLogicalSize = 0;
    uint64_t rsrcLogicalSize = 0;
    uint64_t rsrcPhysicalSize = 0;

    bool IsDirectory() const { return (nodeFlags & kFSNodeIsDirectoryMask) != 0; }
    uint16_t FinderFlags() const { return uint16_t(finderInfo[8] << 8 | finderInfo[9]); }
};

// Fills the catalog information (and the item's UTF-16 name when asked); 0 or a platform error number.
int32_t FSGetCatalogInfo(const FSRef& ref, FSCatalogInfo& info, std::u16string* name = nullptr);
// The reference of a POSIX path; false when nothing exists there.
bool FSPathMakeRef(const std::string& path, FSRef& ref);

// UTF-8 (the system's 8-bit encoding here) to UTF-16 and back. Invalid input bytes become U+FFFD.
std::u16string UTF8ToUTF16(const std::string& text);
std::string UTF16ToUTF8(const std::u16string& text);

#include "Support/FileRef.h"

#include "Support/LException.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <sys/xattr.h>

namespace {

UTCDateTime DateFromTimespec(const struct timespec& ts)
{
    UTCDateTime date;
    int64_t seconds = int64_t(ts.tv_sec) + kSecondsFrom1904To1970;
    if (seconds < 0)
        return date;
    date.highSeconds = uint16_t(seconds >> 32);
    date.lowSeconds = uint32_t(seconds);
    date.fraction = uint16_t((uint64_t(ts.tv_nsec) << 16) / 1000000000ULL);
    return date;
}

std::string LastComponent(const std::string& path)
{
    size_t end = path.find_last_not_of('/');
    if (end == std::string::npos)
        return "/";
    size_t start = path.find_last_of('/', end);
    return path.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1) + 1);
}

} // namespace

// The extended attribute that keeps a file's 32 bytes of file-manager information where one was set.
extern const char kFinderInfoAttribute[] = "user.com.tovarin.FinderInfo";

int32_t FSGetCatalogInfo(const FSRef& ref, FSCatalogInfo& info, std::u16string* name)
{
    info = FSCatalogInfo();
    struct stat st;
    if (!ref.IsValid() || ::stat(ref.path.c_str(), &st) != 0)
        return kFileNotFoundErr;
    info.nodeFlags = S_ISDIR(st.st_mode) ? kFSNodeIsDirectoryMask : 0;
    info.contentModDate = DateFromTimespec(st.st_mtim);
    info.createDate = info.contentModDate; // Linux file systems do not all keep a birth time
    if (S_ISREG(st.st_mode))
        info.dataLogicalSize = uint64_t(st.st_size);
    uint8_t stored[32];
    if (::getxattr(ref.path.c_str(), kFinderInfoAttribute, stored, sizeof stored) == ssize_t(sizeof stored)) {
        std::memcpy(info.finderInfo, stored, 16);
        std::memcpy(info.extFinderInfo, stored + 16, 16);
    }
    std::string leaf = LastComponent(ref.path);
    if (!leaf.empty() && leaf[0] == '.' && leaf != "." && leaf != "..") {
        uint16_t flags = info.FinderFlags() | kFinderFlagIsInvisible;
        info.finderInfo[8] = uint8_t(flags >> 8);
        info.finderInfo[9] = uint8_t(flags);
    }
    if (name)
        *name = UTF8ToUTF16(leaf);
    return 0;
}

bool FSPathMakeRef(const std::string& path, FSRef& ref)
{
    struct stat st;
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return false;
    ref.path = path;
    while (ref.path.size() > 1 && ref.path.back() == '/')
        ref.path.pop_back();
    return true;
}

std::u16string UTF8ToUTF16(const std::string& text)
{
    std::u16string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        uint32_t cp = 0xFFFD;
        size_t len = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            len = 2;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
        }
        if (len > 1) {
            if (i + len > text.size()) {
                len = 1;
            } else {
                cp = c & (0xFF >> (len + 1));
                bool ok = true;
                for (size_t k = 1; k < len; ++k) {
                    unsigned char cc = static_cast<unsigned char>(text[i + k]);
                    if ((cc & 0xC0) != 0x80) {
                        ok = false;
                        break;
                    }
                    cp = (cp << 6) | (cc & 0x3F);
                }
                if (!ok) {
                    cp = 0xFFFD;
                    len = 1;
                }
            }
        }
        if (cp >= 0x10000 && cp <= 0x10FFFF) {
            cp -= 0x10000;
            out.push_back(char16_t(0xD800 + (cp >> 10)));
            out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(char16_t(cp > 0x10FFFF ? 0xFFFD : cp));
        }
        i += len;
    }
    return out;
}

std::string UTF16ToUTF8(const std::u16string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t cp = text[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out.push_back(char(cp));
        } else if (cp < 0x800) {
            out.push_back(char(0xC0 | (cp >> 6)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(char(0xE0 | (cp >> 12)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (cp >> 18)));
            out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

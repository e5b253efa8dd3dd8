// The exception that the disc-image and output code raises for platform failures: it carries the
// platform's (negative, 16-bit style) error number or one of the output codes, never a status code.
#pragma once

#include <cstdint>
#include <exception>

// Platform error numbers that the disc-image code raises or maps to.
enum : int32_t {
    kUserAbortErr = -27,         // the user cancelled or the run was aborted
    kDiskFullErr = -34,          // not enough space on the destination
    kIOErr = -36,                // input/output error
    kEOFErr = -39,               // end of file or of the ring buffer's data
    kFileNotFoundErr = -43,      // no such file or folder
    kParamErr = -50,             // bad argument
    kNotAFileErr = -1302,        // a folder where a file was expected
    kURLUnresolvedErr = -4960,   // a location that does not name a parent and a name
    kUniqueNameExhaustedErr = static_cast<int32_t>(0x80020102),
};

class LException : public std::exception {
public:
    explicit LException(int32_t code) : m_code(code) {}
    int32_t GetErrorCode() const { return m_code; }
    const char* what() const noexcept override { return "LException"; }

private:
    int32_t m_code;
};

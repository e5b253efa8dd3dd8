// The class library's exception: a 32-bit error code and an optional message kept as a counted
// string (one length byte, up to 255 bytes of 8-bit text).
#pragma once

#include <cstdint>
#include <exception>
#include <string>

using Str255 = unsigned char[256];

class LException : public std::exception {
public:
    explicit LException(int32_t errorCode, const unsigned char* message = nullptr);
    LException(const LException&) = default;
    LException& operator=(const LException&) = default;
    ~LException() override = default;

    int32_t GetErrorCode() const { return mErrorCode; }
    const unsigned char* GetErrorString() const { return mErrorString; }
    void SetErrorString(const unsigned char* message);
    // The message as C text (empty when there is none).
    const char* what() const noexcept override;

protected:
    int32_t mErrorCode;
    mutable Str255 mErrorString; // filled on demand by subclasses that describe their code

private:
    mutable std::string mWhat;
};

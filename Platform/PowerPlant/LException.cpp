#include "PowerPlant/LException.h"

#include <cstring>

LException::LException(int32_t errorCode, const unsigned char* message) : mErrorCode(errorCode)
{
    mErrorString[0] = 0;
    SetErrorString(message);
}

void LException::SetErrorString(const unsigned char* message)
{
    if (!message) {
        mErrorString[0] = 0;
        return;
    }
    std::memmove(mErrorString, message, size_t(message[0]) + 1);
}

const char* LException::what() const noexcept
{
    mWhat.assign(reinterpret_cast<const char*>(mErrorString + 1), mErrorString[0]);
    return mWhat.c_str();
}

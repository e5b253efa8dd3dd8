// Error numbers that the disc-image and output code raises as the class library's LException
// (the platform's negative, 16-bit style numbers and the output codes, never status codes).
#pragma once

#include "PowerPlant/LException.h"

#include <cstdint>

enum : int32_t {
    kUserAbortErr = -27,         // the user cancelled or the run was aborted
    kDiskFullErr = -34,          // not enough space on the destination
    kIOErr = -36,                // input/output error
    kEOFErr = -39,               // end of file or of the ring buffer's data
    kFileNotFoundErr = -43,      // no such file or folder
    kParamErr = -50,             // bad argument
    kNoDestinationErr = -60,     // the build failed or no destination was chosen
    kImageErr = -67,             // the disc image (or its layer break) is not valid
    kNotAFileErr = -1302,        // a folder where a file was expected
    kURLUnresolvedErr = -4960,   // a location that does not name a parent and a name
    kIllegalHDFileNameErr = 82,  // a file name in a DVD folder that looks like a broken HD DVD name
    kUniqueNameExhaustedErr = static_cast<int32_t>(0x80020102),
};

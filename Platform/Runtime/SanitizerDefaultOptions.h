// The sanitizer runtimes' default options (Runtime/SanitizerStart.h), defined for the program that includes
// this: each program includes it in exactly one of its files (the test programs in Platform/tests/TestHome.cpp,
// the program's sanitizer build in Vantaro/SanitizerRun.cpp). In a build without sanitizers nothing calls them.
#pragma once

#include "SanitizerStart.h"

extern "C" {
// The sanitizer runtimes look these up in the program.
__attribute__((visibility("default"), used)) VANTARO_SANITIZER_EARLY const char* __asan_default_options()
{
    return Platform::SanitizerStart::asanOptions();
}
__attribute__((visibility("default"), used)) VANTARO_SANITIZER_EARLY const char* __lsan_default_options()
{
    return Platform::SanitizerStart::lsanOptions();
}
__attribute__((visibility("default"), used)) const char* __ubsan_default_options()
{
    return Platform::SanitizerStart::kUbsanOptions;
}
}

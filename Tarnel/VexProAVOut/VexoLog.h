// Logging of the professional video-output classes: each message begins with the class and the
// operation and reaches the system log when the module level reaches the message's level (0 errors,
// 1 information, 2 per-frame detail).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

extern std::atomic<int> vexoLogLevel;

void vexoLog(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// A four-character code as its text, for "'%4.4s'" in messages (non-printing bytes become '?').
std::string vexoCodeText(uint32_t code);

constexpr uint32_t vexoFourCC(const char (&s)[5])
{
    return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 | uint8_t(s[3]);
}

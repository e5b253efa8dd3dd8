// Global object ids: 12 bytes made from the user, the process, a sequence counter, the clock and the
// host, so that ids made on different machines, by different users or processes, or at different
// moments do not collide in practice; within one process they never repeat. The 24-digit
// hexadecimal text form keys an object's record in a property-list archive.
//
// Bytes: 0 uid bits 0-7, 1 pid bits 0-7, 2-3 sequence (big-endian), 4-7 seconds since
// 2001-01-01 UTC (big-endian), 8 uid bits 8-15, 9-11 host id bits 16-23, 8-15, 0-7.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

class NorvGlobalID {
public:
    // A new id.
    NorvGlobalID();
    // The id spelled by a 24-character hexadecimal string; nothing for another length.
    static std::optional<NorvGlobalID> initWithHexString(const QString& string);
    static NorvGlobalID fromBytes(const std::array<uint8_t, 12>& bytes);

    QString hexString() const;
    QString description() const { return hexString(); }
    const std::array<uint8_t, 12>& bytes() const { return _bytes; }
    uint32_t hash() const;
    bool operator==(const NorvGlobalID& other) const { return _bytes == other._bytes; }

    // For tests only: a fixed clock (nothing: the real one), so that a burst of ids within one
    // second can be checked without waiting on the clock. Setting it forgets the last time used.
    static void _setClockForTesting(std::optional<uint32_t> secondsSince2001);

private:
    struct Uninitialized {};
    explicit NorvGlobalID(Uninitialized) {}
    std::array<uint8_t, 12> _bytes{};
};

inline size_t qHash(const NorvGlobalID& id, size_t seed = 0)
{
    return id.hash() ^ seed;
}

#include "NorvSupport/NorvCore/NorvGlobalID.h"

#include <cstdlib>
#include <ctime>
#include <mutex>
#include <unistd.h>

namespace {

constexpr int64_t kNorvGlobalIDSecondsFrom1970To2001 = 978307200;

struct Generator {
    std::mutex mutex;
    std::array<uint8_t, 12> templateBytes{};
    uint16_t sequence = 0;
    uint32_t lastTime = 0;
    uint16_t firstSequenceForLastTime = 0;
    std::optional<uint32_t> testClock;
    random_data randomState{};
    char randomBuffer[64]{};
};

uint32_t secondsSince2001()
{
    return uint32_t(int64_t(time(nullptr)) - kNorvGlobalIDSecondsFrom1970To2001);
}

Generator& generator()
{
    static Generator* g = [] {
        auto* gen = new Generator;
        const uint32_t uid = uint32_t(getuid());
        gen->templateBytes[1] = uint8_t(getpid());
        gen->templateBytes[0] = uint8_t(uid);
        uint32_t host = uint32_t(gethostid());
        if (host == 0x7F000001u)
            host = 0;
        // A generator of our own, seeded as the ids require, leaves the process's random() alone.
        const uint32_t seed = secondsSince2001() ^ ((uint32_t(gen->templateBytes[1]) << 16) | host);
        initstate_r(seed, gen->randomBuffer, sizeof gen->randomBuffer, &gen->randomState);
        if (host == 0) {
            int32_t r = 0;
            random_r(&gen->randomState, &r);
            host = uint32_t(r);
        }
        gen->templateBytes[8] = uint8_t(uid >> 8);
        gen->templateBytes[9] = uint8_t(host >> 16);
        gen->templateBytes[10] = uint8_t(host >> 8);
        gen->templateBytes[11] = uint8_t(host);
        int32_t r = 0;
        random_r(&gen->randomState, &r);
        gen->sequence = uint16_t(r);
        return gen;
    }();
    return *g;
}

int digitValue(char16_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    return 0;
}

} // namespace

NorvGlobalID::NorvGlobalID()
{
    Generator& g = generator();
    std::lock_guard lock(g.mutex);
    const uint32_t t = g.testClock.value_or(secondsSince2001());
    ++g.sequence;
    uint32_t used;
    if (g.lastTime < t) {
        g.firstSequenceForLastTime = g.sequence;
        g.lastTime = t;
        used = t;
    } else {
        // All 65,536 sequence numbers used within one time value: borrow the next second.
        if (g.sequence == g.firstSequenceForLastTime)
            ++g.lastTime;
        used = g.lastTime;
    }
    _bytes = g.templateBytes;
    _bytes[2] = uint8_t(g.sequence >> 8);
    _bytes[3] = uint8_t(g.sequence);
    _bytes[4] = uint8_t(used >> 24);
    _bytes[5] = uint8_t(used >> 16);
    _bytes[6] = uint8_t(used >> 8);
    _bytes[7] = uint8_t(used);
}

void NorvGlobalID::_setClockForTesting(std::optional<uint32_t> seconds)
{
    Generator& g = generator();
    std::lock_guard lock(g.mutex);
    g.testClock = seconds;
    g.lastTime = 0;
}

std::optional<NorvGlobalID> NorvGlobalID::initWithHexString(const QString& string)
{
    if (string.size() != 24)
        return std::nullopt;
    NorvGlobalID id{Uninitialized{}};
    for (int i = 0; i < 12; ++i)
        id._bytes[i] = uint8_t(((digitValue(string.at(2 * i).unicode()) * 16) & 0xFF) |
                               digitValue(string.at(2 * i + 1).unicode()));
    return id;
}

NorvGlobalID NorvGlobalID::fromBytes(const std::array<uint8_t, 12>& bytes)
{
    NorvGlobalID id{Uninitialized{}};
    id._bytes = bytes;
    return id;
}

QString NorvGlobalID::hexString() const
{
    static const char digits[] = "0123456789ABCDEF";
    QString s(24, Qt::Uninitialized);
    for (int i = 0; i < 12; ++i) {
        s[2 * i] = QLatin1Char(digits[_bytes[i] >> 4]);
        s[2 * i + 1] = QLatin1Char(digits[_bytes[i] & 15]);
    }
    return s;
}

uint32_t NorvGlobalID::hash() const
{
    uint32_t h = 0;
    for (int w = 0; w < 3; ++w)
        h ^= uint32_t(_bytes[4 * w]) | (uint32_t(_bytes[4 * w + 1]) << 8) | (uint32_t(_bytes[4 * w + 2]) << 16) |
             (uint32_t(_bytes[4 * w + 3]) << 24);
    return h;
}

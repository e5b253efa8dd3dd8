#include "AudioSystem.h"

#include <atomic>
#include <utility>

namespace Platform {

namespace {
std::atomic<AudioSystem*> installedSystem { nullptr };
}

AudioSystem& AudioSystem::current()
{
    AudioSystem* system = installedSystem.load();
    return system ? *system : machine();
}

void AudioSystem::setCurrent(AudioSystem* system) { installedSystem = system; }

void swapSampleBytes(void* data, uint32_t bytes, uint32_t bytesPerSample)
{
    if (bytesPerSample < 2 || bytesPerSample > 4)
        return;
    auto* p = static_cast<uint8_t*>(data);
    for (uint32_t i = 0; i + bytesPerSample <= bytes; i += bytesPerSample)
        for (uint32_t a = i, b = i + bytesPerSample - 1; a < b; ++a, --b)
            std::swap(p[a], p[b]);
}

} // namespace Platform

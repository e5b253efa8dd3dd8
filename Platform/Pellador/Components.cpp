#include "Components.h"

#include <iterator>

struct QAVVimoComponentRecord {
    QAVVimoComponentDescription description;
    bool (*available)();
};

struct QAVVimoComponentInstanceRecord {
    std::unique_ptr<Platform::AudioOutputUnit> unit;
};

namespace {

bool hasDefaultOutput()
{
    std::vector<Platform::AudioDeviceDescription> devices;
    Platform::AudioDeviceID defaultOutput = 0;
    return Platform::AudioSystem::current().devices(devices, defaultOutput) && defaultOutput != 0;
}

const QAVVimoComponentRecord registry[] = {
    { { kQAVVimoAudioOutputComponentType, kQAVVimoDefaultOutputSubType, kQAVVimoPlatformManufacturer, 0, 0 },
      &hasDefaultOutput },
};

bool matches(const QAVVimoComponentDescription& have, const QAVVimoComponentDescription& want)
{
    return (!want.componentType || want.componentType == have.componentType)
           && (!want.componentSubType || want.componentSubType == have.componentSubType)
           && (!want.componentManufacturer || want.componentManufacturer == have.componentManufacturer)
           && (have.componentFlags & want.componentFlagsMask) == (want.componentFlags & want.componentFlagsMask);
}

} // namespace

QAVVimoComponent QAVVimoFindNextComponent(QAVVimoComponent previous, const QAVVimoComponentDescription* description)
{
    const QAVVimoComponentRecord* it = previous ? previous + 1 : std::begin(registry);
    if (it < std::begin(registry) || it > std::end(registry))
        return nullptr;
    const QAVVimoComponentDescription any;
    for (; it != std::end(registry); ++it)
        if (matches(it->description, description ? *description : any) && it->available())
            return it;
    return nullptr;
}

int16_t QAVVimoOpenAComponent(QAVVimoComponent component, QAVVimoComponentInstance* instance)
{
    if (!component || !instance)
        return -50;
    *instance = nullptr;
    auto unit = Platform::AudioOutputUnit::openDefault();
    if (!unit)
        return -2010;
    *instance = new QAVVimoComponentInstanceRecord { std::move(unit) };
    return 0;
}

int16_t QAVVimoCloseComponent(QAVVimoComponentInstance instance)
{
    if (!instance)
        return -50;
    delete instance;
    return 0;
}

Platform::AudioOutputUnit* QAVVimoGetAudioOutputUnit(QAVVimoComponentInstance instance)
{
    return instance ? instance->unit.get() : nullptr;
}

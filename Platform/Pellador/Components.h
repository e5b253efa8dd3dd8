// Components of the media framework found by type, subtype and manufacturer, opened and closed. The
// registry is closed: the default audio output unit ('auou' 'def ' from the platform vendor) is the
// component these calls serve; its instance gives the unit.
#pragma once

#include "Audio/AudioOutputUnit.h"

#include <cstdint>

constexpr uint32_t kQAVVimoAudioOutputComponentType = Platform::fourCC("auou");
constexpr uint32_t kQAVVimoDefaultOutputSubType = Platform::fourCC("def ");
constexpr uint32_t kQAVVimoPlatformManufacturer = Platform::fourCC("appl");

// Zero fields match anything; componentFlags are compared under componentFlagsMask.
struct QAVVimoComponentDescription {
    uint32_t componentType = 0;
    uint32_t componentSubType = 0;
    uint32_t componentManufacturer = 0;
    uint32_t componentFlags = 0;
    uint32_t componentFlagsMask = 0;
};

struct QAVVimoComponentRecord;
using QAVVimoComponent = const QAVVimoComponentRecord*;
struct QAVVimoComponentInstanceRecord;
using QAVVimoComponentInstance = QAVVimoComponentInstanceRecord*;

// The next registered component after `previous` (null: from the first) that matches; null when none
// does. The default output is registered only while the audio system has a default output.
QAVVimoComponent QAVVimoFindNextComponent(QAVVimoComponent previous, const QAVVimoComponentDescription* description);
// 0 with the instance; -50 without a component or a place for the instance; -2010 when it cannot open.
int16_t QAVVimoOpenAComponent(QAVVimoComponent component, QAVVimoComponentInstance* instance);
int16_t QAVVimoCloseComponent(QAVVimoComponentInstance instance);
// The output unit of an audio output instance, null for any other.
Platform::AudioOutputUnit* QAVVimoGetAudioOutputUnit(QAVVimoComponentInstance instance);

// What the interface's tables, outlines, inspectors and bindings ask every model object: display
// texts for the bin's columns, an asset's usability status, how a play cursor steps through an
// object, and a property's value by its persistent name. Thin answers over the model's own
// accessors; the texts come from the "AssetBin" table. Main thread only.
//
//   QAVAdditions::sizeValue(1536);                      // "1.50 KB"
//   QAVAdditions::aspectStringForFrameSize(720, 480);   // "3:2"
#pragma once

#include "DataObjects/DVDObjectID.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <optional>

class DVDAsset;
class Tarnelobject;

namespace QAVAdditions {

// ---- Display texts ----
// Below 1024 the byte count; then kilobytes, megabytes (from 2^20) and gigabytes (from 2^30) with
// two decimals and the localised unit.
QString sizeValue(uint64_t bytes);
// The frame size reduced to lowest terms, "w:h"; none for an empty size.
QString aspectStringForFrameSize(int width, int height);
// "w × h".
QString frameSizeString(int width, int height);
// The colour mode's text (1 grayscale, 2 indexed, 3 RGB, 4 CMYK, 7 multichannel, 8 duotone, 9 Lab)
// filled with the bit depth.
QString bitDepthString(int colourMode, int bitDepth);
// 1 PAL, 2 NTSC, anything else unknown.
QString broadcastEncodingString(int tvSystem);

// ---- Status ----
enum UsabilityStatus : int32_t {
    kStatusInProgress = -1, // encoding or parsing: the bin shows the percentage
    kStatusUnusable = 0,
    kStatusWaiting = 1,
    kStatusNotNow = 2,
    kStatusReady = 3,
};
// An asset whose file is missing is unusable. A movie file that must be encoded is ready once
// encoded, unusable with an unacceptable error, not encoded now when background encoding is not
// allowed, waiting while no encoding runs, else in progress; one that must be parsed is ready past
// 99 percent. A movie's sound is ready once encoded, unusable with an error, not encoded now when
// the encoding mode is not 0, else waiting or in progress. Other assets are ready once fully
// processed, else in progress.
int32_t usabilityStatus(DVDAsset& asset);
// The percentage an asset in progress shows.
double percentEncodedValue(DVDAsset& asset);
// The bin's order: 4 - status for 0 to 3, -(percent + 1) while in progress.
double statusSortValue(int32_t status, double percent);

// ---- Clip slices ----
// By the asset's class: picture 1, video 2, audio by format (8 -> 4; 7, 9, 11 -> 5; else 3). An
// asset of none of these answers none and logs the request rather than failing the caller.
std::optional<int32_t> clipSlice(DVDAsset& asset);
int32_t clipSliceForAudioFormat(int32_t format);

// ---- Key-value access ----
// The value of the property whose persistent name is key; none (logged) for a key that names no
// property, so that a binding asking for an unknown key gets an empty value.
QVariant valueForKey(const Tarnelobject& object, const QString& key);

// ---- Stepping a play cursor (27 MHz DVD time) ----
enum StepAmount { kStepFrame = 0, kStepGOP = 1, kStepSecond = 2, kStepMarker = 3 };
// One step of `step` forwards (never past endTime) or backwards (never below 0).
uint64_t stepTime(uint64_t time, uint64_t step, bool forward, uint64_t endTime);
// A video asset's step: a second is ceil(frames per second) frames, anything else one frame.
uint64_t videoAssetStep(int amount, uint64_t timePerFrame, double framesPerSecond);
// The last time a cursor may step to: the duration less one frame, 0 when shorter.
uint64_t endTimeForStepping(uint64_t duration, uint64_t timePerFrame);

// ---- Script commands ----
// Command type 2 with argument-2 type 3 or 4, and command types 6 and 9.
bool isArgumentOneUnpartitioned(int32_t commandType, int32_t argument2Type);
// For "Argument1" (when argument one is unpartitioned), "AudioGPRM", "AngleGPRM" and
// "SubtitleGPRM": a value that names none of the 16-bit register cells becomes "".
QVariant validatedScriptCommandValue(const QString& key, const QVariant& value, const QStringList& cellNames,
                                     bool argumentOneUnpartitioned);

} // namespace QAVAdditions

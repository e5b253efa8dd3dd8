// The assets bin's per-class answers: each asset class gives its own display texts (type, path,
// timecodes, aspect, frame size and rate, channels, bit depth, layers, TV system, chapters), its
// usage and status images, and its progress while it is parsed or encoded. An answer a class does
// not give is an empty string (or an invalid variant for numbers). Main thread only.
//
//   QAVAdditions::aspectString(asset);          // "16:9" for a widescreen MPEG-2 stream
//   QAVAdditions::assetIsUsedValue(project, a); // 0 when a track or menu uses it
#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <QVariant>
#include <cstdint>

class DVDAsset;
class DVDAudioAsset;
class VEZIProject;

namespace QAVAdditions {

// ---- Texts ----
QString typeString(const DVDAsset& asset);
// The file's path in the user's display form.
QString displayPathString(const DVDAsset& asset);
// The file size as a size text, and as a number.
QString sizeValue(DVDAsset& asset);
uint64_t fileSizeValue(DVDAsset& asset);
// The timecode format the asset's times are shown in: an audio or video asset's own, else 11.
int32_t timeCodeFormat(const DVDAsset& asset);
uint64_t duration(DVDAsset& asset);
// The duration as a timecode text; empty for an MPEG stream that is not ready for use yet.
QString durationDVDTimecode(DVDAsset& asset);
// An audio or video asset's start time as a timecode text; empty for other assets.
QString startDVDTimecode(DVDAsset& asset);
// Pictures: "Retain" when they keep their aspect ratio. Movie files: the frame size in lowest
// terms ("3:2", "16:9"), except HDV and H.264 movies, which like other video streams answer the
// name of their aspect-ratio choice.
QString aspectString(DVDAsset& asset);
// "w × h" of pictures and video; empty for others.
QString frameSizeString(DVDAsset& asset);
QSize frameSize(DVDAsset& asset);
// Audio: the sample rate of the sound's own file (the disc's where the file's is unknown); video:
// the frame rate (double). Invalid for others.
QVariant frameRateValue(DVDAsset& asset);
// Audio: the sample rate of the sound's own file, with "(converted to 48000 for the disc)" when the
// disc takes it at another rate; grouped digits ("22,050") when asked. Empty for others.
QString sampleRateString(DVDAsset& asset, bool grouped);
// Audio: the channel count of the sound's own file, with what the disc gets when that differs
// ("1 (converted to 2 for the disc)", "6 (mixed down to 2 for the disc)"), or the coding mode's
// name for modes 7 and 9.
QString numberChannelsString(DVDAsset& asset);
// Pictures: the colour mode's text with the bit depth.
QString bitDepthString(DVDAsset& asset);
// Pictures with layers: the layer count; invalid otherwise.
QVariant numberLayersValue(DVDAsset& asset);
// Video: the TV system's name.
QString broadcastEncodingString(DVDAsset& asset);
// Movie files: their chapter markers; MPEG-2 streams with markers: their markers. Empty otherwise.
QString numberChaptersString(DVDAsset& asset);

// ---- Use and status ----
// 0 when the project refers to the asset, 1 when it does not.
int assetIsUsedValue(VEZIProject& project, const DVDAsset& asset);
// The bin's usage image: index 0 (a mark) when used, index 1 (blank) when not.
QImage assetIsUsed(VEZIProject& project, const DVDAsset& asset);
QImage usageImage(int index);
// The status image (0 unusable, 1 waiting, 2 not encoded now, 3 ready); null for other values.
QImage imageForStatus(int32_t status);
// The percentage (a number) while the asset is in progress, else its status image.
QVariant progressStatusObject(DVDAsset& asset);
// Audio: the encoding percent while encoding, else 100 when encoded, else 0.
double progressValueForEncoding(const DVDAudioAsset& asset);

} // namespace QAVAdditions

// The messages between the application and its encoder server programs, byte for byte. Numbers are
// in host order (both sides run on one machine), strings UTF-16 code units without terminators. The
// fields that once held the sender's addresses of areas of the message hold those areas' offsets
// within the message, so a message means the same in any process; receivers locate the areas by the
// lengths and check them against the message's size.
#pragma once

#include "DVDUtils/EncodingBridge/Vimo2MPEGBridge.h"
#include "Media/DecodeDamage.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

// Message ids of the ports.
enum : int32_t {
    eSERVER_ENCODE = 4,
    eCLIENT_PROGRESS = 5,
    eSERVER_QUIT = 11,
    eSERVER_STOP = 13,
    eSERVER_CANCEL = 14,
};

namespace ServerMessages {

inline constexpr int kHeaderSize = 20;
inline constexpr int kMovieEncodeRequestSize = 116; // without paths and markers
inline constexpr int kAudioExportRequestSize = 44;
inline constexpr int kEncodeReplySize = 12;
inline constexpr int kAssetCommandRequestSize = 28;
// A stop or cancel that names the encode it is meant for: the encode message's request number follows.
inline constexpr int kAssetCommandWithEncodeSize = 36;
inline constexpr int kProgressMessageSize = 32;
inline constexpr int kMarkerRecordSize = 12;

// The result of an encode whose server answered in another form than a 12-byte reply.
inline constexpr int16_t kBadServerReply = -4;

inline const QString kClientPortName = QStringLiteral("QAV Client Application");
inline const QString kEncoderServerPortName = QStringLiteral("QAV Encoder Server");
inline const QString kAudioEncoderServerPortName = QStringLiteral("QAV Audio Encoder Server");

struct RequestHeader {
    uint32_t firstWord = 1;
    int32_t pid = 0;
    uint64_t refNum = 0;
    bool noAnswer = false;
};

// Writes the header into the first 20 bytes of message (which must be at least that long).
void writeHeader(QByteArray& message, const RequestHeader& header);
std::optional<RequestHeader> readHeader(const QByteArray& message);

// A marker of the movie as the request carries it: its movie time, and its name when it is a chapter.
struct RequestMarker {
    int32_t time = 0;
    bool isChapter = false;
    QString name;
};

struct MovieEncodeRequest {
    uint64_t assetID = 0;
    EncodingParams params; // only the fields the message carries are filled when read
    QString inPath;
    QString outPath;
    QString parPath;
    QString plugInPath;
    std::vector<RequestMarker> markers;
};

// The whole message 4 to the video server, header zeroed (the sender writes it).
QByteArray buildMovieEncodeRequest(const MovieEncodeRequest& request);
// None when the message is shorter than its lengths say, a length is out of range, a marker time is
// negative or a setting is not one the encoder can use (encodeParamsInRange).
std::optional<MovieEncodeRequest> parseMovieEncodeRequest(const QByteArray& message);

// The bounds of the settings a movie encode request may carry: bit rates in bits per second up to the
// MPEG-2 high-level limit, frames up to an HD frame.
inline constexpr int32_t kMinEncodeBitRate = 64000;
inline constexpr int32_t kMaxEncodeBitRate = 80000000;
inline constexpr uint32_t kMaxEncodeWidth = 1920;
inline constexpr uint32_t kMaxEncodeHeight = 1088;
// Flags 0 or 1; bit rate kMinEncodeBitRate to kMaxEncodeBitRate, peak 0 to kMaxEncodeBitRate; field
// order 0 to 3; motion search 0 to 2; a start time code of one day; 16 to 1920 by 16 to 1088 pixels;
// one of the eight MPEG-2 frame rates.
bool encodeParamsInRange(const EncodingParams& params);

struct AudioExportRequest {
    uint64_t assetID = 0;
    QString inPath;
    QString outPath;
};
QByteArray buildAudioExportRequest(const AudioExportRequest& request);
std::optional<AudioExportRequest> parseAudioExportRequest(const QByteArray& message);

// An encode's reply: 12 bytes with the result at byte 8, followed, when the source did not decode
// cleanly, by what the encoder saw of it: "dmgR", the frames seen and damaged (int64 each), the
// number of runs (uint32, at most kMaxDamageRuns: the first ones), the frames expected and the time
// of the first of them (int64 each) and each run's first and last frame time (int64 each, 27 MHz
// units).
inline constexpr int kMaxDamageRuns = 64;
QByteArray buildEncodeReply(int16_t result, const Platform::DecodeDamage& damage = {});
// The result of a reply of one of those forms; none for anything else.
std::optional<int16_t> parseEncodeReply(const QByteArray& reply);
// The damage a reply of that form reports (none when it reports none).
Platform::DecodeDamage parseEncodeReplyDamage(const QByteArray& reply);

// A stop or cancel of the asset's encode. With an encode number (the request number in the header of
// the encode message it is meant for) it concerns that encode alone, also when it arrives before the
// encode has begun; without one (0), whichever encode of the asset is running.
QByteArray buildAssetCommandRequest(uint64_t assetID, uint64_t encodeNumber = 0);
std::optional<uint64_t> parseAssetCommandRequest(const QByteArray& message);
struct AssetCommand {
    uint64_t assetID = 0;
    uint64_t encodeNumber = 0; // 0: none named
};
std::optional<AssetCommand> parseAssetCommand(const QByteArray& message);

struct ProgressMessage {
    uint64_t assetID = 0;
    float fraction = 0;
};
QByteArray buildProgressMessage(uint64_t assetID, float fraction);
// Exactly 32 bytes, else none.
std::optional<ProgressMessage> parseProgressMessage(const QByteArray& message);

// A fraction done as a whole percentage, truncated (0.999 is 99); out-of-range values are clamped.
uint32_t percentFromFraction(float fraction);

} // namespace ServerMessages

#include "DVDUtils/ServerAccess/ServerMessages.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ServerMessages {

namespace {

// Longest path or name a receiver accepts, in UTF-16 units.
constexpr uint32_t kMaxStringUnits = 32768;
constexpr uint32_t kMaxMarkers = 100000;

template <class T>
void put(QByteArray& b, int offset, T value)
{
    std::memcpy(b.data() + offset, &value, sizeof(T));
}

template <class T>
T get(const QByteArray& b, int offset)
{
    T value;
    std::memcpy(&value, b.constData() + offset, sizeof(T));
    return value;
}

void putString(QByteArray& b, int offset, const QString& s)
{
    if (!s.isEmpty())
        std::memcpy(b.data() + offset, s.utf16(), size_t(s.size()) * 2);
}

QString getString(const QByteArray& b, qsizetype offset, uint32_t units)
{
    QString s(qsizetype(units), Qt::Uninitialized);
    if (units)
        std::memcpy(s.data(), b.constData() + offset, size_t(units) * 2);
    return s;
}

constexpr double kNTSCDropRate = 29.97002997002997;

bool isFlag(uint8_t v) { return v <= 1; }

// The frame rates the encoder codes exactly (its rate table maps any other to 29.97).
bool isCodedFrameRate(double rate)
{
    for (double r : {24000.0 / 1001.0, 24.0, 25.0, 30000.0 / 1001.0, 30.0, 50.0, 60000.0 / 1001.0, 60.0})
        if (rate == r)
            return true;
    return false;
}

// hours << 24 | minutes << 16 | seconds << 8 | frames, each field in range.
bool isStartTimeCode(uint32_t tc)
{
    return (tc >> 24) < 24 && ((tc >> 16) & 0xFF) < 60 && ((tc >> 8) & 0xFF) < 60 && (tc & 0xFF) < 60;
}

} // namespace

bool encodeParamsInRange(const EncodingParams& p)
{
    return isFlag(p.isNTSC) && isFlag(p.isDropFrame) && isFlag(p.is4x3) && isFlag(p.isVBR) && isFlag(p.isTwoPass) &&
           isFlag(p.isProgressive) && p.bitRate >= kMinEncodeBitRate && p.bitRate <= kMaxEncodeBitRate &&
           p.maxBitRate >= 0 && p.maxBitRate <= kMaxEncodeBitRate && p.fieldOrderMode >= 0 && p.fieldOrderMode <= 3 &&
           p.motionEstQuality >= 0 && p.motionEstQuality <= 2 && isStartTimeCode(p.startTimeCode) && p.width >= 16 &&
           p.width <= kMaxEncodeWidth && p.height >= 16 && p.height <= kMaxEncodeHeight && isCodedFrameRate(p.frameRate);
}

void writeHeader(QByteArray& message, const RequestHeader& header)
{
    if (message.size() < kHeaderSize)
        return;
    put<uint32_t>(message, 0, header.firstWord);
    put<int32_t>(message, 4, header.pid);
    put<uint64_t>(message, 8, header.refNum);
    message[16] = char(header.noAnswer ? 1 : 0);
    message[17] = message[18] = message[19] = 0;
}

std::optional<RequestHeader> readHeader(const QByteArray& message)
{
    if (message.size() < kHeaderSize)
        return std::nullopt;
    RequestHeader h;
    h.firstWord = get<uint32_t>(message, 0);
    h.pid = get<int32_t>(message, 4);
    h.refNum = get<uint64_t>(message, 8);
    h.noAnswer = message[16] != 0;
    return h;
}

QByteArray buildMovieEncodeRequest(const MovieEncodeRequest& r)
{
    const EncodingParams& p = r.params;
    const qsizetype pathUnits = r.inPath.size() + r.outPath.size() + r.parPath.size() + r.plugInPath.size();
    qsizetype nameUnits = 0;
    for (const RequestMarker& m : r.markers)
        nameUnits += m.name.size();
    const qsizetype tableOffset = kMovieEncodeRequestSize + 2 * pathUnits;
    const qsizetype total = tableOffset + qsizetype(r.markers.size()) * kMarkerRecordSize + 2 * nameUnits;
    QByteArray b(total, '\0');
    put<uint64_t>(b, 20, r.assetID);
    b[28] = char(p.isNTSC);
    b[29] = char(p.isDropFrame && p.frameRate == kNTSCDropRate ? 1 : 0);
    b[30] = char(p.is4x3);
    put<int32_t>(b, 32, p.bitRate);
    put<int16_t>(b, 36, p.fieldOrderMode);
    put<uint32_t>(b, 40, p.startTimeCode);
    b[44] = char(p.isVBR);
    put<int32_t>(b, 48, p.maxBitRate);
    b[52] = char(p.isTwoPass);
    put<int16_t>(b, 54, p.motionEstQuality);
    b[56] = 1;
    b[57] = char(p.isProgressive);
    put<uint32_t>(b, 60, p.width);
    put<uint32_t>(b, 64, p.height);
    put<double>(b, 68, p.frameRate);
    put<uint32_t>(b, 76, uint32_t(r.inPath.size()));
    put<uint32_t>(b, 80, uint32_t(r.outPath.size()));
    put<uint32_t>(b, 84, uint32_t(r.parPath.size()));
    put<uint32_t>(b, 88, uint32_t(r.plugInPath.size()));
    put<uint32_t>(b, 92, uint32_t(r.markers.size()));
    qsizetype at = kMovieEncodeRequestSize;
    const QString* paths[4] = {&r.inPath, &r.outPath, &r.parPath, &r.plugInPath};
    for (int i = 0; i < 4; ++i) {
        put<uint32_t>(b, 96 + 4 * i, uint32_t(at));
        putString(b, int(at), *paths[i]);
        at += 2 * paths[i]->size();
    }
    put<uint32_t>(b, 112, r.markers.empty() ? 0u : uint32_t(tableOffset));
    // The names of chapter markers follow the table in its order; the other markers' names are
    // counted in the size but not copied, so zeros end the message.
    qsizetype nameAt = tableOffset + qsizetype(r.markers.size()) * kMarkerRecordSize;
    for (size_t i = 0; i < r.markers.size(); ++i) {
        const RequestMarker& m = r.markers[i];
        const int record = int(tableOffset + qsizetype(i) * kMarkerRecordSize);
        put<int32_t>(b, record, m.time);
        if (m.isChapter) {
            put<uint32_t>(b, record + 4, uint32_t(m.name.size()));
            put<uint32_t>(b, record + 8, m.name.isEmpty() ? 0u : uint32_t(nameAt));
            putString(b, int(nameAt), m.name);
            nameAt += 2 * m.name.size();
        }
    }
    return b;
}

std::optional<MovieEncodeRequest> parseMovieEncodeRequest(const QByteArray& b)
{
    if (b.size() < kMovieEncodeRequestSize)
        return std::nullopt;
    MovieEncodeRequest r;
    EncodingParams& p = r.params;
    r.assetID = get<uint64_t>(b, 20);
    p.isNTSC = uint8_t(b[28]);
    p.isDropFrame = uint8_t(b[29]);
    p.is4x3 = uint8_t(b[30]);
    p.bitRate = get<int32_t>(b, 32);
    p.fieldOrderMode = get<int16_t>(b, 36);
    p.startTimeCode = get<uint32_t>(b, 40);
    p.isVBR = uint8_t(b[44]);
    p.maxBitRate = get<int32_t>(b, 48);
    p.isTwoPass = uint8_t(b[52]);
    p.motionEstQuality = get<int16_t>(b, 54);
    p.isProgressive = uint8_t(b[57]);
    p.width = get<uint32_t>(b, 60);
    p.height = get<uint32_t>(b, 64);
    p.frameRate = get<double>(b, 68);
    if (!encodeParamsInRange(p))
        return std::nullopt;
    uint32_t lengths[4];
    qsizetype at = kMovieEncodeRequestSize;
    for (int i = 0; i < 4; ++i) {
        lengths[i] = get<uint32_t>(b, 76 + 4 * i);
        if (lengths[i] > kMaxStringUnits)
            return std::nullopt;
        at += 2 * qsizetype(lengths[i]);
    }
    const uint32_t count = get<uint32_t>(b, 92);
    if (count > kMaxMarkers || at + qsizetype(count) * kMarkerRecordSize > b.size())
        return std::nullopt;
    QString* paths[4] = {&r.inPath, &r.outPath, &r.parPath, &r.plugInPath};
    qsizetype from = kMovieEncodeRequestSize;
    for (int i = 0; i < 4; ++i) {
        *paths[i] = getString(b, from, lengths[i]);
        from += 2 * qsizetype(lengths[i]);
    }
    qsizetype nameAt = at + qsizetype(count) * kMarkerRecordSize;
    for (uint32_t i = 0; i < count; ++i) {
        const int record = int(at + qsizetype(i) * kMarkerRecordSize);
        RequestMarker m;
        m.time = get<int32_t>(b, record);
        if (m.time < 0)
            return std::nullopt;
        const uint32_t units = get<uint32_t>(b, record + 4);
        if (units > kMaxStringUnits || nameAt + 2 * qsizetype(units) > b.size())
            return std::nullopt;
        // A chapter marker is one with a name (a marker that is not a chapter carries length 0).
        m.isChapter = units > 0;
        m.name = getString(b, nameAt, units);
        nameAt += 2 * qsizetype(units);
        r.markers.push_back(m);
    }
    return r;
}

QByteArray buildAudioExportRequest(const AudioExportRequest& r)
{
    QByteArray b(kAudioExportRequestSize + 2 * (r.inPath.size() + r.outPath.size()), '\0');
    put<uint64_t>(b, 20, r.assetID);
    put<uint32_t>(b, 28, uint32_t(r.inPath.size()));
    put<uint32_t>(b, 32, uint32_t(r.outPath.size()));
    put<uint32_t>(b, 36, uint32_t(kAudioExportRequestSize));
    put<uint32_t>(b, 40, uint32_t(kAudioExportRequestSize + 2 * r.inPath.size()));
    putString(b, kAudioExportRequestSize, r.inPath);
    putString(b, int(kAudioExportRequestSize + 2 * r.inPath.size()), r.outPath);
    return b;
}

std::optional<AudioExportRequest> parseAudioExportRequest(const QByteArray& b)
{
    if (b.size() < kAudioExportRequestSize)
        return std::nullopt;
    const uint32_t inUnits = get<uint32_t>(b, 28);
    const uint32_t outUnits = get<uint32_t>(b, 32);
    if (inUnits > kMaxStringUnits || outUnits > kMaxStringUnits ||
        kAudioExportRequestSize + 2 * (qsizetype(inUnits) + outUnits) > b.size())
        return std::nullopt;
    AudioExportRequest r;
    r.assetID = get<uint64_t>(b, 20);
    r.inPath = getString(b, kAudioExportRequestSize, inUnits);
    r.outPath = getString(b, kAudioExportRequestSize + 2 * qsizetype(inUnits), outUnits);
    return r;
}

namespace {

constexpr uint32_t kDamageTag = 0x52676D64; // "dmgR" in host (little-endian) order
constexpr int kDamageHeaderSize = 4 + 8 + 8 + 4 + 8 + 8; // tag, seen, damaged, runs, expected, expected from
constexpr int kDamageRunSize = 16;

// The damage part of a reply; none when the reply's form is not one of the agreed ones.
std::optional<Platform::DecodeDamage> damageOf(const QByteArray& reply)
{
    if (reply.size() == kEncodeReplySize)
        return Platform::DecodeDamage{};
    if (reply.size() < kEncodeReplySize + kDamageHeaderSize || get<uint32_t>(reply, kEncodeReplySize) != kDamageTag)
        return std::nullopt;
    Platform::DecodeDamage damage;
    damage.framesSeen = get<int64_t>(reply, kEncodeReplySize + 4);
    damage.framesDamaged = get<int64_t>(reply, kEncodeReplySize + 12);
    const uint32_t runs = get<uint32_t>(reply, kEncodeReplySize + 20);
    damage.framesExpected = get<int64_t>(reply, kEncodeReplySize + 24);
    damage.expectedFrom = get<int64_t>(reply, kEncodeReplySize + 32);
    if (damage.framesSeen < 0 || damage.framesExpected < 0 || damage.expectedFrom < 0 || damage.framesDamaged < 0 || damage.framesDamaged > damage.framesSeen ||
        runs > uint32_t(kMaxDamageRuns) || uint64_t(runs) > uint64_t(damage.framesDamaged) ||
        reply.size() != kEncodeReplySize + kDamageHeaderSize + qsizetype(runs) * kDamageRunSize)
        return std::nullopt;
    for (uint32_t i = 0; i < runs; ++i) {
        const int at = kEncodeReplySize + kDamageHeaderSize + int(i) * kDamageRunSize;
        damage.spans.emplace_back(get<int64_t>(reply, at), get<int64_t>(reply, at + 8));
    }
    return damage;
}

} // namespace

QByteArray buildEncodeReply(int16_t result, const Platform::DecodeDamage& damage)
{
    QByteArray b(kEncodeReplySize, '\0');
    put<int16_t>(b, 8, result);
    if (damage.empty())
        return b;
    const uint32_t runs = uint32_t(std::min<size_t>(damage.spans.size(), size_t(kMaxDamageRuns)));
    b.resize(kEncodeReplySize + kDamageHeaderSize + int(runs) * kDamageRunSize);
    put<uint32_t>(b, kEncodeReplySize, kDamageTag);
    put<int64_t>(b, kEncodeReplySize + 4, damage.framesSeen);
    put<int64_t>(b, kEncodeReplySize + 12, damage.framesDamaged);
    put<uint32_t>(b, kEncodeReplySize + 20, runs);
    put<int64_t>(b, kEncodeReplySize + 24, damage.framesExpected);
    put<int64_t>(b, kEncodeReplySize + 32, damage.expectedFrom);
    for (uint32_t i = 0; i < runs; ++i) {
        const int at = kEncodeReplySize + kDamageHeaderSize + int(i) * kDamageRunSize;
        put<int64_t>(b, at, damage.spans[i].first);
        put<int64_t>(b, at + 8, damage.spans[i].second);
    }
    return b;
}

std::optional<int16_t> parseEncodeReply(const QByteArray& reply)
{
    if (!damageOf(reply))
        return std::nullopt;
    return get<int16_t>(reply, 8);
}

Platform::DecodeDamage parseEncodeReplyDamage(const QByteArray& reply)
{
    return damageOf(reply).value_or(Platform::DecodeDamage{});
}

QByteArray buildAssetCommandRequest(uint64_t assetID, uint64_t encodeNumber)
{
    QByteArray b(encodeNumber != 0 ? kAssetCommandWithEncodeSize : kAssetCommandRequestSize, '\0');
    put<uint64_t>(b, 20, assetID);
    if (encodeNumber != 0)
        put<uint64_t>(b, 28, encodeNumber);
    return b;
}

std::optional<uint64_t> parseAssetCommandRequest(const QByteArray& message)
{
    if (message.size() < kAssetCommandRequestSize)
        return std::nullopt;
    return get<uint64_t>(message, 20);
}

std::optional<AssetCommand> parseAssetCommand(const QByteArray& message)
{
    if (message.size() < kAssetCommandRequestSize)
        return std::nullopt;
    AssetCommand command;
    command.assetID = get<uint64_t>(message, 20);
    if (message.size() >= kAssetCommandWithEncodeSize)
        command.encodeNumber = get<uint64_t>(message, 28);
    return command;
}

QByteArray buildProgressMessage(uint64_t assetID, float fraction)
{
    QByteArray b(kProgressMessageSize, '\0');
    put<uint64_t>(b, 20, assetID);
    put<float>(b, 28, fraction);
    return b;
}

std::optional<ProgressMessage> parseProgressMessage(const QByteArray& message)
{
    if (message.size() != kProgressMessageSize)
        return std::nullopt;
    return ProgressMessage{get<uint64_t>(message, 20), get<float>(message, 28)};
}

uint32_t percentFromFraction(float fraction)
{
    if (!(fraction > 0))
        return 0;
    if (fraction >= 1)
        return 100;
    return uint32_t(100.0f * fraction);
}

} // namespace ServerMessages

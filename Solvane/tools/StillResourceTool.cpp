// dvd-still-resource: makes the stand-in still VOBs and EVOs that the builds copy into a domain with
// nothing to show.
//
//     dvd-still-resource ntsc|pal OUT.dat
//     dvd-still-resource hd ntsc|pal sd|1080i|720p OUT.dat
//
// DVD-Video: a black picture is coded by the I-frame still encoder, held for the frames the tables
// state (a still expansion of the picture's GOP on a virtual video time line), grown with zero stuffing
// until the multiplexer's output is exactly the blocks the tables state, and multiplexed as one VOBU,
// VOB 1, cell 1.
//
// HD DVD: a black picture of the form's size and frame rate is coded by the still encoder and laid down
// once per VOBU, each copy held for the VOBU's frames, so that the HD engine makes one VOBU of each (all
// in VOB 1, cell 1). Zero stuffing grows the copies until every VOBU starts at the block the HD mapper's
// dummy-VOB row states and the EVO has the row's blocks and frames.
//
// Exit status 0 when OUT.dat holds exactly the stated blocks and frames, 1 otherwise, 2 for bad
// arguments. Nothing is left at OUT.dat on failure.
#include "Compiler/CVobuTable.h"
#include "Compiler/DummyVob.h"
#include "CoreUtils/ToolSupport/CStdFile.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDThumbnailImages.h"
#include "DataObjects/DVDVideoAsset.h"
#include "DataObjects/DVDVirtualVideoAsset.h"
#include "DVDUtils/StillEncoding/MpegStillEncoder.h"
#include "HDCompiler/CHDDVDMapper.h"
#include "HDDVDMuxer/DVDMultiplexer.h"
#include "HDDVDMuxer/HDVobuTable.h"
#include "Muxer/DVDMuxer.h"
#include "Runtime/FileAccess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSaveFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

namespace {

struct MuxResult {
    int32_t status = -1;
    uint32_t blocks = 0, frames = 0, vobus = 0;
};

ImagePtr blackPicture(int width, int height)
{
    QImage picture(width, height, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::black);
    return DVDThumbnailImages::fromQImage(picture);
}

// The still with `stuffing` zero bytes before its sequence end code (zero bytes may precede any start
// code, so the picture decodes the same).
QByteArray stuffed(const QByteArray& still, int stuffing)
{
    static const QByteArray endCode("\x00\x00\x01\xB7", 4);
    const int at = still.endsWith(endCode) ? int(still.size()) - 4 : int(still.size());
    QByteArray out = still.left(at);
    out.append(QByteArray(stuffing, '\0'));
    out.append(still.mid(at));
    return out;
}

std::shared_ptr<DVDVideoAsset> parsedStill(DVDProject* project, const QString& m2v)
{
    auto video = std::dynamic_pointer_cast<DVDVideoAsset>(DVDAsset::createAsset(project, nullptr, m2v));
    for (int i = 0; video && i < 4 && video->getParsingState() != DVDAsset::ePARSESTATE_PARSED &&
                    video->getParsingLevel() != 0;
         ++i)
        video->doParse();
    return video;
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Copies the made file to its place when it has exactly `blocks` blocks.
int deliver(const QString& made, const QString& outPath, uint32_t blocks)
{
    // Only a regular file (or a new one) takes the output: never a folder, device, FIFO or socket.
    if (QFileInfo(outPath).isDir() || Platform::isSpecialFile(outPath)) {
        std::fprintf(stderr, "dvd-still-resource: %s is not a regular file; nothing was written\n", qPrintable(outPath));
        return 1;
    }
    QFile source(made);
    QSaveFile target(outPath);
    if (!source.open(QIODevice::ReadOnly) || source.size() != qint64(blocks) * DummyVob::kBlockSize ||
        !target.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "dvd-still-resource: cannot write %s\n", qPrintable(outPath));
        return 1;
    }
    const QByteArray all = source.readAll();
    return target.write(all) == all.size() && target.commit() ? 0 : 1;
}

// A stuffing in [0, limit] for which measure() gives want (the measure, a count of blocks, grows with
// the stuffing by about one a pack's payload), found from `from` on by aiming at the middle of the
// wanted block and narrowing; -1 when there is none. A failed measure (negative) ends the search and
// is kept in failed.
int findStuffing(int from, int limit, uint32_t want, const std::function<int64_t(int)>& measure, int64_t* failed)
{
    constexpr int kPayload = 2030;
    int low = -1, high = limit + 1; // measured below and above want
    int guess = from;
    for (int round = 0; round < 64 && high - low > 1; ++round) {
        guess = std::clamp(guess, low + 1, high - 1);
        const int64_t got = measure(guess);
        if (got < 0) {
            *failed = got;
            return -1;
        }
        if (got == int64_t(want))
            return guess;
        (got < int64_t(want) ? low : high) = guess;
        // Aim at the middle of the wanted block; where that leaves the bracket, halve it.
        guess += int(int64_t(want) - got) * kPayload + (got < int64_t(want) ? -kPayload / 2 : kPayload / 2);
        if (guess <= low || guess >= high)
            guess = low + (high - low) / 2;
    }
    return -1;
}

MuxResult muxStill(const QString& m2v, const QString& vob, bool ntsc)
{
    MuxResult result;
    auto project = DVDProject::createProject();
    auto video = parsedStill(project.get(), m2v);
    if (!video)
        return result;
    // The picture's one GOP, then held until the stated frames are shown.
    const uint64_t frame = ntsc ? 900900 : 1080000;
    auto still = DVDVirtualVideoAsset::createDVDVirtualVideoAsset(false, ntsc ? 2 : 1);
    if (still->appendDVDVideoAsset(video.get(), 1, 2, 0, (DummyVob::Frames(ntsc) - 1) * frame) != 0)
        return result;
    CVobuTable table(ntsc ? kTimeCode2997 : kTimeCode25);
    CStdFile out(QFile::encodeName(vob).constData(), CStdFile::kModeCreateTruncate);
    if (!out.IsOpen())
        return result;
    {
        CDVDMuxer muxer;
        if (muxer.AttachVideoInput(still.get(), 0, 0, 0x7FFFFFFFFFFFFFFFull, 0) != 0 ||
            muxer.AttachVobuTable(&table) != 0 || muxer.AttachOutputFile(&out, 0) != 0)
            return result;
        muxer.SetSplit1GBVobFile(0);
        muxer.m_nFirstVOBIDNum = 1;
        if (muxer.Mux(nullptr, 0, 0) != 0)
            return result;
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (muxer.GetStatus() != kModuleStatusFinished && muxer.GetStatus() != kModuleStatusFailed &&
               std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        result.status = muxer.GetStatus() == kModuleStatusFinished ? 0 : (muxer.m_nLastError ? muxer.m_nLastError : -1);
    }
    out.Close();
    result.blocks = table.GetTotalBlocks();
    result.frames = table.GetTotalFrames();
    result.vobus = table.GetNumVobus();
    return result;
}

int make(bool ntsc, const QString& outPath)
{
    QTemporaryDir work;
    if (!work.isValid())
        return 1;
    const int width = 720, height = ntsc ? 480 : 576;
    const QString plain = work.filePath(QStringLiteral("black.m2v"));
    const int32_t encoded =
        MpegStillEncoder::doEncodeWithKolvarVariant(blackPicture(width, height), plain, width, height, ntsc, false, false);
    QFile source(plain);
    if (encoded != 0 || !source.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "dvd-still-resource: the still encoder failed (0x%08X)\n", uint32_t(encoded));
        return 1;
    }
    const QByteArray still = source.readAll();
    const uint32_t wantBlocks = DummyVob::Blocks(ntsc), wantFrames = DummyVob::Frames(ntsc);
    const QString m2v = work.filePath(QStringLiteral("still.m2v"));
    const QString vob = work.filePath(QStringLiteral("still.vob"));

    // The blocks grow with the stuffing: bisect for a stuffing that gives exactly the stated blocks.
    int low = 0, high = int(wantBlocks * DummyVob::kBlockSize);
    while (low <= high) {
        const int stuffing = (low + high) / 2;
        if (!writeBytes(m2v, stuffed(still, stuffing)))
            return 1;
        const MuxResult r = muxStill(m2v, vob, ntsc);
        if (r.status != 0) {
            std::fprintf(stderr, "dvd-still-resource: the multiplexer failed (0x%08X)\n", uint32_t(r.status));
            return 1;
        }
        if (r.blocks < wantBlocks) {
            low = stuffing + 1;
            continue;
        }
        if (r.blocks > wantBlocks) {
            high = stuffing - 1;
            continue;
        }
        if (r.frames != wantFrames || r.vobus != 1) {
            std::fprintf(stderr, "dvd-still-resource: %u frames in %u VOBUs, the tables state %u in 1\n", r.frames,
                         r.vobus, wantFrames);
            return 1;
        }
        return deliver(vob, outPath, wantBlocks);
    }
    std::fprintf(stderr, "dvd-still-resource: no stuffing gives %u blocks\n", wantBlocks);
    return 1;
}

// ---- HD DVD stand-in EVOs ----

enum class HDForm { kSD, k1080i, k720p };

struct HDStill {
    HDForm form;
    bool ntsc;
    int width() const { return form == HDForm::k1080i ? 1920 : form == HDForm::k720p ? 1280 : 720; }
    int height() const { return form == HDForm::k1080i ? 1080 : form == HDForm::k720p ? 720 : (ntsc ? 480 : 576); }
    double frameRate() const
    {
        const double rate = ntsc ? 30000.0 / 1001.0 : 25.0;
        return form == HDForm::k720p ? 2 * rate : rate;
    }
    uint64_t frameTicks() const { return uint64_t(27000000.0 / frameRate() + 0.5); }
    ETimeCodeFormat timeCode() const
    {
        if (form == HDForm::k720p)
            return ntsc ? kTimeCode5994 : kTimeCode50;
        return ntsc ? kTimeCode2997 : kTimeCode25;
    }
    const CHDDVDMapper::DummyVobRow& row() const
    {
        const int tv = ntsc ? 0 : 1;
        if (form == HDForm::kSD)
            return CHDDVDMapper::kSDDummyVobFixedValue[tv];
        return form == HDForm::k720p ? CHDDVDMapper::kHDProgressiveDummyVobFixedValue[tv]
                                     : CHDDVDMapper::kHDInterlacedDummyVobFixedValue[tv];
    }
    uint32_t vobus() const { return form == HDForm::kSD ? CHDDVDMapper::kSDDummyVobus : CHDDVDMapper::kHDDummyVobus; }
    // The blocks and frames of VOBU k.
    uint32_t vobuBlocks(uint32_t k) const
    {
        return k + 1 < vobus() ? row().blocksPerVobu : row().vobBlocks - (vobus() - 1) * row().blocksPerVobu;
    }
    uint32_t vobuFrames(uint32_t k) const
    {
        return k + 1 < vobus() ? row().framesPerVobu : row().totalFrames - (vobus() - 1) * row().framesPerVobu;
    }
};

struct HDMuxResult {
    int32_t status = -1;
    uint32_t blocks = 0, frames = 0;
    std::vector<uint32_t> startBlocks, startFrames;
    uint32_t vobuBlocks(uint32_t k) const
    {
        if (k >= startBlocks.size())
            return 0;
        return (k + 1 < startBlocks.size() ? startBlocks[k + 1] : blocks) - startBlocks[k];
    }
};

// One copy of the still per VOBU, copy k read from copies[k], multiplexed by the HD engine.
HDMuxResult muxHDStill(const HDStill& form, const std::vector<QString>& copies, const QString& evo)
{
    HDMuxResult result;
    // HD pictures are video of an HD DVD project only.
    auto project = DVDProject::createProject();
    if (!project->getDisk())
        project->createNewEmptyDisk();
    if (DVDDisk* disk = project->getDisk())
        disk->setDVDStandardVersion(2);
    std::vector<std::shared_ptr<DVDVideoAsset>> videos;
    auto still = DVDVirtualVideoAsset::createDVDVirtualVideoAsset(true, form.ntsc ? 2 : 1);
    for (uint32_t k = 0; k < form.vobus(); ++k) {
        videos.push_back(parsedStill(project.get(), copies.at(k)));
        const uint64_t hold = (form.vobuFrames(k) - 1) * form.frameTicks();
        if (!videos.back() || still->appendDVDVideoAsset(videos.back().get(), 1, 2, still->getDuration(), hold) != 0)
            return result;
    }
    CHDVobuTable table(form.timeCode());
    CStdFile out(QFile::encodeName(evo).constData(), CStdFile::kModeCreateTruncate);
    if (!out.IsOpen())
        return result;
    {
        CHDDVDMuxer muxer;
        muxer.AttachVobuTable(&table);
        muxer.SetSplit1GBVobFile(0);
        if (const int32_t attached = muxer.AttachVideoInput(still, 0, 0, 0x7FFFFFFFFFFFFFFFull, 0)) {
            result.status = attached;
            return result;
        }
        muxer.m_nFirstVOBID = 1;
        muxer.AttachOutputFile(&out, 0);
        if (const int32_t started = muxer.Mux(nullptr, 0, 1)) {
            result.status = started;
            return result;
        }
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (muxer.GetStatus() != kModuleStatusFinished && muxer.GetStatus() != kModuleStatusFailed &&
               std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        result.status =
            muxer.GetStatus() == kModuleStatusFinished ? 0 : (muxer.GetLastError() ? muxer.GetLastError() : -1);
    }
    out.Close();
    result.blocks = table.GetTotalBlocks();
    result.frames = table.GetTotalFrames();
    for (uint32_t k = 0; k < table.GetNumVobus(); ++k) {
        result.startBlocks.push_back(table.GetVobuStartBlock(k));
        result.startFrames.push_back(table.GetVobuStartFrame(k));
    }
    return result;
}

int makeHD(const HDStill& form, const QString& outPath)
{
    QTemporaryDir work;
    if (!work.isValid())
        return 1;
    const QString plain = work.filePath(QStringLiteral("black.m2v"));
    const int32_t encoded = MpegStillEncoder::doEncode(blackPicture(form.width(), form.height()), plain, form.width(),
                                                       form.height(), form.frameRate(), form.ntsc,
                                                       form.form != HDForm::kSD, false);
    QFile source(plain);
    if (encoded != 0 || !source.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "dvd-still-resource: the still encoder failed (0x%08X)\n", uint32_t(encoded));
        return 1;
    }
    const QByteArray still = source.readAll();
    const QString evo = work.filePath(QStringLiteral("still.evo"));
    const uint32_t n = form.vobus();
    std::vector<QString> copies;
    for (uint32_t k = 0; k < n; ++k)
        copies.push_back(work.filePath(QStringLiteral("copy%1.m2v").arg(k)));
    std::vector<int> stuffing(n, 0);
    int64_t failed = 0;
    HDMuxResult r;
    // Copy k and those after it carry the stuffing tried; VOBU k's blocks are the measure.
    auto measure = [&](uint32_t k, int s) -> int64_t {
        for (uint32_t j = k; j < n; ++j)
            if (!writeBytes(copies[j], stuffed(still, s)))
                return -3;
        r = muxHDStill(form, copies, evo);
        if (r.status != 0)
            return -1;
        return r.startBlocks.size() == n ? int64_t(r.vobuBlocks(k)) : -2;
    };
    // The VOBUs one after the other, each from the stuffing of the one before (most need the same).
    const int limit = int(form.row().vobBlocks * DummyVob::kBlockSize);
    for (uint32_t k = 0; k < n && failed == 0; ++k) {
        const int found = findStuffing(k ? stuffing[k - 1] : 0, limit, form.vobuBlocks(k),
                                       [&](int s) { return measure(k, s); }, &failed);
        if (found < 0 && failed == 0)
            failed = -4;
        stuffing[k] = found;
    }
    if (failed == -1) {
        std::fprintf(stderr, "dvd-still-resource: the HD multiplexer failed (0x%08X)\n", uint32_t(r.status));
        return 1;
    }
    if (failed != 0) {
        std::fprintf(stderr, "dvd-still-resource: %zu VOBUs made; no stuffing gives the stated %u VOBUs of %u blocks\n",
                     r.startBlocks.size(), n, form.row().blocksPerVobu);
        return 1;
    }
    // The last run made the EVO of the stuffing found for every copy.
    for (uint32_t k = 0; k < n; ++k)
        if (r.startBlocks[k] != k * form.row().blocksPerVobu || r.startFrames[k] != k * form.row().framesPerVobu) {
            std::fprintf(stderr, "dvd-still-resource: VOBU %u starts at block %u, frame %u; the row states %u, %u\n", k,
                         r.startBlocks[k], r.startFrames[k], k * form.row().blocksPerVobu,
                         k * form.row().framesPerVobu);
            return 1;
        }
    if (r.blocks != form.row().vobBlocks || r.frames != form.row().totalFrames) {
        std::fprintf(stderr, "dvd-still-resource: %u blocks and %u frames; the row states %u and %u\n", r.blocks,
                     r.frames, form.row().vobBlocks, form.row().totalFrames);
        return 1;
    }
    return deliver(evo, outPath, form.row().vobBlocks);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const auto system = [](const QString& a) { return a == QLatin1String("ntsc") || a == QLatin1String("pal"); };
    if (args.size() == 2 && system(args[0]))
        return make(args[0] == QLatin1String("ntsc"), QFileInfo(args[1]).absoluteFilePath());
    const QStringList forms{QStringLiteral("sd"), QStringLiteral("1080i"), QStringLiteral("720p")};
    if (args.size() == 4 && args[0] == QLatin1String("hd") && system(args[1]) && forms.contains(args[2])) {
        const HDStill form{HDForm(forms.indexOf(args[2])), args[1] == QLatin1String("ntsc")};
        return makeHD(form, QFileInfo(args[3]).absoluteFilePath());
    }
    std::fprintf(stderr, "usage: dvd-still-resource ntsc|pal OUT.dat\n"
                         "       dvd-still-resource hd ntsc|pal sd|1080i|720p OUT.dat\n");
    return 2;
}

// dvd-still-resource: makes the stand-in still VOB that the build copies into a domain with nothing
// to show. A black picture is coded by the I-frame still encoder, held for the frames the tables state
// (a still expansion of the picture's GOP on a virtual video time line), grown with zero stuffing until
// the multiplexer's output is exactly the blocks the tables state, and multiplexed as one VOBU, VOB 1,
// cell 1.
//
//     dvd-still-resource ntsc|pal OUT.dat
//
// Exit status 0 when OUT.dat holds exactly the stated blocks and frames, 1 otherwise, 2 for bad
// arguments. Nothing is left at OUT.dat on failure.
#include "Compiler/CVobuTable.h"
#include "Compiler/DummyVob.h"
#include "CoreUtils/ToolSupport/CStdFile.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDThumbnailImages.h"
#include "DataObjects/DVDVideoAsset.h"
#include "DataObjects/DVDVirtualVideoAsset.h"
#include "DVDUtils/StillEncoding/MpegStillEncoder.h"
#include "Muxer/DVDMuxer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSaveFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <thread>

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

MuxResult muxStill(const QString& m2v, const QString& vob, bool ntsc)
{
    MuxResult result;
    auto project = DVDProject::createProject();
    auto video = std::dynamic_pointer_cast<DVDVideoAsset>(DVDAsset::createAsset(project.get(), nullptr, m2v));
    if (!video)
        return result;
    for (int i = 0; i < 4 && video->getParsingState() != DVDAsset::ePARSESTATE_PARSED && video->getParsingLevel() != 0;
         ++i)
        video->doParse();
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
        QFile m(m2v);
        const QByteArray bytes = stuffed(still, stuffing);
        if (!m.open(QIODevice::WriteOnly | QIODevice::Truncate) || m.write(bytes) != bytes.size())
            return 1;
        m.close();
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
        QFile made(vob);
        QSaveFile target(outPath);
        if (!made.open(QIODevice::ReadOnly) || made.size() != qint64(wantBlocks) * DummyVob::kBlockSize ||
            !target.open(QIODevice::WriteOnly)) {
            std::fprintf(stderr, "dvd-still-resource: cannot write %s\n", qPrintable(outPath));
            return 1;
        }
        const QByteArray all = made.readAll();
        return target.write(all) == all.size() && target.commit() ? 0 : 1;
    }
    std::fprintf(stderr, "dvd-still-resource: no stuffing gives %u blocks\n", wantBlocks);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 2 || (args[0] != QLatin1String("ntsc") && args[0] != QLatin1String("pal"))) {
        std::fprintf(stderr, "usage: dvd-still-resource ntsc|pal OUT.dat\n");
        return 2;
    }
    return make(args[0] == QLatin1String("ntsc"), QFileInfo(args[1]).absoluteFilePath());
}

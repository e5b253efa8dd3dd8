// The six HD stand-in still EVOs made at build time, checked with independent tools: each has the
// blocks of its dummy-VOB row, a navigation pack at every VOBU start of the row and nowhere else,
// pictures that ffprobe finds at the row's VOBU times in the form's size and rate, and a stream
// that ffmpeg decodes silently; the HD build copies them byte for byte into the domains that have
// nothing to show.
#include "../Compiler/CompilerTestSupport.h"
#include "../Compiler/ToolProcess.h"
#include "HDMovieTestSupport.h"

#include "HDCompiler/CHDCompileController.h"
#include "HDDVDMuxer/HDVobuTable.h"
#include "Runtime/Bundle.h"

#include <QFileInfo>
#include <QTemporaryDir>

using namespace CompilerTest;

namespace {

struct HDStandInRow {
    const char* file;
    uint32_t blocksPerVobu, framesPerVobu, vobBlocks, totalFrames, vobus;
    const char* stream; // ffprobe's codec_name,width,height,r_frame_rate of the video
    double fps;
};

QString hdStandInResource(const char* file)
{
    return QDir(Platform::Bundle::named(QStringLiteral("Solvane")).resourcePath()).filePath(QLatin1String(file));
}

QString hdStandInProbe(const QString& path, const char* entries)
{
    return runToolMerged(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"),
                                                 QStringLiteral("-select_streams"), QStringLiteral("v:0"),
                                                 QStringLiteral("-show_entries"), QLatin1String(entries),
                                                 QStringLiteral("-of"), QStringLiteral("csv=p=0"), path})
        .trimmed();
}

const HDStandInRow kHDStandInRows[] = {
    {"HD_still_ntsc.dat", 11, 15, 66, 90, 6, "mpeg2video,720,480,30000/1001", 30000.0 / 1001.0},
    {"HD_still_pal.dat", 11, 12, 72, 72, 6, "mpeg2video,720,576,25/1", 25.0},
    {"HD_still_ntsc_1080i.dat", 23, 15, 92, 60, 4, "mpeg2video,1920,1080,30000/1001", 30000.0 / 1001.0},
    {"HD_still_pal_1080i.dat", 22, 12, 88, 48, 4, "mpeg2video,1920,1080,25/1", 25.0},
    {"HD_still_ntsc_720p.dat", 22, 30, 88, 120, 4, "mpeg2video,1280,720,60000/1001", 60000.0 / 1001.0},
    {"HD_still_pal_720p.dat", 21, 24, 84, 96, 4, "mpeg2video,1280,720,50/1", 50.0},
};

class HDStandInBuild : public LogFixture {};

} // namespace

TEST(HDStandInEvo, EachHasTheBlocksAndVOBUsOfItsRow)
{
    for (const HDStandInRow& row : kHDStandInRows) {
        SCOPED_TRACE(row.file);
        QFile file(hdStandInResource(row.file));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        const QByteArray bytes = file.readAll();
        ASSERT_EQ(bytes.size(), qint64(row.vobBlocks) * 2048);

        // A navigation pack (pack header, then the system header) opens every VOBU of the row, and
        // no other block.
        std::vector<uint32_t> navBlocks, rowBlocks;
        for (uint32_t b = 0; b < row.vobBlocks; ++b) {
            const int at = int(b * 2048);
            if (bytes.mid(at, 4) == QByteArray("\x00\x00\x01\xBA", 4) &&
                bytes.mid(at + 14, 4) == QByteArray("\x00\x00\x01\xBB", 4))
                navBlocks.push_back(b);
        }
        for (uint32_t k = 0; k < row.vobus; ++k)
            rowBlocks.push_back(k * row.blocksPerVobu);
        EXPECT_EQ(navBlocks, rowBlocks);
    }
}

TEST(HDStandInEvo, FFmpegFindsThePicturesOfItsRow)
{
    if (!hasTool("ffmpeg") || !hasTool("ffprobe"))
        GTEST_SKIP() << "ffmpeg/ffprobe missing";
    for (const HDStandInRow& row : kHDStandInRows) {
        SCOPED_TRACE(row.file);
        QFile file(hdStandInResource(row.file));
        ASSERT_TRUE(file.exists()) << file.fileName().toStdString();
        // The sequence header's size and rate, read from the elementary stream ffmpeg takes out.
        int code = -1;
        const QString stream = runToolMerged(
            QStringLiteral("sh"),
            {QStringLiteral("-c"),
             QStringLiteral("ffmpeg -v error -i \"$0\" -c copy -f mpeg2video - | ffprobe -v error -show_entries "
                            "stream=codec_name,width,height,r_frame_rate -of csv=p=0 -"),
             file.fileName()},
            &code);
        EXPECT_EQ(code, 0) << stream.toStdString();
        EXPECT_EQ(stream.trimmed().section(QLatin1Char(','), 0, 3).toStdString(), row.stream);
        // One picture a VOBU, each shown for the row's frames a VOBU.
        const QStringList times =
            hdStandInProbe(file.fileName(), "frame=pts_time").split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_EQ(uint32_t(times.size()), row.vobus) << times.join(QLatin1Char(' ')).toStdString();
        for (int k = 1; k < times.size(); ++k)
            EXPECT_NEAR(times[k].section(QLatin1Char(','), 0, 0).toDouble() -
                            times[k - 1].section(QLatin1Char(','), 0, 0).toDouble(),
                        row.framesPerVobu / row.fps, 0.002)
                << k;
        const QString errors = runToolMerged(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"),
                                                                    QStringLiteral("-i"), file.fileName(),
                                                                    QStringLiteral("-f"), QStringLiteral("null"),
                                                                    QStringLiteral("-")});
        EXPECT_TRUE(errors.trimmed().isEmpty()) << errors.toStdString();
    }
}

// A title set without a track or menus takes the stand-ins of its menu format; the manager's stand-in
// menu EVO keeps its own name whatever the title set.
TEST_F(HDStandInBuild, TheBuildCopiesThemByteForByteIntoTheDomains)
{
    DVDCompileProjectInMemory project;
    for (int v = 0; v < 5; ++v)
        project.addTitleSet();
    const struct {
        uint32_t titleSet, width, height;
        double rate;
    } specs[] = {{0, 1280, 720, kFrameRate_5994p}, {4, 1920, 1080, kFrameRate_2997i}};
    for (const auto& s : specs)
        HDMovieTest::SetMenuSpec(project, s.titleSet, s.width, s.height, s.rate);
    QTemporaryDir target;
    ASSERT_TRUE(target.isValid());
    CHDCompileController controller(&project, target.path(), nullptr, 0);
    ASSERT_EQ(controller.Mapper().BuildMap(&project, 1, 0), 0u);
    const QString folder = target.filePath(QStringLiteral("HVDVD_TS"));

    const struct {
        uint32_t domain, titleSet;
        const char *name, *resource;
        uint32_t vobus;
    } rows[] = {{2, 4, "HV005T01.EVO", "HD_still_ntsc_1080i.dat", 4},
                {0, 0, "HV000M02.EVO", "HD_still_ntsc_720p.dat", 4}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CHDVobuTable table(controller.Mapper().GetDummyVOBDefaultTimecodeFormat(row.titleSet));
        ASSERT_EQ(controller.GenerateDummyVOB(folder, row.titleSet, row.domain,
                                              controller.Mapper().GetResolutionSpecForDummyVOB(row.titleSet).get(),
                                              &table),
                  0u);
        QFile copy(QDir(folder).filePath(QLatin1String(row.name)));
        QFile resource(hdStandInResource(row.resource));
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        ASSERT_TRUE(resource.open(QIODevice::ReadOnly));
        EXPECT_TRUE(copy.readAll() == resource.readAll());
        EXPECT_EQ(table.GetNumVobus(), row.vobus);
        EXPECT_EQ(qint64(table.GetTotalBlocks()) * 2048, resource.size());
        EXPECT_TRUE(buildLog().contains(messageText(0x41030016u, QString::fromLatin1(row.name))));
    }
}

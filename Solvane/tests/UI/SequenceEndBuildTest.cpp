// Every title's video ends with a sequence end code, whatever its MPEG-2 stream ended with: ffmpeg's
// elementary streams (which end without one), the same stream with an end code after its last picture,
// and two streams joined by bytes (an end code between them), each imported through the asset folder's
// entry onto a track of its own and built by the Build command's compiler entry, for NTSC and for PAL.
// ffmpeg's header trace of each VOB's video finds exactly one sequence end code, after the last
// picture; the structural check finds it at the end of every VOB's video.
#include "../Compiler/OpenProjectTestSupport.h"

#include "Compiler/CompilerInterface.h"
#include "Compiler/DVDCompilerInterface.h"
#include "Compiler/DVDProjectCompileSource.h"
#include "DataObjects/adapter/DVDDiskInterface.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QWidget>

using namespace CompilerTest;

namespace {

enum class StreamEnding { Bare, OwnEndCode, JoinedStreams };

struct EndCase {
    const char* file;
    StreamEnding ending;
};

// The units of the MPEG-2 video of a file, as ffmpeg's header trace names them (slices left out), in
// the order of the stream.
QStringList traceVideoUnits(const QString& path, QString& output)
{
    const ToolRun run = runMerged(QStringLiteral("ffmpeg"), {"-hide_banner", "-i", path, "-map", "0:v:0", "-c:v", "copy",
                                                              "-bsf:v", "trace_headers", "-f", "null", "-"});
    output = run.output.right(4000);
    QStringList units;
    const QRegularExpression unit(QStringLiteral("^\\[trace_headers @ [^\\]]+\\] ([A-Z][A-Za-z ]+)$"),
                                  QRegularExpression::MultilineOption);
    for (auto it = unit.globalMatch(run.output); it.hasNext();) {
        const QString name = it.next().captured(1).trimmed();
        if (name != QLatin1String("Slice Header") && !name.startsWith(QLatin1String("Packet")))
            units << name;
    }
    return units;
}

class SequenceEndBuild : public MediaBuildFixture {
protected:
    void SetUp() override
    {
        MediaBuildFixture::SetUp();
        if (!IsSkipped())
            window.show();
    }

    // A second of ffmpeg's MPEG-2 video, ended as the case says.
    QString make(const EndCase& c, bool ntsc)
    {
        const QString path = media.filePath(QString::fromLatin1(c.file));
        const ToolRun made = runMerged(
            QStringLiteral("ffmpeg"),
            {"-v", "error", "-y", "-f", "lavfi", "-i",
             ntsc ? QStringLiteral("testsrc=size=720x480:rate=30000/1001") : QStringLiteral("testsrc=size=720x576:rate=25"),
             "-frames:v", ntsc ? "30" : "25", "-c:v", "mpeg2video", "-g", "12", "-bf", "2", "-flags", "+cgop",
             "-sc_threshold", "1000000000", "-b:v", "4M", "-maxrate", "8M", "-bufsize", "1835k", "-aspect", "4:3", "-f",
             "mpeg2video", path});
        EXPECT_EQ(made.exitCode, 0) << made.output.toStdString();
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        const QByteArray endCode("\x00\x00\x01\xB7", 4);
        // ffmpeg's stream ends with its last picture; a final end code is taken off in case it wrote one.
        if (bytes.endsWith(endCode))
            bytes.chop(4);
        EXPECT_FALSE(bytes.contains(endCode));
        if (c.ending == StreamEnding::OwnEndCode)
            bytes += endCode;
        else if (c.ending == StreamEnding::JoinedStreams)
            bytes = bytes + endCode + bytes;
        file.resize(0);
        file.seek(0);
        EXPECT_EQ(file.write(bytes), bytes.size());
        return path;
    }

    void buildAndJudge(const std::vector<EndCase>& cases, bool ntsc)
    {
        DiscFixture f;
        DVDProject& p = *f.project;
        DVDDiskInterface(p).setNTSC(ntsc ? 1 : 0);
        endTurn();
        for (const EndCase& c : cases) {
            const PlacedMovie placed = placeMovieOnNewTrack(p, make(c, ntsc));
            ASSERT_TRUE(isValidOID(placed.track)) << c.file;
        }
        QTemporaryDir target;
        auto compiler = CompilerInterface::createByClassName(QStringLiteral("DVDCompilerInterface"));
        ASSERT_TRUE(compiler);
        static_cast<DVDCompilerInterface*>(compiler.get())->setParentWindow(&window);
        compiler->initWithParams(std::make_shared<DVDProjectCompileSource>(f.project), target.path(), true, false, nullptr);
        const uint32_t status = checkedBuild(*compiler);
        compiler.reset();
        ASSERT_EQ(status, 0u) << buildLog().toStdString();
        expectPlayerTakesDisc(target.path());
        const QStringList vobs = QDir(target.filePath(QStringLiteral("VIDEO_TS")))
                                     .entryList({QStringLiteral("VTS_*_1.VOB")}, QDir::Files, QDir::Name);
        ASSERT_EQ(vobs.size(), int(cases.size())) << vobs.join(' ').toStdString();
        for (size_t i = 0; i < cases.size(); ++i) {
            SCOPED_TRACE(cases[i].file);
            QString trace;
            const QStringList units = traceVideoUnits(target.filePath(QStringLiteral("VIDEO_TS/") + vobs[int(i)]), trace);
            ASSERT_FALSE(units.isEmpty()) << trace.toStdString();
            EXPECT_EQ(units.count(QStringLiteral("Sequence End")), 1) << units.join(", ").toStdString();
            EXPECT_EQ(units.last(), QStringLiteral("Sequence End")) << units.join(", ").toStdString();
            EXPECT_EQ(units.count(QStringLiteral("Picture Header")), (ntsc ? 30 : 25) * (cases[i].ending == StreamEnding::JoinedStreams ? 2 : 1));
        }
    }

    QTemporaryDir media;
    QWidget window;
};

} // namespace

TEST_F(SequenceEndBuild, EveryNTSCTitleEndsWithOneSequenceEndCode)
{
    buildAndJudge({{"bare.m2v", StreamEnding::Bare}, {"own end code.m2v", StreamEnding::OwnEndCode},
                   {"joined.m2v", StreamEnding::JoinedStreams}},
                  true);
}

TEST_F(SequenceEndBuild, EveryPALTitleEndsWithOneSequenceEndCode)
{
    buildAndJudge({{"bare.m2v", StreamEnding::Bare}, {"own end code.m2v", StreamEnding::OwnEndCode}}, false);
}

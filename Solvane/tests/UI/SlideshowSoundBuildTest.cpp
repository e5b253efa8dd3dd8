// Slideshows whose slides each have a sound of their own end where their pictures end: three slides
// whose sounds last whole frames (each slide takes its sound's length), built by the Build command's
// compiler entry for PAL and NTSC, with LPCM sound (a WAV) and with AC-3 sound, a slide cut shorter
// than its sound and a slide made longer than its sound. libdvdread (through lsdvd) reads every cell at
// its slide's length and the title at the slideshow's; ffprobe finds no sound played on past the
// slideshow's end; the structural check finds a sequence end code at the end of the VOB's video and
// every slide's cell ending with a VOBU of video. libdvdread's own reading of the navigation packs finds
// every VOBU of the slideshow holding its slide's picture: a slide's sound never plays in VOBUs of sound
// alone. Each case is built once for the suite.
#include "../Compiler/OpenProjectTestSupport.h"
#include "EncoderServersSupport.h"

#include "../../../Tarnel/tests/DataObjects/DiscTestSupport.h"

#include "Compiler/CompilerInterface.h"
#include "Compiler/DVDCompilerInterface.h"
#include "Compiler/DVDProjectCompileSource.h"
#include "DataObjects/Menus/DVDTransition.h"
#include "DataObjects/adapter/DVDClipInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"

#include <QColor>
#include <QImage>
#include <QRegularExpression>
#include <QWidget>

#include <array>
#include <map>
#include <memory>
#include <vector>

using namespace CompilerTest;

namespace {

struct SlideSoundCase {
    const char* what;
    bool ntsc;
    const char* sound;        // the file type ffmpeg writes: "wav" (LPCM on the disc) or "ac3"
    double seconds[3];        // each slide's sound
    double cutLast;           // the last slide cut to this length (0: as long as its sound)
};

class SlideshowSoundBuild : public MediaBuildFixture {
public:
    static void TearDownTestSuite() { builtDiscs().clear(); }

protected:
    void SetUp() override
    {
        MediaBuildFixture::SetUp();
        if (IsSkipped())
            return;
        if (!hasTool("lsdvd"))
            GTEST_SKIP() << "lsdvd missing";
        if (!encoderServersBuilt())
            GTEST_SKIP() << "the encoder server programs are not beside the test binary";
        window.show();
    }

    // Builds the project as the Build command does.
    uint32_t build(const std::shared_ptr<DVDProject>& project, const QString& folder)
    {
        auto compiler = CompilerInterface::createByClassName(QStringLiteral("DVDCompilerInterface"));
        EXPECT_TRUE(compiler);
        if (!compiler)
            return ~0u;
        static_cast<DVDCompilerInterface*>(compiler.get())->setParentWindow(&window);
        compiler->initWithParams(std::make_shared<DVDProjectCompileSource>(project), folder, true, false, nullptr);
        RunningEncoderServers servers;
        EXPECT_TRUE(servers.started());
        return checkedBuild(*compiler);
    }

    void buildCase(const SlideSoundCase& c, const QString& folder, std::array<double, 3>& lengths);

    // The case's disc, built on first use and kept for the suite's other tests; null when it failed.
    struct BuiltDisc {
        QTemporaryDir folder;
        std::array<double, 3> lengths{};
    };
    const BuiltDisc* builtCase(const SlideSoundCase& c)
    {
        auto& discs = builtDiscs();
        if (const auto it = discs.find(&c); it != discs.end())
            return it->second.get();
        auto disc = std::make_unique<BuiltDisc>();
        buildCase(c, disc->folder.path(), disc->lengths);
        if (HasFatalFailure())
            return nullptr;
        return (discs[&c] = std::move(disc)).get();
    }
    static std::map<const SlideSoundCase*, std::unique_ptr<BuiltDisc>>& builtDiscs()
    {
        static std::map<const SlideSoundCase*, std::unique_ptr<BuiltDisc>> discs;
        return discs;
    }

    QWidget window;
};

// The cells' lengths of title 1 in seconds, as lsdvd (libdvdread) reads them, and the title's.
struct SlideLengths {
    double title = 0;
    std::vector<double> cells;
};

double hmsSeconds(const QString& hms)
{
    const QStringList parts = hms.split(QLatin1Char(':'));
    return parts.size() == 3 ? parts[0].toDouble() * 3600 + parts[1].toDouble() * 60 + parts[2].toDouble() : -1;
}

SlideLengths lsdvdLengths(const QString& folder, QString& output)
{
    const ToolRun run = runMerged(QStringLiteral("lsdvd"), {"-d", "-t", "1", folder});
    output = run.output;
    SlideLengths out;
    const QRegularExpression title(QStringLiteral("^Title: 01, Length: (\\d+:\\d+:[\\d.]+)"),
                                   QRegularExpression::MultilineOption);
    const QRegularExpression cell(QStringLiteral("Cell: (\\d+), Length: (\\d+:\\d+:[\\d.]+)"));
    if (const auto m = title.match(run.output); m.hasMatch())
        out.title = hmsSeconds(m.captured(1));
    for (auto it = cell.globalMatch(run.output); it.hasNext();)
        out.cells.push_back(hmsSeconds(it.next().captured(2)));
    return out;
}

// The first picture's time and the end of the last sound packet of the title's VOB, as ffprobe reads
// the packets (seconds on the stream's time line).
struct SlideStreamEnds {
    double videoStart = -1, audio = -1;
};

SlideStreamEnds slideStreamEnds(const QString& vob, QString& output)
{
    const ToolRun run = runMerged(QStringLiteral("ffprobe"), {"-v", "error", "-show_entries",
                                                               "packet=codec_type,pts_time,duration_time", "-of",
                                                               "csv=p=0", vob});
    output = run.output;
    SlideStreamEnds ends;
    for (const QString& line : run.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList f = line.split(QLatin1Char(','));
        if (f.size() < 3)
            continue;
        bool ok = false, okDuration = false;
        const double at = f[1].toDouble(&ok);
        const double duration = f[2].toDouble(&okDuration);
        if (!ok)
            continue;
        const double end = at + (okDuration ? duration : 0);
        if (f[0] == QLatin1String("video"))
            ends.videoStart = ends.videoStart < 0 ? at : std::min(ends.videoStart, at);
        else if (f[0] == QLatin1String("audio"))
            ends.audio = std::max(ends.audio, end);
    }
    return ends;
}

} // namespace

namespace {
const SlideSoundCase kSlideSoundCases[] = {
        {"PAL, LPCM", false, "wav", {3.6, 3.4, 5}, 0},
        {"PAL, AC-3", false, "ac3", {2, 1.6, 2.4}, 0},
        {"NTSC, LPCM", true, "wav", {2, 1.6, 2.4}, 0},
        {"NTSC, AC-3", true, "ac3", {2, 1.6, 2.4}, 0},
        {"PAL, LPCM, the last sound a second longer than its slide", false, "wav", {2, 1.6, 2.4}, 1.4},
        {"NTSC, AC-3, the last slide a second longer than its sound", true, "ac3", {2, 1.6, 1.4}, 2.4},
};

// The navigation packs of a VOB as libdvdread's parsers read them (SolvaneVobuWalkCheck): per pack its
// VOB id, cell id and the end of its VOBU's first reference picture (0: the VOBU holds no picture).
struct WalkedVobu {
    unsigned block = 0, vob = 0, cell = 0, firstReference = 0;
};

std::vector<WalkedVobu> walkVobus(const QString& vob, QString& output)
{
    const ToolRun run = runMerged(builtDiscTool(QStringLiteral("SolvaneVobuWalkCheck")), {vob});
    output = run.output;
    std::vector<WalkedVobu> vobus;
    const QRegularExpression line(QStringLiteral("^nav (\\d+) .* vob (\\d+) cell (\\d+) .* ref (\\d+) "),
                                  QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(run.output); it.hasNext();) {
        const auto m = it.next();
        vobus.push_back({m.captured(1).toUInt(), m.captured(2).toUInt(), m.captured(3).toUInt(), m.captured(4).toUInt()});
    }
    return vobus;
}
} // namespace

// Builds the case's slideshow into the folder; the slides' lengths (s).
void SlideshowSoundBuild::buildCase(const SlideSoundCase& c, const QString& folder, std::array<double, 3>& lengths)
{
    {
        QTemporaryDir media;
        DiscFixture f;
        DVDProject& p = *f.project;
        DVDDiskInterface disc(p);
        disc.setNTSC(c.ntsc ? 1 : 0);
        endTurn();
        const uint64_t second = disc.getDVDTimePerSecond();
        DVDTrackInterface tracks(p);
        const DVDOID track = disc.newTrack(~0u, true);
        tracks.createEmptyStreamsForTrack(track);
        tracks.setTrackName(track, QStringLiteral("Slides"));
        endTurn();
        const QColor colours[3] = {QColor(200, 40, 40), QColor(40, 200, 40), QColor(40, 40, 200)};
        std::vector<DVDOID> slides;
        uint64_t at = 0;
        for (int k = 0; k < 3; ++k) {
            QImage picture(720, c.ntsc ? 480 : 576, QImage::Format_RGB32);
            picture.fill(colours[k]);
            const QString file = media.filePath(QStringLiteral("slide%1.png").arg(k));
            ASSERT_TRUE(picture.save(file));
            const DVDOID slide = tracks.newSlideshowClip(track, importAsset(p, file), at);
            ASSERT_TRUE(isValidOID(slide));
            endTurn();
            DVDClipInterface(p).setSlideTransitionMode(slide, DVDTransition::kModeOff);
            endTurn();
            const QString sound = media.filePath(QStringLiteral("sound%1.%2").arg(k).arg(QLatin1String(c.sound)));
            QStringList arguments{"-v", "error", "-y", "-f", "lavfi", "-i",
                                  QStringLiteral("sine=frequency=%1:sample_rate=48000:duration=%2")
                                      .arg(330 + 110 * k)
                                      .arg(c.seconds[k]),
                                  "-ac", "2"};
            if (QLatin1String(c.sound) == QLatin1String("ac3"))
                arguments << "-c:a" << "ac3" << "-b:a" << "192k";
            else
                arguments << "-c:a" << "pcm_s16le";
            arguments << sound;
            const ToolRun made = runMerged(QStringLiteral("ffmpeg"), arguments);
            ASSERT_EQ(made.exitCode, 0) << made.output.toStdString();
            ASSERT_TRUE(tracks.associateAudioClipWithSlideshowClip(track, slide, importAsset(p, sound)));
            endTurn();
            slides.push_back(slide);
            at += uint64_t(c.seconds[k] * double(second));
        }
        if (c.cutLast > 0) {
            ASSERT_TRUE(tracks.changeSlideshowClipDuration(track, slides[2], uint64_t(c.cutLast * double(second))));
            endTurn();
        }
        lengths = {c.seconds[0], c.seconds[1], c.cutLast > 0 ? c.cutLast : c.seconds[2]};
        ASSERT_EQ(build(f.project, folder), 0u) << buildLog().toStdString();
        expectPlayerTakesDisc(folder);
    }
}

TEST_F(SlideshowSoundBuild, EachCellPlaysItsSlideAndNoSoundOutlastsTheSlideshow)
{
    for (const SlideSoundCase& c : kSlideSoundCases) {
        SCOPED_TRACE(c.what);
        const BuiltDisc* built = builtCase(c);
        ASSERT_TRUE(built);
        const QTemporaryDir& target = built->folder;
        const std::array<double, 3>& lengths = built->lengths;
        const double total = lengths[0] + lengths[1] + lengths[2];

        // libdvdread: each cell plays its slide, the title the three (to a frame, as the disc counts them).
        QString listed;
        const SlideLengths read = lsdvdLengths(target.path(), listed);
        const double frame = c.ntsc ? 1001.0 / 30000 : 1.0 / 25;
        ASSERT_EQ(read.cells.size(), 3u) << listed.toStdString();
        for (size_t k = 0; k < 3; ++k)
            EXPECT_NEAR(read.cells[k], lengths[k], 1.5 * frame) << "cell " << k + 1 << "\n" << listed.toStdString();
        EXPECT_NEAR(read.title, total, 1.5 * frame) << listed.toStdString();

        // ffprobe: no sound is played on past the slideshow's end.
        QString probed;
        const SlideStreamEnds ends = slideStreamEnds(target.filePath(QStringLiteral("VIDEO_TS/VTS_01_1.VOB")), probed);
        ASSERT_GE(ends.videoStart, 0) << probed.toStdString();
        ASSERT_GT(ends.audio, 0) << probed.toStdString();
        EXPECT_LE(ends.audio - ends.videoStart, total + frame)
            << "the sound ends " << ends.audio - ends.videoStart << " s after the first picture";
    }
}

// Every slide's cell ends with a VOBU that holds its picture, and no VOBU of the slideshow carries sound
// without it: libdvdread's reading of every navigation pack finds a reference picture in each VOBU, and
// the structural check (which asks every title cell to end with a VOBU of video) passes.
TEST_F(SlideshowSoundBuild, EachSlidesCellEndsWithAVOBUOfItsPicture)
{
    if (builtDiscTool(QStringLiteral("SolvaneVobuWalkCheck")).isEmpty())
        GTEST_SKIP() << "SolvaneVobuWalkCheck is not built (no libdvdread)";
    for (const SlideSoundCase& c : kSlideSoundCases) {
        SCOPED_TRACE(c.what);
        const BuiltDisc* built = builtCase(c);
        ASSERT_TRUE(built);
        QString walked;
        const std::vector<WalkedVobu> vobus =
            walkVobus(built->folder.filePath(QStringLiteral("VIDEO_TS/VTS_01_1.VOB")), walked);
        ASSERT_FALSE(vobus.empty()) << walked.toStdString();
        std::map<std::pair<unsigned, unsigned>, WalkedVobu> lastOfCell;
        for (const WalkedVobu& v : vobus) {
            EXPECT_NE(v.firstReference, 0u) << "the VOBU at block " << v.block << " (cell " << v.cell
                                            << ") holds no picture";
            lastOfCell[{v.vob, v.cell}] = v;
        }
        ASSERT_EQ(lastOfCell.size(), 3u) << walked.toStdString();
        for (const auto& [cell, last] : lastOfCell)
            EXPECT_NE(last.firstReference, 0u) << "cell " << cell.second << " ends with the VOBU at block " << last.block
                                               << ", which holds no picture";
        const ToolRun checked = runMerged(builtDiscTool(QStringLiteral("SolvaneDiscStructureCheck")), {built->folder.path()});
        EXPECT_EQ(checked.exitCode, 0) << checked.output.toStdString();
    }
}

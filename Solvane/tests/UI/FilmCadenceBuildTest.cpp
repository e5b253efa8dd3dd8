// A 23.976 film becomes an NTSC title at its own cadence: ffmpeg makes a 2 s H.264 .mp4 of 48 film
// frames with AAC sound (720 × 480 for a DVD, 1920 × 1080 for an HD DVD); it is imported through the
// asset folder, put on a new track with a chapter at 1.001 s (the 24th film frame, the 30th NTSC frame)
// and built by the Build command's compiler entry with the encoder servers running.
//
// ffprobe reads the title's pictures: one coded picture for each film frame (48, not the 60 of a stream
// that repeats every fourth frame), progressive, with the 3:2 soft pulldown's flags (repeat_first_field
// on every other picture from the first, top_field_first in pairs: three fields top first, two bottom
// first, three bottom first, two top first). The chapters and the title's length, read from the
// IFO by lsdvd (libdvdread) or from the HD DVD playlist, are those of the displayed time.
//
// The pictures are judged field for field as a player shows them: ffmpeg's repeatfields filter turns
// the title's flags into the repeated fields themselves (a 29.97 stream of 60 frames), and its telecine
// filter makes the 3:2 field sequence of the source's frames (top field first, three fields of the first
// frame, two of the second: film frame k from field ceil(5k / 2), never before its time of 2.5k fields);
// the two are paired frame by frame. Both are exact: each output
// frame is made of two given fields of two given film frames, nothing is guessed from timestamps.
// On an HD DVD title of 1280 x 720 at 59.94 the film's pictures repeat whole frames in a progressive
// sequence (three, two, three, two), and are judged the same way in frames of 59.94.
#include "../Compiler/OpenProjectTestSupport.h"
#include "EncodedBuildFixture.h"
#include "EncoderServersSupport.h"
#include "MediaJudgeSupport.h"

#include "../../../Tarnel/tests/DataObjects/DiscTestSupport.h"

#include "Compiler/CompilerInterface.h"
#include "Compiler/DVDCompilerInterface.h"
#include "Compiler/DVDProjectCompileSource.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "DataObjects/DVDEncodedMaterial.h"
#include "DataObjects/DVDVimoVideoAsset.h"
#include "DVDUtils/EncodingBridge/Vimo2MPEGBridge.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDMarkerInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "HDCompiler/HDDVDCompilerInterface.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QWidget>

#include <cmath>

using namespace CompilerTest;

namespace {

constexpr int kFilmFrames = 48;      // 2 s of film at 23.976
constexpr uint64_t kChapterAt = 27027000; // 1.001 s in 27 MHz units: the 24th film frame's start
// A film frame k of an even k starts at field 5k/2 of the cadence: k × 1126125 ticks (27 MHz).
constexpr uint64_t filmFrameStart(uint64_t k) { return k * 1126125; }

// The pictures' flags in display order as ffprobe gives them: "tff,rff" per picture.
QStringList filmPictureFlags(const QString& file)
{
    const ToolRun probed = runMerged(QStringLiteral("ffprobe"), {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                                                  "frame=interlaced_frame,top_field_first,repeat_pict",
                                                                  "-of", "csv=p=0", file});
    EXPECT_EQ(probed.exitCode, 0) << probed.output.toStdString();
    QStringList flags;
    for (const QString& line : probed.output.split('\n', Qt::SkipEmptyParts)) {
        const QStringList fields = line.trimmed().split(',');
        if (fields.size() >= 3)
            flags << fields[1] + (fields[2].toInt() > 0 ? QStringLiteral("r") : QStringLiteral("-"));
    }
    return flags;
}

// The time a title's pictures are shown as ffprobe decodes them: each picture's two fields, three
// when it repeats its first.
double shownSeconds(const QString& file)
{
    const ToolRun probed = runMerged(QStringLiteral("ffprobe"), {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                                                  "frame=pict_type,repeat_pict", "-of", "csv=p=0", file});
    EXPECT_EQ(probed.exitCode, 0) << probed.output.toStdString();
    int fields = 0;
    for (const QString& line : probed.output.split('\n', Qt::SkipEmptyParts)) {
        const QStringList entries = line.trimmed().split(',');
        if (entries.size() >= 2)
            fields += 2 + (entries[1].toInt() > 0 ? 1 : 0);
    }
    return fields * 1001.0 / 60000.0;
}

// "Chapter: 02, Length: 00:00:01.001" lines of `lsdvd -c`, in seconds; the title's length first.
std::vector<double> filmLsdvdLengths(const QString& listing)
{
    std::vector<double> lengths;
    auto seconds = [](const QRegularExpressionMatch& m) {
        return m.captured(1).toDouble() * 3600 + m.captured(2).toDouble() * 60 + m.captured(3).toDouble() +
               m.captured(4).toDouble() / std::pow(10.0, m.captured(4).size());
    };
    const QRegularExpressionMatch title =
        QRegularExpression(QStringLiteral("Title: 01, Length: (\\d+):(\\d+):(\\d+)\\.(\\d+)")).match(listing);
    lengths.push_back(title.hasMatch() ? seconds(title) : -1);
    const QRegularExpression line(QStringLiteral("Chapter: \\d+, Length: (\\d+):(\\d+):(\\d+)\\.(\\d+)"));
    for (auto it = line.globalMatch(listing); it.hasNext();)
        lengths.push_back(seconds(it.next()));
    return lengths;
}

// The title's GOPs (each from an I picture) and the longest one's time shown: in fields for an interlaced
// sequence (two a picture, three where it repeats one), in frames for a progressive one (ffprobe's
// repeat_pict 2 a frame shown twice, 4 three times).
struct GopsShown {
    int count = 0, longest = 0;
};
GopsShown gopsShown(const QString& title, bool progressive)
{
    const ToolRun probed = runMerged(QStringLiteral("ffprobe"), {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                                                  "frame=pict_type,repeat_pict", "-of", "csv=p=0", title});
    EXPECT_EQ(probed.exitCode, 0) << probed.output.toStdString();
    GopsShown gops;
    int shown = 0;
    for (const QString& line : probed.output.split('\n', Qt::SkipEmptyParts)) {
        const QStringList entries = line.trimmed().split(',');
        if (entries.size() < 2)
            continue;
        if (entries[0] == QStringLiteral("I")) {
            ++gops.count;
            shown = 0;
        }
        const int repeat = entries[1].toInt();
        shown += progressive ? 1 + repeat / 2 : 2 + (repeat > 0 ? 1 : 0);
        gops.longest = std::max(gops.longest, shown);
    }
    return gops;
}

class FilmCadenceBuild : public EncodedBuildFixture {
protected:
    // Frames of 23.976 film with AAC sound, H.264 in an .mp4.
    QString makeFilm(const QString& size, int frames = kFilmFrames)
    {
        const QString path = media.filePath(QStringLiteral("film %1 %2.mp4").arg(size).arg(frames));
        const ToolRun made = runMerged(
            QStringLiteral("ffmpeg"),
            {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=" + size + ":rate=24000/1001", "-f", "lavfi", "-i",
             "sine=frequency=440:sample_rate=48000", "-frames:v", QString::number(frames), "-c:v", "libx264",
             "-preset", "ultrafast", "-qp", "10", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "128k", "-shortest",
             path});
        EXPECT_EQ(made.exitCode, 0) << made.output.toStdString();
        return path;
    }

    // The film on a new track of an NTSC project (HD DVD when asked) with chapters at the given times
    // (film frame starts), set as the marker key sets them; built into target by the Build command's
    // compiler entry. The encode starts a GOP at each chapter's film frame.
    void buildFilmDisc(const QString& film, const QString& target, bool hd,
                       const std::vector<uint64_t>& chapterTimes = {kChapterAt},
                       const std::vector<uint32_t>& chapterFrames = {24}, int filmFrames = kFilmFrames)
    {
        DiscFixture f;
        DVDProject& p = *f.project;
        DVDDiskInterface disc(p);
        ASSERT_TRUE(disc.setNTSC(1));
        if (hd)
            ASSERT_TRUE(disc.setDVDStandardVersion(2));
        endTurn();
        const PlacedMovie placed = placeMovieOnNewTrack(p, film);
        DVDTrackInterface tracks(p);
        for (const uint64_t at : chapterTimes) {
            uint64_t time = at;
            DVDStreamInterface(p).getStreamMarkerAdjustedSCR(tracks.getTrackVideoStreamID(placed.track, 0), &time,
                                                              VEZIUserPreferences().getSnapDirection(), false, true);
            EXPECT_EQ(time, at) << "the chapter is on a frame";
            const DVDOID marker = tracks.newTrackMarkerAt(placed.track, time);
            ASSERT_TRUE(isValidOID(marker));
            DVDMarkerInterface(p).setMarkerChapter(marker, true);
            endTurn();
        }
        ASSERT_EQ(tracks.getNumTrackChapters(placed.track), chapterTimes.size() + 1);

        // The title's plan of the stream before it is encoded (what the tracks and the build read of
        // the asset until then): the film's pictures in the GOPs the encode will write.
        auto* planned = dynamic_cast<DVDVimoVideoAsset*>(MethodsFromInterfaceLayer(p).getDataObject(placed.video));
        ASSERT_NE(planned, nullptr);
        const std::vector<uint64_t> plannedChapterUnits = planned->markerAUIDs();
        const uint64_t plannedGOPs = planned->getVideoParamHeader()->numGOPHeaders;
        std::vector<uint32_t> plannedStarts;
        for (uint64_t g = 1; g <= plannedGOPs; ++g)
            plannedStarts.push_back(uint32_t(planned->getFirstVideoAUDescIDAtGOPID(g)));
        EXPECT_EQ(plannedChapterUnits, std::vector<uint64_t>(chapterFrames.begin(), chapterFrames.end()));

        {
            // The film's clip is laid out on the title from where its stream starts.
            const FailedChecksOf checks(QStringLiteral("DVDVirtualVideoAsset.cpp"));
            ASSERT_EQ(buildDisc(f.project, target, hd), 0u) << buildLog().toStdString();
            EXPECT_EQ(checks.lines(), QStringList()) << "checks failed while the title was laid out";
        }

        // The asset holds its stream to the chapters as the encode counted them: the film frames (24 for
        // 1.001 s), where the stream starts a GOP (a stream held to the NTSC frames, 30, would be
        // encoded again each time).
        auto* asset = dynamic_cast<DVDVimoVideoAsset*>(MethodsFromInterfaceLayer(p).getDataObject(placed.video));
        ASSERT_NE(asset, nullptr);
        EncodingParams params;
        asset->getEncodingParamsFromProperties(&params);
        const std::vector<uint32_t> frames =
            asset->chapterFramesOfRequest(DVDEncodedMaterial::requestMarkersOfAsset(p, asset), params);
        EXPECT_EQ(frames, chapterFrames);
        const DVDEncodedGOPs encoded = DVDEncodedMaterial::readEncodedGOPs(asset->DVDAsset::getAssetEncodedPath());
        EXPECT_TRUE(DVDEncodedMaterial::startsGOPsAt(encoded, frames));
        EXPECT_EQ(encoded.frames, uint32_t(filmFrames));
        EXPECT_EQ(plannedStarts, encoded.starts) << "the plan's GOPs are the stream's";
        EXPECT_FALSE(asset->encodedMaterialIsStale());
    }

    // The 2 s film built into an HD DVD with its chapter at 1.001 s; *evo its title's file.
    void buildTwoSecondHdFilm(const QString& film, const QTemporaryDir& target, QString* evo)
    {
        buildFilmDisc(film, target.path(), true);
        ASSERT_FALSE(HasFatalFailure());
        *evo = target.filePath(QStringLiteral("HVDVD_TS/HV001T01.EVO"));
        ASSERT_TRUE(QFile::exists(*evo))
            << QDir(target.filePath(QStringLiteral("HVDVD_TS"))).entryList().join(' ').toStdString();
    }

    // The title's pictures: one per film frame, progressive, in the 3:2 cadence; and the pictures as
    // shown against the source telecined the same way.
    void expectFilmCadence(const QString& title, const QString& film, const QString& scale, double floorY,
                           double floorUV, int filmFrames = kFilmFrames)
    {
        const QStringList flags = filmPictureFlags(title);
        EXPECT_EQ(flags.size(), filmFrames) << "coded pictures for " << filmFrames << " film frames";
        const PictureFlags counted = pictureFlagsOf(title);
        EXPECT_EQ(counted.interlaced, 0) << "each film frame is a progressive picture";
        // Three fields top first, two bottom first, three bottom first, two top first: the 3:2 cadence
        // from the title's start, its first film frame shown for three fields.
        const QStringList cadence{"1r", "0-", "0r", "1-"};
        int offCadence = 0;
        for (int i = 0; i < flags.size(); ++i)
            offCadence += flags[i] != cadence[i % 4] ? 1 : 0;
        EXPECT_EQ(offCadence, 0) << flags.join(' ').toStdString();

        // No GOP is shown for more than 36 fields (a disc's longest), its repeated fields counted.
        const GopsShown gops = gopsShown(title, false);
        EXPECT_GE(gops.count, 2);
        EXPECT_LE(gops.longest, 36);

        QTemporaryDir work;
        const Psnr psnr = titlePsnr(work.path(), title, film,
                                    scale + QStringLiteral(",telecine=first_field=top:pattern=32"),
                                    QStringLiteral("repeatfields"));
        EXPECT_EQ(psnr.frames, filmFrames * 5 / 4) << "NTSC frames shown";
        // The film's length as ffprobe decodes the title: five fields for every two pictures; and the
        // stream's timestamps run that long, up to the start of the last pictures (the last one or two,
        // whose own fields the packets' times leave out).
        const double length = filmFrames * 1001.0 / 24000.0;
        EXPECT_NEAR(shownSeconds(title), length, 0.001);
        EXPECT_NEAR(decodedSeconds(title, "v:0"), length - 0.05, 0.05);
        EXPECT_GE(psnr.y, floorY);
        EXPECT_GE(psnr.u, floorUV);
        EXPECT_GE(psnr.v, floorUV);
        std::printf("%s: %d coded pictures, %lld bytes, Y/U/V %.2f/%.2f/%.2f dB over %d NTSC frames\n",
                    QFileInfo(title).fileName().toUtf8().constData(), int(flags.size()),
                    static_cast<long long>(QFileInfo(title).size()), psnr.y, psnr.u, psnr.v, psnr.frames);
    }

};

class FilmCadenceDVDBuild : public FilmCadenceBuild {};
class FilmCadenceHDDVDBuild : public FilmCadenceBuild {};
// A film of several GOPs, one to a suite (each its own test run): 12 s, 288 film frames, whose GOPs
// the stream and the title's plan must count alike (15 NTSC frames a GOP would make 24 where the
// film's pictures make fewer).
class FilmCadenceLongDVDBuild : public FilmCadenceBuild {};
class FilmCadenceLongHDDVDBuild : public FilmCadenceBuild {};
class FilmCadenceUnchapteredDVDBuild : public FilmCadenceBuild {};
// A film on an HD DVD title of 1280 x 720 at 59.94 progressive frames.
class FilmCadence720pHDDVDBuild : public FilmCadenceBuild {};

constexpr int kLongFilmFrames = 288; // 12.012 s

} // namespace

TEST_F(FilmCadenceDVDBuild, AFilmIsCodedAtItsOwnCadenceWithItsChapterWhereThePulldownPutsIt)
{
    if (!hasTool("lsdvd"))
        GTEST_SKIP() << "lsdvd missing";
    const QString film = makeFilm(QStringLiteral("720x480"));
    ASSERT_FALSE(HasFatalFailure());
    QTemporaryDir target;
    buildFilmDisc(film, target.path(), false);
    ASSERT_FALSE(HasFatalFailure());

    const QString vob = target.filePath(QStringLiteral("VIDEO_TS/VTS_01_1.VOB"));
    ASSERT_TRUE(QFile::exists(vob));
    // The floors sit about 3 dB under what the road gives this film (docs/media-pipeline.md); the
    // same film coded with repeated frames shows 26.7/25.2/22.0 dB against it.
    expectFilmCadence(vob, film, QStringLiteral("null"), 45.0, 43.0);

    // 48 film frames shown as 120 fields: 2.002 s; the chapter at the 60th field, 1.001 s.
    const ToolRun listed = runMerged(QStringLiteral("lsdvd"), {"-c", target.path()});
    ASSERT_EQ(listed.exitCode, 0) << listed.output.toStdString();
    const std::vector<double> lengths = filmLsdvdLengths(listed.output);
    ASSERT_EQ(lengths.size(), 3u) << listed.output.toStdString();
    EXPECT_NEAR(lengths[0], 2.002, 0.034) << listed.output.toStdString();
    EXPECT_NEAR(lengths[1], 1.001, 0.034) << listed.output.toStdString();
    EXPECT_NEAR(lengths[2], 1.001, 0.034) << listed.output.toStdString();
}

TEST_F(FilmCadenceLongDVDBuild, ATwelveSecondFilmWithChaptersIsBuiltAtItsCadence)
{
    if (!hasTool("lsdvd"))
        GTEST_SKIP() << "lsdvd missing";
    const QString film = makeFilm(QStringLiteral("720x480"), kLongFilmFrames);
    ASSERT_FALSE(HasFatalFailure());
    QTemporaryDir target;
    // Chapters at the 96th film frame (4.004 s) and the 200th (8.342 s): neither on a 12-picture GOP
    // of the film's start, nor on a 15-frame one of the NTSC rate.
    buildFilmDisc(film, target.path(), false, {filmFrameStart(96), filmFrameStart(200)}, {96, 200},
                  kLongFilmFrames);
    ASSERT_FALSE(HasFatalFailure());

    const QString vob = target.filePath(QStringLiteral("VIDEO_TS/VTS_01_1.VOB"));
    ASSERT_TRUE(QFile::exists(vob));
    expectFilmCadence(vob, film, QStringLiteral("null"), 45.0, 43.0, kLongFilmFrames);

    // 288 film frames shown as 720 fields, 12.012 s; chapters of 96, 104 and 88 film frames.
    const ToolRun listed = runMerged(QStringLiteral("lsdvd"), {"-c", target.path()});
    ASSERT_EQ(listed.exitCode, 0) << listed.output.toStdString();
    const std::vector<double> lengths = filmLsdvdLengths(listed.output);
    ASSERT_EQ(lengths.size(), 4u) << listed.output.toStdString();
    EXPECT_NEAR(lengths[0], 12.012, 0.034) << listed.output.toStdString();
    EXPECT_NEAR(lengths[1], 96 * 1001.0 / 24000, 0.034) << listed.output.toStdString();
    EXPECT_NEAR(lengths[2], 104 * 1001.0 / 24000, 0.034) << listed.output.toStdString();
    EXPECT_NEAR(lengths[3], 88 * 1001.0 / 24000, 0.034) << listed.output.toStdString();
}

// 400 film frames (16.683 s, 1,000 fields) without chapters: 32 GOPs of 12, then two of 8 sharing the
// rest; 34 GOPs, as 500 NTSC frames in GOPs of 15 would count, but each starting at another picture.
TEST_F(FilmCadenceUnchapteredDVDBuild, ASixteenSecondFilmWithoutChaptersIsBuiltAtItsCadence)
{
    if (!hasTool("lsdvd"))
        GTEST_SKIP() << "lsdvd missing";
    constexpr int kFrames = 400;
    const QString film = makeFilm(QStringLiteral("720x480"), kFrames);
    ASSERT_FALSE(HasFatalFailure());
    QTemporaryDir target;
    buildFilmDisc(film, target.path(), false, {}, {}, kFrames);
    ASSERT_FALSE(HasFatalFailure());

    const QString vob = target.filePath(QStringLiteral("VIDEO_TS/VTS_01_1.VOB"));
    ASSERT_TRUE(QFile::exists(vob));
    expectFilmCadence(vob, film, QStringLiteral("null"), 45.0, 43.0, kFrames);

    const ToolRun listed = runMerged(QStringLiteral("lsdvd"), {"-c", target.path()});
    ASSERT_EQ(listed.exitCode, 0) << listed.output.toStdString();
    const std::vector<double> lengths = filmLsdvdLengths(listed.output);
    ASSERT_EQ(lengths.size(), 2u) << listed.output.toStdString();
    EXPECT_NEAR(lengths[0], kFrames * 1001.0 / 24000, 0.034) << listed.output.toStdString();
    EXPECT_NEAR(lengths[1], kFrames * 1001.0 / 24000, 0.034) << listed.output.toStdString();
}

namespace {

// The first title PGC's fields as our own HD DVD information-file reader prints them from a title set's
// file ("name value" lines; a time's bytes in hex after its name).
QMap<QString, QString> hdFirstTitlePGC(const QString& ifo)
{
    const QString reader = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("SolvaneHDIfoReadCheck"));
    QMap<QString, QString> fields;
    const ToolRun read = runMerged(reader, {QStringLiteral("vtsi"), ifo, QStringLiteral("0")});
    EXPECT_EQ(read.exitCode, 0) << read.output.toStdString();
    bool inside = false;
    for (const QString& line : read.output.split('\n', Qt::SkipEmptyParts)) {
        if (line.startsWith(QStringLiteral("title.1 category"))) {
            inside = true;
            continue;
        }
        if (inside && (line.startsWith(QStringLiteral("title.")) || line.startsWith(QStringLiteral("menu."))))
            break;
        const qsizetype space = line.indexOf(' ');
        if (inside && space > 0)
            fields.insert(line.left(space), line.mid(space + 1).remove(' '));
    }
    return fields;
}

// A playback time's four bytes as the reader prints them (hex), in seconds: hours in BCD, then
// minutes, seconds and frames each in seven bits of BCD under a flag bit (the seconds' flag says
// 30-based frames, the minutes' a rate of twice that); the frames count at the nominal rate.
double hdPlaybackSeconds(const QString& hex)
{
    bool ok = false;
    const uint32_t v = hex.toUInt(&ok, 16);
    if (!ok || hex.size() != 8)
        return -1;
    auto bcd = [](uint32_t b) { return int((b >> 4 & 7) * 10 + (b & 15)); };
    const bool thirtyBased = (v >> 8) & 0x80, doubled = (v >> 16) & 0x80;
    const int nominal = (thirtyBased ? 30 : 25) * (doubled ? 2 : 1);
    const int frames = ((bcd(v >> 28 & 0xF) * 10 + bcd(v >> 24 & 0xF)) * 3600 + bcd(v >> 16 & 0x7F) * 60 +
                        bcd(v >> 8 & 0x7F)) * nominal + bcd(v & 0x7F);
    return thirtyBased ? frames * 1001.0 / (nominal * 1000.0) : double(frames) / nominal;
}

bool hdReaderPresent()
{
    return QFileInfo(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("SolvaneHDIfoReadCheck")))
        .isExecutable();
}

// The 2 s film's title with its chapter at 1.001 s as the HD DVD title set's information file gives it:
// the title 2.002 s, its two chapters' cells 1.001 s each.
void expectHdTitleOfTwoSecondsInTwoChapters(const QTemporaryDir& target)
{
    const QMap<QString, QString> pgc = hdFirstTitlePGC(target.filePath(QStringLiteral("HVDVD_TS/HV001I01.IFO")));
    QStringList times;
    for (auto it = pgc.begin(); it != pgc.end(); ++it)
        if (it.key().endsWith(QStringLiteral("playback_time")))
            times << it.key() + ' ' + it.value();
    EXPECT_EQ(pgc.value(QStringLiteral("programs")), QStringLiteral("2")) << times.join('\n').toStdString();
    EXPECT_NEAR(hdPlaybackSeconds(pgc.value(QStringLiteral("playback_time"))), 2.002, 0.034)
        << times.join('\n').toStdString();
    EXPECT_NEAR(hdPlaybackSeconds(pgc.value(QStringLiteral("cell_1_playback_time"))), 1.001, 0.034)
        << times.join('\n').toStdString();
    EXPECT_NEAR(hdPlaybackSeconds(pgc.value(QStringLiteral("cell_2_playback_time"))), 1.001, 0.034)
        << times.join('\n').toStdString();
}

} // namespace

TEST_F(FilmCadenceHDDVDBuild, AFilmIsCodedAtItsOwnCadenceWithItsChapterWhereThePulldownPutsIt)
{
    if (!hdReaderPresent())
        GTEST_SKIP() << "the HD DVD information-file reader is not beside the test binary";
    const QString film = makeFilm(QStringLiteral("1920x1080"));
    ASSERT_FALSE(HasFatalFailure());
    QTemporaryDir target;
    QString evo;
    buildTwoSecondHdFilm(film, target, &evo);
    ASSERT_FALSE(HasFatalFailure());
    const QMap<QString, QString> size = streamEntries(evo, "v:0", "width,height,codec_name");
    EXPECT_EQ(size.value(QStringLiteral("width")), QStringLiteral("1920"));
    EXPECT_EQ(size.value(QStringLiteral("codec_name")), QStringLiteral("mpeg2video"));
    // About 3 dB under the road's figures; with repeated frames 30.9/29.5/26.3 dB.
    expectFilmCadence(evo, film, QStringLiteral("null"), 39.5, 38.5);

    expectHdTitleOfTwoSecondsInTwoChapters(target);
}

TEST_F(FilmCadenceLongHDDVDBuild, ATwelveSecondFilmWithoutChaptersIsBuiltAtItsCadence)
{
    if (!hdReaderPresent())
        GTEST_SKIP() << "the HD DVD information-file reader is not beside the test binary";
    const QString film = makeFilm(QStringLiteral("1920x1080"), kLongFilmFrames);
    ASSERT_FALSE(HasFatalFailure());
    QTemporaryDir target;
    buildFilmDisc(film, target.path(), true, {}, {}, kLongFilmFrames);
    ASSERT_FALSE(HasFatalFailure());

    const QString evo = target.filePath(QStringLiteral("HVDVD_TS/HV001T01.EVO"));
    ASSERT_TRUE(QFile::exists(evo)) << QDir(target.filePath(QStringLiteral("HVDVD_TS"))).entryList().join(' ').toStdString();
    expectFilmCadence(evo, film, QStringLiteral("null"), 39.5, 38.5, kLongFilmFrames);

    const QMap<QString, QString> pgc = hdFirstTitlePGC(target.filePath(QStringLiteral("HVDVD_TS/HV001I01.IFO")));
    EXPECT_EQ(pgc.value(QStringLiteral("programs")), QStringLiteral("1"));
    EXPECT_NEAR(hdPlaybackSeconds(pgc.value(QStringLiteral("playback_time"))), 12.012, 0.034);
}

namespace {

// Each coded picture of a progressive title as ffprobe decodes it, in display order:
// "interlaced_frame,top_field_first,repeat_pict".
QStringList progressivePictureFlags(const QString& file)
{
    const ToolRun probed = runMerged(QStringLiteral("ffprobe"), {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                                                  "frame=interlaced_frame,top_field_first,repeat_pict",
                                                                  "-of", "csv=p=0", file});
    EXPECT_EQ(probed.exitCode, 0) << probed.output.toStdString();
    QStringList flags;
    for (const QString& line : probed.output.split('\n', Qt::SkipEmptyParts))
        flags << line.trimmed().section(',', 0, 2);
    return flags;
}

// The frames a picture of a progressive sequence is shown for, from ffprobe's repeat_pict (MPEG-2's
// repeat_first_field with top_field_first 0 is 2, shown twice; with top_field_first 1 it is 4, three times).
int framesShown(const QString& flags)
{
    const int repeat = flags.section(',', 2, 2).toInt();
    return 1 + repeat / 2;
}

// The title's pictures each as many times as its flags show it: the decoded pictures (one a picture,
// nothing taken from timestamps) written again as a Y4M file, each picture's frame repeated.
QString titleAsShown(const QString& dir, const QString& title, const QStringList& flags)
{
    const QString once = QDir(dir).filePath(QStringLiteral("pictures.y4m"));
    const ToolRun decoded = runMerged(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-i", title, "-an", "-fps_mode",
                                                                 "passthrough", "-pix_fmt", "yuv420p", "-strict", "-1", once});
    EXPECT_EQ(decoded.exitCode, 0) << decoded.output.toStdString();
    QFile in(once);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = in.readAll();
    const qsizetype headerEnd = bytes.indexOf('\n');
    const QByteArray header = bytes.left(headerEnd + 1);
    const QRegularExpressionMatch size = QRegularExpression(QStringLiteral(" W(\\d+) H(\\d+)")).match(QString::fromLatin1(header));
    EXPECT_TRUE(size.hasMatch()) << header.toStdString();
    const qsizetype pictureBytes = size.captured(1).toLongLong() * size.captured(2).toLongLong() * 3 / 2;
    const QString shown = QDir(dir).filePath(QStringLiteral("shown.y4m"));
    QFile out(shown);
    if (!out.open(QIODevice::WriteOnly))
        return {};
    out.write(header);
    qsizetype at = headerEnd + 1;
    for (int i = 0; at < bytes.size(); ++i) {
        const qsizetype data = bytes.indexOf('\n', at) + 1;
        if (data <= 0 || data + pictureBytes > bytes.size())
            break;
        const QByteArray frame = bytes.mid(at, data - at + pictureBytes);
        for (int k = i < flags.size() ? framesShown(flags[i]) : 1; k > 0; --k)
            out.write(frame);
        at = data + pictureBytes;
    }
    return shown;
}

} // namespace

// 48 film frames on a 720p title: 48 progressive pictures of a progressive sequence, each repeating
// its frame (three frames, two, three, two from the first: film frame k from frame ceil(5k / 2)), 120
// frames shown, 2.002 s, the chapter at film frame 24 (frame 60, 1.001 s).
TEST_F(FilmCadence720pHDDVDBuild, AFilmOnATitleOfProgressiveFramesRepeatsItsFrames)
{
    if (!hdReaderPresent())
        GTEST_SKIP() << "the HD DVD information-file reader is not beside the test binary";
    const QString film = makeFilm(QStringLiteral("1280x720"));
    ASSERT_FALSE(HasFatalFailure());
    QTemporaryDir target;
    QString evo;
    buildTwoSecondHdFilm(film, target, &evo);
    ASSERT_FALSE(HasFatalFailure());
    const QMap<QString, QString> stream = streamEntries(evo, "v:0", "width,height,codec_name,r_frame_rate");
    EXPECT_EQ(stream.value(QStringLiteral("width")), QStringLiteral("1280"));
    EXPECT_EQ(stream.value(QStringLiteral("height")), QStringLiteral("720"));
    EXPECT_EQ(stream.value(QStringLiteral("codec_name")), QStringLiteral("mpeg2video"));
    EXPECT_EQ(stream.value(QStringLiteral("r_frame_rate")), QStringLiteral("60000/1001"));

    // One progressive picture a film frame (not 120 of the disc's rate), each repeated: three frames
    // (top_field_first 1), two (0), in turn from the first.
    const QStringList flags = progressivePictureFlags(evo);
    EXPECT_EQ(flags.size(), kFilmFrames) << "coded pictures for " << kFilmFrames << " film frames";
    int offCadence = 0, frames = 0;
    for (int i = 0; i < flags.size(); ++i) {
        offCadence += flags[i] != (i % 2 == 0 ? QStringLiteral("0,1,4") : QStringLiteral("0,0,2")) ? 1 : 0;
        frames += framesShown(flags[i]);
    }
    EXPECT_EQ(offCadence, 0) << flags.join(' ').toStdString();
    EXPECT_EQ(frames, kFilmFrames * 5 / 2) << "frames of 59.94 shown";

    // No GOP is shown for longer than the disc's own GOPs of 15 frames, its repeated frames counted.
    const GopsShown gops = gopsShown(evo, true);
    EXPECT_GE(gops.count, 2);
    EXPECT_LE(gops.longest, 15);

    // The pictures as shown (each repeated as its flags say) against the source at 59.94, each film
    // frame from the first output frame at or after its time (2.5k rounded up: 3, 2, 3, 2 frames).
    QTemporaryDir work;
    const QString shown = titleAsShown(work.path(), evo, flags);
    ASSERT_FALSE(shown.isEmpty());
    const Psnr psnr = titlePsnr(work.path(), shown, film, QStringLiteral("fps=60000/1001"));
    // About 3 dB under the road's figures (docs/media-pipeline.md).
    EXPECT_EQ(psnr.frames, kFilmFrames * 5 / 2) << "frames of 59.94 shown";
    EXPECT_GE(psnr.y, 48.5);
    EXPECT_GE(psnr.u, 46.5);
    EXPECT_GE(psnr.v, 46.5);
    std::printf("%s: %d coded pictures, %lld bytes, Y/U/V %.2f/%.2f/%.2f dB over %d frames of 59.94\n",
                QFileInfo(evo).fileName().toUtf8().constData(), int(flags.size()),
                static_cast<long long>(QFileInfo(evo).size()), psnr.y, psnr.u, psnr.v, psnr.frames);

    expectHdTitleOfTwoSecondsInTwoChapters(target);
}

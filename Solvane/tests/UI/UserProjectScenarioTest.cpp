// A user's project from start to disc, through the calls the window's commands end in: a new NTSC
// project; an 8 s QuickTime movie (MPEG-4 video, AAC sound) that the project's encoder must encode,
// and a 6 s MPEG-2 stream with its AC-3 sound beside it; a track each, chapters at 2, 4 and 6 s on
// the first; a still menu with three buttons (track 1, track 2, chapter 2 of track 1) that is also
// first play and where each track's end and menu key lead. The project is saved, closed, opened
// again from disk and built by the Build command's compiler entry with the encoder servers running.
// The disc keeps the movie's saved bit rate, has the chapters and lengths ffprobe and lsdvd read,
// and libdvdnav plays first play, every button and every title's end to where the project says.
#include "../Compiler/OpenProjectTestSupport.h"
#include "EncodedBuildFixture.h"
#include "EncoderServersSupport.h"

#include "../../../Tarnel/tests/DataObjects/DiscTestSupport.h"

#include "Compiler/CompilerInterface.h"
#include "Compiler/DVDCompilerInterface.h"
#include "Compiler/DVDProjectCompileSource.h"
#include "DataObjects/DVDProjectStore.h"
#include "DataObjects/DVDVimoVideoAsset.h"
#include "DataObjects/adapter/DVDButtonInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QWidget>

#include <optional>

using namespace CompilerTest;

namespace {

constexpr uint32_t kChapterAndCell = 3;
constexpr int32_t kSavedBitRate = 3000000;
// The lengths of the movie, of the MPEG-2 stream and of the movie's chapters, in seconds: short, as the
// movie is encoded under the sanitizers; chapters on whole half-second groups of pictures.
constexpr int kMovieSeconds = 8;
constexpr int kStreamSeconds = 6;
constexpr int kChapterSeconds = 2;

QRect buttonBox(int i)
{
    return QRect(100, 80 + i * 120, 300, 60);
}

class UserProjectScenario : public EncodedBuildFixture {
protected:
    void SetUp() override
    {
        EncodedBuildFixture::SetUp();
        if (IsSkipped())
            return;
        if (!hasTool("lsdvd"))
            GTEST_SKIP() << "lsdvd missing";
        if (builtDiscTool(QStringLiteral("SolvaneDvdNavPlay")).isEmpty())
            GTEST_SKIP() << "the libdvdnav player was not built";
    }

    void ffmpeg(const QStringList& arguments)
    {
        const ToolRun made = runMerged(QStringLiteral("ffmpeg"), QStringList{"-v", "error", "-y"} + arguments);
        ASSERT_EQ(made.exitCode, 0) << made.output.toStdString();
    }

    // The file as assets of the project: the first (a movie's video) and the second (its sound), parsed.
    std::pair<DVDOID, DVDOID> import(DVDProject& project, const QString& path)
    {
        DVDOID first = 0, second = 0;
        DVDAssetFolderInterface(project).newAssetInMainFolder(path, &first, &second, 0, 0, false);
        for (const DVDOID id : {first, second})
            if (auto* parsed = dynamic_cast<DVDAsset*>(MethodsFromInterfaceLayer(project).getDataObject(id)))
                for (int i = 0; i < 4 && parsed->getParsingState() != DVDAsset::ePARSESTATE_PARSED; ++i)
                    parsed->doParse();
        endTurn();
        EXPECT_TRUE(isValidOID(first)) << path.toStdString();
        return {first, second};
    }

    // Makes the media and the project and saves it in the bundle "Scenario"; its path.
    QString makeAndSaveProject()
    {
        const auto file = [&](const char* name) { return media.filePath(QLatin1String(name)); };
        // A picture a little busy (noise over the test pattern), so that the encoder has use for its rate.
        const QString movieLength = QString::number(kMovieSeconds), streamLength = QString::number(kStreamSeconds);
        ffmpeg({"-f", "lavfi", "-i",
                "testsrc2=size=720x480:rate=30000/1001:duration=" + movieLength + ",noise=alls=12:allf=t", "-f",
                "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=" + movieLength, "-c:v", "mpeg4",
                "-q:v", "4", "-c:a", "aac", "-b:a", "128k", "-shortest", file("movie.mov")});
        ffmpeg({"-f", "lavfi", "-i", "testsrc=size=720x480:rate=30000/1001", "-frames:v",
                QString::number(kStreamSeconds * 30), "-c:v", "mpeg2video", "-g", "15", "-bf", "2", "-flags", "+cgop",
                "-sc_threshold", "1000000000", "-b:v", "3M", "-maxrate", "8M", "-bufsize", "1835k", "-aspect", "4:3",
                "-f", "mpeg2video", file("second.m2v")});
        ffmpeg({"-f", "lavfi", "-i", "sine=frequency=880:sample_rate=48000:duration=" + streamLength, "-ac", "2",
                "-c:a", "ac3", "-b:a", "192k", file("second.ac3")});
        ffmpeg({"-f", "lavfi", "-i", "color=c=0x2060C0:size=720x480", "-frames:v", "1", file("background.png")});
        QImage overlay(720, 480, QImage::Format_ARGB32);
        overlay.fill(Qt::white);
        {
            QPainter painter(&overlay);
            for (int i = 0; i < 3; ++i)
                painter.fillRect(buttonBox(i), Qt::black);
        }
        EXPECT_TRUE(overlay.save(file("overlay.png")));
        if (HasFatalFailure())
            return {};

        DiscFixture f;
        DVDProject& p = *f.project;
        DVDDiskInterface disc(p);
        disc.setNTSC(1);
        endTurn();
        const uint64_t second = disc.getDVDTimePerSecond();

        const auto [movie, movieSound] = import(p, file("movie.mov"));
        auto* encoded = dynamic_cast<DVDVimoVideoAsset*>(MethodsFromInterfaceLayer(p).getDataObject(movie));
        EXPECT_NE(encoded, nullptr) << "the movie is not one the project's encoder encodes";
        if (!encoded)
            return {};
        // The user's encode settings: a constant 3 Mbit/s in one pass.
        EncodingParams settings;
        encoded->getEncodingParamsFromProperties(&settings);
        settings.bitRate = kSavedBitRate;
        settings.isVBR = 0;
        settings.isTwoPass = 0;
        encoded->setEncodingPropertiesWithParams(settings, false);
        endTurn();
        EXPECT_EQ(encoded->_encodingBitrate(), kSavedBitRate);
        const DVDOID video2 = import(p, file("second.m2v")).first;
        const DVDOID sound2 = import(p, file("second.ac3")).first;
        const DVDOID background = import(p, file("background.png")).first;
        const DVDOID overlayAsset = import(p, file("overlay.png")).first;

        DVDTrackInterface trackOf(p);
        DVDStreamInterface streams(p);
        std::vector<DVDOID> tracks;
        const std::pair<DVDOID, DVDOID> content[] = {{movie, movieSound}, {video2, sound2}};
        for (int t = 0; t < 2; ++t) {
            const DVDOID track = disc.createTrack();
            trackOf.createEmptyStreamsForTrack(track);
            disc.addCreatedTrack(track, ~0u);
            trackOf.setTrackName(track, QStringLiteral("Track %1").arg(t + 1));
            trackOf.PopulateTrackWithVideoAsset(track, content[t].first, true, false);
            endTurn();
            if (!isValidOID(trackOf.getTrackFirstAudioAsset(track)) && isValidOID(content[t].second)) {
                streams.newStreamClipAt(trackOf.getTrackAudioStreamID(track, 0), content[t].second, 0);
                endTurn();
            }
            EXPECT_TRUE(isValidOID(trackOf.getTrackFirstAudioAsset(track))) << "track " << t + 1 << " has no sound";
            tracks.push_back(track);
        }
        std::vector<DVDOID> chapters;
        for (const int at : {kChapterSeconds, 2 * kChapterSeconds, 3 * kChapterSeconds}) {
            chapters.push_back(trackOf.newTrackMarkerAt(tracks[0], at * second, kChapterAndCell));
            EXPECT_TRUE(isValidOID(chapters.back())) << at;
            endTurn();
        }

        const DVDOID menu = disc.newMenu(~0u);
        endTurn();
        DVDMenuInterface menus(p);
        DVDButtonInterface buttonOf(p);
        const DVDOID targets[3] = {tracks[0], tracks[1], chapters[0]};
        std::vector<DVDOID> buttons;
        for (int i = 0; i < 3; ++i) {
            buttons.push_back(menus.newMenuButton(menu, -1));
            endTurn();
        }
        for (int i = 0; i < 3; ++i) {
            buttonOf.setButtonRect(buttons[i], QRectF(buttonBox(i)));
            buttonOf.setButtonTarget(buttons[i], targets[i]);
            buttonOf.setButtonUp(buttons[i], buttons[std::max(i - 1, 0)]);
            buttonOf.setButtonDown(buttons[i], buttons[std::min(i + 1, 2)]);
        }
        menus.setMenuVideoAssetID(menu, background, 0);
        menus.setMenuSubpictureAssetID(menu, overlayAsset, 0);
        for (const DVDOID track : tracks) {
            trackOf.setTrackEndTarget(track, menu);
            trackOf.setTrackMenuTarget(track, menu);
        }
        disc.setDiskStartupAction(menu);
        endTurn();

        DVDProjectStore store(p);
        EXPECT_TRUE(store.saveProjectData(media.filePath(QStringLiteral("Scenario"))));
        return store.getPath();
    }

    QTemporaryDir target;
};

// Seconds of a "hh:mm:ss.fff" length.
double seconds(const QRegularExpressionMatch& m, int first)
{
    return m.captured(first).toInt() * 3600 + m.captured(first + 1).toInt() * 60 + m.captured(first + 2).toDouble();
}

} // namespace

TEST_F(UserProjectScenario, AReopenedProjectBuildsIntoADiscEveryPlayerPlaysToTheEnd)
{
    const QString bundle = makeAndSaveProject();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_FALSE(bundle.isEmpty());

    // Opened again from disk in a fresh project (the first one is closed), built with the servers running.
    DiscFixture reopened;
    const auto data = DVDProjectStore::readProjectData(bundle);
    ASSERT_TRUE(data.has_value());
    DVDProjectStore store(*reopened.project);
    ASSERT_TRUE(store.loadProjectData(bundle, *data));
    endTurn();
    ASSERT_EQ(buildDisc(reopened.project, target.path()), 0u) << buildLog().toStdString();
    const QString videoTS = target.filePath(QStringLiteral("VIDEO_TS"));
    expectPlayerTakesDisc(target.path());

    // lsdvd: two titles of 8 and 6 s, the first with four chapters 2 s apart.
    const ToolRun listed = runMerged(QStringLiteral("lsdvd"), {"-c", target.path()});
    ASSERT_EQ(listed.exitCode, 0) << listed.output.toStdString();
    static const QRegularExpression titleLine(
        QStringLiteral("^Title: (\\d+), Length: (\\d+):(\\d+):([\\d.]+) Chapters: (\\d+)"), QRegularExpression::MultilineOption);
    std::vector<std::pair<double, int>> titles;
    for (auto it = titleLine.globalMatch(listed.output); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        titles.push_back({seconds(m, 2), m.captured(5).toInt()});
    }
    ASSERT_EQ(titles.size(), 2u) << listed.output.toStdString();
    EXPECT_NEAR(titles[0].first, kMovieSeconds, 0.5) << listed.output.toStdString();
    EXPECT_EQ(titles[0].second, 4) << listed.output.toStdString();
    EXPECT_NEAR(titles[1].first, kStreamSeconds, 0.5) << listed.output.toStdString();
    EXPECT_EQ(titles[1].second, 1) << listed.output.toStdString();
    static const QRegularExpression chapterLine(
        QStringLiteral("^\\s*Chapter: (\\d+), Length: (\\d+):(\\d+):([\\d.]+)"), QRegularExpression::MultilineOption);
    std::vector<double> chapterLengths;
    for (auto it = chapterLine.globalMatch(listed.output); it.hasNext();)
        chapterLengths.push_back(seconds(it.next(), 2));
    ASSERT_GE(chapterLengths.size(), 4u) << listed.output.toStdString();
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(chapterLengths[c], kChapterSeconds, 0.5) << "chapter " << c + 1 << "\n" << listed.output.toStdString();

    // ffprobe: each title's VOB is as long as its title, with MPEG-2 video and its sound; the movie's
    // video keeps the saved bit rate.
    const QStringList vobs = QDir(videoTS).entryList({QStringLiteral("VTS_??_1.VOB")}, QDir::Files, QDir::Name);
    ASSERT_EQ(vobs.size(), 2) << vobs.join(QLatin1Char(' ')).toStdString();
    const double lengths[2] = {kMovieSeconds, kStreamSeconds};
    for (int t = 0; t < 2; ++t) {
        const QString vob = QDir(videoTS).filePath(vobs[t]);
        const ToolRun streams = runMerged(QStringLiteral("ffprobe"),
                                          {"-v", "error", "-show_entries", "stream=codec_name:format=duration", "-of",
                                           "default=nw=1", vob});
        ASSERT_EQ(streams.exitCode, 0) << streams.output.toStdString();
        EXPECT_TRUE(streams.output.contains(QStringLiteral("codec_name=mpeg2video"))) << streams.output.toStdString();
        // The movie's AAC sound is encoded into LPCM; the second track keeps its AC-3.
        EXPECT_TRUE(streams.output.contains(t == 0 ? QStringLiteral("codec_name=pcm_dvd") : QStringLiteral("codec_name=ac3")))
            << streams.output.toStdString();
        const QRegularExpressionMatch duration =
            QRegularExpression(QStringLiteral("duration=([\\d.]+)")).match(streams.output);
        ASSERT_TRUE(duration.hasMatch()) << streams.output.toStdString();
        EXPECT_NEAR(duration.captured(1).toDouble(), lengths[t], 0.6) << vobs[t].toStdString();
    }
    const ToolRun packets = runMerged(QStringLiteral("ffprobe"),
                                      {"-v", "error", "-select_streams", "v:0", "-show_entries", "packet=size", "-of",
                                       "csv=p=0", QDir(videoTS).filePath(vobs[0])});
    ASSERT_EQ(packets.exitCode, 0) << packets.output.left(2000).toStdString();
    qint64 bytes = 0;
    for (const QString& size : packets.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        bytes += size.trimmed().toLongLong();
    const double bitRate = double(bytes) * 8 / kMovieSeconds;
    EXPECT_GE(bitRate, 0.9 * kSavedBitRate) << "the movie's video came out at " << bitRate / 1e6
                                             << " Mbit/s; the project asks " << kSavedBitRate / 1e6;
    // The movie's sound is LPCM of 48 kHz, 16 bits, two channels: 192,000 bytes a second, as the
    // README and docs say it costs.
    const ToolRun sound = runMerged(QStringLiteral("ffprobe"),
                                    {"-v", "error", "-select_streams", "a:0", "-show_entries",
                                     "stream=codec_name,sample_rate,channels:packet=size", "-of", "default=nw=1",
                                     QDir(videoTS).filePath(vobs[0])});
    ASSERT_EQ(sound.exitCode, 0) << sound.output.left(2000).toStdString();
    EXPECT_TRUE(sound.output.contains(QStringLiteral("codec_name=pcm_dvd\n"))) << sound.output.left(400).toStdString();
    EXPECT_TRUE(sound.output.contains(QStringLiteral("sample_rate=48000\n"))) << sound.output.left(400).toStdString();
    EXPECT_TRUE(sound.output.contains(QStringLiteral("channels=2\n"))) << sound.output.left(400).toStdString();
    qint64 soundBytes = 0;
    static const QRegularExpression packetSize(QStringLiteral("^size=(\\d+)$"), QRegularExpression::MultilineOption);
    for (auto it = packetSize.globalMatch(sound.output); it.hasNext();)
        soundBytes += it.next().captured(1).toLongLong();
    EXPECT_NEAR(double(soundBytes) / kMovieSeconds, 192000.0, 0.05 * 192000) << soundBytes << " bytes of sound";

    // libdvdnav: first play lands in the menu; each button lands where it was linked, and each title's
    // end (the chapter's too) comes back to the menu.
    const QString player = builtDiscTool(QStringLiteral("SolvaneDvdNavPlay"));
    const ToolRun walk = runMerged(player,
                                   {"--keys", "activate:1,end,activate:2,end,activate:3,end,activate:1,menu", target.path()});
    ASSERT_EQ(walk.exitCode, 0) << walk.output.toStdString();
    QStringList lines;
    for (const QString& line : walk.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (line.startsWith(QLatin1String("key ")) || line.startsWith(QLatin1String("landed ")) ||
            line.startsWith(QLatin1String("error")) || line.startsWith(QLatin1String("stop")))
            lines << line.trimmed();
    const QString menu = lines.value(0);
    EXPECT_TRUE(menu.startsWith(QLatin1String("landed domain=VTSM "))) << walk.output.toStdString();
    static const QRegularExpression titleSet(QStringLiteral(" vts=\\d+"));
    QStringList places;
    for (QString line : lines)
        places << line.remove(titleSet);
    const QString menuPlace = places.value(0);
    EXPECT_EQ(places, (QStringList{menuPlace, "key activate:1", "landed domain=VTS title=1 chapter=1 cell=1", "key end",
                                   menuPlace, "key activate:2", "landed domain=VTS title=2 chapter=1 cell=1", "key end",
                                   menuPlace, "key activate:3", "landed domain=VTS title=1 chapter=2 cell=2", "key end",
                                   menuPlace, "key activate:1", "landed domain=VTS title=1 chapter=1 cell=1",
                                   "key menu", menuPlace}))
        << walk.output.toStdString();
}

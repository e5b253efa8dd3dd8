// An HD DVD disc with a two-angle block over two chapters and a story that plays them the other way
// round, built by the Build command's compiler entry, walked as a player walks an angle block (our
// independent reader of the format's tables follows the units' next-unit and seamless angle
// addresses) and the pictures played decoded by ffmpeg: each angle shows its own colour in both
// chapters, in the title and in the story, and an angle change inside the first chapter or at its end
// shows the old angle's colour up to the change and the new one's from there on, across the chapter.
#include "../Compiler/OpenProjectTestSupport.h"

#include "../../../Tarnel/tests/DataObjects/DiscTestSupport.h"

#include "Compiler/CompilerInterface.h"
#include "Compiler/DVDProjectCompileSource.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDStoryInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "HDCompiler/HDDVDCompilerInterface.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QWidget>

#include <cstdio>

using namespace CompilerTest;

namespace {

// The colour of each decoded picture, as the letter of the angle whose colour it is: 'r' (angle 1, red)
// or 'b' (angle 2, blue), '?' for neither.
QString pictureLetters(const QString& dump)
{
    QString colours;
    for (const auto& [r, g, b] : pictureColours(dump))
        colours += r > 150 && b < 100 ? QLatin1Char('r') : b > 150 && r < 100 ? QLatin1Char('b') : QLatin1Char('?');
    return colours;
}

struct Walk {
    QString output, colours;
    int units = 0;
};

class HDAngleBlockPlay : public MediaBuildFixture {
protected:
    // An NTSC HD DVD project: a track of 360 pictures in GOPs of 15 whose angle 1 is red and angle 2
    // blue, a chapter at picture 180
    // (a cell of each angle per chapter), and a story of chapter 2 then chapter 1; built into `target`.
    void build()
    {
        DiscFixture f;
        DVDProject& p = *f.project;
        DVDDiskInterface disc(p);
        disc.setNTSC(1);
        ASSERT_TRUE(disc.setDVDStandardVersion(2));
        endTurn();
        const uint64_t second = disc.getDVDTimePerSecond();
        DVDOID videos[2] = {};
        const char* colours[2] = {"red", "blue"};
        for (int a = 0; a < 2; ++a) {
            const QString path = media.filePath(QStringLiteral("%1.m2v").arg(QLatin1String(colours[a])));
            const ToolRun made = runMerged(
                QStringLiteral("ffmpeg"),
                {"-v", "error", "-y", "-f", "lavfi", "-i",
                 QStringLiteral("color=c=%1:size=720x480:rate=30000/1001,noise=alls=12:allf=t").arg(QLatin1String(colours[a])),
                 "-frames:v", "360", "-c:v", "mpeg2video", "-g", "15", "-bf", "0", "-flags", "+cgop", "-sc_threshold",
                 "1000000000", "-b:v", "5M", "-maxrate", "8M", "-bufsize", "1835k", "-aspect", "4:3", "-f",
                 "mpeg2video", path});
            ASSERT_EQ(made.exitCode, 0) << made.output.toStdString();
            videos[a] = importAsset(p, path);
        }
        DVDTrackInterface tracks(p);
        DVDStreamInterface streams(p);
        const DVDOID track = newMovieTrack(p, QStringLiteral("Feature"), videos[0]);
        ASSERT_TRUE(isValidOID(streams.newStreamClipAt(tracks.getTrackVideoStreamID(track, 1), videos[1], 0)));
        ASSERT_TRUE(isValidOID(tracks.newTrackMarkerAt(track, 6 * second * 1001 / 1000)));
        endTurn();
        const std::vector<DVDOID> chapters = tracks.getTrackChapterMarkerArray(track);
        ASSERT_EQ(chapters.size(), 2u);
        DVDStoryInterface stories(p);
        const DVDOID story = tracks.newTrackStory(track);
        for (const DVDOID chapter : {chapters.at(1), chapters.at(0)})
            stories.setEntryMarkerRef(stories.newStoryEntry(story, -1), chapter);
        endTurn();

        QWidget window;
        auto compiler = CompilerInterface::createByClassName(QStringLiteral("HDDVDCompilerInterface"));
        ASSERT_TRUE(compiler);
        static_cast<HDDVDCompilerInterface*>(compiler.get())->setParentWindow(&window);
        compiler->initWithParams(std::make_shared<DVDProjectCompileSource>(f.project), target.path(), true, false,
                                 nullptr);
        ASSERT_EQ(checkedBuild(*compiler), 0u) << buildLog().toStdString();
        compiler.reset();
    }

    // The walk of title PGC `pgc` from `angle`, with the changes ("UNIT:ANGLE"), and its pictures' colours.
    Walk walk(int pgc, int angle, const QStringList& changes = {})
    {
        const QString player = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("SolvaneHDAnglePlay"));
        const QString dump = media.filePath(QStringLiteral("walk%1.evo").arg(++walks));
        const ToolRun run = runMerged(player, QStringList{target.path(), QStringLiteral("1"), QString::number(pgc),
                                                          QString::number(angle), dump} +
                                                  changes);
        Walk w;
        w.output = run.output;
        EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
        const QRegularExpressionMatch end = QRegularExpression(QStringLiteral("end units (\\d+)")).match(run.output);
        w.units = end.hasMatch() ? end.captured(1).toInt() : 0;
        w.colours = pictureLetters(dump);
        return w;
    }

    QTemporaryDir media, target;
    int walks = 0;
};

// The colours as runs ("r360", "r180b180"): a change of angle makes a second run.
QString runs(const QString& colours)
{
    QString out;
    for (qsizetype i = 0; i < colours.size();) {
        qsizetype j = i;
        while (j < colours.size() && colours.at(j) == colours.at(i))
            ++j;
        out += colours.at(i) + QString::number(j - i);
        i = j;
    }
    return out;
}

} // namespace

TEST_F(HDAngleBlockPlay, EachAngleShowsItsOwnPicturesAcrossChaptersAndAChangeHoldsFromWhereItIsMade)
{
    ASSERT_NO_FATAL_FAILURE(build());
    const Walk red = walk(1, 1), blue = walk(1, 2);
    SCOPED_TRACE(red.output.toStdString() + blue.output.toStdString());
    EXPECT_EQ(runs(red.colours).toStdString(), "r360");
    EXPECT_EQ(runs(blue.colours).toStdString(), "b360");
    ASSERT_GE(red.units, 2);
    // The units of chapter 1 (the PGC's first angle cell is angle 1's of chapter 1).
    int firstChapterUnits = 0;
    for (const QString& line : red.output.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("unit ")) && line.contains(QLatin1String(" cell 1 ")))
            ++firstChapterUnits;
    ASSERT_GE(firstChapterUnits, 1);

    struct Case {
        const char* name;
        int after; // the unit after which angle 2 is chosen
    };
    const Case cases[] = {{"at the end of chapter 1", firstChapterUnits},
                          {"inside chapter 1", firstChapterUnits > 1 ? 1 : 0}};
    for (const Case& c : cases) {
        if (c.after == 0)
            continue;
        SCOPED_TRACE(c.name);
        const Walk changed = walk(1, 1, {QStringLiteral("%1:2").arg(c.after)});
        const QString seen = runs(changed.colours);
        std::printf("angle 2 chosen after unit %d of %d in chapter 1: %s\n", c.after, firstChapterUnits,
                    qPrintable(seen));
        // Red up to the change, then blue to the end of the title: 360 pictures, two runs.
        ASSERT_TRUE(QRegularExpression(QStringLiteral("^r(\\d+)b(\\d+)$")).match(seen).hasMatch())
            << seen.toStdString() << "\n" << changed.output.toStdString();
        EXPECT_EQ(changed.colours.size(), 360) << changed.output.toStdString();
        if (c.after == firstChapterUnits)
            EXPECT_EQ(seen.toStdString(), "r180b180") << changed.output.toStdString();
    }

    // The story plays chapter 2 and then chapter 1, each in the chosen angle.
    const Walk storyRed = walk(2, 1), storyBlue = walk(2, 2);
    EXPECT_EQ(runs(storyRed.colours).toStdString(), "r360") << storyRed.output.toStdString();
    EXPECT_EQ(runs(storyBlue.colours).toStdString(), "b360") << storyBlue.output.toStdString();
    const auto firstBlock = [](const QString& output, int unit) {
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("^unit %1 cell \\d+ angle \\d+ blocks (\\d+)-").arg(unit),
                               QRegularExpression::MultilineOption)
                .match(output);
        return m.hasMatch() ? m.captured(1).toLongLong() : -1;
    };
    EXPECT_EQ(firstBlock(storyRed.output, 1), firstBlock(red.output, firstChapterUnits + 1))
        << storyRed.output.toStdString();
}

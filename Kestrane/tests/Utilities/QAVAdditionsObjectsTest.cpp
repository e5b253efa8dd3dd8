#include <QTemporaryDir>
#include <QTextEdit>

#include "ShellTestSupport.h"
#include "MovieTestSupport.h"

#include "DVDStandard/DVDStandard.h"
#include "DataObjects/DVDNumericProperty.h"
#include "DataObjects/DVDProperty.h"
#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/KorrelUndoManager.h"
#include "DataObjects/Tarnelobject.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDMarkerInterface.h"
#include "DataObjects/adapter/DVDRegisterInterface.h"
#include "DataObjects/adapter/DVDScriptInterface.h"
#include "DataObjects/adapter/DVDStoryInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "Runtime/MainThread.h"
#include "DataObjects/DVDVimoVideoAsset.h"
#include "DataObjects/adapter/DVDAssetFolderInterface.h"
#include "Utilities/QAVAdditions.h"
#include "Utilities/QAVAdditionsModel.h"
#include <QFile>
#include <QProcess>
#include "Utilities/QAVAdditionsObjects.h"

namespace QA = QAVAdditions;

namespace {

class QAVAdditionsObjectsTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        controller().newDocument();
        document = controller().currentDocument();
        ASSERT_NE(document, nullptr);
        project = document->project();
        ASSERT_NE(project, nullptr);
        track = DVDTrackInterface(*project).getDiskTrackID(0);
        ASSERT_TRUE(isValidOID(track));
    }
    // The first user-changeable inspector property of the object whose kind is P.
    template <class P>
    P* firstPropertyOfKind(DVDOID oid)
    {
        Tarnelobject* object = MethodsFromInterfaceLayer(*project).getDataObject(oid);
        if (!object)
            return nullptr;
        for (uint32_t i = 0; DVDProperty* p = object->getProperty(Tarnelobject::kInspectList, i); ++i)
            if (auto* typed = dynamic_cast<P*>(p); typed && p->isUserChangeable() && !p->getPersistenceNameNS().isEmpty())
                return typed;
        return nullptr;
    }

    VEZIProjectDocument* document = nullptr;
    VEZIProject* project = nullptr;
    DVDOID track = 0;
};

} // namespace

// The outline's tool tips count what each item holds, with singular and plural nouns.
TEST_F(QAVAdditionsObjectsTest, ToolTipsCountTheItemsContents)
{
    DVDTrackInterface tracks(*project);
    const uint32_t chapters = tracks.getNumTrackChapters(track);
    const QString trackTip = QA::toolTipForOID(*project, track);
    EXPECT_TRUE(trackTip.startsWith(QString::number(chapters) + (chapters == 1 ? " Chapter " : " Chapters ")))
        << trackTip.toStdString();
    EXPECT_TRUE(trackTip.contains(QStringLiteral("0 Video Streams"))) << "no stream is used yet: " << trackTip.toStdString();
    EXPECT_TRUE(trackTip.endsWith(QStringLiteral("0 Subtitle Streams"))) << trackTip.toStdString();

    DVDScriptInterface scripts(*project);
    const DVDOID script = DVDDiskInterface(*project).newScript(0);
    ASSERT_TRUE(isValidOID(script));
    ASSERT_EQ(scripts.getNumScriptCommands(script), 1u) << "a new script starts with one command";
    EXPECT_EQ(QA::toolTipForOID(*project, script), QStringLiteral("1 Command"));
    scripts.newScriptCommand(script, -1);
    const uint32_t commands = scripts.getNumScriptCommands(script);
    EXPECT_EQ(QA::toolTipForOID(*project, script), QString("%1 %2").arg(commands).arg(commands == 1 ? "Command" : "Commands"));

    DVDStoryInterface stories(*project);
    const DVDOID story = tracks.newTrackStory(track);
    ASSERT_TRUE(isValidOID(story));
    stories.newStoryEntry(story, -1);
    EXPECT_EQ(QA::toolTipForOID(*project, story), QString("%1 Entr%2").arg(stories.getNumStoryEntries(story))
                                                       .arg(stories.getNumStoryEntries(story) == 1 ? "y" : "ies"));

    const DVDOID menu = DVDDiskInterface(*project).newMenu(0);
    ASSERT_TRUE(isValidOID(menu));
    EXPECT_TRUE(QA::toolTipForOID(*project, menu).endsWith(QStringLiteral("menu: 0 Buttons")))
        << QA::toolTipForOID(*project, menu).toStdString();

    // Other classes and ids that name nothing have none.
    EXPECT_EQ(QA::toolTipForOID(*project, DVDDiskInterface(*project).getDiskID()), QString());
    EXPECT_EQ(QA::toolTipForOID(*project, 0), QString());
    EXPECT_EQ(QA::toolTipForOID(*project, track + 100000), QString());
}

// Register cell names: all cells, and only the undivided registers' single cells, in numeric order.
TEST_F(QAVAdditionsObjectsTest, RegisterCellNamesSortNumerically)
{
    DVDRegisterInterface registers(*project);
    ASSERT_GE(registers.getNumOfRegisters(), 2u);
    const QStringList all = QA::registerCellDisplayNames(*project);
    const QStringList whole = QA::sixteenBitRegisterCellDisplayNames(*project);
    EXPECT_EQ(all, whole) << "a new project's registers are undivided";
    ASSERT_EQ(whole.size(), qsizetype(registers.getNumOfRegisters()));
    for (uint32_t r = 0; r < registers.getNumOfRegisters(); ++r)
        EXPECT_TRUE(whole.contains(registers.getRegisterCellName_OID(registers.getOIDofRegisterCell(r, 0)))) << r;
    for (qsizetype i = 1; i < whole.size(); ++i)
        EXPECT_LE(QA::numericCaseInsensitiveCompare(whole[i - 1], whole[i]), 0) << whole[i].toStdString();
}

TEST_F(QAVAdditionsObjectsTest, TitleCountStaysBelowTheStandardsMaximum)
{
    DVDTrackInterface tracks(*project);
    EXPECT_TRUE(QA::canAddTrackStoryOrSlideshow(*project));
    const uint32_t limit = tracks.getDVDStandard()->maxTrackStorySlideshowCount();
    // Stories count too: fill up to one below the limit, then reach it.
    while (tracks.getNumDiskTracks() + tracks.getNumTrackStories(track) + 1 < limit)
        ASSERT_TRUE(isValidOID(tracks.newTrackStory(track)));
    EXPECT_TRUE(QA::canAddTrackStoryOrSlideshow(*project));
    ASSERT_TRUE(isValidOID(tracks.newTrackStory(track)));
    EXPECT_FALSE(QA::canAddTrackStoryOrSlideshow(*project));
}

// Property values set by persistent name go through the project's typed setters: the model takes
// them with undo, a choice naming no object is refused, and unknown names set nothing.
TEST_F(QAVAdditionsObjectsTest, TypedPropertyValuesSetThroughTheProject)
{
    auto* uinteger = firstPropertyOfKind<DVDUIntegerProperty>(track);
    ASSERT_NE(uinteger, nullptr);
    const QString uname = uinteger->getPersistenceNameNS();
    const uint32_t before = uinteger->getValue();
    const uint32_t wanted = before == 1 ? 2 : 1;
    KorrelUndoManager* undo = project->getUndoManager()->getKorrelUndoManager();
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_TRUE(QA::setObjectValue(*project, track, uname, wanted));
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(QA::objectValue(*project, track, uname).toUInt(), wanted);
    EXPECT_EQ(MethodsFromInterfaceLayer(*project).getUInt32Property(track, uname), wanted);
    ASSERT_TRUE(undo->canUndo());
    undo->undo();
    EXPECT_EQ(MethodsFromInterfaceLayer(*project).getUInt32Property(track, uname), before);

    // A marker's end jump is a choice of objects: a track id is taken, an id naming nothing is not.
    DVDTrackInterface tracks(*project);
    ASSERT_GE(tracks.getNumTrackMarkers(track), 1u);
    const DVDOID marker = tracks.getTrackMarkerID(track, 0);
    const QString jump = QStringLiteral("EndJump");
    EXPECT_TRUE(QA::validateObjectValue(*project, marker, jump, QVariant::fromValue<qulonglong>(track)));
    EXPECT_TRUE(QA::setObjectValue(*project, marker, jump, QVariant::fromValue<qulonglong>(track)));
    EXPECT_EQ(QA::objectValue(*project, marker, jump).toULongLong(), track);
    const DVDOID nothing = track + 100000;
    EXPECT_FALSE(QA::validateObjectValue(*project, marker, jump, QVariant::fromValue<qulonglong>(nothing)));
    EXPECT_FALSE(QA::setObjectValue(*project, marker, jump, QVariant::fromValue<qulonglong>(nothing)));
    EXPECT_FALSE(QA::setObjectValue(*project, marker, jump, QStringLiteral("no such choice")));
    EXPECT_EQ(QA::objectValue(*project, marker, jump).toULongLong(), track) << "refused values change nothing";

    EXPECT_FALSE(QA::setObjectValue(*project, track, QStringLiteral("NoSuchProperty"), 1));
    EXPECT_FALSE(QA::objectValue(*project, track, QStringLiteral("NoSuchProperty")).isValid());
}

// Stepping a play cursor through a two-second NTSC track with a chapter at one second, and
// through a story of it.
TEST_F(QAVAdditionsObjectsTest, SteppingByFrameSecondMarkerAndStoryEntry)
{
    ASSERT_NO_FATAL_FAILURE(MovieTestSupport::addMovieToFirstTrack(*project, path(QStringLiteral("movie.m2v"))));
    DVDTrackInterface tracks(*project);
    const uint64_t second = tracks.getDVDTimePerSecond();
    constexpr uint64_t frame = 900900; // one NTSC frame in 27 MHz units
    ASSERT_TRUE(isValidOID(tracks.newTrackMarkerAt(track, second)));
    const uint64_t chapter = DVDMarkerInterface(*project).getMarkerPos(tracks.getTrackMarkerID(track, 1));
    const uint64_t duration = MethodsFromInterfaceLayer(*project).getDataObject(track)->getDuration();
    ASSERT_GT(duration, chapter);
    const uint64_t lastFrame = QA::endTimeForSteppingInFormat(duration, tracks.getTrackTimeCodeFormat(track));
    EXPECT_EQ(lastFrame, duration - frame);

    struct Case {
        const char* name;
        uint64_t from;
        int amount;
        bool forward;
        uint64_t expected;
    };
    const Case cases[] = {
        {"frame forwards", 0, 0, true, frame},
        {"frame backwards from 0", 0, 0, false, 0},
        {"second backwards from half a second", second / 2, 2, false, 0},
        {"second forwards", 0, 2, true, second},
        {"marker forwards", 0, 3, true, chapter},
        {"marker forwards past the last", chapter, 3, true, lastFrame},
        {"marker backwards to the first", chapter, 3, false, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QA::trackIncrementTime(*project, track, c.from, c.amount, c.forward), c.expected) << c.name;
    // A GOP step moves to another GOP start of the first video stream (15 frames a GOP).
    const uint64_t gop = QA::trackIncrementTime(*project, track, 0, 1, true);
    EXPECT_GT(gop, 0u);
    EXPECT_LE(gop, 15 * frame);

    // A story stepped by entries: unchanged at its last entry and at its first going back.
    DVDStoryInterface stories(*project);
    const DVDOID story = tracks.newTrackStory(track);
    ASSERT_TRUE(isValidOID(story));
    for (uint32_t i = 0; i < 2; ++i) {
        const DVDOID entry = stories.newStoryEntry(story, -1);
        ASSERT_TRUE(isValidOID(entry));
        stories.setEntryMarkerRef(entry, tracks.getTrackMarkerID(track, i));
    }
    ASSERT_EQ(stories.getNumStoryEntries(story), 2u);
    const uint64_t storyLength = stories.getStoryLength(story);
    ASSERT_GT(storyLength, 0u);
    const uint64_t inLast = storyLength - 1;
    EXPECT_EQ(QA::storyIncrementTime(*project, story, inLast, 3, true), inLast) << "no entry after the last";
    EXPECT_EQ(QA::storyIncrementTime(*project, story, 0, 3, false), 0u) << "no entry before the first";
    // Seconds never pass the story's last frame.
    const uint64_t storyEnd = QA::endTimeForSteppingInFormat(storyLength, tracks.getTrackTimeCodeFormat(track));
    EXPECT_LE(QA::storyIncrementTime(*project, story, storyEnd, 2, true), storyEnd);
}

// A movie file in the bin must be encoded: before any encoding it waits (or is not encoded now
// when background encoding is not allowed for it); without its file it is unusable.
TEST_F(QAVAdditionsObjectsTest, MovieFileUsabilityFollowsItsEncoding)
{
    const QString mov = path(QStringLiteral("clip.mov"));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=720x480:rate=30000/1001",
                                            "-frames:v", "10", "-c:v", "mjpeg", mov});
    ASSERT_TRUE(ffmpeg.waitForFinished(60000));
    ASSERT_EQ(ffmpeg.exitCode(), 0);
    DVDOID oid = 0, unused = 0;
    DVDAssetFolderInterface(*project).newAssetInMainFolder(mov, &oid, &unused, 0, 0, false);
    auto* movie = dynamic_cast<DVDVimoVideoAsset*>(MethodsFromInterfaceLayer(*project).getDataObject(oid));
    ASSERT_NE(movie, nullptr) << "a movie file becomes a movie-file video asset";
    ASSERT_TRUE(movie->ofTypeThatMustBeEncoded());
    ASSERT_FALSE(movie->getAssetIsEncoded());
    ASSERT_FALSE(movie->getIsAssetEncodingInProgress());
    EXPECT_EQ(QAVAdditions::usabilityStatus(*movie),
              movie->backEncodingAllowed() ? QAVAdditions::kStatusWaiting : QAVAdditions::kStatusNotNow);
    ASSERT_TRUE(QFile::remove(mov));
    EXPECT_EQ(QAVAdditions::usabilityStatus(*movie), QAVAdditions::kStatusUnusable);
}

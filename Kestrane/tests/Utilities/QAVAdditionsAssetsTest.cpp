// The bin's per-class answers and the model objects' other additions, asked of real assets made by
// ffmpeg at test time and of a new project's objects.
#include "ShellTestSupport.h"
#include "MovieTestSupport.h"

#include "DataObjects/DVDAudioAsset.h"
#include "DataObjects/DVDChildProperty.h"
#include "DataObjects/DVDMPEGVideoAsset.h"
#include "DataObjects/DVDPatchAsset.h"
#include "DataObjects/DVDPictureAsset.h"
#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/DVDVideoAsset.h"
#include "DataObjects/DVDVimoH264VideoAsset.h"
#include "DataObjects/DVDVimoHDVVideoAsset.h"
#include "DataObjects/DVDVimoVideoAsset.h"
#include "DataObjects/KorrelUndoManager.h"
#include "DataObjects/TitleSets/DVDVideoTitleSet.h"
#include "DataObjects/Tracks/DVDClip.h"
#include "DataObjects/Tracks/DVDStream.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDRegisterInterface.h"
#include "DataObjects/adapter/DVDScriptInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "Pellador/ResourceFile.h"
#include "Runtime/MainThread.h"
#include "Utilities/QAVAdditionsAssets.h"
#include "Utilities/QAVAdditionsModel.h"
#include "Utilities/QAVAdditionsObjects.h"
#include "Utilities/QAVAdditionsTarnelobject.h"
#include "Utilities/TempFilePrefsModule.h"
#include "Utilities/VEZIInfoPaneUtilities.h"
#include "Utilities/VEZIProgressViews.h"
#include "Runtime/Bundle.h"

#include <QDir>
#include <QLocale>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProgressBar>

namespace QA = QAVAdditions;

namespace {

using MovieTestSupport::runFFmpeg;

// The frame size text as the bin writes it.
QString times(int w, int h)
{
    return QString("%1 %2 %3").arg(w).arg(QChar(0x00D7)).arg(h);
}

class QAVAdditionsAssetsTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        controller().newDocument();
        VEZIProjectDocument* document = controller().currentDocument();
        ASSERT_NE(document, nullptr);
        project = document->project();
        ASSERT_NE(project, nullptr);
    }
    // The file at path as a bin asset of class T; none when the bin refused it or made another kind.
    template <class T>
    T* addAsset(const QString& file)
    {
        return dynamic_cast<T*>(MovieTestSupport::addParsedAsset(*project, file));
    }
    VEZIProject* project = nullptr;
};

// An MPEG-2 stream answers the video texts; the base answers (patch) are empty.
TEST_F(QAVAdditionsAssetsTest, VideoStreamTextsAndTheBaseAnswers)
{
    const QString file = path("feature.m2v");
    ASSERT_TRUE(MovieTestSupport::makeMPEG2(file, 60));
    auto* video = addAsset<DVDVideoAsset>(file);
    ASSERT_NE(video, nullptr);
    ASSERT_TRUE(video->isReadyForUse());

    EXPECT_EQ(QA::typeString(*video), "MPEG-2 Video");
    EXPECT_EQ(QA::displayPathString(*video), QFileInfo(file).absoluteFilePath()) << "a temporary file is outside home";
    EXPECT_EQ(QA::fileSizeValue(*video), uint64_t(QFileInfo(file).size()));
    EXPECT_EQ(QA::sizeValue(*video), QA::sizeValue(uint64_t(QFileInfo(file).size())));
    EXPECT_EQ(QA::frameSizeString(*video), times(720, 480));
    EXPECT_EQ(QA::frameSize(*video), QSize(720, 480));
    EXPECT_NEAR(QA::frameRateValue(*video).toDouble(), 29.97, 0.01);
    EXPECT_EQ(QA::broadcastEncodingString(*video), "NTSC");
    EXPECT_EQ(QA::aspectString(*video), "4x3") << "the name of the aspect-ratio choice";
    EXPECT_EQ(QA::numberChaptersString(*video), "") << "a stream without markers";
    EXPECT_EQ(QA::timeCodeFormat(*video), video->getTimecodeFormat());
    // 60 frames at 29.97 are two seconds of (non-drop-frame, the default) timecode.
    EXPECT_EQ(QA::durationDVDTimecode(*video), "00:00:02:00");
    EXPECT_EQ(QA::startDVDTimecode(*video), "00:00:00:00");
    EXPECT_EQ(QA::numberChannelsString(*video), "");
    EXPECT_EQ(QA::bitDepthString(*video), "");
    EXPECT_FALSE(QA::numberLayersValue(*video).isValid());
    EXPECT_EQ(QA::percentEncodedValue(*video), 100.0);
    EXPECT_EQ(QA::progressStatusObject(*video).value<QImage>(), QA::imageForStatus(QA::kStatusReady));

    // While its parse runs the bin shows the percentage instead of an image.
    video->_setParseProgress(40);
    EXPECT_EQ(QA::percentEncodedValue(*video), 40.0);
    const QVariant inProgress = QA::progressStatusObject(*video);
    EXPECT_EQ(inProgress.typeId(), QMetaType::Double);
    EXPECT_EQ(inProgress.toDouble(), 40.0);
    // An MPEG stream shows no duration before it is ready for use.
    video->_setParsingState(DVDAsset::ePARSESTATE_LEVEL1DONE);
    EXPECT_EQ(QA::durationDVDTimecode(*video), "");
    video->_setParsingState(DVDAsset::ePARSESTATE_PARSED);
    video->_setParseProgress(100);
    EXPECT_EQ(QA::durationDVDTimecode(*video), "00:00:02:00");

    DVDPatchAsset patch;
    EXPECT_EQ(QA::typeString(patch), "Patch Shape") << "the format text of its class";
    EXPECT_EQ(QA::timeCodeFormat(patch), 11);
    EXPECT_EQ(QA::startDVDTimecode(patch), "");
    EXPECT_EQ(QA::aspectString(patch), "");
    EXPECT_EQ(QA::frameSizeString(patch), "");
    EXPECT_EQ(QA::frameSize(patch), QSize(0, 0));
    EXPECT_FALSE(QA::frameRateValue(patch).isValid());
    EXPECT_EQ(QA::broadcastEncodingString(patch), "");
    EXPECT_EQ(QA::numberChaptersString(patch), "");
    EXPECT_EQ(QA::percentEncodedValue(patch), 100.0);
    EXPECT_EQ(QA::progressStatusObject(patch).value<QImage>(), QA::imageForStatus(QA::kStatusUnusable))
        << "a patch without a file is unusable";
}

// Movie files answer their frame size in lowest terms.
TEST_F(QAVAdditionsAssetsTest, MovieFileAspectIsTheReducedFrameSize)
{
    const struct {
        int width, height;
        const char* aspect;
    } cases[] = {{720, 480, "3:2"}, {1920, 1080, "16:9"}, {480, 480, "1:1"}};
    for (const auto& c : cases) {
        const QString file = path(QString("movie-%1x%2.mov").arg(c.width).arg(c.height));
        ASSERT_TRUE(runFFmpeg({"-f", "lavfi", "-i", QString("testsrc=size=%1x%2:rate=25").arg(c.width).arg(c.height),
                               "-frames:v", "5", "-c:v", "mjpeg", file}));
        DVDOID oid = 0, unused = 0;
        DVDAssetFolderInterface(*project).newAssetInMainFolder(file, &oid, &unused, 0, 0, false);
        auto* movie = dynamic_cast<DVDVimoVideoAsset*>(MethodsFromInterfaceLayer(*project).getDataObject(oid));
        ASSERT_NE(movie, nullptr) << c.aspect;
        EXPECT_EQ(QA::aspectString(*movie), c.aspect);
        EXPECT_EQ(QA::typeString(*movie), "Movie Video");
        EXPECT_EQ(QA::frameSizeString(*movie), times(720, 480)) << "the size it is encoded to";
        EXPECT_EQ(QA::numberChaptersString(*movie), "0") << "a movie without chapter markers";
        // Not encoded and not being encoded: 0 percent, and the status image rather than a number.
        EXPECT_EQ(QA::percentEncodedValue(*movie), 0.0);
        EXPECT_EQ(QA::progressStatusObject(*movie).typeId(), QMetaType::QImage);
    }
}

// HDV and H.264 movies go onto an HD disc as they are: like MPEG-2 streams they answer the name of
// their aspect-ratio choice, not their frame size in lowest terms (1440x1080 would be "4:3").
TEST_F(QAVAdditionsAssetsTest, HDVAndH264MoviesAnswerTheirAspectChoice)
{
    ASSERT_TRUE(DVDDiskInterface(*project).setDVDStandardVersion(2)); // HD movies need an HD DVD project
    const QString hdv = path("hdv1080.mov");
    ASSERT_TRUE(runFFmpeg({"-f", "lavfi", "-i", "testsrc=s=1440x1080:r=30000/1001", "-frames:v", "20", "-an", "-c:v",
                           "mpeg2video", "-b:v", "18M", "-maxrate", "25M", "-bufsize", "9M", "-g", "15", "-bf", "2",
                           "-flags", "+ilme+ildct", "-top", "1", "-aspect", "16:9", "-tag:v", "hdv3", hdv}));
    const QString h264 = path("avc1080.mp4");
    ASSERT_TRUE(runFFmpeg({"-f", "lavfi", "-i", "testsrc=s=1920x1080:r=30000/1001", "-frames:v", "8", "-an", "-c:v",
                           "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", "-flags", "+ildct+ilme", "-x264-params",
                           "keyint=8:min-keyint=8:scenecut=0", "-bf", "2", h264}));
    auto* hdvMovie = addAsset<DVDVimoHDVVideoAsset>(hdv);
    auto* h264Movie = addAsset<DVDVimoH264VideoAsset>(h264);
    ASSERT_NE(hdvMovie, nullptr);
    ASSERT_NE(h264Movie, nullptr);
    EXPECT_EQ(QA::typeString(*hdvMovie), "HDV Movie Video");
    EXPECT_EQ(QA::typeString(*h264Movie), "H.264 Movie Video");
    for (DVDVimoVideoAsset* movie : {static_cast<DVDVimoVideoAsset*>(hdvMovie), static_cast<DVDVimoVideoAsset*>(h264Movie)}) {
        SCOPED_TRACE(movie->getFileName().toStdString());
        EXPECT_EQ(QA::aspectString(*movie), "16x9");
        EXPECT_EQ(QA::numberChaptersString(*movie), "0") << "no chapter markers";
    }
}

// An MPEG-2 stream counts the chapter markers its encoder left in the user data after the first
// sequence header; a stream without them answers nothing.
TEST_F(QAVAdditionsAssetsTest, MPEG2ChapterCountFromItsMarkers)
{
    const QString plain = path("plain.m2v");
    ASSERT_TRUE(MovieTestSupport::makeMPEG2(plain, 60));
    QFile in(plain);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray stream = in.readAll();
    // The markers go before the first group header, after the sequence header and its extension.
    const qsizetype gop = stream.indexOf(QByteArray("\0\0\1\xB8", 4));
    ASSERT_GT(gop, 0);
    const struct {
        const char* name;
        QByteArray payload;
        const char* chapters;
    } cases[] = {
        {"three", "KAVRO_MARKER_INFO 1.0\n3\n0 0 7 Opening\n30 90090 6 Middle\n45 135135 3 End\n", "3"},
        {"one", "KAVRO_MARKER_INFO 1.0\n1\n15 45045 5 Scene\n", "1"},
        {"none listed", "KAVRO_MARKER_INFO 1.0\n0\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QString("markers-%1.m2v").arg(QString::fromLatin1(c.name).replace(' ', '-')));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(stream.left(gop) + QByteArray("\0\0\1\xB2", 4) + c.payload + stream.mid(gop));
        out.close();
        auto* video = addAsset<DVDMPEG2VideoAsset>(file);
        ASSERT_NE(video, nullptr);
        EXPECT_EQ(QA::numberChaptersString(*video), c.chapters);
    }
    auto* video = addAsset<DVDMPEG2VideoAsset>(plain);
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(QA::numberChaptersString(*video), "");
}

// Audio streams: channels (or the coding mode's name for 3/0 with LFE), sample rate, and the
// percentage of their encoding.
TEST_F(QAVAdditionsAssetsTest, AudioTextsAndEncodingProgress)
{
    const struct {
        const char* layout;
        const char* channels;
    } cases[] = {{"stereo", "2"}, {"3.1", "3/0 with LFE"}};
    for (const auto& c : cases) {
        const QString file = path(QString("sound-%1.ac3").arg(c.layout));
        ASSERT_TRUE(runFFmpeg({"-f", "lavfi", "-i", QString("sine=frequency=440:sample_rate=48000:duration=1"),
                               "-af", QString("aformat=channel_layouts=%1").arg(c.layout), "-c:a", "ac3", file}));
        auto* audio = addAsset<DVDAudioAsset>(file);
        ASSERT_NE(audio, nullptr) << c.layout;
        EXPECT_EQ(QA::numberChannelsString(*audio), c.channels) << c.layout;
        EXPECT_EQ(QA::frameRateValue(*audio).toUInt(), 48000u);
        EXPECT_EQ(QA::clipSlice(*audio).value_or(-1), 5);
        EXPECT_EQ(QA::timeCodeFormat(*audio), audio->getTimecodeFormat());
        EXPECT_FALSE(QA::startDVDTimecode(*audio).isEmpty());
        EXPECT_EQ(QA::frameSizeString(*audio), "");
        EXPECT_EQ(QA::aspectString(*audio), "");
    }
    auto* audio = addAsset<DVDAudioAsset>(path("sound-stereo.ac3"));
    ASSERT_NE(audio, nullptr);
    const struct {
        bool encoding, encoded;
        uint32_t percent;
        double expected;
    } progress[] = {{true, false, 40, 40}, {false, true, 40, 100}, {false, false, 40, 0}};
    for (const auto& p : progress) {
        audio->setIsAssetEncodingInProgress(p.encoding);
        audio->setAssetIsEncoded(p.encoded);
        audio->setPercentEncoded(p.percent);
        EXPECT_EQ(QA::progressValueForEncoding(*audio), p.expected) << p.encoding << p.encoded;
    }
}

// Pictures: their frame size, colour mode with bit depth, and "Retain" while they keep their aspect.
TEST_F(QAVAdditionsAssetsTest, PictureTexts)
{
    const QString file = path("still.png");
    ASSERT_TRUE(runFFmpeg({"-f", "lavfi", "-i", "testsrc=size=720x576", "-frames:v", "1", file}));
    auto* picture = addAsset<DVDPictureAsset>(file);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(QA::typeString(*picture), "Movie Picture");
    EXPECT_EQ(QA::frameSizeString(*picture), times(720, 576));
    EXPECT_EQ(QA::frameSize(*picture), QSize(720, 576));
    EXPECT_FALSE(QA::numberLayersValue(*picture).isValid()) << "a flat picture";
    EXPECT_EQ(QA::bitDepthString(*picture), "RGB 24-bit");
    EXPECT_EQ(QA::clipSlice(*picture).value_or(-1), 1);
    EXPECT_EQ(QA::broadcastEncodingString(*picture), "");
    EXPECT_FALSE(QA::frameRateValue(*picture).isValid());

    picture->setPictureShouldMaintainAspectRatio(true);
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(QA::aspectString(*picture), "Retain");
    picture->setPictureShouldMaintainAspectRatio(false);
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(QA::aspectString(*picture), "");
}

// An asset is used once a track holds it; the images tell the two states and the four statuses apart.
TEST_F(QAVAdditionsAssetsTest, UsageFollowsTheProjectAndImagesDiffer)
{
    const QString file = path("used.m2v");
    ASSERT_TRUE(MovieTestSupport::makeMPEG2(file, 30));
    DVDAsset* asset = MovieTestSupport::addParsedAsset(*project, file);
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(QA::assetIsUsedValue(*project, *asset), 1);
    EXPECT_EQ(QA::assetIsUsed(*project, *asset), QA::usageImage(1));
    ASSERT_NO_FATAL_FAILURE(MovieTestSupport::addMovieToFirstTrack(*project, path("track.m2v"), 30));
    EXPECT_EQ(QA::assetIsUsedValue(*project, *asset), 1) << "the track holds another asset";
    const DVDOID track = DVDTrackInterface(*project).getDiskTrackID(0);
    const DVDOID stream = DVDTrackInterface(*project).getTrackVideoStreamID(track, 0);
    auto* streamObject = dynamic_cast<DVDStream*>(MethodsFromInterfaceLayer(*project).getDataObject(stream));
    ASSERT_NE(streamObject, nullptr);
    ASSERT_NE(QA::lastClip(*streamObject), nullptr);
    DVDAsset* used = QA::lastClip(*streamObject)->getAsset();
    ASSERT_NE(used, nullptr);
    EXPECT_EQ(QA::assetIsUsedValue(*project, *used), 0);
    EXPECT_EQ(QA::assetIsUsed(*project, *used), QA::usageImage(0));
    EXPECT_NE(QA::usageImage(0), QA::usageImage(1));

    QList<QImage> images;
    for (int32_t status = QA::kStatusUnusable; status <= QA::kStatusReady; ++status) {
        const QImage image = QA::imageForStatus(status);
        ASSERT_FALSE(image.isNull()) << status;
        EXPECT_FALSE(images.contains(image)) << status;
        images << image;
    }
    EXPECT_TRUE(QA::imageForStatus(QA::kStatusInProgress).isNull());
}

// Streams know their last clip and whether they are the track's main video.
TEST_F(QAVAdditionsAssetsTest, StreamsListsAndTheTransformer)
{
    ASSERT_NO_FATAL_FAILURE(MovieTestSupport::addMovieToFirstTrack(*project, path("clip.m2v"), 30));
    DVDTrackInterface tracks(*project);
    MethodsFromInterfaceLayer ui(*project);
    const DVDOID track = tracks.getDiskTrackID(0);
    auto* video = dynamic_cast<DVDStream*>(ui.getDataObject(tracks.getTrackVideoStreamID(track, 0)));
    ASSERT_NE(video, nullptr);
    ASSERT_GE(video->numberOfClips(), 1u);
    EXPECT_EQ(QA::lastClip(*video), video->getClip(video->numberOfClips() - 1));
    EXPECT_TRUE(QA::isPrimaryVideoStream(*video));
    ASSERT_GE(tracks.getNumTrackAudioStreams(track, false), 1u);
    auto* audio = dynamic_cast<DVDStream*>(ui.getDataObject(tracks.getTrackAudioStreamID(track, 0)));
    ASSERT_NE(audio, nullptr);
    EXPECT_FALSE(QA::isPrimaryVideoStream(*audio));
    EXPECT_EQ(QA::lastClip(*audio), nullptr) << "no sound was added";

    // The id list answers its items in list order.
    DVDIDList<Tarnelobject> list;
    Tarnelobject* trackObject = ui.getDataObject(track);
    ASSERT_NE(trackObject, nullptr);
    ASSERT_NE(trackObject->getRealChildProperties(), nullptr);
    ASSERT_GE(trackObject->getNumChildren(), 2u);
    const std::shared_ptr<Tarnelobject> a = trackObject->getRealChildProperties()->getItem(0);
    const std::shared_ptr<Tarnelobject> b = trackObject->getRealChildProperties()->getItem(1);
    list.addItem(b);
    list.addItem(a);
    list.addItem(b);
    const std::vector<std::shared_ptr<Tarnelobject>> all = QA::allObjects(list);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0], b);
    EXPECT_EQ(all[1], a);
    EXPECT_EQ(all[2], b);
    EXPECT_TRUE(QA::allObjects(DVDIDList<Tarnelobject>()).empty());

    TarnelObjectTransformer transformer;
    EXPECT_EQ(TarnelObjectTransformer::transformedValueClass(), QMetaType::QString);
    EXPECT_TRUE(TarnelObjectTransformer::allowsReverseTransformation());
    EXPECT_EQ(transformer.transformedValue(trackObject).toString(), trackObject->getName());
    EXPECT_FALSE(transformer.transformedValue(nullptr).isValid());
    EXPECT_EQ(transformer.reverseTransformedValue(QVariant(42)), QVariant(42));
    EXPECT_FALSE(QA::hasTransition(*trackObject));
}

// The child entry, the title set and its reference, and pinning (undoable; ignored by objects that
// cannot be pinned).
TEST_F(QAVAdditionsAssetsTest, ChildEntryTitleSetAndPinning)
{
    MethodsFromInterfaceLayer ui(*project);
    const DVDOID track = DVDTrackInterface(*project).getDiskTrackID(0);
    const Tarnelobject* trackObject = ui.getDataObject(track);
    ASSERT_NE(trackObject, nullptr);
    ASSERT_NE(trackObject->getParent(), nullptr);

    const std::shared_ptr<DVDChildProperty> entry = QA::childProperty(*trackObject);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->getObjectID(), trackObject->getParent()->getID());
    EXPECT_EQ(entry->getChildObjectID(), track);
    EXPECT_EQ(entry->getClassID(), uint32_t(trackObject->getClassID()));
    EXPECT_EQ(entry->getNSStringValue(), trackObject->getName());
    EXPECT_EQ(entry->getPosInParentFolder(), trackObject->getParent()->findChild(trackObject));

    const DVDOID set = QA::videoTitleSet(*project, track);
    ASSERT_TRUE(isValidOID(set)) << "a new project puts its track into a title set";
    DVDOIDReference* reference = QA::oidReference(*project, track);
    ASSERT_NE(reference, nullptr);
    EXPECT_EQ(reference->referenceOID(), track);
    EXPECT_EQ(QA::oidReference(*project, DVDDiskInterface(*project).getDiskID()), nullptr);

    KorrelUndoManager* undo = project->getUndoManager()->getKorrelUndoManager();
    Platform::EndOfTurnQueue::instance().drain();
    const bool before = QA::isPinned(*project, track);
    QA::setPinned(*project, track, !before);
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(QA::isPinned(*project, track), !before);
    EXPECT_EQ(QA::pinnedState(*project, track), before ? 0 : 1);
    ASSERT_TRUE(undo->canUndo());
    undo->undo();
    EXPECT_EQ(QA::isPinned(*project, track), before);

    const DVDOID disc = DVDDiskInterface(*project).getDiskID();
    QA::setPinned(*project, disc, true);
    EXPECT_FALSE(QA::isPinned(*project, disc));
    EXPECT_EQ(QA::pinnedState(*project, disc), 0);
}

// A script command's register fields take only 16-bit register cell names.
TEST_F(QAVAdditionsAssetsTest, ScriptCommandRegisterFieldsTakeOnlyCellNames)
{
    const DVDOID script = DVDDiskInterface(*project).newScript(0);
    ASSERT_TRUE(isValidOID(script));
    const DVDOID command = DVDScriptInterface(*project).getScriptCommandID(script, 0);
    ASSERT_TRUE(isValidOID(command));
    const QStringList cells = QA::sixteenBitRegisterCellDisplayNames(*project);
    ASSERT_FALSE(cells.isEmpty());

    QVariant bogus = QStringLiteral("No Such Register");
    EXPECT_FALSE(QA::validateScriptCommandValue(*project, command, QStringLiteral("AudioGPRM"), &bogus));
    EXPECT_EQ(bogus.toString(), "");
    QVariant cell = cells.first();
    EXPECT_TRUE(QA::validateScriptCommandValue(*project, command, QStringLiteral("AudioGPRM"), &cell));
    EXPECT_EQ(cell.toString(), cells.first());
    // Fields that are not register fields keep their value.
    QVariant comment = QStringLiteral("No Such Register");
    QA::validateScriptCommandValue(*project, command, QStringLiteral("Comment"), &comment);
    EXPECT_EQ(comment.toString(), "No Such Register");
    QVariant none = QStringLiteral("x");
    EXPECT_FALSE(QA::validateScriptCommandValue(*project, script, QStringLiteral("AudioGPRM"), &none))
        << "a script is no command";
}

// The progress column's row -1 is its own cell; other rows ask the table for their item.
TEST_F(QAVAdditionsAssetsTest, ProgressColumnCellForRow)
{
    const QString file = path("row.m2v");
    ASSERT_TRUE(MovieTestSupport::makeMPEG2(file, 30));
    DVDAsset* asset = MovieTestSupport::addParsedAsset(*project, file);
    ASSERT_NE(asset, nullptr);
    ASSERT_TRUE(asset->ofTypeThatMustBeParsed());

    ProgressTableColumn column(QStringLiteral("Status"));
    const DVDOID track = DVDTrackInterface(*project).getDiskTrackID(0);
    column.setItemAtRow([&](int row) { return row == 0 ? asset->getID() : track; });
    ProgressIndicatorCell* own = column.dataCellForRow(*project, -1);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own, column.dataCellForRow(*project, -1));
    EXPECT_EQ(own->getCellObject(), 0u);
    EXPECT_FALSE(column.hasCellFor(asset->getID()));

    ProgressIndicatorCell* cell = column.dataCellForRow(*project, 0);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->getCellObject(), asset->getID());
    EXPECT_TRUE(column.hasCellFor(asset->getID())) << "a parsed asset's cell is kept";
    EXPECT_EQ(cell, column.dataCellForRow(*project, 0));
    ProgressIndicatorCell* other = column.dataCellForRow(*project, 1);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->getCellObject(), 0u) << "a track is no asset";
    EXPECT_FALSE(column.hasCellFor(track));
}

// A consumer editing project's movie: inside the package, in a project folder by its names, or by
// the creator code of its movie files.
TEST_F(QAVAdditionsAssetsTest, ConsumerEditingProjectMovie)
{
    auto touch = [](const QString& file) {
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile f(file);
        return f.open(QIODevice::WriteOnly);
    };
    const QString root = path("editing");
    const QString shared = QStringLiteral("/Shared Movies/Nimbrel/");

    // A package: its movie inside, the shared movie first.
    const QString package = root + "/Holiday.CadmorProject";
    QString p = package;
    QDir().mkpath(package);
    EXPECT_FALSE(QA::getVimoreelPathFromCadmorPath(&p));
    EXPECT_EQ(p, package) << "a failure leaves the path";
    ASSERT_TRUE(touch(package + "/Holiday.mov"));
    EXPECT_TRUE(QA::getVimoreelPathFromCadmorPath(&p));
    EXPECT_EQ(p, package + "/Holiday.mov");
    ASSERT_TRUE(touch(package + shared + "Holiday.mov"));
    p = package;
    EXPECT_TRUE(QA::getVimoreelPathFromCadmorPath(&p));
    EXPECT_EQ(p, package + shared + "Holiday.mov");

    // A folder without "Media" is no project.
    const QString trip = root + "/Trip";
    QDir().mkpath(trip);
    p = trip;
    EXPECT_FALSE(QA::getVimoreelPathFromCadmorPath(&p));
    QDir().mkpath(trip + "/Media");
    EXPECT_FALSE(QA::getVimoreelPathFromCadmorPath(&p)) << "no movie of any kind";

    // Named movies: the reference movie beside the project file, else the plain movie.
    ASSERT_TRUE(touch(trip + "/Trip.CadmorProj"));
    ASSERT_TRUE(touch(trip + "/Trip.mov"));
    EXPECT_TRUE(QA::getVimoreelPathFromCadmorPath(&p));
    EXPECT_EQ(p, trip + "/Trip.mov");
    ASSERT_TRUE(touch(trip + "/Trip"));
    ASSERT_TRUE(touch(trip + "/TripReferenceMovie.mov"));
    p = trip;
    EXPECT_TRUE(QA::getVimoreelPathFromCadmorPath(&p));
    EXPECT_EQ(p, trip + "/TripReferenceMovie.mov");
    ASSERT_TRUE(touch(trip + shared + "Trip.mov"));
    p = trip;
    EXPECT_TRUE(QA::getVimoreelPathFromCadmorPath(&p));
    EXPECT_EQ(p, trip + shared + "Trip.mov") << "the shared movie comes first";

    // By creator code: the entry's own movie, else its shared movie all the same.
    const QString party = root + "/Party";
    QDir().mkpath(party + "/Media");
    ASSERT_TRUE(touch(party + "/Cut.edit"));
    p = party;
    EXPECT_FALSE(QA::getVimoreelPathFromCadmorPath(&p)) << "no entry has the creator code";
    ASSERT_EQ(QAVVimoSetFileTypeAndCreator(party + "/Cut.edit", 0x4D6F6F56, QA::kCadmorMovieCreator), 0);
    EXPECT_TRUE(QA::getVimoreelPathFromCadmorPath(&p));
    EXPECT_EQ(p, party + shared + "Cut.mov");
    ASSERT_TRUE(touch(party + "/Cut.mov"));
    p = party;
    EXPECT_TRUE(QA::getVimoreelPathFromCadmorPath(&p));
    EXPECT_EQ(p, party + "/Cut.mov");

    QString empty;
    EXPECT_FALSE(QA::getVimoreelPathFromCadmorPath(&empty));
    EXPECT_FALSE(QA::getVimoreelPathFromCadmorPath(nullptr));
}

// Modes 0 to 18 by their channel-layout keys; 3, 4 and 6 (dual mono, stereo, joint stereo) are all
// two channels; anything else has no name.
TEST(VEZIInspectorUtilitiesTest, AudioCodingModeNames)
{
    const auto inspectorText = [](const char* key) {
        return Platform::Bundle::named(QStringLiteral("Kestrane")).localizedString(QString::fromLatin1(key), QString(""), QStringLiteral("InfoPanes"));
    };
    const std::pair<int32_t, const char*> cases[] = {
        {0, "0ChannelsKey"}, {1, "1ChannelsKey"}, {2, "1/0+LFEChannelsKey"}, {3, "2ChannelsKey"}, {4, "2ChannelsKey"},
        {5, "2/0+LFEChannelsKey"}, {6, "2ChannelsKey"}, {7, "3/0+LFEChannelsKey"}, {9, "2/1+LFEChannelsKey"},
        {16, "3/2ChannelsKey"}, {18, "3/2+Extended+LFEChannelsKey"},
    };
    for (const auto& [mode, key] : cases) {
        EXPECT_EQ(VEZIInspectorUtilities::stringForAudioCodingMode(mode), inspectorText(key)) << mode;
        EXPECT_FALSE(inspectorText(key).isEmpty()) << key;
    }
    EXPECT_EQ(VEZIInspectorUtilities::stringForAudioCodingMode(3), QStringLiteral("Stereo"));
    for (int32_t unknown : {19, 24, 25, -1, INT32_MIN})
        EXPECT_EQ(VEZIInspectorUtilities::stringForAudioCodingMode(unknown), QString("")) << unknown;
}

// Decimal units, switching at 1 MB and 1000 MB of the single-precision count.
TEST(VEZIInspectorUtilitiesTest, SizesInDecimalUnits)
{
    const std::pair<uint64_t, const char*> cases[] = {
        {0, "0 KB"},
        {1999, "1 KB"},
        {999999, "999 KB"},
        {1000000, "1.0 MB"},
        {1500000, "1.5 MB"},
        {999400000, "999.4 MB"},
        {999999999, "1.0 GB"}, // the count rounds to 1e9 in single precision
        {1000000000, "1.0 GB"},
        {1200000000, "1.2 GB"},
        {3500000000, "3.5 GB"},
        {4700000000, "4.7 GB"},
        {UINT64_MAX, "18446743552.0 GB"}, // the full range, in single precision
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(VEZIInspectorUtilities::formatSize(bytes), text) << bytes;

    // In the user's locale: a German user reads a decimal comma.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(VEZIInspectorUtilities::formatSize(3500000000), QStringLiteral("3,5 GB"));
    EXPECT_EQ(VEZIInspectorUtilities::formatSize(999999), QStringLiteral("999 KB"));
    QLocale::setDefault(previous);
}

TEST(TempFilePrefsModuleTest, HomeIsShownAsTilde)
{
    const QString home = QDir::homePath();
    EXPECT_EQ(TempFilePrefsModule::localizedPathFromPath(home + "/Movies/a.m2v"), "~/Movies/a.m2v");
    EXPECT_EQ(TempFilePrefsModule::localizedPathFromPath(home + "//Movies/../a.m2v"), "~/a.m2v");
    EXPECT_EQ(TempFilePrefsModule::localizedPathFromPath("/tmp/b.m2v"), "/tmp/b.m2v");
    EXPECT_EQ(TempFilePrefsModule::localizedPathFromPath(home + "x/c.m2v"), home + "x/c.m2v") << "a sibling of home";
    EXPECT_EQ(TempFilePrefsModule::localizedPathFromPath(""), "");
}

} // namespace

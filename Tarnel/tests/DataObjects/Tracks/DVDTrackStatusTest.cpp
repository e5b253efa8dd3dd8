// The track's place among the disc's objects and what it reports about itself: its palette and
// transition children, the title set it joins and the register cells it counts as used, the
// resolution rule, the specs the compilers read, its assets and validity, the subtitle colours it
// keeps for new clips, selection across its streams, frame numbers and stretches as media.
#include "TrackTestSupport.h"
#include "CoreUtils/VEZIColorInfo.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "CoreUtils/VEZIUserPreferencesServices.h"
#include "DVDStandard/DVDStandard.h"
#include "DataObjects/DVDMPEGVideoAsset.h"
#include "ErrorManagement/DVDErrorContext.h"
#include "DVDStandard/DVDResolutionNames.h"
#include "DVDStandard/DVDStreamAttributes.h"
#include "DataObjects/DVDAudioAsset.h"
#include "DataObjects/DVDFileReference.h"
#include "DataObjects/DVDVirtualVideoAsset.h"
#include "DataObjects/Menus/DVDColorRecords.h"
#include "DataObjects/Menus/DVDMenuTransition.h"
#include "DataObjects/Scripts/DVDRegisterSet.h"
#include "DataObjects/TitleSets/DVDVideoTitleSet.h"
#include "DataObjects/Tracks/DVDClipArray.h"
#include "DataObjects/Tracks/DVDStory.h"
#include "DataObjects/Tracks/DVDSubtitleInfo.h"
#include "DataObjects/adapter/DVDAssetInterface.h"

#include <QFile>

using namespace track_test;

namespace {
// Subtitle clips [start, start + length) in seconds, without assets, as an editor's messages make them.
std::vector<DVDOID> placeSubtitles(InterfaceFixture& f, DVDStream* s,
                                   std::initializer_list<std::pair<double, double>> clips)
{
    std::vector<DVDOID> ids;
    for (auto [start, length] : clips) {
        auto m = DVDMessage::createDVDMessage(eMESSAGE_ADD_CLIP, 0, s->getClipFolder()->getID());
        m->appendUInt64Value(0);
        m->appendUInt64Value(uint64_t(start * double(f.second)));
        m->appendUInt64Value(uint64_t(length * double(f.second)));
        f.project->getDataDispatcher()->sendMessage(m.get());
        ids.push_back(m->getCountValues() ? m->getUInt64Value(uint16_t(m->getCountValues() - 1)) : 0);
    }
    Platform::EndOfTurnQueue::instance().drain();
    return ids;
}

// An AC-3 file made by ffmpeg, imported; none when ffmpeg is missing.
DVDAudioAsset* importAC3(InterfaceFixture& f)
{
    const std::string path = f.dir.path().toStdString() + "/sound.ac3";
    if (M2VTest::run("ffmpeg -v error -y -f lavfi -i sine=frequency=440:sample_rate=48000:duration=4 -ac 2 "
                     "-c:a ac3 -b:a 192k '" + path + "'") != 0)
        return nullptr;
    auto* main = dynamic_cast<DVDAssetArray*>(f.project->getMainAssetArray());
    auto asset = std::dynamic_pointer_cast<DVDAudioAsset>(
        DVDAsset::createAsset(f.project.get(), main, QString::fromStdString(path)));
    if (!asset)
        return nullptr;
    main->addCreatedChild(asset);
    for (int i = 0; i < 4 && asset->getParsingState() != DVDAsset::ePARSESTATE_PARSED; ++i)
        asset->doParse();
    return asset.get();
}

DVDClip* placeAsset(InterfaceFixture& f, DVDStream* s, const DVDAsset* asset, uint64_t start)
{
    return f.placeAsset(s, asset, start);
}
} // namespace

// ---- Children, title sets and register cells ----

TEST(DVDTrackStatus, PaletteAndTransitionAreRealObjectsWithTheUsersDefaults)
{
    InterfaceFixture f;
    DVDColorPalette* palette = f.track->getColorPalette();
    ASSERT_TRUE(palette);
    uint32_t expected[16];
    VEZIUserPreferences().getTrackDefaultColorPalette(expected);
    for (uint32_t i = 0; i < 16; ++i)
        EXPECT_EQ(palette->getColorAtIndex(i), expected[i]) << i;
    DVDSlideTransition* transition = f.track->getTransition();
    ASSERT_TRUE(transition);
    EXPECT_EQ(transition->getParent(), f.track);
    EXPECT_EQ(f.track->getTransitionForInterface(), transition);
    EXPECT_TRUE(transition->typeIsValid());
    // A marker's highlight colours are real colour sets.
    ASSERT_TRUE(f.track->markerAtIndex(0));
    EXPECT_TRUE(f.track->markerAtIndex(0)->getHighlightInfo());
}

TEST(DVDTrackStatus, TrackJoinsATitleSetWhileOnTheDisc)
{
    InterfaceFixture f;
    auto* sets = DVDVideoTitleSetArray::folderOf(f.track);
    ASSERT_TRUE(sets);
    DVDVideoTitleSet* set = sets->videoTitleSetForObject(f.track);
    ASSERT_TRUE(set);
    const DVDOID id = f.track->getID();
    auto* folder = dynamic_cast<DVDTrackArray*>(f.disk->getDVDTrackArray());
    ASSERT_TRUE(f.ui->sendDeleteChild(folder->getID(), folder->findChild(f.track)));
    EXPECT_FALSE(f.project->getObjectByID(id) && sets->videoTitleSetForObject(f.project->getObjectByID(id)));
}

TEST(DVDTrackStatus, DisplayConditionCellsCountAsUsedByTracksAndStories)
{
    InterfaceFixture f;
    auto* registers = dynamic_cast<DVDRegisterSet*>(f.disk->getDVDRegisterSet());
    ASSERT_TRUE(registers);
    ASSERT_TRUE(registers->getRegister(1)->setRegisterCellWidth(8));
    DVDRegisterCell* a = registers->getRegister(1)->cellAtIndex(0);
    DVDRegisterCell* b = registers->getRegister(1)->cellAtIndex(1);
    ASSERT_TRUE(a && b);
    ASSERT_FALSE(a->isInUse());
    ASSERT_FALSE(b->isInUse());
    DVDStory* story = f.track->newStory();
    ASSERT_TRUE(story);
    for (const Tarnelobject* owner : {static_cast<const Tarnelobject*>(f.track), static_cast<const Tarnelobject*>(story)}) {
        SCOPED_TRACE(owner->getClassID());
        ASSERT_TRUE(f.ui->setSingleChoiceProperty(owner->getID(), "DisplayCondition", a->getID()));
        EXPECT_TRUE(a->isInUse());
        // Naming another cell lets go of the first.
        ASSERT_TRUE(f.ui->setSingleChoiceProperty(owner->getID(), "DisplayCondition", b->getID()));
        EXPECT_FALSE(a->isInUse());
        EXPECT_TRUE(b->isInUse());
        ASSERT_TRUE(f.ui->setSingleChoiceProperty(owner->getID(), "DisplayCondition", 0));
        EXPECT_FALSE(b->isInUse());
    }
    // A track that leaves the disc lets go of its cell.
    ASSERT_TRUE(f.ui->setSingleChoiceProperty(f.track->getID(), "DisplayCondition", a->getID()));
    ASSERT_TRUE(a->isInUse());
    auto* folder = dynamic_cast<DVDTrackArray*>(f.disk->getDVDTrackArray());
    ASSERT_TRUE(f.ui->sendDeleteChild(folder->getID(), folder->findChild(f.track)));
    EXPECT_FALSE(a->isInUse());
}

TEST(DVDTrackStatus, AResolutionThatCannotBe4x3MakesTheTrackLetterbox)
{
    InterfaceFixture f;
    ASSERT_TRUE(f.track->propertyChangeDelegates());
    EXPECT_EQ(f.track->propertyChangeDelegates()->count(), 2u);
    ASSERT_TRUE(f.disk->setDVDStandardVersion(2));
    const DVDStandard* hd = f.disk->getDVDStandard();
    const auto list = f.project->getChoiceList(126);
    uint64_t wide = 0;
    for (uint32_t i = 0; i < list->getNumItems() && !wide; ++i)
        if (!hd->canResolutionBe4x3(list->getPName(i)))
            wide = list->getItemValue(i);
    ASSERT_NE(wide, 0u);
    struct Case {
        int32_t before, after;
    };
    for (const Case& c : {Case{0, 2}, Case{1, 1}}) { // "4:3" becomes "16:9 Letterbox"; "16:9 Pan Scan" stays
        DVDTrack* t = f.newTrack();
        ASSERT_TRUE(t->setDisplayMode(c.before));
        ASSERT_TRUE(f.ui->setSingleChoiceProperty(t->getID(), "Resolution", wide));
        EXPECT_EQ(t->getDisplayMode(), c.after) << c.before;
    }
}

// ---- Specs ----

TEST(DVDTrackStatus, TrackSpecCarriesTheAspectAudioAndCodecOfTheTrack)
{
    InterfaceFixture f;
    // Without video the codec is the one the user chose for the disc's standard.
    const DVDVideoCodecSpecPtr preferred = f.track->getVideoCodecSpec();
    ASSERT_TRUE(preferred);
    const auto choice = VEZIUserPreferences().getDefaultVideoCodecSpecForStandardVersion(1);
    if (choice && choice->kind == VEZICodecKind::MPEG2SD) {
        EXPECT_EQ(preferred->codec(), DVDVideoCodecSpec::codecSpecWithClassName("MPEG2SDCodecSpec")->codec());
    }
    EXPECT_TRUE(f.track->getAudioSpecArray().empty());

    // The display mode gives the track record's aspect code: pan-scan 2, letterbox 1, both 3.
    const int32_t aspectOfMode[4] = {0, 2, 1, 3};
    for (int32_t mode = 0; mode < 4; ++mode) {
        ASSERT_TRUE(f.track->setDisplayMode(mode));
        const DVDTrackSpecPtr spec = f.track->getTrackSpec();
        ASSERT_TRUE(spec) << mode;
        EXPECT_EQ(spec->displayAspectRatio(), aspectOfMode[mode]) << mode;
    }

    DVDAudioAsset* ac3 = importAC3(f);
    if (!ac3)
        GTEST_SKIP() << "ffmpeg could not make an AC-3 file";
    ASSERT_TRUE(ac3->getAudioSpec());
    // Audio in streams 0 and 2; stream 1 stays empty and gives no spec.
    ASSERT_TRUE(placeAsset(f, f.track->getAudioStream(0), ac3, 0));
    ASSERT_TRUE(placeAsset(f, f.track->getAudioStream(2), ac3, 0));
    EXPECT_EQ(f.track->getAudioSpec(0), ac3->getAudioSpec());
    EXPECT_EQ(f.track->getAudioSpec(1), nullptr);
    const auto specs = f.track->getAudioSpecArray();
    ASSERT_EQ(specs.size(), 2u);
    EXPECT_EQ(specs[1], ac3->getAudioSpec());
    const DVDTrackSpecPtr spec = f.track->getTrackSpec();
    ASSERT_TRUE(spec);
    EXPECT_EQ(spec->audioSpecArray().size(), 2u);

    // With MPEG-2 video the codec is the stream's own.
    DVDMPEGVideoAsset* video = f.importStream(30);
    if (!video)
        GTEST_SKIP() << "ffmpeg could not make an MPEG-2 stream";
    ASSERT_TRUE(placeAsset(f, f.track->getVideoStream(0), video, 0));
    ASSERT_TRUE(video->getVideoSpec() && video->getVideoSpec()->codecSpec());
    EXPECT_EQ(f.track->getVideoCodecSpec(), video->getVideoSpec()->codecSpec());
}

TEST(DVDTrackStatus, TheFirstVideoClipGivesTheTrackItsResolution)
{
    InterfaceFixture f;
    // The fixture's disc is PAL.
    DVDMPEGVideoAsset* video = f.importStream(15, "352x576", "25");
    if (!video)
        GTEST_SKIP() << "ffmpeg could not make an MPEG-2 stream";
    EXPECT_EQ(f.track->getResolution(), DVDResolution720x576at25i);
    DVDErrorContext::currentErrorContext().clear();
    ASSERT_TRUE(f.track->getVideoStream(0)->newClipAtWithAsset(video, uint64_t(0)));
    EXPECT_EQ(f.track->getResolution(), DVDResolution352x576at25i);
    // Only a track that already held other clips tells the author about the change.
    EXPECT_TRUE(DVDErrorContext::ConvenienceClassCovers::errors().empty());
}

// ---- Assets and validity ----

TEST(DVDTrackStatus, Line21FileIsAUsedAssetAndItsLossMakesTheTrackInvalid)
{
    InterfaceFixture f;
    DVDFileReferenceSet used;
    EXPECT_FALSE(f.track->getUsedAssets(&used));
    EXPECT_FALSE(f.track->getUsedAssets(nullptr));
    f.track->checkValidity();
    EXPECT_TRUE(f.track->isValid());

    const QString caption = f.dir.filePath("captions.scc");
    {
        QFile file(caption);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Scenarist_SCC V1.0\n");
    }
    ASSERT_TRUE(f.track->setLine21FileWithComment(caption));
    EXPECT_TRUE(f.track->getUsedAssets(nullptr));
    EXPECT_TRUE(f.track->getUsedAssets(&used));
    EXPECT_EQ(used.size(), 1u);
    f.track->checkValidity();
    EXPECT_TRUE(f.track->isValid());

    ASSERT_TRUE(QFile::remove(caption));
    DVDFileReferenceSet missing;
    EXPECT_TRUE(f.track->getUsedMissingAssets(&missing));
    EXPECT_EQ(missing.size(), 1u);
    // The asset adapter answers the same for the track.
    const auto reported = DVDAssetInterface(*f.project).getMissingAssetsUsedBy(f.track->getID());
    ASSERT_TRUE(reported.has_value());
    EXPECT_EQ(reported->size(), 1u);
    f.track->checkValidity();
    EXPECT_FALSE(f.track->isValid());
}

TEST(DVDTrackStatus, SubtitleNormalColorsAreKeptAsTheRecordsArray)
{
    InterfaceFixture f;
    VEZIColorInfo read;
    read.m_ColorInfo[0] = 0xAB;
    EXPECT_FALSE(f.track->getExtSubtitleNormalColorsWithColorInfo(&read));
    EXPECT_EQ(read.m_ColorInfo[0], 0xAB); // untouched
    EXPECT_FALSE(f.track->setExtSubtitleNormalColorsWithColorInfo(nullptr));

    VEZIColorInfo written;
    const uint8_t bytes[4] = {0x12, 0x34, 0x56, 0x78};
    written.setColorInfo(bytes);
    const size_t undoSteps = f.undo->undoCount();
    ASSERT_TRUE(f.track->setExtSubtitleNormalColorsWithColorInfo(&written));
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(f.undo->undoCount(), undoSteps); // not undoable
    ASSERT_TRUE(f.track->getExtSubtitleNormalColorsWithColorInfo(&read));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(read.m_ColorInfo[i], bytes[i]) << i;
    // Stored as the eight numbers of the record.
    const QVariantMap stored =
        f.ui->getExtendedProperty(f.track->getID(), "DVDTrackExtSubtitleNormalColors", {});
    EXPECT_EQ(stored.value("DVDTrackExtSubtitleNormalColors").toList(), written.colorInfoArray());

    // A new subtitle of the track takes the track's colours, not the user's.
    DVDClip* subtitle = f.track->getSubtitleStream(0)->newClipAtWithAsset(nullptr, uint64_t(0));
    ASSERT_TRUE(subtitle);
    DVDSubtitleInfo* info = static_cast<DVDSubtitleClip*>(subtitle)->getSubtitleProp();
    ASSERT_TRUE(info);
    BColorInfo colors = 0;
    ASSERT_TRUE(info->getSubPropColorInfo(&colors));
    EXPECT_EQ(colors, 0x78563412u);
}

// ---- Selection, frames and media ----

TEST(DVDTrackStatus, SelectionSpansEveryUsedStream)
{
    InterfaceFixture f;
    f.place(f.track->getVideoStream(0), {{0, 10}, {10, 10}});
    f.place(f.track->getAudioStream(1), {{5, 30}});
    placeSubtitles(f, f.track->getSubtitleStream(0), {{2, 3}});
    uint64_t start = 7, end = 7;
    EXPECT_FALSE(f.track->isSelectedClips());
    EXPECT_FALSE(f.track->getSelectedRangeOfWithStart(&start, &end));
    EXPECT_EQ(start, 7u);
    EXPECT_EQ(end, 7u);

    ASSERT_TRUE(f.track->setSelectedAllClipsWithIsSelected(true));
    EXPECT_TRUE(f.track->isSelectedClips());
    for (DVDStream* s : {f.track->getVideoStream(0), f.track->getAudioStream(1), f.track->getSubtitleStream(0)})
        EXPECT_EQ(s->numSelectedClips(), s->numberOfClips());
    ASSERT_TRUE(f.track->getSelectedRangeOfWithStart(&start, &end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 35 * f.second);
    EXPECT_TRUE(f.track->getSelectedRangeOfWithStart(nullptr, &end));

    // Deselecting all but one clip leaves only that clip.
    DVDClip* kept = f.track->getVideoStream(0)->getClip(1);
    ASSERT_TRUE(f.track->setSelectedAllClipsWithIsSelected(false, kept));
    EXPECT_TRUE(kept->isSelected());
    EXPECT_EQ(f.track->getVideoStream(0)->numSelectedClips(), 1u);
    EXPECT_EQ(f.track->getAudioStream(1)->numSelectedClips(), 0u);
    ASSERT_TRUE(f.track->getSelectedRangeOfWithStart(&start, &end));
    EXPECT_EQ(start, 10 * f.second);
    EXPECT_EQ(end, 20 * f.second);
    // A sole selection of the excepted clip survives deselecting its stream.
    ASSERT_TRUE(f.track->getVideoStream(0)->setSelectedAllClipsWithIsSelected(false, kept));
    EXPECT_TRUE(kept->isSelected());
    ASSERT_TRUE(f.track->setSelectedAllClipsWithIsSelected(false));
    EXPECT_FALSE(f.track->isSelectedClips());
}

TEST(DVDTrackStatus, FrameNumbersVirtualStretchesAndThumbnails)
{
    InterfaceFixture f(true);
    EXPECT_EQ(f.track->getFrameNumAtTime(0), -1); // no clip
    EXPECT_EQ(f.track->getThumbnailWithAt(0, QSizeF(160, 120)), nullptr);
    EXPECT_EQ(f.track->createVirtualVideoAssetWithStream(nullptr, false, 0, 0), nullptr);

    DVDMPEGVideoAsset* video = f.importStream(45);
    if (!video)
        GTEST_SKIP() << "ffmpeg could not make an MPEG-2 stream";
    ASSERT_TRUE(placeAsset(f, f.track->getVideoStream(0), video, 0));
    constexpr uint64_t kFrame = 900900;
    for (uint64_t frame : {0u, 10u, 44u})
        EXPECT_EQ(f.track->getFrameNumAtTime(frame * kFrame), video->getFrameNumAtScr(frame * kFrame)) << frame;
    EXPECT_LT(f.track->getFrameNumAtTime(0), f.track->getFrameNumAtTime(10 * kFrame));

    // Duration 0 stands for the track's length.
    const auto whole = f.track->createVirtualVideoAssetWithStream(f.track->getVideoStream(0), false, 0, 0);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->getDuration(), f.track->getLength());
    const auto part = f.track->createVirtualVideoAssetWithStream(f.track->getVideoStream(0), true, 15 * kFrame,
                                                                 15 * kFrame);
    ASSERT_TRUE(part);
    EXPECT_GT(part->getDuration(), 0u);
    EXPECT_LE(part->getDuration(), 15 * kFrame);
}

// The inspector's asset panes on real assets made by ffmpeg: an NTSC MPEG-2 video (format, rates,
// sizes, timecodes estimated until the parse finishes, a preview frame and its slider), an AC-3
// audio stream at 192 kb/s (grouped bit rate, channels) and a picture.
#include "../ShellTestSupport.h"
#include "../MovieTestSupport.h"

#include "DVDUI/DVDTimecodeTextField.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDAssetFolderInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "InfoPanes/VEZIInfoPaneAssetViewModules.h"
#include "InfoPanes/VEZIInfoPaneCategories.h"
#include "InfoPanes/VEZIInfoPaneControllerModule.h"
#include "Runtime/MainThread.h"
#include "Runtime/NotificationCenter.h"
#include "Utilities/VEZIProjectItem.h"
#include "VEZIProjectBinModule.h"

#include <QImage>
#include <QLabel>
#include <QSlider>
#include <QTest>

namespace {

class AssetPanesTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        controller().newDocument();
        document = controller().currentDocument();
        ASSERT_NE(document, nullptr);
        project = document->project();
        inspector = std::make_unique<VEZIInspectorControllerModule>();
        inspector->setDocument(document);
        drain();
    }
    void TearDown() override
    {
        inspector.reset();
        drain();
        ShellFixture::TearDown();
    }
    static void drain()
    {
        QCoreApplication::processEvents();
        for (int i = 0; i < 8 && Platform::EndOfTurnQueue::instance().pendingCount(); ++i)
            Platform::EndOfTurnQueue::instance().drain();
    }
    template <class Pane>
    Pane* paneFor(DVDOID asset)
    {
        VEZIProjectItem::postProjectSelectionDidChange(asset, Pane::kSubCategoryID, *project);
        drain();
        VEZIInspectorCategoryController& categories = inspector->categoryController();
        VEZIInspectorCategoryInfo* info = categories.getCategoryInfo(getCategoryIDFromOID(*project, asset));
        auto* pane = info ? dynamic_cast<Pane*>(info->getSubCategoryModule(Pane::kSubCategoryID)) : nullptr;
        if (pane) {
            pane->view();
            pane->refreshAllControls();
        }
        return pane;
    }
    DVDOID add(const QString& file, bool parse)
    {
        DVDOID first = 0, second = 0;
        DVDAssetFolderInterface(*project).newAssetInMainFolder(file, &first, &second, 0, 0, false);
        auto* asset = dynamic_cast<DVDAsset*>(MethodsFromInterfaceLayer(*project).getDataObject(first));
        if (asset && parse)
            MovieTestSupport::waitUntilParsed(*asset);
        return asset ? first : 0;
    }

    VEZIProjectDocument* document = nullptr;
    VEZIProject* project = nullptr;
    std::unique_ptr<VEZIInspectorControllerModule> inspector;
};

TEST(AssetPaneTextsTest, DropFrameAndGroupedNumbers)
{
    const std::pair<int32_t, const char*> dropFrame[] = {{0, "Non-Drop"}, {1, "Drop"}, {4, ""}, {2, ""}};
    for (const auto& [format, expected] : dropFrame)
        EXPECT_EQ(VEZIDropFrameText(format), QString::fromLatin1(expected)) << format;
    EXPECT_EQ(VEZIGroupedNumber(192000), "192,000");
    EXPECT_EQ(VEZIGroupedNumber(999), "999");
    const std::tuple<uint64_t, uint64_t, float> fractions[] = {{0, 0, 0.0f}, {5, 0, 0.0f}, {1, 4, 0.25f}, {4, 4, 1.0f}};
    for (const auto& [time, end, expected] : fractions)
        EXPECT_FLOAT_EQ(VEZIInspectorVideoAssetViewModule::normalizeSCRTime(time, end), expected);
}

// An NTSC video: its attributes, the drop-frame mode of its time code, the estimated mark on end and duration until the parse is done and "Asset Finished Parsing" arrives, and a
// slider taken near the end showing the last frame.
TEST_F(AssetPanesTest, VideoPaneShowsTheStreamAndFollowsItsParse)
{
    const QString file = path("clip.m2v");
    ASSERT_TRUE(MovieTestSupport::makeMPEG2(file, 60));
    const DVDOID video = add(file, false);
    ASSERT_TRUE(isValidOID(video));
    auto* pane = paneFor<VEZIInspectorVideoAssetViewModule>(video);
    ASSERT_NE(pane, nullptr) << "the Video Asset category's General tab";
    EXPECT_EQ(pane->getLabel(), "General");
    auto* asset = dynamic_cast<DVDAsset*>(MethodsFromInterfaceLayer(*project).getDataObject(video));
    if (asset->getParsingState() < 2) {
        EXPECT_TRUE(pane->durationText()->getEstimatedFlag()) << "not parsed yet";
        EXPECT_TRUE(pane->endTimecodeText()->getEstimatedFlag());
    }
    MovieTestSupport::waitUntilParsed(*asset);
    Platform::NotificationCenter::defaultCenter().postNotification(QStringLiteral("Asset Finished Parsing"), asset);
    drain();
    EXPECT_FALSE(pane->durationText()->getEstimatedFlag()) << "the parse finished";
    EXPECT_FALSE(pane->endTimecodeText()->getEstimatedFlag());
    EXPECT_FALSE(pane->beginTimecodeText()->getEstimatedFlag());
    EXPECT_EQ(pane->widthText()->text(), "720");
    EXPECT_EQ(pane->heightText()->text(), "480");
    EXPECT_EQ(pane->frameRateText()->text(), "29.97");
    const int32_t format = pane->durationText()->getTimecodeFormat();
    EXPECT_TRUE(format == 0 || format == 1) << "NTSC time code";
    EXPECT_EQ(pane->dropFrameText()->text(), format == 0 ? "Non-Drop" : "Drop");
    EXPECT_EQ(pane->closedGOPText()->text(), "Yes");
    EXPECT_FALSE(pane->formatText()->text().isEmpty());
    EXPECT_FALSE(pane->aspectRatioText()->text().isEmpty());

    // The asset (2 s) is shorter than the default thumbnail offset only when the offset says so;
    // whatever it is, the frame never lies beyond the end.
    const uint64_t duration = DVDAssetInterface(*project).getAssetDuration(video);
    ASSERT_GT(duration, 0u);
    EXPECT_LE(pane->frameSCR(), duration);
    pane->frameSlider()->setValue(VEZIInspectorVideoAssetViewModule::kSliderSteps - 1);
    EXPECT_EQ(pane->frameSCR(), duration) << "within 1,000,000 units of the end: the end";
    pane->frameSlider()->setValue(VEZIInspectorVideoAssetViewModule::kSliderSteps / 2);
    EXPECT_NEAR(double(pane->frameSCR()), duration / 2.0, duration / 500.0);
    ASSERT_TRUE(pane->previewImageView()->pixmap().toImage().width() > 0) << "a preview frame";
    const QImage preview = pane->previewImageView()->pixmap().toImage();
    const QColor centre = preview.pixelColor(preview.width() / 2, preview.height() / 4);
    EXPECT_GT(centre.red() + centre.green() + centre.blue(), 60) << "the test pattern, not black";
}

// An AC-3 stream at 192 kb/s: grouped bit rate, its sample rate and its channels.
TEST_F(AssetPanesTest, AudioPaneShowsTheStream)
{
    const QString file = path("tone.ac3");
    ASSERT_TRUE(MovieTestSupport::runFFmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=2",
                                             "-ac", "2", "-c:a", "ac3", "-b:a", "192k", file}));
    const DVDOID audio = add(file, true);
    ASSERT_TRUE(isValidOID(audio));
    auto* pane = paneFor<VEZIInspectorAudioAssetViewModule>(audio);
    ASSERT_NE(pane, nullptr) << "the Audio Asset category's General tab";
    EXPECT_EQ(pane->bitrateText()->text(), "192,000");
    EXPECT_EQ(pane->sampleRateText()->text(), "48000");
    EXPECT_EQ(pane->channelsText()->text(), "2") << "a stereo stream: its channel count";
    EXPECT_FALSE(pane->formatText()->text().isEmpty());
    EXPECT_GT(pane->durationTimecode()->scrTime(), 0u);
}

// A sound file shows its own rate and channels, and what the disc (48 kHz stereo LPCM) gets where
// that differs, alike in the inspector and in the bin's Rate and Channels columns (digits grouped
// there): a 22.05 kHz mono .wav, a 44.1 kHz stereo one, a 48 kHz 5.1 one and one the disc takes as it is.
TEST_F(AssetPanesTest, ASoundShowsItsOwnRateAndChannelsAndWhatTheDiscGets)
{
    VEZIProjectBinModule bin;
    bin.setProjectDocument(document);
    const struct {
        int rate;
        const char* layout;
        QString rateShown, binRate, channelsShown;
    } cases[] = {
        {22050, "mono", "22050 (converted to 48000 for the disc)", "22,050 (converted to 48,000 for the disc)",
         "1 (converted to 2 for the disc)"},
        {44100, "stereo", "44100 (converted to 48000 for the disc)", "44,100 (converted to 48,000 for the disc)", "2"},
        {48000, "5.1", "48000", "48,000", "6 (mixed down to 2 for the disc)"},
        {48000, "stereo", "48000", "48,000", "2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.rate).arg(QLatin1String(c.layout)).toStdString());
        const QString file = path(QStringLiteral("tone-%1-%2.wav").arg(c.rate).arg(QLatin1String(c.layout)));
        ASSERT_TRUE(MovieTestSupport::runFFmpeg({"-f", "lavfi", "-i",
                                                 QStringLiteral("sine=frequency=440:sample_rate=%1:duration=1").arg(c.rate),
                                                 "-af", QStringLiteral("aformat=channel_layouts=%1").arg(QLatin1String(c.layout)),
                                                 "-c:a", "pcm_s16le", file}));
        const DVDOID audio = add(file, true);
        ASSERT_TRUE(isValidOID(audio));
        auto* pane = paneFor<VEZIInspectorAudioAssetViewModule>(audio);
        ASSERT_NE(pane, nullptr);
        EXPECT_EQ(pane->sampleRateText()->text(), c.rateShown);
        EXPECT_EQ(pane->channelsText()->text(), c.channelsShown);
        EXPECT_EQ(bin.valueForColumn(audio, QAVFrameRateColumnIdentifier).toString(), c.binRate);
        EXPECT_EQ(bin.valueForColumn(audio, QAVChannelsColumnIdentifier).toString(), c.channelsShown);
        EXPECT_EQ(bin.sortValue(audio, QStringLiteral("frameRateValue")).toUInt(), uint32_t(c.rate))
            << "the bin sorts on the rate it shows";
    }
    bin.setProjectDocument(nullptr);
}

TEST_F(AssetPanesTest, PicturePaneShowsSizeAndPreview)
{
    QImage image(320, 240, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 40));
    ASSERT_TRUE(image.save(path("red.png")));
    const DVDOID picture = add(path("red.png"), true);
    ASSERT_TRUE(isValidOID(picture));
    auto* pane = paneFor<VEZIInspectorGraphicAssetViewModule>(picture);
    ASSERT_NE(pane, nullptr) << "the Picture Asset category's General tab";
    EXPECT_EQ(pane->widthText()->text(), "320");
    EXPECT_EQ(pane->heightText()->text(), "240");
    EXPECT_EQ(pane->numLayersText()->text(), "0") << "a flat picture has no layers";
    const QImage preview = pane->previewImageView()->pixmap().toImage();
    ASSERT_FALSE(preview.isNull());
    const QColor centre = preview.pixelColor(preview.width() / 2, preview.height() / 2);
    EXPECT_GT(centre.red(), 150);
    EXPECT_LT(centre.green(), 90);
}

} // namespace

// Background helpers of the menu renderer: repeats of a background filling a motion menu's duration
// (and the fillings that must end rather than loop forever), the shape mask's padded rows, and when a
// layer is drawn pixel for pixel instead of smoothed.
#include "MenuLayerTestSupport.h"

#include "DVDUtils/MenuRenderer/QAVMenuTextureFilteringStrategy.h"
#include "DVDUtils/MenuRenderer/QAVVirtualVideoAssetHelper.h"
#include "DVDUtils/MenuRenderer/QAVZephronShapeMaskImage.h"
#include "DVDUtils/MenuRenderer/QAVMenuPixelFormat.h"
#include "DVDUtils/MenuRenderer/VEZIMenuRendererLayer.h"
#include "DVDUtils/MenuRenderer/VEZIMenuRendererStreamingClient.h"
#include "DVDUtils/DecoderUtils/MSDStreamConfig.h"
#include "DataObjects/DVDVimoVideoAsset.h"
#include "DVDUtils/ViewingTransform/QAVViewingTransform.h"

#include "../Rendering/RenderingTestProject.h"

#include <memory>

namespace {

constexpr uint64_t kSecond = 27000000;
constexpr uint64_t kGOP = kSecond / 2;

// An asset of whole half-second GOPs (numbered from 1) appended to a growing virtual asset.
class GOPSource : public QAVVirtualVideoAssetHelper::Source {
public:
    explicit GOPSource(uint64_t duration) : m_duration(duration) {}
    uint64_t assetDuration() override { return m_duration; }
    uint64_t gopAt(uint64_t time) override { return time / kGOP + 1; }
    int32_t append(uint64_t from, uint64_t to, uint64_t at) override
    {
        appends.push_back({from, to, at});
        if (failing)
            return -1;
        if (!stuck)
            m_filled = at + (to - from) * kGOP;
        return 0;
    }
    uint64_t filledDuration() override { return m_filled; }

    struct Append {
        uint64_t from, to, at;
        bool operator==(const Append&) const = default;
    };
    std::vector<Append> appends;
    bool failing = false;
    bool stuck = false;

private:
    uint64_t m_duration;
    uint64_t m_filled = 0;
};

class FixedViewport : public QAVViewingTransform {
public:
    explicit FixedViewport(VEZISize size) : m_viewport{{0, 0}, size} {}
    QAVRect viewport() const override { return m_viewport; }

private:
    QAVRect m_viewport;
};

} // namespace

TEST(MenuBackgroundFill, RepeatsCoverTheDurationFromTheStartGOP)
{
    GOPSource ten(10 * kSecond);
    EXPECT_TRUE(QAVVirtualVideoAssetHelper::fill(ten, 0, 25 * kSecond));
    const std::vector<GOPSource::Append> expected = {{1, 21, 0}, {1, 21, 10 * kSecond}, {1, 11, 20 * kSecond}};
    EXPECT_EQ(expected, ten.appends);

    // A start inside GOP 2 begins every repeat at GOP 2.
    GOPSource midGOP(10 * kSecond);
    EXPECT_TRUE(QAVVirtualVideoAssetHelper::fill(midGOP, kGOP + kGOP / 2, 12 * kSecond));
    ASSERT_EQ(2u, midGOP.appends.size());
    for (const auto& append : midGOP.appends)
        EXPECT_EQ(2u, append.from);
}

TEST(MenuBackgroundFill, FillingsThatCannotGrowEnd)
{
    GOPSource zero(10 * kSecond);
    EXPECT_FALSE(QAVVirtualVideoAssetHelper::fill(zero, 0, 0));
    EXPECT_TRUE(zero.appends.empty());

    for (const uint64_t start : {10 * kSecond, 11 * kSecond}) {
        GOPSource pastEnd(10 * kSecond);
        EXPECT_FALSE(QAVVirtualVideoAssetHelper::fill(pastEnd, start, 5 * kSecond));
        EXPECT_TRUE(pastEnd.appends.empty());
    }

    GOPSource stuck(10 * kSecond);
    stuck.stuck = true;
    EXPECT_FALSE(QAVVirtualVideoAssetHelper::fill(stuck, 0, 25 * kSecond));
    EXPECT_EQ(1u, stuck.appends.size());

    GOPSource failing(10 * kSecond);
    failing.failing = true;
    EXPECT_FALSE(QAVVirtualVideoAssetHelper::fill(failing, 0, 25 * kSecond));
    EXPECT_EQ(1u, failing.appends.size());

    QAVVirtualVideoAssetHelper noAsset(nullptr);
    EXPECT_FALSE(noAsset.fillWithAsset(1, nullptr, 0, kSecond));
}

TEST(MenuShapeMask, RowsArePaddedToSixteenPixels)
{
    struct Case {
        float width;
        uint32_t bytes;
    } cases[] = {{50, 256}, {64, 256}, {65, 320}, {1, 64}, {16.9f, 64}, {0, 0}, {-3, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(c.bytes, QAVZephronShapeMaskImage::bytesPerRowForWidth(c.width)) << c.width;
    const QAVZephronShapeMaskImage none(1, nullptr);
    EXPECT_EQ(nullptr, none.pixels());
    EXPECT_FALSE(none.isBigEndian());
}

using MenuTextureFiltering = MenuLayerStack;

TEST_F(MenuTextureFiltering, OnlyAMenuShownAtItsOwnSizeIsDrawnPixelForPixel)
{
    RenderingTestProject disc;
    ContentObject* menu = disc.addMenu(kMode4x3, DVDResolution720x480at2997i);
    ContentObject* background = disc.addVideoAsset(720, 480, 2);
    ContentObject* small = disc.addVideoAsset(352, 240, 2);
    ASSERT_TRUE(menu && background && small);

    auto pixels = solid(16, 16, 0xFFFFFFFFu);
    std::unique_ptr<VEZIMenuRendererLayer> whole(
        VEZIMenuRendererLayer::initWithImage(pixels.data(), 16, 16, 64, 0, stack, QAVRect{{0, 0}, {720, 480}}));
    std::unique_ptr<VEZIMenuRendererLayer> button(
        VEZIMenuRendererLayer::initWithImage(pixels.data(), 16, 16, 64, 0, stack, QAVRect{{10, 10}, {200, 100}}));
    const FixedViewport own({720, 480});
    const FixedViewport window({960, 640});

    struct Case {
        const char* name;
        VEZIMenuRendererLayer* layer;
        uint64_t asset;
        const QAVViewingTransform* transform;
        bool smooth;
    } cases[] = {
        {"own size", whole.get(), background->getID(), &own, false},
        {"other window", whole.get(), background->getID(), &window, true},
        {"button layer", button.get(), background->getID(), &own, true},
        {"other resolution", whole.get(), small->getID(), &own, true},
        {"no transform", whole.get(), background->getID(), nullptr, true},
        {"no layer", nullptr, background->getID(), &own, true},
        {"invalid asset", whole.get(), 0, &own, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.smooth, QAVMenuTextureFilteringStrategy(c.layer)
                                .useSmoothing(c.asset, menu->getID(), disc.project.get(), c.transform))
            << c.name;
    EXPECT_TRUE(QAVMenuTextureFilteringStrategy(whole.get())
                    .useSmoothing(background->getID(), menu->getID(), nullptr, &own));
}

TEST(MenuPixelFormat, TheDecoderDeliversARGBWhereAlphaMattersAnd2vuyElsewhere)
{
    RenderingTestProject disc;
    const auto asset = [&](std::shared_ptr<DVDVideoAsset> object, int32_t format) {
        if (!object->initDeserialize(disc.project.get(), "Video", disc.assets, DVDAsset::eASSETTYPE_VIDEO, format))
            return DVDOID(0);
        disc.assets->createAndAddChildProperty(object);
        return object->getID();
    };
    struct Case {
        const char* name;
        DVDOID oid;
        bool patchBased;
        int32_t format;
    } cases[] = {
        {"MPEG-2", asset(std::make_shared<DVDVideoAsset>(), 2), false, QAVMenuPixelFormat::k2vuy},
        {"MPEG-1", asset(std::make_shared<DVDVideoAsset>(), 1), false, QAVMenuPixelFormat::k2vuy},
        {"movie with alpha", asset(std::make_shared<DVDVimoVideoAsset>(), 3), false, QAVMenuPixelFormat::kARGB32},
        {"H.264 without alpha", asset(std::make_shared<DVDVideoAsset>(), 5), false, QAVMenuPixelFormat::k2vuy},
        {"other code", asset(std::make_shared<DVDVideoAsset>(), 15), false, QAVMenuPixelFormat::kARGB32},
        {"patch-based MPEG-2", asset(std::make_shared<DVDVideoAsset>(), 2), true, QAVMenuPixelFormat::kARGB32},
        {"unknown id", unknownID(*disc.project), false, QAVMenuPixelFormat::kARGB32},
    };
    const QAVMenuPixelFormat chooser(true);
    for (const Case& c : cases)
        EXPECT_EQ(c.format, chooser.getPixelFormat(c.patchBased, c.oid, disc.project.get())) << c.name;
    // Without ARGB for patches a patch-based asset goes by its format.
    EXPECT_EQ(QAVMenuPixelFormat::k2vuy, QAVMenuPixelFormat(false).getPixelFormat(true, cases[0].oid, disc.project.get()));
}

TEST(MenuStreamingClient, HandsTheConfigurationOnAndRefreshes)
{
    struct Client : VEZIMenuRendererStreamClient {
        void streamReady(const _StreamConfig& config) override { readyIndex = config.streamIndex; }
        void refresh() override { ++refreshes; }
        int32_t readyIndex = -1;
        int refreshes = 0;
    } background, button;
    auto asset = std::make_shared<DVDVideoAsset>();
    auto client = VEZIMenuRendererStreamingClient::createWithDecoder(nullptr, 3, &background, asset);
    EXPECT_EQ(2, asset.use_count()) << "the client keeps the asset";
    _StreamConfig config;
    config.streamIndex = 3;
    client->setStreamConfiguration(config);
    client->refresh();
    EXPECT_EQ(3, background.readyIndex);
    EXPECT_EQ(1, background.refreshes);
    client->setClient(&button);
    client->refresh();
    EXPECT_EQ(1, button.refreshes);
    EXPECT_EQ(3, client->streamIndex());
    client.reset();
    EXPECT_EQ(1, asset.use_count());
}

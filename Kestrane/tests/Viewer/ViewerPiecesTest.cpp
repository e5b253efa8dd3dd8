// The viewer's parts that need no project: the drawer view's areas and strip layout, the preview
// submodule's minimum size, the heart beat and the scrubbable object.
#include "Controls/QAVDrawerView.h"
#include "Viewer/QAVHeartBeat.h"
#include "Viewer/QAVPreviewSubmodule.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>

TEST(QAVDrawerView, AreasOpenAndClosedInBottomUpAndWidgetCoordinates)
{
    QRectF document, drawer, divider;
    QAVDrawerView::areasInBounds(QRectF(0, 0, 600, 400), true, &document, &drawer, &divider);
    EXPECT_EQ(document, QRectF(0, 48, 600, 352));
    EXPECT_EQ(drawer, QRectF(0, 15, 600, 33));
    EXPECT_EQ(divider, QRectF(0, 0, 600, 15));
    QAVDrawerView::areasInBounds(QRectF(0, 0, 600, 400), false, &document, &drawer, &divider);
    EXPECT_EQ(document, QRectF(0, 15, 600, 385));
    EXPECT_TRUE(drawer.isNull());
    EXPECT_EQ(divider, QRectF(0, 0, 600, 15));

    // On the widget (y down) the document is on top and the divider at the bottom; toggling closes.
    QAVDrawerView view;
    auto* doc = new QWidget;
    view.resize(600, 400);
    view.setDocumentView(doc);
    EXPECT_EQ(doc->geometry(), QRect(0, 0, 600, 352));
    view.getDocumentRect(&document, &drawer, &divider);
    EXPECT_EQ(drawer, QRectF(0, 352, 600, 33));
    EXPECT_EQ(divider, QRectF(0, 385, 600, 15));
    view.toggle();
    EXPECT_EQ(view.drawerState(), QAVDrawerView::kClosed);
    EXPECT_EQ(doc->geometry(), QRect(0, 0, 600, 385));
    EXPECT_TRUE(view.drawerRect().isNull());
}

TEST(QAVDrawerView, StripPacksAroundTheCentreWithSpacersAndLimits)
{
    QAVDrawerView view;
    view.resize(1000, 300);
    const auto control = [&](int x, int w, int h) {
        auto* v = new QWidget(&view);
        v->setGeometry(x, 0, w, h);
        return v;
    };
    QWidget* wide = control(0, 60, 20);
    auto* spacer = new QFrame(&view);
    spacer->setGeometry(70, 0, 200, 4);
    QWidget* narrow = control(280, 40, 20);
    QWidget* centre = control(400, 100, 20);
    QWidget* right = control(600, 50, 20);
    view.setCenterView(centre);

    EXPECT_TRUE(view.isSpacer(spacer));
    EXPECT_EQ(view.layoutFrame(centre), QRectF(450, 14, 100, 20)) << "centred; a view 20 high sits 14 up";
    EXPECT_EQ(view.layoutFrame(narrow).x(), 410);
    EXPECT_EQ(view.layoutFrame(wide).x(), 180.5) << "the spacer takes the left share of 169.5";
    EXPECT_FALSE(wide->isHidden());
    EXPECT_TRUE(spacer->isHidden()) << "spacers only reserve room";
    EXPECT_EQ(view.layoutFrame(right).x(), 770);
    EXPECT_FALSE(right->isHidden());

    // Left views wider than the 320-point reach leave the strip; a narrow strip pushes the right view
    // onto the centre view, which takes it out too.
    wide->resize(300, 20);
    view.retile();
    EXPECT_TRUE(wide->isHidden());
    EXPECT_FALSE(narrow->isHidden());
    view.resize(180, 300);
    view.tile(); // a widget not shown gets its resize event only when shown
    EXPECT_TRUE(right->isHidden());

    // A box 6 high is a control; closing hides every strip view but keeps the centre view's reference.
    auto* box = new QFrame(&view);
    box->setGeometry(900, 0, 30, 6);
    EXPECT_FALSE(view.isSpacer(box));
    view.toggle();
    EXPECT_TRUE(centre->isHidden() && narrow->isHidden());
    EXPECT_EQ(view.centerView(), centre);
}

TEST(QAVPreviewSubmodule, MinimumSizeIsAQuarterOfTheVideoAndTheStrip)
{
    EXPECT_EQ(QAVPreviewSubmodule::minimumSizeForVideoSize(QSizeF(720, 480)), QSizeF(180, 168));
    EXPECT_EQ(QAVPreviewSubmodule::minimumSizeForVideoSize(QSizeF(722, 480)).width(), 180) << "180.5 rounds to even";
    EXPECT_EQ(QAVPreviewSubmodule::minimumSizeForVideoSize(QSizeF(726, 576)), QSizeF(182, 192)) << "181.5 rounds up";
}

namespace {

class CountingClient : public QAVHeartBeatClient {
public:
    void heartBeat() override
    {
        onTicker = QAVHeartBeat::isHeartBeatThread();
        ++beats;
    }
    std::atomic<int> beats{0};
    std::atomic<bool> onTicker{false};
};

bool waitFor(const std::function<bool()>& pred)
{
    for (int i = 0; i < 2000 && !pred(); ++i)
        QThread::msleep(5);
    return pred();
}

} // namespace

TEST(QAVHeartBeat, ClientsAreCalledOnTheTickerWhichEndsWithTheLastClient)
{
    QAVHeartBeat heart;
    CountingClient a, b;
    heart.addHeartBeatClient(&a);
    heart.addHeartBeatClient(&a);
    EXPECT_EQ(heart.clientCount(), 1) << "a client added twice is registered once";
    ASSERT_TRUE(waitFor([&] { return a.beats > 2; }));
    EXPECT_TRUE(a.onTicker);
    EXPECT_FALSE(QAVHeartBeat::isHeartBeatThread()) << "the test's own thread is not the ticker";

    // Removing an unknown client changes nothing; the last client's removal ends the ticker and a
    // new client starts a fresh one.
    heart.removeHeartBeatClient(&b);
    EXPECT_EQ(heart.clientCount(), 1);
    heart.removeHeartBeatClient(&a);
    ASSERT_TRUE(waitFor([&] { return !heart.isRunning(); }));
    const int before = a.beats;
    heart.addHeartBeatClient(&b);
    ASSERT_TRUE(waitFor([&] { return b.beats > 0; }));
    EXPECT_EQ(a.beats, before) << "a removed client hears nothing more";
    heart.removeHeartBeatClient(&b);
}

TEST(QAVHeartBeat, CycleIsSharedAndDefaultsTo15ms)
{
    EXPECT_DOUBLE_EQ(QAVHeartBeat::heartBeatCycle(), 0.015);
    QAVHeartBeat::setHeartBeatCycle(0.001);
    EXPECT_DOUBLE_EQ(QAVHeartBeat::heartBeatCycle(), 0.001);
    QAVHeartBeat::setHeartBeatCycle(0.015);
}

TEST(QAVScrubableObject, ThumbnailRowsAreWholeSixteenPixelBlocks)
{
    struct Case {
        double width;
        int rowBytes;
    } cases[] = {{1, 64}, {16, 64}, {17, 128}, {0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(QAVScrubableObject::rowBytesForWidth(c.width), c.rowBytes) << c.width;
    QAVScrubableObject scrub(42, 900900, QSizeF(17, 3));
    QImage* context = scrub.getThumbnailContext();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->bytesPerLine(), 128);
    EXPECT_EQ(context->format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(context->pixel(16, 2), 0u) << "zero-filled";
    EXPECT_EQ(scrub.getThumbnailContext(), context) << "made once";
    scrub.startScrubbing();
    EXPECT_TRUE(scrub.isScrubbing());
    scrub.setPosition(5);
    EXPECT_EQ(scrub.getPosition(), 5u);
}

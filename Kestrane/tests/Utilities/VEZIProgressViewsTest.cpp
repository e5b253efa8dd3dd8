#include <QTemporaryDir>
#include <QTextEdit>

#include "ShellTestSupport.h"

#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "Utilities/VEZIInfoPaneUtilities.h"
#include "Utilities/VEZIProgress.h"
#include "Utilities/VEZIProgressViews.h"

#include <QAction>
#include <QProgressBar>
#include <QTest>
#include <QToolBar>

TEST(VEZIProgressViewsTest, DiscCapacityByMediaCode)
{
    const std::pair<uint32_t, double> cases[] = {{0, 1.46e9}, {1, 2.66e9}, {2, 2.6e9}, {3, 3.95e9}, {4, 4.7e9},
                                                 {5, 8.54e9}, {6, 4.5e9},  {7, 9e9},    {8, 1.5e10}, {9, 3e10},
                                                 {10, 0},     {~0u, 0}};
    for (const auto& [code, bytes] : cases)
        EXPECT_DOUBLE_EQ(discCapacityBytes(code), bytes) << code;
}

TEST(VEZIProgressViewsTest, MeterFillsInProportion)
{
    MeterView meter;
    EXPECT_EQ(meter.fillWidth(104), 0) << "no range";
    meter.setMaxValue(4.7e9);
    meter.setDoubleValue(1.2e9);
    EXPECT_NEAR(meter.fillWidth(104) / 100.0, 0.255, 0.001) << "about a quarter";
    meter.setDoubleValue(9e9);
    EXPECT_EQ(meter.fillWidth(104), 100) << "an overfull disc fills the frame, no more";
    meter.resize(104, 14);
    const QImage drawn = meter.grab().toImage();
    EXPECT_EQ(drawn.width(), 104);
}

TEST(VEZIProgressViewsTest, ProgressCellValues)
{
    ProgressIndicatorCell cell(QStringLiteral("E:"));
    ASSERT_NE(cell.getProgressbar(), nullptr);
    cell.setDoubleValue(50);
    EXPECT_EQ(cell.stringValue(), "50");
    EXPECT_EQ(cell.getProgressbar()->value(), 500);
    cell.setObjectValue(QVariant());
    EXPECT_EQ(cell.doubleValue(), 50) << "nothing changes nothing";
    cell.setObjectValue(QStringLiteral("75"));
    EXPECT_EQ(cell.intValue(), 75);
    cell.setDoubleValue(cell.maxValue());
    EXPECT_EQ(cell.stringValue(), "") << "a cell at its maximum shows no number";

    const ProgressIndicatorCell copy(cell);
    EXPECT_EQ(copy.title(), "E:");
    ASSERT_NE(copy.getProgressbar(), nullptr);
    EXPECT_NE(copy.getProgressbar(), cell.getProgressbar());
    EXPECT_EQ(copy.getProgressbar()->value(), 1000);

    QWidget table;
    cell.setProgressBarControlView(&table);
    EXPECT_EQ(cell.getProgressbar()->parentWidget(), &table);
    cell.setProgressBarControlView(nullptr);
    EXPECT_EQ(cell.getProgressbar(), nullptr);
    EXPECT_TRUE(table.findChildren<QProgressBar*>().isEmpty());
}

TEST(VEZIProgressViewsTest, ProgressWindowStepsByPercent)
{
    VEZIProgress panel;
    panel.showWithCancelButton(false);
    EXPECT_FALSE(panel.incrementProgress(1, 3));
    EXPECT_NEAR(panel.progressValue(), 33.333, 0.001);
    panel.incrementProgress(1, 3);
    EXPECT_NEAR(panel.progressValue(), 33.333, 0.001) << "the same call again changes nothing";
    panel.incrementProgress(5, 0);
    EXPECT_NEAR(panel.progressValue(), 33.333, 0.001) << "a total of 0 is ignored";
    panel.incrementProgress(3, 3);
    EXPECT_DOUBLE_EQ(panel.fraction(), 1.0);
    panel.setPercent(42.4);
    EXPECT_EQ(panel.text2(), "42 %");
    panel.showFileName(QStringLiteral("/media/clips/intro.m2v"));
    EXPECT_EQ(panel.text1(), "intro.m2v");
    panel.cancelDialog();
    EXPECT_TRUE(panel.didUserCancel());
    EXPECT_FALSE(panel.isVisible());
}

class DiscMeterTest : public ShellFixture {};

TEST_F(DiscMeterTest, MeterFollowsTheDiscWithADelayedLabel)
{
    controller().newDocument();
    VEZIProjectDocument* document = controller().currentDocument();
    ASSERT_NE(document, nullptr);
    DVDDiskInterface disc(*document->project());
    disc.setDiskMedia(99);

    QToolBar toolbar;
    QAction* item = toolbar.addAction(QStringLiteral("meter"));
    item->setObjectName(QStringLiteral("DiscMeter"));
    DiscMeterToolbarItemView meter;
    meter.setDocument(document);
    EXPECT_EQ(meter.label(), "?") << "a media code outside the table";
    EXPECT_EQ(meter.meterView()->fillWidth(104), 0);

    meter.setToolbar(&toolbar, QStringLiteral("DiscMeter"));
    disc.setDiskMedia(4);
    EXPECT_DOUBLE_EQ(meter.meterView()->maxValue(), 4.7e9) << "the meter follows at once";
    EXPECT_EQ(meter.label(), "?") << "the label waits";
    EXPECT_TRUE(QTest::qWaitFor([&] { return meter.label() != QLatin1String("?"); }, 20000));
    const double used = meter._discUsedBytes();
    EXPECT_EQ(meter.label(), VEZIInspectorUtilities::formatSize(uint64_t(used)));
    EXPECT_EQ(item->text(), meter.label());
    meter.setShowsUsed(false);
    EXPECT_EQ(meter.label(), VEZIInspectorUtilities::formatSize(uint64_t(4.7e9 - used)));

    meter.setDocument(nullptr);
    disc.setDiskMedia(5);
    EXPECT_DOUBLE_EQ(meter.meterView()->maxValue(), 0) << "the old disc is no longer followed";
}

// The formatter's progress sheet, the preparation stages and the shortening of texts from the left.
#include "UDFBridge/UI/FormatterProgress.h"

#include "UDFBuilder/Formatter/CUDFDVDFormatter.h"

#include <QApplication>
#include <QFontMetrics>
#include <QProgressBar>
#include <QPushButton>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace {

TEST(FormatterProgress, BarShowsPartOfTotal)
{
    QWidget window; // the sheet becomes its child: it must outlive the sheet
    FormatterProgress sheet;
    sheet.setProgress(50, 200);
    EXPECT_EQ(sheet.percentText(), QStringLiteral("25.0"));
    sheet.setProgress(50, 200);
    EXPECT_EQ(sheet.percentText(), QStringLiteral("25.0"));

    sheet.setTextOfField_1(QStringLiteral("first"));
    sheet.setTextOfField_2(QStringLiteral("second"));
    EXPECT_EQ(sheet.textOfField_1(), QStringLiteral("first"));
    EXPECT_EQ(sheet.textOfField_2(), QString()) << "no second line before the sheet was shown";
    window.show();
    sheet.show(&window);
    sheet.setTextOfField_2(QStringLiteral("second"));
    EXPECT_EQ(sheet.textOfField_2(), QStringLiteral("second"));
    sheet.closeProgress();
}

TEST(FormatterProgress, ResumedSheetShowsItsLastValue)
{
    OCThreadCommunicator::start();
    QWidget window;
    window.show();
    FormatterProgress sheet;
    sheet.show(&window);
    sheet.setProgress(3, 4);
    std::atomic<int> step{0};
    bool hidden = false;
    std::thread worker([&] {
        sheet.suspendProgress();
        step = 1;
        while (step.load() != 2)
            std::this_thread::yield();
        sheet.resumeProgress();
        step = 3;
    });
    while (step.load() != 3) {
        EXPECT_EQ(sheet.runSession(), FormatterProgress::kRunContinues);
        if (step.load() == 1) {
            hidden = !sheet.isVisible();
            // Something else drew on the bar while the sheet was away.
            sheet.findChild<QProgressBar*>()->setValue(0);
            step = 2;
        }
    }
    worker.join();
    EXPECT_TRUE(hidden);
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(sheet.percentText(), QStringLiteral("75.0"));
    sheet.closeProgress();
    EXPECT_EQ(sheet.runSession(), 0);
    OCThreadCommunicator::stop();
}

struct Refuse : FormatterProgressCallback {
    int32_t cancelProgress() override { return answer; }
    int32_t answer = 1;
};

TEST(FormatterProgress, CancelMarksOnlyWhenAllowed)
{
    FormatterProgress sheet;
    Refuse callback;
    sheet.setCallbackID(&callback);
    sheet.cancelButton()->click();
    EXPECT_FALSE(sheet.didUserCancel()) << "the callback object refused";
    callback.answer = 0;
    sheet.cancelProgress(&sheet);
    EXPECT_FALSE(sheet.didUserCancel()) << "only the Cancel button cancels";
    sheet.cancelButton()->click();
    EXPECT_TRUE(sheet.didUserCancel());
}

TEST(FormatterProgress, PreparationStages)
{
    const struct {
        int stage;
        bool udf250;
        const char* key;
        float progress;
    } cases[] = {
        {0, false, "", 1.0f},
        {1, false, "kDVDFormatterCreateDirectoryPreparing", 2.0f},
        {2, false, "kDVDFormatterCreateDirectoryBuildingISO", 3.0f},
        {3, false, "kDVDFormatterCreateDirectoryBuildingJoliet", 4.0f},
        {4, false, "kDVDFormatterCreateDirectoryBuildingUDF", 5.0f},
        {4, true, "kDVDFormatterCreateDirectoryBuildingUDF250", 5.0f},
        {5, false, "kDVDFormatterCreateDirectoryFinishing", 6.0f},
        {-1, false, "kDVDFormatterCreateDirectoryFinishing", 6.0f},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(CUDFPreparationProgressIdler::StageKey(c.stage, c.udf250), c.key) << c.stage;
        EXPECT_EQ(CUDFPreparationProgressIdler::StageProgress(c.stage), c.progress) << c.stage;
    }
}

TEST(FormatterProgress, TruncationFromTheStart)
{
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPixelSize(12);
    QFontMetrics metrics(font);
    const QString text = QStringLiteral("ABCDEFGH");
    // Glyph advances are fractional: the width that holds four letters and the ellipsis is rounded up.
    QFontMetricsF exact(font);
    const qreal letter = exact.horizontalAdvance(QLatin1Char('A'));
    const int ellipsis = metrics.horizontalAdvance(QChar(0x2026));

    EXPECT_EQ(StringByTruncatingStartToWidth(text, metrics, 1000), text);
    EXPECT_EQ(StringByTruncatingStartToWidth(QString(), metrics, 1), QString());
    EXPECT_EQ(StringByTruncatingStartToWidth(text, metrics, int(std::ceil(exact.horizontalAdvance(QChar(0x2026)) + 4 * letter))),
              QString(QChar(0x2026)) + QStringLiteral("EFGH"));
    EXPECT_EQ(StringByTruncatingStartToWidth(text, metrics, ellipsis), QString()) << "no room beside the ellipsis";
}

} // namespace

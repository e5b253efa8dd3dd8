// A windowed formatter document prepares on a thread of its own under the preparation progress
// window while the main thread keeps turning its event loop.
#include "UDFBridge/UI/FormatterDocument.h"

#include "UDFBuilder/Formatter/CUDFDVDFormatter.h"

#include <QFileInfo>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// A built folder in `dir` whose VIDEO_TS holds the named files of the given sizes in sectors; empty when
// a file could not be written.
QString builtFolder(const QTemporaryDir& dir, const std::vector<std::pair<QString, int>>& files)
{
    const QString build = dir.path() + QStringLiteral("/build");
    QDir().mkpath(build + QStringLiteral("/VIDEO_TS"));
    for (const auto& [name, sectors] : files) {
        QFile f(build + QStringLiteral("/VIDEO_TS/") + name);
        if (!f.open(QIODevice::WriteOnly) || f.write(QByteArray(2048 * sectors, '\0')) != 2048 * sectors)
            return QString();
    }
    return build;
}

} // namespace

TEST(FormatterDocumentWindow, PreparationRunsOnAThreadAndKeepsTheEventLoopTurning)
{
    FormatterDocument::setDeviceListSource([](std::vector<CFormatterDevice*>&) {});
    QTemporaryDir dir;
    const QString build = builtFolder(dir, {{QStringLiteral("VTS_01_0.IFO"), 1},
                                            {QStringLiteral("VTS_02_0.IFO"), 2},
                                            {QStringLiteral("VTS_03_0.IFO"), 3}});
    ASSERT_FALSE(build.isEmpty());

    FormatterDocument doc;
    doc.setWithUI(true);
    doc.record()->setInputPath(build);
    int turns = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++turns; });
    ticker.start(0);
    doc.prepareInformation(false);
    ticker.stop();

    EXPECT_FALSE(doc.preparationRunning());
    EXPECT_FALSE(doc.cancelCalled());
    EXPECT_EQ(doc._mProgressController(), nullptr) << "the window lives only for the preparation";
    ASSERT_NE(doc.formatter(), nullptr);
    EXPECT_EQ(doc.record()->discBlockCount(), doc.formatter()->GetDiscBlockCount());
    EXPECT_GT(doc.record()->discBlockCount(), 6u);
    EXPECT_GT(turns, 0) << "the main thread served its events while the thread prepared";
    FormatterDocument::setDeviceListSource(nullptr);
}

TEST(FormatterDocumentWindow, CancellingThePreparationReportsNoSizeAndLeavesTheEventLoopRunning)
{
    FormatterDocument::setDeviceListSource([](std::vector<CFormatterDevice*>&) {});
    QTemporaryDir dir;
    const QString build = builtFolder(dir, {{QStringLiteral("VIDEO_TS.IFO"), 1}});
    ASSERT_FALSE(build.isEmpty());

    FormatterDocument doc;
    doc.setWithUI(true);
    doc.record()->setInputPath(build);
    bool cancelReturned = false;
    int turnsAfterCancel = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (cancelReturned)
            ++turnsAfterCancel;
    });
    ticker.start(0);
    // The author cancels as soon as the progress window's run begins.
    QTimer::singleShot(0, [&] {
        ASSERT_NE(doc._mProgressController(), nullptr);
        doc._mProgressController()->doCancel();
        cancelReturned = true;
    });
    doc.prepareInformation(false);
    ticker.stop();

    EXPECT_TRUE(cancelReturned);
    EXPECT_GT(turnsAfterCancel, 0) << "the cancel did not hold the main thread until the thread ended";
    EXPECT_EQ(doc.record()->discBlockCount(), 0u);
    EXPECT_EQ(doc.record()->videoTSBlockCount(), 0u);
    EXPECT_FALSE(doc.preparationRunning());
    EXPECT_FALSE(doc.cancelCalled()) << "cleared for the next preparation";

    // The next preparation, not cancelled, sizes the folder again with the same formatter.
    doc.prepareInformation(false);
    EXPECT_GT(doc.record()->discBlockCount(), 1u);
    FormatterDocument::setDeviceListSource(nullptr);
}

TEST(FormatterDocumentWindow, FormattingABuiltFolderReadsItsLayoutFileOrSaysThereIsNone)
{
    FormatterDocument::setDeviceListSource([](std::vector<CFormatterDevice*>&) {});
    QTemporaryDir dir;
    const QString build = builtFolder(dir, {});
    FormatterProjectInfo info;
    info.projectPath = QStringLiteral("/projects/Built.vproj");
    info.lastBuildPath = build;

    // No layout file: the alert, and the settings do not count as the build's (closing writes none).
    {
        FormatterDocument doc;
        doc.setWithUI(true);
        doc.setDoOnlyFormat(true);
        int alerts = 0;
        doc.showLayoutFileNotFoundAlert = [&] { ++alerts; };
        doc.setFromProject(info);
        EXPECT_EQ(alerts, 1);
        EXPECT_FALSE(doc.weHaveLegitProjectInfo());
        EXPECT_TRUE(doc.close());
        EXPECT_FALSE(QFileInfo::exists(build + QStringLiteral("/VIDEO_TS/Built.layout")));
    }
    // The build's layout file: its settings and candidates.
    FormatterDocumentRecord written;
    written.setDiscName(QStringLiteral("FROM_LAYOUT"));
    written.addLayerbreakEntry(1, QStringLiteral("Movie"), 300, QStringLiteral("Chapter 4"), true, false);
    ASSERT_TRUE(written.writeToFile(build + QStringLiteral("/VIDEO_TS/Built.layout")));
    FormatterDocument doc;
    doc.setWithUI(true);
    doc.setDoOnlyFormat(true);
    int alerts = 0;
    doc.showLayoutFileNotFoundAlert = [&] { ++alerts; };
    doc.setFromProject(info);
    EXPECT_EQ(alerts, 0);
    EXPECT_TRUE(doc.weHaveLegitProjectInfo());
    EXPECT_EQ(doc.record()->discName(), QStringLiteral("FROM_LAYOUT"));
    ASSERT_EQ(doc.record()->layerbreakArray()->size(), 1u);
    EXPECT_EQ(doc.record()->selectedLayerbreakTag(), 1);
    FormatterDocument::setDeviceListSource(nullptr);
}

// A cancel that arrives after a preparation has ended (the author clicks as the thread finishes)
// must not stop the next one: each preparation starts uncancelled.
TEST(FormatterDocumentWindow, ALateCancelDoesNotStopTheNextPreparation)
{
    FormatterDocument::setDeviceListSource([](std::vector<CFormatterDevice*>&) {});
    QTemporaryDir dir;
    const QString build = builtFolder(dir, {{QStringLiteral("VIDEO_TS.IFO"), 4}});
    ASSERT_FALSE(build.isEmpty());

    FormatterDocument doc;
    doc.setWithUI(true);
    doc.record()->setInputPath(build);
    doc.prepareInformation(false);
    const uint32_t sized = doc.record()->discBlockCount();
    ASSERT_GT(sized, 1u);

    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        doc.cancelCalledInProgress(nullptr); // the thread has ended already
        doc.prepareInformation(false);
        EXPECT_EQ(doc.record()->discBlockCount(), sized);
        EXPECT_FALSE(doc.cancelCalled());
    }
    // Without a window the preparation runs on the caller's thread; a stale cancel stops it neither.
    doc.formatter()->CancelCurrentOperation();
    doc.setWithUI(false);
    doc.prepareInformationNoUI(false, QString());
    EXPECT_EQ(doc.record()->discBlockCount(), sized);
    FormatterDocument::setDeviceListSource(nullptr);
}

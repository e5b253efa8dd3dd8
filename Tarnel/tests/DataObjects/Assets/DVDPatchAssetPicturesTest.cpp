// A patch bundle's pictures: the thumbnail and highlight read from the bundle on each call, the
// thumbnail made at the size asked, and a refresh recorded under the patch class.
#include "../DataObjectTestSupport.h"
#include "DataObjects/DVDPatchAsset.h"
#include "DataObjects/QAVAssetPerformanceRecorder.h"
#include "Graphics/ImageRep.h"
#include "Runtime/Log.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(DVDPatchAsset, PicturesComeFromTheBundle)
{
    ProjectFixture f;
    QTemporaryDir dir;
    const QString path = dir.filePath("Spin.zph");
    ASSERT_TRUE(QDir().mkpath(path + "/Contents"));
    auto asset = std::dynamic_pointer_cast<DVDPatchAsset>(DVDAsset::createAsset(f.project.get(), f.disk.get(), path));
    ASSERT_NE(asset, nullptr);
    // Nothing in the bundle yet: no pictures, and the default size.
    EXPECT_EQ(asset->_getImage(), nullptr);
    EXPECT_EQ(asset->getHighlightImage(), nullptr);
    EXPECT_EQ(asset->getBounds(), QSizeF(160, 120));

    ASSERT_TRUE(QImage(320, 240, QImage::Format_ARGB32).save(path + "/Contents/Thumbnail.tif", "TIFF"));
    ASSERT_TRUE(QImage(640, 480, QImage::Format_ARGB32).save(path + "/Contents/Highlight.tif", "TIFF"));
    // Read anew on each call.
    ASSERT_NE(asset->_getImage(), nullptr);
    ASSERT_NE(asset->getHighlightImage(), nullptr);
    const auto thumbnail = asset->getThumbnailAtTime(12345, QSizeF(80, 60));
    ASSERT_NE(thumbnail, nullptr);
    EXPECT_EQ(thumbnail->size(), QSizeF(80, 60));
    // The highlight gives the size once the asset is post-processed again.
    asset->postProcessAsset();
    EXPECT_EQ(asset->getBounds(), QSizeF(640, 480));

    // The refresh is timed under the one "Refresh" entry of the assets; registering it again is a
    // programming error that the recorder reports.
    ASSERT_NE(DVDAsset::performanceRegistration(QStringLiteral("Refresh")), nullptr);
    QStringList log;
    Platform::setLogSink([&](const QString& text) { log << text; });
    asset->refresh();
    Platform::setLogSink({});
    EXPECT_EQ(log.join(QString()).count(QStringLiteral("TSAssert:")), 0) << log.join(QLatin1Char('\n')).toStdString();
    const QAVAssetPerformanceInfo info = QAVAssetPerformanceRecorder::shared().info("Refresh", "DVDPatchAsset");
    EXPECT_GE(info.m_numberOfMeasurements, 1u);
    EXPECT_EQ(info.m_maxFileName, "Spin.zph");
}

#include "Pellador/QMR.h"
#include "../Graphics/LayeredPictureWriter.h"
#include "../Media/MediaFixtures.h"

#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>

using namespace TestFixtures;

namespace {

class QMRTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        proxy = QMRProxy_Create();
        context = QMRContext_Create(proxy);
        ASSERT_TRUE(context);
    }
    void TearDown() override
    {
        QMRContext_Delete(context);
        QMRProxy_Delete(proxy);
    }
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    QUrl url(const char* name) const { return QUrl::fromLocalFile(path(name)); }

    static QRgb wordAt(void* bitmap, uint32_t bytesPerRow, int x, int y)
    {
        QRgb word;
        std::memcpy(&word, static_cast<uint8_t*>(bitmap) + size_t(y) * bytesPerRow + size_t(x) * 4, 4);
        return word;
    }

    QTemporaryDir dir;
    QMRProxyRef proxy = nullptr;
    QMRContextRef context = nullptr;
};

} // namespace

TEST_F(QMRTest, LayeredPictureCallsInOrder)
{
    ASSERT_TRUE(writeFile(path("l.psd"), standardLayeredPicture()));
    QMRPictureRef picture = QMRPicture_Create(context, url("l.psd"));
    ASSERT_TRUE(picture);

    int32_t width = 1, height = 1, pixelDepth = 32, layerCount = 0, bitDepth = 0;
    float scale = 1.0f;
    bool premultiplied = true;
    uint16_t colorMode = 0;
    uint32_t fileType = 0;
    ASSERT_TRUE(QMRPicture_GetParams(picture, &width, &height, &pixelDepth, &scale, &premultiplied, &layerCount,
                                     &bitDepth, &colorMode, &fileType));
    EXPECT_EQ(width, 100);
    EXPECT_EQ(height, 100);
    EXPECT_EQ(layerCount, 2);
    EXPECT_EQ(bitDepth, 32);
    EXPECT_EQ(colorMode, 3);
    EXPECT_EQ(fileType, 0x38425053u);

    QByteArray set, rects;
    QStringList names;
    ASSERT_TRUE(QMRPicture_GetLayerSet(picture, &set));
    ASSERT_TRUE(QMRPicture_GetLayerNames(picture, &names));
    ASSERT_TRUE(QMRPicture_GetLayerRects(picture, &rects));
    EXPECT_EQ(set, QByteArray("\0\1", 2)); // the background is hidden
    EXPECT_EQ(names.size(), 2);
    ASSERT_EQ(rects.size(), 32);
    float green[4];
    std::memcpy(green, rects.constData() + 16, sizeof green);
    // Top-left (10, 40) of 30 × 40 in a 100-high picture: y counted from the bottom is 20.
    EXPECT_EQ(green[0], 10.0f);
    EXPECT_EQ(green[1], 20.0f);
    EXPECT_EQ(green[2], 30.0f);
    EXPECT_EQ(green[3], 40.0f);

    void* bitmap = nullptr;
    uint32_t bytesPerRow = 0;
    EXPECT_FALSE(QMRPicture_GetImage(picture)); // nothing loaded yet
    EXPECT_FALSE(QMRPicture_Load(picture, 100, 100, 24, 0, 1, &bitmap, &bytesPerRow));
    ASSERT_TRUE(QMRPicture_Load(picture, 100, 100, 32, 0, 1, &bitmap, &bytesPerRow));
    EXPECT_EQ(bytesPerRow % 16, 0u);
    EXPECT_GE(bytesPerRow, 400u);
    EXPECT_EQ(wordAt(bitmap, bytesPerRow, 50, 50), 0u); // zeroed until drawn

    ASSERT_TRUE(QMRPicture_GetImageLayers(picture, QByteArray("\1\1", 2)));
    EXPECT_EQ(wordAt(bitmap, bytesPerRow, 10, 40), 0xFF0000FFu); // the green layer's marked top-left pixel
    EXPECT_EQ(wordAt(bitmap, bytesPerRow, 5, 5), 0xFFFF0000u);
    ASSERT_TRUE(QMRPicture_GetImageLayers(picture, QByteArray("\0", 1)));
    EXPECT_EQ(wordAt(bitmap, bytesPerRow, 5, 5), 0u);
    ASSERT_TRUE(QMRPicture_GetImage(picture));
    EXPECT_EQ(wordAt(bitmap, bytesPerRow, 5, 5), 0xFF0000FFu); // the merged image

    // Loading at another size scales the picture into it.
    ASSERT_TRUE(QMRPicture_Load(picture, 50, 10, 32, 64, 1, &bitmap, &bytesPerRow));
    EXPECT_EQ(bytesPerRow, 256u);
    ASSERT_TRUE(QMRPicture_GetImage(picture));
    EXPECT_EQ(wordAt(bitmap, bytesPerRow, 49, 9), 0xFF0000FFu);

    EXPECT_TRUE(QMRPicture_Unload(picture));
    EXPECT_FALSE(QMRPicture_Unload(picture));
    QMRPicture_Delete(picture);
}

TEST_F(QMRTest, FlatPictureHasNoLayersAndRefreshFollowsTheFile)
{
    QImage image(8, 4, QImage::Format_RGB32);
    image.fill(qRgb(10, 20, 30));
    ASSERT_TRUE(image.save(path("p.png"), "png"));
    QMRPictureRef picture = QMRPicture_Create(context, url("p.png"));
    ASSERT_TRUE(picture);
    int32_t width = 0, height = 0, layerCount = -1;
    uint32_t fileType = 0;
    ASSERT_TRUE(QMRPicture_GetParams(picture, &width, &height, nullptr, nullptr, nullptr, &layerCount, nullptr,
                                     nullptr, &fileType));
    EXPECT_EQ(layerCount, 0);
    EXPECT_EQ(fileType, 0x504E4766u);
    QByteArray set;
    EXPECT_FALSE(QMRPicture_GetLayerSet(picture, &set));
    EXPECT_FALSE(QMRPicture_GetImageLayers(picture, set));

    QImage bigger(16, 12, QImage::Format_RGB32);
    bigger.fill(qRgb(200, 100, 0));
    ASSERT_TRUE(bigger.save(path("p.png"), "png"));
    ASSERT_TRUE(QMRPicture_RefreshFile(picture));
    ASSERT_TRUE(QMRPicture_GetParams(picture, &width, &height, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                     nullptr));
    EXPECT_EQ(width, 16);
    EXPECT_EQ(height, 12);

    // A file that went away: the refresh fails and the picture keeps what it had.
    ASSERT_TRUE(QFile::remove(path("p.png")));
    EXPECT_FALSE(QMRPicture_RefreshFile(picture));
    void* bitmap = nullptr;
    uint32_t bytesPerRow = 0;
    ASSERT_TRUE(QMRPicture_Load(picture, 16, 12, 32, 0, 1, &bitmap, &bytesPerRow));
    EXPECT_FALSE(QMRPicture_GetImage(picture)); // the pixels are read from the file, which is gone
    QMRPicture_Delete(picture);
}

TEST_F(QMRTest, MovieFrames)
{
    ASSERT_TRUE(haveFfmpeg());
    ASSERT_TRUE(makeIndexMovie(path("idx.mp4"), 30));
    QMRMovieRef movie = QMRMovie_Create(context, url("idx.mp4"));
    ASSERT_TRUE(movie);
    int32_t width = 1, height = 1, pixelDepth = 32;
    float scale = 1.0f;
    uint64_t duration = 0, frameDuration = 0;
    ASSERT_TRUE(QMRMovie_GetParams(movie, &width, &height, &pixelDepth, &scale, &duration, &frameDuration));
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 48);
    EXPECT_EQ(frameDuration, 900900u);

    void* bitmap = nullptr;
    uint32_t bytesPerRow = 0;
    int32_t fieldOrder = -1;
    ASSERT_TRUE(QMRMovie_Load(movie, 64, 48, 32, 1, false, &bitmap, &bytesPerRow, &fieldOrder));
    for (int frame : {17, 3, 29}) {
        ASSERT_TRUE(QMRMovie_GetImage(movie, uint64_t(frame) * 900900u));
        const QRgb word = wordAt(bitmap, bytesPerRow, 32, 24);
        EXPECT_EQ(frameIndexForGrey(qGreen(word)), frame);
        EXPECT_EQ(qAlpha(word), 255);
    }
    EXPECT_TRUE(QMRMovie_RefreshFile(movie));
    ASSERT_TRUE(QMRMovie_GetImage(movie, 5u * 900900u));
    EXPECT_EQ(frameIndexForGrey(qGreen(wordAt(bitmap, bytesPerRow, 1, 1))), 5);
    EXPECT_TRUE(QMRMovie_Unload(movie));
    EXPECT_FALSE(QMRMovie_GetImage(movie, 0));
    QMRMovie_Delete(movie);
}

TEST_F(QMRTest, WhatCannotBeOpenedGivesNoHandle)
{
    ASSERT_TRUE(writeFile(path("junk.mov"), QByteArray(1000, 'x')));
    ASSERT_TRUE(writeFile(path("junk.png"), QByteArray("\x89PNG\r\n\x1a\n broken", 16)));
    EXPECT_FALSE(QMRPicture_Create(context, url("missing.png")));
    EXPECT_FALSE(QMRPicture_Create(context, url("junk.png")));
    EXPECT_FALSE(QMRPicture_Create(context, QUrl(QStringLiteral("https://example.com/a.png"))));
    EXPECT_FALSE(QMRPicture_Create(nullptr, url("junk.png")));
    EXPECT_FALSE(QMRMovie_Create(context, url("junk.mov")));
    EXPECT_FALSE(QMRMovie_Create(context, url("missing.mov")));
    EXPECT_FALSE(QMRContext_Create(nullptr));
    EXPECT_FALSE(QMRPicture_GetParams(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                      nullptr, nullptr));
    EXPECT_FALSE(QMRMovie_GetImage(nullptr, 0));
}

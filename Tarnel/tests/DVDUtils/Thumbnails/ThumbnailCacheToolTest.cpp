// The thumbnail-cache tool run twice over one folder: the first run makes every thumbnail, the second
// answers all of them from the archive the first left, with the same pictures.
#include "../../DVDUtils/EncodingBridge/EncodingFixtures.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct Counts {
    int made = -1;
    int fromArchive = -1;
};

Counts countsOf(const QByteArray& output)
{
    const QRegularExpressionMatch m =
        QRegularExpression("made (\\d+), from the archive (\\d+)").match(QString::fromUtf8(output));
    return m.hasMatch() ? Counts{m.captured(1).toInt(), m.captured(2).toInt()} : Counts{};
}

} // namespace

TEST(ThumbnailCacheTool, ASecondRunAnswersEveryThumbnailFromTheArchive)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QStringList names = {"asset-1.png", "asset-2.png", "menu.png", "transition-start.png",
                               "transition-end.png"};
    QByteArray first;
    ASSERT_TRUE(EncodingFixtures::run(QStringLiteral(THUMBNAIL_CACHE_TOOL), {folder.path()}, &first))
        << first.toStdString();
    const Counts one = countsOf(first);
    EXPECT_GT(one.made, 0) << first.toStdString();
    std::vector<QImage> pictures;
    for (const QString& name : names) {
        const QImage image(folder.filePath(name));
        EXPECT_EQ(image.size(), QSize(160, 120)) << name.toStdString();
        pictures.push_back(image.convertToFormat(QImage::Format_RGB32));
    }
    // Each thumbnail shows its picture (no empty canvas).
    for (size_t i = 0; i < pictures.size(); ++i)
        EXPECT_NE(pictures[i].pixel(80, 60), qRgb(0, 0, 0)) << names[i].toStdString();

    QByteArray second;
    ASSERT_TRUE(EncodingFixtures::run(QStringLiteral(THUMBNAIL_CACHE_TOOL), {folder.path()}, &second))
        << second.toStdString();
    const Counts two = countsOf(second);
    EXPECT_EQ(two.made, 0) << second.toStdString();
    EXPECT_EQ(two.fromArchive, one.made + one.fromArchive) << second.toStdString();
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(QImage(folder.filePath(names[i])).convertToFormat(QImage::Format_RGB32), pictures[i])
            << names[i].toStdString();
}

// --help prints the usage and makes nothing; an option the tool does not know is refused naming it;
// after "--" a folder may begin with a dash.
TEST(ThumbnailCacheTool, HelpAndUnknownOptionsMakeNoFolder)
{
    QTemporaryDir cwd;
    ASSERT_TRUE(cwd.isValid());
    const auto runIn = [&](const QStringList& arguments, QByteArray* out, QByteArray* err) {
        QProcess process;
        process.setWorkingDirectory(cwd.path());
        process.start(QStringLiteral(THUMBNAIL_CACHE_TOOL), arguments);
        EXPECT_TRUE(process.waitForFinished(120000));
        *out = process.readAllStandardOutput();
        *err = process.readAllStandardError();
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    };
    QByteArray out, err;
    EXPECT_EQ(runIn({"--help"}, &out, &err), 0);
    EXPECT_TRUE(out.contains("usage: thumbnail-cache")) << out.toStdString();
    EXPECT_EQ(runIn({"--bogus"}, &out, &err), 2);
    EXPECT_TRUE(err.contains("unknown option --bogus")) << err.toStdString();
    EXPECT_EQ(QDir(cwd.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    EXPECT_EQ(runIn({"--", "-thumbs"}, &out, &err), 0) << err.toStdString();
    EXPECT_TRUE(QFileInfo(cwd.filePath("-thumbs/menu.png")).isFile());
}

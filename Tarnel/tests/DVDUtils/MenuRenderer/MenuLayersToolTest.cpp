// The fixture-menu tool: a background that ffmpeg makes, two buttons and the overlay drawn headless to
// a PNG (checked region by region, its size read back by ffprobe), and the export overlay, which may
// hold only the four key colours.
#include "../Compositing/CompositingTestSupport.h"

#include <QProcess>
#include <QTemporaryDir>

#include <set>

#ifdef MENU_LAYERS_TOOL

namespace {

bool run(const QString& program, const QStringList& arguments, QByteArray* output = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(120000))
        return false;
    if (output)
        *output = process.readAll();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

TEST(MenuLayersTool, DrawsBackgroundButtonsAndOverlayAndExportsFourKeyColours)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString background = dir.filePath("background.png");
    if (!run("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "color=c=0x204080:s=720x480", "-frames:v", "1",
                        background}))
        GTEST_SKIP() << "ffmpeg could not make the background";
    const QString out = dir.filePath("menu.png");
    const QString keys = dir.filePath("keys.png");
    QByteArray output;
    ASSERT_TRUE(run(QStringLiteral(MENU_LAYERS_TOOL), {background, out, keys}, &output)) << output.toStdString();

    QByteArray size;
    ASSERT_TRUE(run("ffprobe", {"-v", "error", "-show_entries", "stream=width,height", "-of", "csv=p=0", out}, &size));
    EXPECT_EQ("720,480", size.trimmed().toStdString());

    const QImage menu(out);
    ASSERT_EQ(QSize(720, 480), menu.size());
    // Background where no button and no overlay key is shown (background contrast 0).
    EXPECT_TRUE(regionIs(menu, QRect(10, 10, 700, 200), QColor(0x20, 0x40, 0x80), 2, "tool-background"));
    // The buttons' upper halves show their pictures under a transparent overlay.
    EXPECT_TRUE(regionIs(menu, QRect(124, 304, 192, 32), QColor(40, 160, 60), 2, "tool-button1"));
    EXPECT_TRUE(regionIs(menu, QRect(404, 304, 192, 32), QColor(200, 120, 30), 2, "tool-button2"));
    // Their bars: yellow (group 0 selected) and cyan (group 1 activated), opaque.
    EXPECT_TRUE(regionIs(menu, QRect(134, 354, 172, 12), QColor(255, 255, 0), 2, "tool-selected-bar"));
    EXPECT_TRUE(regionIs(menu, QRect(414, 354, 172, 12), QColor(0, 255, 255), 2, "tool-activated-bar"));

    const QImage exported = QImage(keys).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(QSize(720, 480), exported.size());
    std::set<QRgb> seen;
    for (int y = 0; y < exported.height(); ++y)
        for (int x = 0; x < exported.width(); ++x)
            seen.insert(exported.pixel(x, y));
    const std::set<QRgb> four = {qRgb(0, 0, 0), qRgb(255, 0, 0), qRgb(0, 0, 255), qRgb(255, 255, 255)};
    for (QRgb colour : seen)
        EXPECT_EQ(1u, four.count(colour)) << std::hex << colour;
    EXPECT_EQ(qRgb(0, 0, 0), exported.pixel(200, 360));
    EXPECT_EQ(qRgb(255, 0, 0), exported.pixel(125, 345));
    EXPECT_EQ(qRgb(255, 255, 255), exported.pixel(10, 10));
}

#endif

// A test menu made through the model, as an author would: an NTSC 4:3 menu with a background picture,
// three buttons with a shape, a content picture and a drop shadow, a text object and a drop zone with
// the same shape. The menu-render tool builds the same menu.
#pragma once

#include "CoreUtils/VEZIUserPreferences.h"
#include "DVDUtils/MenuRenderer/VEZIMenuRenderer.h"
#include "DVDUtils/MenuRenderer/VEZIMenuRendererButton.h"
#include "DVDUtils/MenuRenderer/VEZIMenuRendererLayer.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDStyledTextProperty.h"
#include "DataObjects/adapter/DVDAssetFolderInterface.h"
#include "DataObjects/adapter/DVDButtonInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "DataObjects/adapter/DVDThemeInterface.h"
#include "Runtime/MainThread.h"

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace menu_render_test {

// Where the elements sit on the 720 × 480 menu (y down).
inline const std::array<QRectF, 3> kButtonRects = {QRectF(60, 300, 160, 100), QRectF(280, 300, 160, 100),
                                                   QRectF(500, 300, 160, 100)};
inline const QRectF kTextRect(200, 60, 320, 60);
inline const QRectF kDropZoneRect(560, 40, 120, 120);
// The menu's drop shadow.
constexpr float kShadowRadius = 4;
constexpr float kShadowOffset = 6;
constexpr float kShadowAngle = 0.375f; // turns: down and to the right on the menu
constexpr float kShadowOpacity = 1.0f;

struct TestMenu {
    DVDOID menu = 0;
    DVDOID background = 0;
    DVDOID shape = 0;
    std::array<DVDOID, 3> buttons{};
    std::array<DVDOID, 3> contents{};
    DVDOID text = 0;
    DVDOID dropZone = 0;
    QString error;
};

// A button shape: a half-transparent white rectangle inset by 10 pixels, clear around it. A flat picture
// is its own mask, so the content shows through the rectangle at half strength under a white veil.
inline bool writeShapePicture(const QString& path)
{
    QImage image(160, 100, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(QRect(10, 10, 140, 80), QColor(255, 255, 255, 128));
    painter.end();
    return image.save(path);
}

// The largest difference of any component between two pictures of one size.
inline int maxDifference(const QImage& a, const QImage& b)
{
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    int worst = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q))});
        }
    return worst;
}

// ffmpeg's colour source as a still picture.
inline bool ffmpegPicture(const QString& path, const char* colour, int width, int height)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                  QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("color=c=%1:s=%2x%3").arg(QLatin1String(colour)).arg(width).arg(height),
                  QStringLiteral("-frames:v"), QStringLiteral("1"), path});
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0 && QFileInfo::exists(path);
}

// The fixture pictures in the folder: background (0x3060a0), shape, and red, green and yellow contents.
struct TestPictures {
    QString background, shape;
    QStringList contents;
    bool made = false;
};
inline TestPictures makeTestPictures(const QDir& dir)
{
    TestPictures p;
    p.background = dir.filePath(QStringLiteral("background.png"));
    p.shape = dir.filePath(QStringLiteral("shape.png"));
    const char* colours[] = {"0xc03020", "0x30a040", "0xe0c020"};
    p.made = ffmpegPicture(p.background, "0x3060a0", 720, 480) && writeShapePicture(p.shape);
    for (int i = 0; i < 3 && p.made; ++i) {
        p.contents << dir.filePath(QStringLiteral("content%1.png").arg(i));
        p.made = ffmpegPicture(p.contents.back(), colours[i], 320, 200);
    }
    return p;
}

inline DVDOID importPicture(DVDProject& project, const QString& path)
{
    DVDOID first = 0, second = 0;
    DVDAssetFolderInterface(project).newAssetInMainFolder(path, &first, &second, 0, 0, true);
    return first;
}

// Builds the menu in the project from the three pictures (background, shape, and one content picture
// per button); error says what failed.
inline TestMenu buildTestMenu(DVDProject& project, const QString& background, const QString& shape,
                              const QStringList& contents)
{
    TestMenu t;
    DVDDiskInterface(project).setNTSC(1);
    MethodsFromInterfaceLayer ui(project);
    Tarnelobject* folder = project.getDVDMenuArray();
    if (!folder) {
        t.error = QStringLiteral("no menu folder");
        return t;
    }
    t.menu = ui.sendAddChild(folder->getID());
    Platform::EndOfTurnQueue::instance().drain();
    if (!isValidOID(t.menu)) {
        t.error = QStringLiteral("no menu");
        return t;
    }
    DVDMenuInterface menus(project);
    DVDButtonInterface buttons(project);
    t.background = importPicture(project, background);
    t.shape = DVDThemeInterface(project).importShape(shape, false);
    if (!isValidOID(t.background) || !isValidOID(t.shape)) {
        t.error = QStringLiteral("the background or the shape was not imported");
        return t;
    }
    menus.setMenuVideoAssetID(t.menu, t.background);
    menus.setShadowRadius(t.menu, kShadowRadius);
    menus.setShadowOffset(t.menu, kShadowOffset);
    menus.setShadowAngle(t.menu, kShadowAngle);
    menus.setShadowOpacity(t.menu, kShadowOpacity);
    menus.setShadowColor(t.menu, VEZIColor{0, 0, 0, 1});
    for (size_t i = 0; i < t.buttons.size(); ++i) {
        t.contents[i] = i < size_t(contents.size()) ? importPicture(project, contents[int(i)]) : 0;
        t.buttons[i] = menus.newMenuButton(t.menu, -1);
        if (!isValidOID(t.buttons[i]) || !isValidOID(t.contents[i])) {
            t.error = QStringLiteral("button %1 or its content was not made").arg(i);
            return t;
        }
        buttons.setButtonRect(t.buttons[i], kButtonRects[i]);
        buttons.setButtonShapeAsset(t.buttons[i], t.shape);
        buttons.setButtonContentAsset(t.buttons[i], t.contents[i]);
        buttons.setButtonHasShadow(t.buttons[i], true);
    }
    t.text = menus.newMenuTextObject(t.menu, -1);
    t.dropZone = menus.newMenuDropZone(t.menu, -1);
    if (!isValidOID(t.text) || !isValidOID(t.dropZone)) {
        t.error = QStringLiteral("the text object or the drop zone was not made");
        return t;
    }
    buttons.setButtonRect(t.text, kTextRect);
    // A new text object takes the menu's text style (the user's default font and colour): the label's
    // look is given here, so that what the tests measure does not depend on those defaults.
    buttons.setButtonText(t.text, DVDStyledText(QStringLiteral("Main menu"), DVDAttribStringProperty::standardDefaultFormat()));
    buttons.setButtonRect(t.dropZone, kDropZoneRect);
    buttons.setButtonShapeAsset(t.dropZone, t.shape);
    buttons.setButtonHasShadow(t.dropZone, false);
    Platform::EndOfTurnQueue::instance().drain();
    return t;
}

// The test pictures made in dir and the test menu built from them in project; a fatal test failure
// otherwise (call through ASSERT_NO_FATAL_FAILURE).
inline void makeTestMenu(const QDir& dir, DVDProject& project, TestPictures& pictures, TestMenu& menu)
{
    pictures = makeTestPictures(dir);
    ASSERT_TRUE(pictures.made);
    menu = buildTestMenu(project, pictures.background, pictures.shape, pictures.contents);
    ASSERT_TRUE(menu.error.isEmpty()) << menu.error.toStdString();
}

struct NamedLayer {
    std::string name;
    VEZIMenuRendererLayer* layer;
};

// Every layer the renderer and its elements own, named by role, bottom to top as the engine orders them.
inline std::vector<NamedLayer> layersOf(const VEZIMenuRenderer& renderer)
{
    std::vector<NamedLayer> all;
    if (renderer.backgroundLayer())
        all.push_back({"background", renderer.backgroundLayer()});
    int n = 0;
    for (const auto& button : renderer.getContents()) {
        const std::string prefix = "element" + std::to_string(n++) + " ";
        if (button->shadowLayer())
            all.push_back({prefix + "shadow", button->shadowLayer()});
        if (button->contentLayer())
            all.push_back({prefix + "content", button->contentLayer()});
        if (button->shapeLayer())
            all.push_back({prefix + "shape", button->shapeLayer()});
        if (button->textShadowLayer())
            all.push_back({prefix + "text shadow", button->textShadowLayer()});
        if (button->textImageLayer())
            all.push_back({prefix + "text", button->textImageLayer()});
        if (button->selectionLayer())
            all.push_back({prefix + "selection", button->selectionLayer()});
    }
    if (renderer.overlayLayer())
        all.push_back({"overlay", renderer.overlayLayer()});
    std::stable_sort(all.begin(), all.end(), [](const NamedLayer& a, const NamedLayer& b) {
        return a.layer->getLayerIndex() < b.layer->getLayerIndex();
    });
    return all;
}

// A layer's index, rectangle in engine units and visibility as the engine holds them.
inline std::string describePlacement(VEZIMenuRendererLayer* layer)
{
    SXOpaqueLayer handle = layer->layerHandle();
    float x = 0, y = 0, w = 0, h = 0;
    SXLayer_GetPosition(handle, &x, &y);
    SXLayer_GetSize(handle, &w, &h);
    std::ostringstream text;
    text << SXLayer_GetIndex(handle) << " (" << x << ", " << y << ", " << w << ", " << h << ") "
         << (SXLayer_GetVisible(handle) ? "shown" : "hidden");
    return text.str();
}

} // namespace menu_render_test

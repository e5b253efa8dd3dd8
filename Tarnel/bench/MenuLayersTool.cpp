// Draws a fixture menu headless through the menu renderer's layers: a background picture, two button
// pictures and the subpicture overlay (button 1 selected, button 2 activated), and writes the frame as
// a PNG; the overlay tinted with the export key colours goes to a second PNG.
//
//   menu-layers background-picture out.png export-overlay.png
#include "ToolArguments.h"

#include "DVDUtils/MenuRenderer/VEZIMenuRendererLayer.h"
#include "DVDUtils/MenuRenderer/VEZISubpictureOverlayManager.h"
#include "DVDUtils/MenuRenderer/SXStackHandleClass.h"
#include "DVDUtils/Rendering/QAVRendererImpl.h"
#include "Graphics/HeadlessGLContext.h"
#include "Media/PictureFile.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <memory>

namespace {

constexpr int kWidth = 720;
constexpr int kHeight = 480;
// Button rectangles, top-down.
const QRect kButton1(120, 300, 200, 80);
const QRect kButton2(400, 300, 200, 80);

// The two buttons mark their highlight rectangles (the overlay counts bottom-up).
class FixtureButtons : public QAVRendererImpl {
public:
    void drawButtonsIntoContext(QPainter*, bool, VEZISubpictureOverlayManager* manager) override
    {
        manager->compositeRect(bottomUp(kButton1), 0, false);
        manager->compositeRect(bottomUp(kButton2), 1, true);
    }
    static QAVRect bottomUp(const QRect& r)
    {
        return QAVRect{{float(r.x()), float(kHeight - r.y() - r.height())}, {float(r.width()), float(r.height())}};
    }
};

QImage buttonPicture(const QColor& color)
{
    QImage image(200, 80, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

// The author's overlay in chroma keys: a black bar (pattern) across each button's lower half, a red
// frame (emphasis 1) around it, white (background) elsewhere.
QImage overlayPicture()
{
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (const QRect& button : {kButton1, kButton2}) {
        painter.fillRect(button.adjusted(0, 40, 0, 0), Qt::red);
        painter.fillRect(button.adjusted(10, 50, -10, -10), Qt::black);
    }
    return image;
}

BColorInfo colorInfo(uint32_t pattern, uint32_t emphasis1, uint32_t background, uint32_t patternContrast,
                     uint32_t emphasisContrast)
{
    BColorInfo word = 0;
    word = DVDColorInfoSet(word, DVDColorInfoField::PatternColor, pattern);
    word = DVDColorInfoSet(word, DVDColorInfoField::Emphasis1Color, emphasis1);
    word = DVDColorInfoSet(word, DVDColorInfoField::Emphasis2Color, emphasis1);
    word = DVDColorInfoSet(word, DVDColorInfoField::BackgroundColor, background);
    word = DVDColorInfoSet(word, DVDColorInfoField::PatternContrast, patternContrast);
    word = DVDColorInfoSet(word, DVDColorInfoField::Emphasis1Contrast, emphasisContrast);
    word = DVDColorInfoSet(word, DVDColorInfoField::Emphasis2Contrast, emphasisContrast);
    return word;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const auto arg = [argv](int i) { return QString::fromLocal8Bit(argv[i]); };
    if (argc == 4 && ToolArguments::refusesOutputs("menu-layers", {arg(1)}, {arg(2), arg(3)}))
        return 2;
    if (argc != 4) {
        std::fprintf(stderr, "usage: menu-layers background-picture out.png export-overlay.png\n");
        return 2;
    }
    QString reason;
    const auto file = Platform::PictureFile::open(QString::fromLocal8Bit(argv[1]), &reason);
    const QImage background = file ? file->image(&reason, QSize(kWidth, kHeight)).scaled(kWidth, kHeight) : QImage();
    if (background.isNull()) {
        std::fprintf(stderr, "menu-layers: cannot read %s: %s\n", argv[1], qPrintable(reason));
        return 1;
    }
    Platform::HeadlessGLContext context(kWidth, kHeight);
    if (!context.valid() || !SXEngine_Open(nullptr)) {
        std::fprintf(stderr, "menu-layers: no headless OpenGL context or layer engine\n");
        return 1;
    }
    int status = 0;
    {
        // Engine coordinates over the framebuffer's rows read bottom row first: the rows come out top-down
        // in the same order as the pictures' memory, so rectangles are given top-down as well.
        SXStackHandleClass stack(SXStack_Create(kSXStackCoordinatesEngine, {kWidth, kHeight}));
        SXStack_SetOutputContext(stack.getStackHandle(), &context, {0, 0, kWidth, kHeight}, {0, 0, kWidth, kHeight},
                                 1.0f, 0, 0);
        const QRect full(0, 0, kWidth, kHeight);
        const auto rect = [](const QRect& r) {
            return QAVRect{{float(r.x()), float(r.y())}, {float(r.width()), float(r.height())}};
        };
        const QImage button1 = buttonPicture(QColor(40, 160, 60));
        const QImage button2 = buttonPicture(QColor(200, 120, 30));
        std::vector<uint32_t> overlayPixels(size_t(kWidth) * kHeight, 0);
        std::unique_ptr<VEZIMenuRendererLayer> layers[] = {
            std::unique_ptr<VEZIMenuRendererLayer>(VEZIMenuRendererLayer::initWithImage(
                background.constBits(), kWidth, kHeight, int32_t(background.bytesPerLine()), -1,
                stack.getStackHandle(), rect(full))),
            std::unique_ptr<VEZIMenuRendererLayer>(VEZIMenuRendererLayer::initWithImage(
                button1.constBits(), 200, 80, 800, -1, stack.getStackHandle(), rect(kButton1))),
            std::unique_ptr<VEZIMenuRendererLayer>(VEZIMenuRendererLayer::initWithImage(
                button2.constBits(), 200, 80, 800, -1, stack.getStackHandle(), rect(kButton2))),
            std::unique_ptr<VEZIMenuRendererLayer>(VEZIMenuRendererLayer::initWithImage(
                overlayPixels.data(), kWidth, kHeight, kWidth * 4, -1, stack.getStackHandle(), rect(full))),
        };
        VEZIMenuRendererLayer* overlayLayer = layers[3].get();
        overlayLayer->setUseClientStorage(false);
        overlayLayer->setLayerPremultiplied(true);
        overlayLayer->setAlphaMode(true, false, true);

        FixtureButtons buttons;
        VEZISubpictureOverlayManager overlay(0, nullptr);
        overlay.configureWithOutputContext(overlayPixels.data(), kWidth, kHeight, kWidth * 4, &buttons);
        DVDPalette palette{};
        palette[0] = 0x000000;
        palette[1] = 0xFFFFFF;
        palette[2] = 0xFF0000;
        palette[3] = 0xFFFF00;
        palette[4] = 0x00FFFF;
        // Normal: a translucent black bar and a faint white frame; nothing over the background.
        const BColorInfo normal = colorInfo(0, 1, 0, 8, 4);
        // Group 0 selected: a yellow bar; group 1 activated: a cyan bar.
        const std::array<BColorInfo, 6> sets = {colorInfo(3, 1, 0, 15, 8), colorInfo(4, 1, 0, 15, 8),
                                                colorInfo(3, 1, 0, 15, 8), colorInfo(4, 1, 0, 15, 8),
                                                colorInfo(3, 1, 0, 15, 8), colorInfo(4, 1, 0, 15, 8)};
        overlay.setColorTables(palette, normal, sets);
        overlay.setUserImage(overlayPicture(), VEZISubpictureOverlayManager::kChroma, VEZIPoint{0, 0});
        overlay.renderOverlay();
        overlayLayer->refresh();

        if (!SXStack_PerformStart(stack.getStackHandle())) {
            std::fprintf(stderr, "menu-layers: the stack does not perform\n");
            status = 1;
        } else {
            stack.render();
            context.makeCurrent();
            const std::vector<uint32_t> pixels = context.readPixels();
            QImage frame(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
            std::copy(pixels.begin(), pixels.end(), reinterpret_cast<uint32_t*>(frame.bits()));
            if (!frame.convertToFormat(QImage::Format_RGB32).save(QString::fromLocal8Bit(argv[2]))) {
                std::fprintf(stderr, "menu-layers: cannot write %s\n", argv[2]);
                status = 1;
            }
            overlay.renderOverlayForExport(VEZISubpictureOverlayManager::kChroma);
            const QImage keys(reinterpret_cast<const uchar*>(overlayPixels.data()), kWidth, kHeight, kWidth * 4,
                              QImage::Format_ARGB32_Premultiplied);
            if (!keys.convertToFormat(QImage::Format_RGB32).save(QString::fromLocal8Bit(argv[3]))) {
                std::fprintf(stderr, "menu-layers: cannot write %s\n", argv[3]);
                status = 1;
            }
        }
        for (auto& layer : layers)
            layer.reset();
    }
    SXEngine_Close();
    return status;
}

// Draws the program's factory artwork into its resource folder at build time:
//   Shapes/<name>.psd                          the core button shapes, layered pictures whose layer 0
//                                              is the mask, 1 the shape, 2 the highlight and 3 the
//                                              picture the shape lists show;
//   Templates/<theme>.qavtemplate/Contents/Resources/
//                                              each factory theme's background and a copy of the
//                                              shape its buttons use;
//   Styles/<style>.qavstyle/Contents/Resources/ the shape of each factory button style.
// The descriptions of the themes and styles are text files in Vantaro/Resources beside them. Every
// picture is drawn from geometry alone (no text, no fonts), so the same build gives the same bytes.
//
// Usage: VantaroArtwork <the program's resource folder>
#include "../../Platform/tests/Graphics/LayeredPictureWriter.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QSaveFile>

#include <cstdio>
#include <functional>

namespace {

using TestFixtures::TestLayer;

// The outline of a shape in a picture of its size.
using Outline = std::function<QPainterPath(QSizeF)>;

struct ShapeArt {
    const char* file;   // without ".psd"
    QSize size;
    Outline outline;
    QColor top, bottom; // the fill's gradient
    bool ringHighlight; // the highlight is the outline's ring (else the whole shape)
};


// Straight-alpha pixels drawn by fill on a transparent picture.
QImage draw(QSize size, const std::function<void(QPainter&)>& fill, bool antialiased = true)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, antialiased);
        fill(painter);
    }
    return image.convertToFormat(QImage::Format_ARGB32);
}

QByteArray shapeFile(const ShapeArt& art)
{
    const QSize size = art.size;
    const QPainterPath path = art.outline(QSizeF(size));
    const QImage mask = draw(size, [&](QPainter& p) { p.fillPath(path, Qt::white); });
    const QImage shape = draw(size, [&](QPainter& p) {
        QLinearGradient fill(0, 0, 0, size.height());
        fill.setColorAt(0, art.top);
        fill.setColorAt(1, art.bottom);
        p.fillPath(path, fill);
        p.setPen(QPen(QColor(255, 255, 255, 150), 1.5));
        p.drawPath(path);
    });
    // Two levels without antialiasing: the highlight becomes subpicture pixels.
    const QImage highlight = draw(
        size,
        [&](QPainter& p) {
            if (!art.ringHighlight) {
                p.fillPath(path, Qt::black);
                return;
            }
            p.setPen(QPen(Qt::black, 4));
            p.drawPath(path);
        },
        false);
    QImage preview = shape;
    std::vector<TestLayer> layers(4);
    const char* names[4] = {"Mask", "Shape", "Highlight", "Preview"};
    const QImage* pictures[4] = {&mask, &shape, &highlight, &preview};
    for (size_t i = 0; i < layers.size(); ++i) {
        layers[i].name = QString::fromLatin1(names[i]);
        layers[i].rect = QRect(QPoint(0, 0), size);
        layers[i].pixels = *pictures[i];
        layers[i].packBits = true;
        layers[i].hidden = i != 1;
    }
    return TestFixtures::writeLayeredPicture(size.width(), size.height(), layers, shape);
}

QPainterPath roundedPanel(QSizeF s)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(QPointF(3, 3), s - QSizeF(6, 6)), s.height() / 3, s.height() / 3);
    return path;
}

QPainterPath oval(QSizeF s)
{
    QPainterPath path;
    path.addEllipse(QRectF(QPointF(3, 3), s - QSizeF(6, 6)));
    return path;
}

QPainterPath bar(QSizeF s)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(2, s.height() / 2 - 4, s.width() - 4, 8), 4, 4);
    return path;
}

QPainterPath arrow(QSizeF s)
{
    QPainterPath path;
    path.moveTo(6, 6);
    path.lineTo(s.width() - 6, s.height() / 2);
    path.lineTo(6, s.height() - 6);
    path.closeSubpath();
    return path;
}

QPainterPath badge(QSizeF s)
{
    QPainterPath path;
    const double d = std::min(s.width(), s.height()) - 6;
    path.addEllipse(QRectF((s.width() - d) / 2, (s.height() - d) / 2, d, d));
    return path;
}

const ShapeArt kShapes[] = {
    {"Rounded Panel", QSize(240, 64), roundedPanel, QColor(96, 120, 150, 230), QColor(40, 56, 80, 230), true},
    {"Oval", QSize(200, 80), oval, QColor(120, 170, 90, 220), QColor(50, 100, 40, 220), true},
    {"Underline", QSize(220, 24), bar, QColor(255, 200, 120), QColor(220, 120, 40), false},
    {"Arrow", QSize(48, 48), arrow, QColor(250, 250, 250), QColor(190, 190, 190), false},
    {"Badge", QSize(64, 64), badge, QColor(230, 90, 70), QColor(150, 40, 30), true},
};

const ShapeArt* shapeNamed(const char* file)
{
    for (const ShapeArt& art : kShapes)
        if (qstrcmp(art.file, file) == 0)
            return &art;
    return nullptr;
}

// ---- Backgrounds (720 × 480, the menus' standard-definition size) ----

QImage slate()
{
    return draw(QSize(720, 480), [](QPainter& p) {
        QLinearGradient sky(0, 0, 0, 480);
        sky.setColorAt(0, QColor(36, 48, 68));
        sky.setColorAt(1, QColor(12, 16, 26));
        p.fillRect(0, 0, 720, 480, sky);
        p.setPen(QPen(QColor(255, 255, 255, 14), 10));
        for (int x = -480; x < 720; x += 36)
            p.drawLine(x, 480, x + 480, 0);
        p.fillRect(0, 96, 720, 3, QColor(140, 170, 210, 120));
    });
}

QImage meadow()
{
    return draw(QSize(720, 480), [](QPainter& p) {
        QLinearGradient field(0, 0, 0, 480);
        field.setColorAt(0, QColor(150, 200, 230));
        field.setColorAt(0.55, QColor(205, 230, 190));
        field.setColorAt(0.56, QColor(90, 150, 70));
        field.setColorAt(1, QColor(40, 90, 35));
        p.fillRect(0, 0, 720, 480, field);
        p.setPen(Qt::NoPen);
        for (int i = 0; i < 6; ++i) {
            p.setBrush(QColor(255, 255, 255, 40 + 10 * i));
            p.drawEllipse(QPointF(80 + 110 * i, 70 + 18 * (i % 3)), 60 - 4 * i, 22);
        }
    });
}

QImage ember()
{
    return draw(QSize(720, 480), [](QPainter& p) {
        QRadialGradient glow(QPointF(360, 520), 620);
        glow.setColorAt(0, QColor(255, 170, 60));
        glow.setColorAt(0.45, QColor(190, 60, 30));
        glow.setColorAt(1, QColor(40, 8, 10));
        p.fillRect(0, 0, 720, 480, glow);
        p.setPen(Qt::NoPen);
        for (int i = 0; i < 40; ++i) {
            const int x = (i * 151) % 720, y = 120 + (i * 97) % 320;
            p.setBrush(QColor(255, 220, 150, 30 + (i * 37) % 90));
            p.drawEllipse(QPointF(x, y), 2 + i % 4, 2 + i % 4);
        }
    });
}

struct ThemeArt {
    const char* bundle;
    QImage (*background)();
    const char* shape;
};

const ThemeArt kThemes[] = {
    {"Slate", slate, "Rounded Panel"},
    {"Meadow", meadow, "Oval"},
    {"Ember", ember, "Underline"},
};

// The button styles' bundles and their shapes.
const std::pair<const char*, const char*> kStyles[] = {
    {"Panel Button", "Rounded Panel"},
    {"Oval Button", "Oval"},
    {"Arrow Button", "Arrow"},
};

bool writeFile(const QString& path, const QByteArray& bytes)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        std::fprintf(stderr, "VantaroArtwork: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

bool writeBitmap(const QString& path, const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.convertToFormat(QImage::Format_RGB32).save(&buffer, "BMP"))
        return false;
    return writeFile(path, bytes);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: VantaroArtwork <resource folder>\n");
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    bool ok = true;
    for (const ShapeArt& art : kShapes)
        ok = writeFile(root + QStringLiteral("/Shapes/%1.psd").arg(QLatin1String(art.file)), shapeFile(art)) && ok;
    for (const ThemeArt& theme : kThemes) {
        const QString resources = root + QStringLiteral("/Templates/%1.qavtemplate/Contents/Resources/").arg(QLatin1String(theme.bundle));
        ok = writeBitmap(resources + QStringLiteral("Background.bmp"), theme.background()) && ok;
        ok = writeFile(resources + QLatin1String(theme.shape) + QStringLiteral(".psd"), shapeFile(*shapeNamed(theme.shape))) && ok;
    }
    for (const auto& [bundle, shape] : kStyles) {
        const QString resources = root + QStringLiteral("/Styles/%1.qavstyle/Contents/Resources/").arg(QLatin1String(bundle));
        ok = writeFile(resources + QLatin1String(shape) + QStringLiteral(".psd"), shapeFile(*shapeNamed(shape))) && ok;
    }
    return ok ? 0 : 1;
}

#include "Utilities/KestraneTheme.h"

#include "DVDUtils/MenuRenderer/VEZIMenuRendererEditorDrawings.h"
#include "Glaze/GlazeTheme.h"
#include "Runtime/Bundle.h"

#include <QAbstractButton>
#include <QIcon>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <array>
#include <utility>
#include <mutex>

namespace KestraneTheme {

namespace {

QPixmap load(const QString& name)
{
    const QString path = Platform::Bundle::named(QStringLiteral("Kestrane")).pathForResource(name, QStringLiteral("png"), QStringLiteral("Theme"));
    return path.isEmpty() ? QPixmap() : QPixmap(path);
}

void fillGraphTiles(Glaze::Theme& theme)
{
    const QPixmap flag = load(QStringLiteral("tile-flag"));
    const QPixmap smallFlag = load(QStringLiteral("tile-flag-small"));
    const QPixmap plate = load(QStringLiteral("tile-plate"));
    const QPixmap selectedPlate = load(QStringLiteral("tile-plate-selected"));
    const QMargins plateEnds(14, 0, 14, 0);
    for (int type = 0; type <= 5; ++type) {
        const QPixmap body = load(QStringLiteral("tile-body-%1").arg(type));
        const QPixmap smallBody = load(QStringLiteral("tile-body-small-%1").arg(type));
        for (uint32_t locked : {0u, 1u}) {
            for (uint32_t wide : {0u, 0x20u}) {
                theme.setImage(kGraphTileBody | locked | wide, type, body);
                theme.setImage(kGraphTileBody | locked | wide | 0x8u, type, smallBody);
            }
            theme.setImage(kGraphTileFlag | locked, type, flag);
            theme.setImage(kGraphTileFlag | locked | 0x8u, type, smallFlag);
            theme.setNinePart(kGraphTilePlate | locked, type, plate, plateEnds);
            theme.setNinePart(kGraphTilePlate | locked, type, selectedPlate, plateEnds, kSelectedState);
        }
    }
    theme.setImage(kGraphTileBadge, 0, load(QStringLiteral("tile-badge-start")));
    theme.setImage(kGraphTileBadge, 1, load(QStringLiteral("tile-badge-transition")));
    theme.setImage(kGraphTileBadge | 0x8u, 0, load(QStringLiteral("tile-badge-start-small")));
    theme.setImage(kGraphTileBadge | 0x8u, 1, load(QStringLiteral("tile-badge-transition-small")));
}

// An alignment cell's picture, 16 x 16: four lines of text set left, centred or right, or a bar
// at the top, middle or bottom of a frame.
enum class AlignmentPicture { kLeft, kCenter, kRight, kTop, kMiddle, kBottom };

QPixmap drawAlignmentPicture(AlignmentPicture kind)
{
    QImage picture(16, 16, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    const QColor ink(192, 192, 200);
    switch (kind) {
    case AlignmentPicture::kLeft:
    case AlignmentPicture::kCenter:
    case AlignmentPicture::kRight:
        for (int line = 0; line < 4; ++line) {
            const int width = line % 2 ? 8 : 14;
            const int x = kind == AlignmentPicture::kLeft ? 1 : kind == AlignmentPicture::kRight ? 15 - width : (16 - width) / 2;
            painter.fillRect(x, 2 + line * 4, width, 2, ink);
        }
        break;
    case AlignmentPicture::kTop:
    case AlignmentPicture::kMiddle:
    case AlignmentPicture::kBottom: {
        painter.setPen(ink);
        painter.drawRect(1, 1, 13, 13);
        const int y = kind == AlignmentPicture::kTop ? 3 : kind == AlignmentPicture::kBottom ? 10 : 7;
        painter.fillRect(4, y, 8, 3, ink);
        break;
    }
    }
    painter.end();
    return QPixmap::fromImage(picture);
}

void fillAlignmentImages(Glaze::Theme& theme)
{
    using enum AlignmentPicture;
    const std::pair<uint32_t, std::array<AlignmentPicture, 3>> sets[] = {
        {kTextObjectAlignmentImages, {kRight, kLeft, kCenter}},
        {kSubtitleHorizAlignmentImages, {kLeft, kCenter, kRight}},
        {kSubtitleVertAlignmentImages, {kTop, kMiddle, kBottom}},
    };
    for (const auto& [atom, pictures] : sets)
        for (int index = 0; index < 3; ++index)
            theme.setImage(atom, index, drawAlignmentPicture(pictures[size_t(index)]));
}

struct SlicedSheet {
    uint32_t atom;
    const char* file;
    uint32_t columns;
    uint32_t rows;
};

constexpr SlicedSheet kSlicedSheets[] = {
    {0x0C1200, "overview-titlebar", 3, 2},
    {0x161200, "overview-grip", 1, 4},
    {0x111200, "overview-close", 0xFFFF, 0xFFFF},
    {0x041200, "overview-backdrop", 0xFFFF, 0xFFFF},
};

const SlicedSheet* slicedSheetForAtom(uint32_t atom)
{
    const uint32_t key = atom & 0xFFFF3Fu;
    for (const SlicedSheet& sheet : kSlicedSheets)
        if (sheet.atom == key)
            return &sheet;
    return nullptr;
}

uint32_t sliceCount(uint32_t count)
{
    return count == 0xFFFF ? 1 : count;
}

void fill(Glaze::Theme& theme)
{
    for (const SlicedSheet& sheet : kSlicedSheets)
        theme.setImage(sheet.atom, 0, load(QString::fromLatin1(sheet.file)));
    for (int cursorID : kOverviewCursors) {
        const bool arrow = cursorID == 0;
        theme.setCursor(cursorID, load(QStringLiteral("cursor-%1").arg(cursorID)), arrow ? QPoint(1, 1) : QPoint(8, 8));
    }
    // The graph canvas's magnifiers point with the lens's centre: 6 zoom in (also the overview's),
    // 7 zoom out, 8 no further zoom.
    for (int cursorID : kGraphZoomCursors)
        theme.setCursor(cursorID, load(QStringLiteral("cursor-%1").arg(cursorID)), QPoint(6, 6));
    for (int index : {0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 22, 24, 26, 27, 28, 29, 31, 33})
        theme.setImage(kOutlineImages, index, load(QStringLiteral("outline-%1").arg(index)));
    for (int index : kConnectionIconIndexes)
        theme.setImage(kConnectionIcons, index, load(QStringLiteral("connection-%1").arg(index)));
    for (int index : {9, 10})
        theme.setImage(kConnectionSplitButtons, index, load(QStringLiteral("splitbutton-%1").arg(index)));
    for (int index : {0, 1})
        theme.setImage(kOutlineTabButtons, index, load(QStringLiteral("tabbutton-%1").arg(index)));
    for (int index : {0, 1, 2})
        theme.setImage(kGraphModuleButtons, index, load(QStringLiteral("graph-button-%1").arg(index)));
    // The filter shows each kind with the outline's icon of it: menu, track, story, slideshow, script.
    const int outlineIcons[] = {2, 4, 5, 24, 9};
    for (int i = 0; i < 5; ++i)
        theme.setImage(kGraphModuleButtons, 3 + i, load(QStringLiteral("outline-%1").arg(outlineIcons[i])));
    theme.setNinePart(kRowBackground, 0, load(QStringLiteral("row-background")), QMargins(2, 2, 2, 2));
    for (int colour = 0; colour <= 6; ++colour) {
        theme.setNinePart(kClip, colour, load(QStringLiteral("clip-%1").arg(colour)), QMargins(4, 4, 4, 4));
        theme.setNinePart(kSelectedClip, colour, load(QStringLiteral("clip-selected-%1").arg(colour)), QMargins(4, 4, 4, 4));
    }
    theme.setNinePart(kTabRod, 0, load(QStringLiteral("tabrod")), QMargins(2, 2, 2, 2));
    theme.setPattern(kRowPattern, load(QStringLiteral("pattern")));
    theme.setImage(kSlideBadgeSmall, 0, load(QStringLiteral("badge-small")));
    theme.setImage(kSlideBadgeSmall, 0, load(QStringLiteral("badge-small-selected")), kSelectedState);
    theme.setImage(kSlideBadgeLarge, 0, load(QStringLiteral("badge-large")));
    theme.setImage(kSlideBadgeLarge, 0, load(QStringLiteral("badge-large-selected")), kSelectedState);
    for (int index : {0, 1}) {
        theme.setImage(kAudioWellGlyph, index, load(QStringLiteral("well-%1").arg(index)));
        theme.setImage(kDisabledAudioWellGlyph, index, load(QStringLiteral("well-disabled-%1").arg(index)));
    }
    fillGraphTiles(theme);
    fillAlignmentImages(theme);
    theme.setCursor(kResizeLeftCursor, load(QStringLiteral("cursor-16")), QPoint(8, 8));
    theme.setCursor(kResizeRightCursor, load(QStringLiteral("cursor-17")), QPoint(8, 8));
    theme.setNinePart(kSimulatorBevel, 0, load(QStringLiteral("simulator-bevel")), QMargins(4, 4, 4, 4));
    for (int index : {0, 1, 2})
        theme.setImage(VEZIMenuObjectOverlay::kKnobImageAtom, index, load(QStringLiteral("knob-%1").arg(index)));
    for (int index : {0, 1, 2})
        theme.setImage(kLayerStateColumnImages, index, load(QStringLiteral("layer-state-%1").arg(index)));
    theme.setCursor(kHandCursor, load(QStringLiteral("cursor-12")), QPoint(6, 1));
    // The menu canvas's navigation arrows over a selected button's edge knobs: 26 left, 27 right,
    // 28 up, 29 down (its guide and knob resize cursors are the overview's 18-21).
    for (int cursorID : {26, 27, 28, 29})
        theme.setCursor(cursorID, load(QStringLiteral("cursor-%1").arg(cursorID)), QPoint(8, 8));
    for (int key = 1; key <= 9; ++key)
        theme.setImage(kRemoteKeys, key, load(QStringLiteral("remote-key-%1").arg(key)));
    theme.setImage(kRemotePanel, 0, load(QStringLiteral("remote-background")));
    theme.setImage(kRemoteWheel, 0, load(QStringLiteral("remote-wheel")));
    theme.setImage(kRemoteWheel + (4u << 24), 0, load(QStringLiteral("remote-wheel-disabled")));
    for (uint32_t slice = 1; slice <= 5; ++slice)
        theme.setImage(kRemoteWheel + (2u << 24) + (slice << 28), 0, load(QStringLiteral("remote-wheel-pressed-%1").arg(slice)));
    for (uint32_t tag = 1; tag <= 3; ++tag)
        theme.setImage(kRemoteLabel + (tag << 28), 0, load(QStringLiteral("remote-label-%1").arg(tag)));
    theme.setColor(QStringLiteral("pane"), QColor(58, 58, 64));
    theme.setColor(QStringLiteral("separator"), QColor(30, 30, 34));
    theme.setColor(QStringLiteral("lineBorder"), QColor(90, 90, 98));
    theme.setColor(QStringLiteral("corner"), QColor(44, 44, 50));
    theme.setColor(QStringLiteral("darkWindow"), QColor(38, 38, 42));
    theme.setColor(QStringLiteral("grid"), QColor(255, 255, 255, 40));
}

// Registered as the library loads; the files are read on first use.
const bool kRegistered = (registerTheme(), true);

} // namespace

void registerTheme()
{
    static std::once_flag once;
    std::call_once(once, [] { Glaze::Theme::registerTheme(kThemeName, &fill); });
}

QPixmap image(uint32_t atom, int index)
{
    registerTheme();
    return Glaze::GetThemeAtomImageAtIndex(kThemeName, atom, index);
}

bool drawNinePart(QPainter& painter, const QRectF& rect, uint32_t element, int index)
{
    registerTheme();
    return Glaze::DrawNinePartElementAtIndex(painter, rect, kThemeName, element, index);
}

QBrush pattern(uint32_t atom)
{
    registerTheme();
    return Glaze::GetThemeAtomPattern(kThemeName, atom);
}

int sliceNumberForAtom(uint32_t atom, int index)
{
    const SlicedSheet* sheet = slicedSheetForAtom(atom);
    if (!sheet || index < 0)
        return -1;
    const int columns = int(sliceCount(sheet->columns));
    const int rows = int(sliceCount(sheet->rows));
    const int part = int(atom >> 28) - 1;
    if (part < 0)
        return -1;
    const int column = std::min(part % 4, columns - 1);
    const int slice = (part / 4) * columns + column + index;
    return slice < columns * rows ? slice : -1;
}

QPixmap slicedImage(uint32_t atom, int index)
{
    const int slice = sliceNumberForAtom(atom, index);
    if (slice < 0)
        return {};
    const SlicedSheet* sheet = slicedSheetForAtom(atom);
    const QPixmap whole = image(sheet->atom, 0);
    if (whole.isNull())
        return {};
    const int columns = int(sliceCount(sheet->columns));
    const int rows = int(sliceCount(sheet->rows));
    const int w = whole.width() / columns, h = whole.height() / rows;
    return whole.copy((slice % columns) * w, (slice / columns) * h, w, h);
}

void setButtonImages(const QList<QAbstractButton*>& cells, uint32_t atom)
{
    for (qsizetype index = 0; index < cells.size(); ++index) {
        QAbstractButton* cell = cells[index];
        const QPixmap picture = image(atom, int(index));
        if (picture.isNull())
            continue;
        if (!cell->text().isEmpty()) {
            cell->setToolTip(cell->text());
            cell->setAccessibleName(cell->text());
            cell->setText(QString());
        }
        cell->setIcon(QIcon(picture));
        cell->setIconSize(picture.size());
    }
}

QCursor cursor(int cursorID)
{
    registerTheme();
    const Glaze::Theme* theme = Glaze::Theme::named(kThemeName);
    return theme ? theme->cursor(cursorID) : QCursor(Qt::ArrowCursor);
}

QColor color(const QString& name)
{
    registerTheme();
    const Glaze::Theme* theme = Glaze::Theme::named(kThemeName);
    return theme ? theme->color(name) : QColor();
}

} // namespace KestraneTheme

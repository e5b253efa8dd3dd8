#include "SlideShow/SlideShowTableViewCells.h"

#include "CoreUtils/VEZIUserPreferences.h"
#include "Glaze/GlazeTheme.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Utilities/KestraneTheme.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QItemSelectionModel>
#include <QPainter>
#include <mutex>

namespace {

const QAVSlideShowTableViewProtocol* tableOf(const QWidget* view)
{
    // The delegate paints into the viewport; the table is its parent.
    for (const QWidget* w = view; w; w = w->parentWidget())
        if (auto* table = dynamic_cast<const QAVSlideShowTableViewProtocol*>(w))
            return table;
    return nullptr;
}

const QAbstractItemView* itemViewOf(const QWidget* view)
{
    for (const QWidget* w = view; w; w = w->parentWidget())
        if (auto* items = qobject_cast<const QAbstractItemView*>(w))
            return items;
    return nullptr;
}

bool mayHighlight(const QStyledItemDelegate* cell, const QWidget* view)
{
    const QAVSlideShowTableViewProtocol* table = tableOf(view);
    return !table || table->canHighlightCell(cell);
}

} // namespace

// ---- Check box ----

void SlideShowTableViewButtonCell::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    option->text.clear(); // no title
    option->features &= ~QStyleOptionViewItem::HasDisplay;
    option->displayAlignment = Qt::AlignCenter;
}

void SlideShowTableViewButtonCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem shown(option);
    if (!mayHighlight(this, option.widget))
        shown.state &= ~QStyle::State_Selected;
    QStyledItemDelegate::paint(painter, shown, index);
}

// ---- Thumbnail ----

SlideShowTableViewImageCell::SlideShowTableViewImageCell(QObject* parent) : QStyledItemDelegate(parent)
{
    static std::once_flag once;
    std::call_once(once, [] {
        bool ok = false;
        const int level = qEnvironmentVariableIntValue("QuenvelLogLevel", &ok);
        TSSetLogDetailLevelForAspect(QStringLiteral("SlideShowTableView"), ok ? level : 1);
    });
}

bool SlideShowTableViewImageCell::_isSlideShowDisplayingSmallThumbnailSize() const
{
    return VEZIUserPreferences().getSlideshowThumbnailImageSize() == 0;
}

QPixmap SlideShowTableViewImageCell::_badgeImage(bool selected) const
{
    const uint32_t atom = _isSlideShowDisplayingSmallThumbnailSize() ? KestraneTheme::kSlideBadgeSmall : KestraneTheme::kSlideBadgeLarge;
    return KestraneTheme::image(selected ? Glaze::Theme::withState(atom, KestraneTheme::kSelectedState) : atom, 0);
}

bool SlideShowTableViewImageCell::_transitionExistsForCellFrame(const QRectF& frame, const QWidget* view) const
{
    const QAVSlideShowTableViewProtocol* table = tableOf(view);
    return table && table->hasTransitionInCellFrame(frame);
}

bool SlideShowTableViewImageCell::isCellFrameSelected(const QRectF& frame, const QWidget* view) const
{
    const QAbstractItemView* items = itemViewOf(view);
    if (!items || !items->selectionModel())
        return false;
    const QModelIndex at = items->indexAt(frame.topLeft().toPoint());
    return at.isValid() && items->selectionModel()->isRowSelected(at.row(), at.parent());
}

QRectF SlideShowTableViewImageCell::badgeRect(const QRectF& frame, const QSizeF& glyph)
{
    // Views draw top down: the bottom is the larger y.
    return QRectF(frame.right() - glyph.width(), frame.bottom() - glyph.height(), glyph.width(), glyph.height());
}

bool SlideShowTableViewImageCell::shouldAcceptClickForPoint(const QPointF& point, const QImage& bitmap)
{
    const int x = int(point.x());
    const int y = int(point.y());
    if (bitmap.isNull() || !bitmap.valid(x, y))
        return false;
    return qAlpha(bitmap.pixel(x, y)) > kOpaqueAlpha;
}

void SlideShowTableViewImageCell::drawInteriorWithFrame(QPainter* painter, const QRectF& frame, const QPixmap& image,
                                                        const QWidget* view) const
{
    if (image.isNull())
        return;
    const QRectF picture = pictureRect(frame);
    painter->drawPixmap(picture, image, QRectF(image.rect()));
    // A thin frame around the picture, 3 points out.
    painter->save();
    painter->setPen(QPen(QColor(120, 120, 128), 1));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(picture.adjusted(-3, -3, 3, 3).adjusted(0.5, 0.5, -0.5, -0.5));
    painter->restore();
    if (_transitionExistsForCellFrame(picture, view)) {
        const QPixmap badge = _badgeImage(isCellFrameSelected(picture, view));
        if (!badge.isNull())
            painter->drawPixmap(badgeRect(picture, badge.deviceIndependentSize()), badge, QRectF(badge.rect()));
    }
}

void SlideShowTableViewImageCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem shown(option);
    if (!mayHighlight(this, option.widget))
        shown.state &= ~QStyle::State_Selected;
    // The highlight and background as any cell; the picture drawn by the cell itself.
    QStyleOptionViewItem background(shown);
    background.text.clear();
    background.icon = QIcon();
    background.features &= ~(QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration);
    QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, option.widget);
    const QVariant value = index.data(Qt::DecorationRole);
    QPixmap image = value.value<QPixmap>();
    if (image.isNull())
        image = QPixmap::fromImage(value.value<QImage>());
    drawInteriorWithFrame(painter, QRectF(option.rect), image, option.widget);
}

int SlideShowTableViewImageCell::hitTest(const QPointF& point, const QRectF& frame, const QWidget*) const
{
    if (!frame.contains(point))
        return kOutside;
    const QPixmap badge = _badgeImage();
    if (badge.isNull())
        return kContent;
    // The glyph drawn alone into a bitmap of its own size: its alpha decides.
    QImage bitmap(badge.size(), QImage::Format_ARGB32);
    bitmap.fill(Qt::transparent);
    {
        QPainter p(&bitmap);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.drawPixmap(0, 0, badge);
    }
    const QRectF badgeArea = badgeRect(frame, QSizeF(badge.size()));
    if (bitmap.isNull() || !badgeArea.contains(point))
        return kContent;
    return shouldAcceptClickForPoint(point - badgeArea.topLeft(), bitmap) ? kBadge : kContent;
}

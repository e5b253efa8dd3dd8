#include "Controls/ImageAndTextCell.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QWidget>
#include <algorithm>
#include <cmath>

void ImageAndTextCell::prepareRow(const QModelIndex& index) const
{
    if (mImageForRow)
        mImage = mImageForRow(index);
}

void ImageAndTextCell::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    option->features &= ~QStyleOptionViewItem::HasDecoration;
    option->icon = QIcon();
    option->decorationSize = QSize();
}

QRectF ImageAndTextCell::_imageRectForCellRect(const QRectF& cell, bool flipped) const
{
    if (mImage.isNull())
        return QRectF();
    const double h = cell.height();
    const double s = flipped ? 1.0 : -1.0;
    return QRectF(cell.x() + kGap, cell.y() + std::ceil((h + s * h) / 2.0), mImage.deviceIndependentSize().width(), h);
}

QRectF ImageAndTextCell::imageDrawRect(const QRectF& cell) const
{
    if (mImage.isNull())
        return QRectF();
    const QRectF place = _imageRectForCellRect(cell, true);
    const QSizeF size = mImage.deviceIndependentSize();
    return QRectF(place.x(), place.y() - size.height(), size.width(), size.height());
}

QRectF ImageAndTextCell::textRect(const QRectF& cell) const
{
    const qreal inset = textInset();
    return cell.adjusted(inset, 0, 0, 0);
}

QSize ImageAndTextCell::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    prepareRow(index);
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.rwidth() += int(std::ceil(textInset()));
    // A row is as high as its cells ask: never lower than the image it shows, and where the image is the
    // tallest part two points more, as the style gives a row with an icon, so rows' images never touch.
    if (!mImage.isNull()) {
        const int imageHeight = int(std::ceil(mImage.deviceIndependentSize().height()));
        if (imageHeight >= size.height())
            size.setHeight(imageHeight + 2);
    }
    return size;
}

void ImageAndTextCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    prepareRow(index);
    if (!mImage.isNull()) {
        const QRectF place = _imageRectForCellRect(option.rect, true);
        painter->save();
        if (option.backgroundBrush.style() != Qt::NoBrush)
            painter->fillRect(QRectF(place.x(), option.rect.y(), place.width(), option.rect.height()), option.backgroundBrush);
        // The row's own background and selection run under the image as under the text.
        QStyleOptionViewItem strip(option);
        initStyleOption(&strip, index);
        strip.rect = QRect(option.rect.x(), option.rect.y(), int(std::ceil(textInset())), option.rect.height());
        strip.text.clear();
        QStyle* style = option.widget ? option.widget->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &strip, painter, option.widget);
        painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter->setClipRect(option.rect);
        painter->drawPixmap(imageDrawRect(option.rect), mImage, QRectF(QPointF(0, 0), mImage.size()));
        painter->restore();
    }
    QStyleOptionViewItem text(option);
    text.rect = textRect(option.rect).toAlignedRect();
    QStyledItemDelegate::paint(painter, text, index);
}

QWidget* ImageAndTextCell::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    prepareRow(index);
    if (mController)
        mController->setUseSpecialFieldEditor(false);
    return QStyledItemDelegate::createEditor(parent, option, index);
}

void ImageAndTextCell::destroyEditor(QWidget* editor, const QModelIndex& index) const
{
    QStyledItemDelegate::destroyEditor(editor, index);
    if (mController)
        mController->setUseSpecialFieldEditor(true);
}

void ImageAndTextCell::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    prepareRow(index);
    editor->setGeometry(textRect(option.rect).toAlignedRect());
}

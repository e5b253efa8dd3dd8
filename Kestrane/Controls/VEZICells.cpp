#include "VEZICells.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPainter>
#include <cmath>

// ---- QAVTextFieldCell ----

QFont QAVTextFieldCell::cellFont()
{
    QFont font = QApplication::font();
    font.setPointSizeF(9);
    return font;
}

QRect QAVTextFieldCell::titleRectForBounds(const QRect& bounds, const QFont& font)
{
    const QFontMetrics metrics(font);
    // Ascender plus descender (Qt keeps the descent positive).
    const int height = int(std::rint(double(metrics.ascent()) + double(metrics.descent())));
    return QRect(bounds.left(), bounds.top() + (bounds.height() - height) / 2, bounds.width(), height);
}

void QAVTextFieldCell::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    option->font = cellFont();
    option->fontMetrics = QFontMetrics(option->font);
}

QWidget* QAVTextFieldCell::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    auto* editor = new QLineEdit(parent);
    editor->setFrame(false);
    editor->setFont(cellFont());
    return editor;
}

void QAVTextFieldCell::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const
{
    editor->setGeometry(titleRectForBounds(option.rect, cellFont()));
}

// ---- VEZIImageAboveTextCell ----

QRect VEZIImageAboveTextCell::imageStripRect(const QRect& frame) const
{
    if (mImage.isNull())
        return QRect(frame.topLeft(), QSize(frame.width(), 0));
    const int height = int(mImage.deviceIndependentSize().height()) + 2 * kImageMargin;
    return QRect(frame.left(), frame.top(), frame.width(), std::min(height, frame.height()));
}

QRect VEZIImageAboveTextCell::imageRect(const QRect& strip, Qt::Alignment alignment) const
{
    const QSize size = mImage.deviceIndependentSize().toSize();
    int x;
    if (alignment & Qt::AlignRight)
        x = strip.left() + strip.width() - size.width() - kImageMargin;
    else if (alignment & (Qt::AlignHCenter | Qt::AlignJustify))
        x = strip.left() + int(std::ceil((strip.width() - size.width()) / 2.0));
    else
        x = strip.left() + kImageMargin;
    // Widgets count y downwards: the image stands kImageMargin below the strip's top.
    return QRect(QPoint(x, strip.top() + kImageMargin), size);
}

QRect VEZIImageAboveTextCell::textRect(const QRect& frame) const
{
    const QRect strip = imageStripRect(frame);
    return QRect(frame.left(), strip.bottom() + 1, frame.width(), frame.height() - strip.height());
}

QSize VEZIImageAboveTextCell::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    const int imageHeight = mImage.isNull() ? 0 : int(mImage.deviceIndependentSize().height());
    size.rheight() += imageHeight + 2 * kImageMargin;
    return size;
}

void VEZIImageAboveTextCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem text = option;
    if (!mImage.isNull()) {
        const QRect strip = imageStripRect(option.rect);
        const QVariant background = index.data(Qt::BackgroundRole);
        if (background.isValid())
            painter->fillRect(strip, background.value<QBrush>());
        QStyleOptionViewItem withAlignment = option;
        initStyleOption(&withAlignment, index);
        painter->save();
        painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter->drawPixmap(imageRect(strip, withAlignment.displayAlignment), mImage);
        painter->restore();
        text.rect = textRect(option.rect);
    }
    QStyledItemDelegate::paint(painter, text, index);
}

void VEZIImageAboveTextCell::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const
{
    editor->setGeometry(textRect(option.rect));
}

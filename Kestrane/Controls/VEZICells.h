// Cells of tables and lists: a borderless 9-point text cell, and a text cell with an image above
// its text.
#pragma once

#include <QPixmap>
#include <QStyledItemDelegate>

class QAVTextFieldCell : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    static QFont cellFont(); // the system font at 9 points
    // As wide as bounds and one line of the font high, centred in bounds.
    static QRect titleRectForBounds(const QRect& bounds, const QFont& font);

    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
    // A borderless, scrollable line editor in the cell's font.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class VEZIImageAboveTextCell : public QStyledItemDelegate {
public:
    static constexpr int kImageMargin = 3;
    using QStyledItemDelegate::QStyledItemDelegate;

    void setImage(const QPixmap& image) { mImage = image; }
    QPixmap image() const { return mImage; }

    // The strip the image takes at the top of frame (image height + 6; empty without an image).
    QRect imageStripRect(const QRect& frame) const;
    // The image's place in the strip for the text alignment of the cell.
    QRect imageRect(const QRect& strip, Qt::Alignment alignment) const;
    // The frame less the strip: where the text is drawn and edited.
    QRect textRect(const QRect& frame) const;

    // The text cell's size with the image strip added (6 points without an image).
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QPixmap mImage;
};

// The cell of the bin's name column and the outlines: a small image left of an editable text. The
// owner sets the image before each row is drawn (directly, or through the row's image answer the
// cell asks before drawing, measuring or editing a row); the text keeps clear of the image when
// drawn, edited and measured. The image sits on the cell's bottom edge, 3 points in from its left edge.
#pragma once

#include <functional>

#include <QPixmap>
#include <QPointer>
#include <QRectF>
#include <QStyledItemDelegate>

// What a cell's controller may hear while its text is edited.
class VEZISpecialFieldEditorUser {
public:
    virtual ~VEZISpecialFieldEditorUser() = default;
    virtual void setUseSpecialFieldEditor(bool use) = 0;
};

class ImageAndTextCell : public QStyledItemDelegate {
public:
    static constexpr qreal kGap = 3;
    using QStyledItemDelegate::QStyledItemDelegate;

    void setImage(const QPixmap& image) { mImage = image; }
    QPixmap image() const { return mImage; }
    void setController(VEZISpecialFieldEditorUser* controller) { mController = controller; }
    VEZISpecialFieldEditorUser* controller() const { return mController; }
    // The owner's answer to "which image does this row show"; asked before each row is drawn,
    // measured or edited. Without one the cell keeps the image last set.
    void setImageForRow(std::function<QPixmap(const QModelIndex&)> imageForRow) { mImageForRow = std::move(imageForRow); }

    // Where the image goes, in the view's coordinates (flipped: y grows downwards); empty without
    // an image. Its y is the cell's bottom edge in a flipped view, the cell's y otherwise.
    QRectF _imageRectForCellRect(const QRectF& cellFrame, bool flipped = true) const;
    // Where the image is painted in a flipped view: standing on the bottom edge.
    QRectF imageDrawRect(const QRectF& cellFrame) const;
    // The text's part of the cell: right of the image and the gap.
    QRectF textRect(const QRectF& cellFrame) const;
    qreal textInset() const { return (mImage.isNull() ? 0 : mImage.deviceIndependentSize().width()) + kGap; }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    // The image is the cell's own drawing: the row's decoration is not drawn again by the base.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    void prepareRow(const QModelIndex& index) const;

    std::function<QPixmap(const QModelIndex&)> mImageForRow;
    mutable QPixmap mImage;
    VEZISpecialFieldEditorUser* mController = nullptr;
};

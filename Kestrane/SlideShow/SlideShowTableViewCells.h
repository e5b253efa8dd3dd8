// The cells of the slideshow table, as item delegates:
//  - SlideShowTableViewButtonCell: a check box without a title (the pause column, and the boxes of
//    the user-operation outlines, mixed state included).
//  - SlideShowTableViewImageCell: a slide's thumbnail inside a thin frame and, when the slide has a
//    transition, the transition badge in the picture's bottom-right corner. Only the badge's opaque
//    pixels (alpha above 25) take a click: hitTest answers 1 there, 2 elsewhere in the cell, 0
//    outside it.
// Both ask the view they draw in through QAVSlideShowTableViewProtocol whether they may draw the
// selection highlight and whether a slide has a transition.
#pragma once

#include <QImage>
#include <QPixmap>
#include <QRectF>
#include <QStyledItemDelegate>

class QAbstractItemView;

class QAVSlideShowTableViewProtocol {
public:
    virtual ~QAVSlideShowTableViewProtocol() = default;
    virtual bool canHighlightCell(const QStyledItemDelegate* cell) const = 0;
    virtual bool hasTransitionInCellFrame(const QRectF& frame) const = 0;
};

class SlideShowTableViewButtonCell : public QStyledItemDelegate {
public:
    explicit SlideShowTableViewButtonCell(QObject* parent = nullptr) : QStyledItemDelegate(parent) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool _hasTitle() const { return false; }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

class SlideShowTableViewImageCell : public QStyledItemDelegate {
public:
    enum HitResult { kOutside = 0, kBadge = 1, kContent = 2 };
    static constexpr int kOpaqueAlpha = 25;

    explicit SlideShowTableViewImageCell(QObject* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Draws image (none: nothing) into frame as the cell does.
    void drawInteriorWithFrame(QPainter* painter, const QRectF& frame, const QPixmap& image, const QWidget* view) const;
    int hitTest(const QPointF& point, const QRectF& frame, const QWidget* view) const;
    bool isCellFrameSelected(const QRectF& frame, const QWidget* view) const;
    bool _isSlideShowDisplayingSmallThumbnailSize() const;
    bool _transitionExistsForCellFrame(const QRectF& frame, const QWidget* view) const;
    QPixmap _badgeImage(bool selected = false) const;
    // The glyph-sized rectangle in the bottom-right corner of frame.
    static QRectF badgeRect(const QRectF& frame, const QSizeF& glyph);
    // Whether the pixel at point (whole numbers, rows from the top) is opaque enough to take a click.
    static bool shouldAcceptClickForPoint(const QPointF& point, const QImage& bitmap);
    static QRectF pictureRect(const QRectF& cellFrame) { return cellFrame.adjusted(3, 2, -3, -2); }
};

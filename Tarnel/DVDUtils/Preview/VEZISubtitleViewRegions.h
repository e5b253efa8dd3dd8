// The tooltip and cursor areas the subtitle preview's buttons register with the widget the preview
// draws in. Areas are kept in picture coordinates (origin top left, y down); on a widget of another
// size the pointer is scaled into the picture before the areas are looked up. Without a widget the
// areas are only kept (headless previews). Main thread only.
//
//   VEZISubtitleViewRegions regions(view, QSizeF(720, 480));
//   regions.addToolTipRect(button, frame, [button] { return button->stringForToolTip(); });
//   regions.addCursorRect(socket, Qt::ArrowCursor);
#pragma once

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class QWidget;

class VEZISubtitleViewRegions : public QObject {
public:
    VEZISubtitleViewRegions(QWidget* view, QSizeF pictureSize);
    ~VEZISubtitleViewRegions() override;

    void setPictureSize(QSizeF size) { m_PictureSize = size; }
    QWidget* view() const { return m_View; }

    // The tooltip's text is asked for when the tooltip is about to show.
    void addToolTipRect(const void* owner, const QRectF& rect, std::function<QString()> text);
    void removeToolTipsOf(const void* owner);
    void removeAllToolTips() { m_ToolTips.clear(); }
    void addCursorRect(const QRectF& rect, Qt::CursorShape shape);
    void discardCursorRects();

    size_t toolTipCount() const { return m_ToolTips.size(); }
    size_t cursorRectCount() const { return m_Cursors.size(); }
    // The topmost (last added) area holding the picture point; empty / none when there is none.
    QString toolTipAt(QPointF picturePoint) const;
    std::optional<Qt::CursorShape> cursorAt(QPointF picturePoint) const;
    QPointF pictureFromView(QPointF viewPoint) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _updateCursor(QPointF viewPoint);

    struct ToolTip {
        const void* owner;
        QRectF rect;
        std::function<QString()> text;
    };
    struct CursorArea {
        QRectF rect;
        Qt::CursorShape shape;
    };
    QPointer<QWidget> m_View;
    QSizeF m_PictureSize;
    std::vector<ToolTip> m_ToolTips;
    std::vector<CursorArea> m_Cursors;
    bool m_CursorSet = false;
};

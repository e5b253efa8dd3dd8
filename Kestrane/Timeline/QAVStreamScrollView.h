// One table of the track editor: a scroll view whose document is the column of stream rows and
// whose left 145 points hold the control column (stream names and switches) in a clip view of its
// own that scrolls vertically with the rows and never horizontally; a time ruler and corner views
// may sit on top and at the corners. Also the plain separator and filler views of the editor.
#pragma once

#include <QScrollArea>
#include <QWidget>

class QAVStreamColumn;
class VEZIStreamView;

class QAVStreamScrollView : public QScrollArea {
public:
    static constexpr int kControlColumnWidth = 145;
    enum Corner { kTopLeft = 0, kTopRight = 1, kBottomLeft = 2, kBottomRight = 3 };

    // The control column and the stream column (the document), both owned.
    QAVStreamScrollView(QAVStreamColumn* controlColumn, QAVStreamColumn* streamColumn, QWidget* parent = nullptr);
    ~QAVStreamScrollView() override;

    QAVStreamColumn* controlColumn() const { return _controlColumn; }
    QAVStreamColumn* streamColumn() const;
    QWidget* controlClipView() const { return _controlClipView; }
    QWidget* controlViewAtIndex(unsigned index) const;
    QWidget* streamViewAtIndex(unsigned index) const;

    void setNumberOfStreams(unsigned count);
    unsigned numberOfStreams() const;
    void setStreamHeight(float height);
    float streamHeight() const;
    void setDividerOverlap(float overlap);
    float dividerOverlap() const;

    // Why a drop below the last row is refused (the table holds as many rows as the disc allows);
    // with a reason set, such a drop beeps and says it instead of vanishing without a word.
    void setRefusedDropReason(const QString& reason);

    // A band on top for the time ruler (null for none).
    void setHorizontalRuler(QWidget* ruler);
    QWidget* horizontalRuler() const { return m_ruler; }
    void setView(QWidget* view, Corner corner);
    QWidget* viewForCorner(Corner corner) const;
    QWidget* createViewForCorner(Corner corner);

    void tile();
    void sizeToHeight();
    // Scrolls both clip views to the same rows; a point from the control clip view keeps the
    // content's x.
    void scrollClipView(QWidget* clipView, QPointF point);
    // Zooms stream view 0 so that the visible part is p of the track, keeping the middle time (or,
    // with Shift, the scroll fraction).
    bool zoomToProportion(float p);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    VEZIStreamView* streamView0() const;
    void followContent();

    QAVStreamColumn* _controlColumn = nullptr;
    QWidget* _controlClipView = nullptr;
    QWidget* m_ruler = nullptr;
    QString m_refusedDropReason;
    QWidget* m_corners[4] = {nullptr, nullptr, nullptr, nullptr};
};

class QAVTimelineSeparator : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class QAVTimelineFillerView : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* event) override;
};

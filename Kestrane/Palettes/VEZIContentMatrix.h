// Thumbnail grids of the content palettes and of the windows that pick a theme or a style: a
// VEZIContentMatrix lays out VEZIContentImageCell cells (a picture over its caption) in rows of as
// many square cells as fit its width, 66 points each, 106 with the large-image preference. A click
// selects one cell and tells the delegate; a double click runs the delegate's double action; a drag
// out of a cell asks the delegate and carries nothing out (the program's windows keep their
// thumbnails). Matrices sit in a VEZIContentScrollDocumentView, the document view of a QScrollArea,
// which grows with its subviews.
#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QString>
#include <QWidget>

class VEZIContentMatrix;

class VEZIContentMatrixDelegate {
public:
    virtual ~VEZIContentMatrixDelegate() = default;
    // The selected cell changed (by the mouse or selectCellAtIndex).
    virtual void matrixSelectionDidChange(VEZIContentMatrix& matrix) = 0;
    // May these cells (indices) be dragged out of the matrix? Asked when a drag starts on a cell.
    virtual bool matrixWriteCellsToPasteboard(VEZIContentMatrix& matrix, const QList<int>& cells) = 0;
    // A double click on a cell.
    virtual void matrixDoubleAction(VEZIContentMatrix& matrix) { (void)matrix; }
};

class VEZIContentImageCell : public QWidget {
public:
    explicit VEZIContentImageCell(QWidget* parent = nullptr);
    void setImage(const QImage& image);
    void setTitle(const QString& title);
    const QImage& image() const { return m_Image; }
    const QString& title() const { return m_Title; }
    void setSelected(bool selected);
    bool isSelected() const { return m_Selected; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_Image;
    QString m_Title;
    bool m_Selected = false;
};

class VEZIContentMatrix : public QWidget {
public:
    // The platform's track mode: one cell selected at a time, following the mouse.
    static constexpr int kTrackMode = 3;
    static constexpr int kIntercellSpacing = 4;
    // The side of a cell: 66 points, 106 when the preference asks for large images.
    static int cellSide();

    // As many columns as fit the frame's width, as many rows as the cells need.
    VEZIContentMatrix(const QRect& frame, int mode, int numCells, QWidget* parent = nullptr);

    int mode() const { return m_Mode; }
    int numberOfCells() const { return int(m_Cells.size()); }
    int numberOfRows() const;
    int numberOfColumns() const { return m_Columns; }
    // The side of a cell, fixed when the matrix was made.
    int side() const { return m_Side; }
    VEZIContentImageCell* cellAtIndex(int index) const;
    int indexOfCell(const VEZIContentImageCell* cell) const;
    // Row and column of the cell; false when it is not one of the matrix's.
    bool getRowColumnOfCell(int* row, int* column, const VEZIContentImageCell* cell) const;
    VEZIContentImageCell* selectedCell() const;
    // Selects the cell (-1: none) and tells the delegate.
    void selectCellAtIndex(int index);

    void setDelegate(VEZIContentMatrixDelegate* delegate) { m_Delegate = delegate; }
    // With autoresizing the matrix takes its superview's width (and lays out its columns again).
    void setAutoresizesWithSuperview(bool autoresizes) { m_Autoresizes = autoresizes; }
    bool autoresizesWithSuperview() const { return m_Autoresizes; }
    // Columns for the width; the matrix then takes the size its cells need.
    void layoutForWidth(int width);
    void sizeToCells();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    int cellIndexAt(const QPoint& point) const;
    void placeCells();

    int m_Mode;
    int m_Columns = 1;
    int m_Side;
    bool m_Autoresizes = false;
    int m_PressedCell = -1;
    QPoint m_PressPoint;
    QList<VEZIContentImageCell*> m_Cells;
    VEZIContentMatrixDelegate* m_Delegate = nullptr;
};

class VEZIContentScrollDocumentView : public QWidget {
public:
    explicit VEZIContentScrollDocumentView(QWidget* parent = nullptr);
    // Removes every subview, last first, and stops observing their frames.
    void removeSubviews();
    // Takes the view as a subview and follows its frame.
    void addSubview(QWidget* view);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitToSubviews();
};

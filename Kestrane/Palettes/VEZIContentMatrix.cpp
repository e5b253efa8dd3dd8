#include "VEZIContentMatrix.h"

#include "CoreUtils/VEZIUserPreferences.h"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>

namespace {

constexpr int kCaptionHeight = 14;

} // namespace

// ---- Cells ----

VEZIContentImageCell::VEZIContentImageCell(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void VEZIContentImageCell::setImage(const QImage& image)
{
    m_Image = image;
    update();
}

void VEZIContentImageCell::setTitle(const QString& title)
{
    m_Title = title;
    setToolTip(title);
    update();
}

void VEZIContentImageCell::setSelected(bool selected)
{
    if (m_Selected == selected)
        return;
    m_Selected = selected;
    update();
}

void VEZIContentImageCell::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect all = rect();
    if (m_Selected) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette().color(QPalette::Highlight));
        painter.drawRoundedRect(all, 4, 4);
    }
    const QRect picture = all.adjusted(3, 3, -3, -kCaptionHeight - 1);
    if (!m_Image.isNull() && picture.isValid()) {
        const QImage scaled = m_Image.scaled(picture.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        const QPoint at(picture.x() + (picture.width() - scaled.width()) / 2,
                        picture.y() + (picture.height() - scaled.height()) / 2);
        painter.drawImage(at, scaled);
        painter.setPen(palette().color(QPalette::Mid));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRect(at, scaled.size()).adjusted(0, 0, -1, -1));
    } else {
        painter.setPen(palette().color(QPalette::Mid));
        painter.setBrush(palette().color(QPalette::Base));
        painter.drawRect(picture.adjusted(0, 0, -1, -1));
    }
    QFont font = painter.font();
    font.setPixelSize(10);
    painter.setFont(font);
    painter.setPen(palette().color(m_Selected ? QPalette::HighlightedText : QPalette::WindowText));
    const QRect caption(all.x() + 1, all.bottom() - kCaptionHeight, all.width() - 2, kCaptionHeight);
    painter.drawText(caption, Qt::AlignCenter, painter.fontMetrics().elidedText(m_Title, Qt::ElideRight, caption.width()));
}

// ---- The matrix ----

int VEZIContentMatrix::cellSide()
{
    return VEZIUserPreferences().getContentPaletteImageSize() != 0 ? 106 : 66;
}

VEZIContentMatrix::VEZIContentMatrix(const QRect& frame, int mode, int numCells, QWidget* parent)
    : QWidget(parent), m_Mode(mode), m_Side(cellSide())
{
    setGeometry(frame);
    for (int i = 0; i < std::max(0, numCells); ++i)
        m_Cells << new VEZIContentImageCell(this);
    layoutForWidth(frame.width());
}

int VEZIContentMatrix::numberOfRows() const
{
    return m_Cells.isEmpty() ? 0 : (int(m_Cells.size()) + m_Columns - 1) / m_Columns;
}

void VEZIContentMatrix::layoutForWidth(int width)
{
    m_Columns = std::max(1, (width + kIntercellSpacing) / (m_Side + kIntercellSpacing));
    placeCells();
    if (m_Autoresizes)
        resize(std::max(width, m_Side), std::max(numberOfRows() * (m_Side + kIntercellSpacing) - kIntercellSpacing, 0));
}

void VEZIContentMatrix::sizeToCells()
{
    const int columns = std::min(m_Columns, std::max(1, int(m_Cells.size())));
    resize(columns * (m_Side + kIntercellSpacing) - kIntercellSpacing,
           std::max(numberOfRows() * (m_Side + kIntercellSpacing) - kIntercellSpacing, 0));
}

void VEZIContentMatrix::placeCells()
{
    for (int i = 0; i < m_Cells.size(); ++i)
        m_Cells[i]->setGeometry((i % m_Columns) * (m_Side + kIntercellSpacing),
                                (i / m_Columns) * (m_Side + kIntercellSpacing), m_Side, m_Side);
}

VEZIContentImageCell* VEZIContentMatrix::cellAtIndex(int index) const
{
    return index >= 0 && index < m_Cells.size() ? m_Cells[index] : nullptr;
}

int VEZIContentMatrix::indexOfCell(const VEZIContentImageCell* cell) const
{
    for (int i = 0; i < m_Cells.size(); ++i)
        if (m_Cells[i] == cell)
            return i;
    return -1;
}

bool VEZIContentMatrix::getRowColumnOfCell(int* row, int* column, const VEZIContentImageCell* cell) const
{
    const int index = indexOfCell(cell);
    if (index < 0)
        return false;
    *row = index / m_Columns;
    *column = index % m_Columns;
    return true;
}

VEZIContentImageCell* VEZIContentMatrix::selectedCell() const
{
    for (VEZIContentImageCell* cell : m_Cells)
        if (cell->isSelected())
            return cell;
    return nullptr;
}

void VEZIContentMatrix::selectCellAtIndex(int index)
{
    for (int i = 0; i < m_Cells.size(); ++i)
        m_Cells[i]->setSelected(i == index);
    if (m_Delegate)
        m_Delegate->matrixSelectionDidChange(*this);
}

int VEZIContentMatrix::cellIndexAt(const QPoint& point) const
{
    for (int i = 0; i < m_Cells.size(); ++i)
        if (m_Cells[i]->geometry().contains(point))
            return i;
    return -1;
}

void VEZIContentMatrix::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_PressedCell = cellIndexAt(event->position().toPoint());
    m_PressPoint = event->position().toPoint();
    // Track mode: the cell under the mouse becomes the selection; a click between cells keeps it.
    if (m_PressedCell >= 0)
        selectCellAtIndex(m_PressedCell);
}

void VEZIContentMatrix::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton) || m_PressedCell < 0 ||
        (event->position().toPoint() - m_PressPoint).manhattanLength() < QApplication::startDragDistance())
        return;
    const int cell = m_PressedCell;
    m_PressedCell = -1;
    // A drag out of a cell asks the delegate; the windows that show matrices keep their thumbnails
    // in the window, so nothing leaves the matrix.
    if (m_Delegate)
        m_Delegate->matrixWriteCellsToPasteboard(*this, {cell});
}

void VEZIContentMatrix::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && cellIndexAt(event->position().toPoint()) >= 0 && m_Delegate)
        m_Delegate->matrixDoubleAction(*this);
}

// ---- The document view ----

VEZIContentScrollDocumentView::VEZIContentScrollDocumentView(QWidget* parent) : QWidget(parent) {}

void VEZIContentScrollDocumentView::addSubview(QWidget* view)
{
    view->setParent(this);
    view->installEventFilter(this);
    if (auto* matrix = dynamic_cast<VEZIContentMatrix*>(view); matrix && matrix->autoresizesWithSuperview())
        matrix->layoutForWidth(width());
    view->show();
    fitToSubviews();
}

void VEZIContentScrollDocumentView::removeSubviews()
{
    const QList<QWidget*> views = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (auto it = views.rbegin(); it != views.rend(); ++it) {
        (*it)->removeEventFilter(this);
        delete *it;
    }
    fitToSubviews();
}

bool VEZIContentScrollDocumentView::eventFilter(QObject* watched, QEvent* event)
{
    if ((event->type() == QEvent::Resize || event->type() == QEvent::Move) && watched->parent() == this)
        fitToSubviews();
    return QWidget::eventFilter(watched, event);
}

void VEZIContentScrollDocumentView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    for (QWidget* view : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (auto* matrix = dynamic_cast<VEZIContentMatrix*>(view); matrix && matrix->autoresizesWithSuperview() &&
                                                                   matrix->width() != width())
            matrix->layoutForWidth(width());
}

void VEZIContentScrollDocumentView::fitToSubviews()
{
    // The scroll view scrolls over everything its subviews cover; a matrix that follows the view's
    // width needs only one column's width.
    QSize least(0, 0);
    for (QWidget* view : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const auto* matrix = dynamic_cast<VEZIContentMatrix*>(view);
        const int right = matrix && matrix->autoresizesWithSuperview() ? view->x() + matrix->side()
                                                                       : view->geometry().right() + 1;
        least = least.expandedTo(QSize(right, view->geometry().bottom() + 1));
    }
    setMinimumSize(least);
}

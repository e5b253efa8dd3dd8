#include "GlazePrinting.h"

#include <QCoreApplication>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include <algorithm>
#include <cmath>

namespace Glaze {

namespace {

// How many pages of length `page` a length needs; a sliver left by rounding needs none.
int pagesFor(double length, double page)
{
    return std::max(1, int(std::ceil(length / page - 1e-6)));
}

QString printText(const char* text)
{
    return QCoreApplication::translate("Glaze::PrintOperation", text);
}

} // namespace

void PrintInfo::takePageFromPrinter(const QPrinter& printer)
{
    QPageLayout layout = printer.pageLayout();
    layout.setUnits(QPageLayout::Point);
    const QRectF paper = layout.fullRect(QPageLayout::Point);
    const QMarginsF least = layout.minimumMargins();
    paperSize = paper.size();
    imageablePageBounds = QRectF(least.left(), least.bottom(), paper.width() - least.left() - least.right(),
                                 paper.height() - least.top() - least.bottom());
}

PrintOperation::PrintOperation(PrintableView& view, std::shared_ptr<PrintInfo> info, QPrinter* printer)
    : m_view(view), m_info(info ? std::move(info) : std::make_shared<PrintInfo>()), m_printer(printer)
{
    if (!m_printer) {
        m_ownPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
        m_printer = m_ownPrinter.get();
    }
}

PrintOperation::~PrintOperation() = default;

std::vector<PrintedPage> PrintOperation::paginate(const QRectF& area, const PrintInfo& info)
{
    const QSizeF paper = info.paperSize;
    const QRectF room(info.leftMargin, info.topMargin, paper.width() - info.leftMargin - info.rightMargin,
                      paper.height() - info.topMargin - info.bottomMargin);
    if (!(room.width() > 0 && room.height() > 0))
        return {};
    std::vector<PrintedPage> pages;
    const double w = std::max(0.0, area.width()), h = std::max(0.0, area.height());
    if (w <= 0 || h <= 0) {
        pages.push_back(PrintedPage{1, QRectF(), QRectF(room.topLeft(), QSizeF(0, 0)), 1.0});
        return pages;
    }
    double scale = 1.0;
    if (!info.horizontalAutomatic || !info.verticalAutomatic)
        scale = std::min({1.0, info.horizontalAutomatic ? 1.0 : room.width() / w, info.verticalAutomatic ? 1.0 : room.height() / h});
    const int columns = info.horizontalAutomatic ? pagesFor(w * scale, room.width()) : 1;
    const int rows = info.verticalAutomatic ? pagesFor(h * scale, room.height()) : 1;
    const double columnWidth = room.width() / scale, rowHeight = room.height() / scale;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const double left = area.left() + column * columnWidth;
            const double top = area.bottom() - row * rowHeight; // y up: the area's top edge is its bottom()
            const double width = std::min(columnWidth, area.right() - left);
            const double height = std::min(rowHeight, top - area.top());
            PrintedPage page;
            page.number = row * columns + column + 1;
            page.viewRect = QRectF(left, top - height, width, height);
            page.scale = scale;
            QPointF at = room.topLeft();
            if (columns == 1 && info.horizontallyCentered)
                at.rx() += (room.width() - width * scale) / 2;
            if (rows == 1 && info.verticallyCentered)
                at.ry() += (room.height() - height * scale) / 2;
            page.paperRect = QRectF(at, QSizeF(width * scale, height * scale));
            pages.push_back(page);
        }
    }
    return pages;
}

bool PrintOperation::runOperation(QWidget* parent)
{
    m_error.clear();
    if (m_showsPrintPanel) {
        QPrintDialog dialog(m_printer, parent);
        if (m_accessoryView)
            dialog.setOptionTabs({m_accessoryView});
        const int result = dialog.exec();
        // The dialog deletes its tabs with itself; the accessory is the caller's.
        if (m_accessoryView)
            m_accessoryView->setParent(nullptr);
        if (result != QDialog::Accepted)
            return false;
    }
    return printPages();
}

bool PrintOperation::printPages()
{
    m_info->takePageFromPrinter(*m_printer);
    // The pages are laid out here, in paper points, not by the printer's own margins.
    m_printer->setFullPage(true);
    m_view.beginDocument();
    const std::vector<PrintedPage> pages = paginate(m_view.printedRect(), *m_info);
    if (pages.empty()) {
        m_view.endDocument();
        m_error = printText("The margins leave no room to print on the page.");
        return false;
    }
    int first = 1, last = int(pages.size());
    if (m_printer->printRange() == QPrinter::PageRange && m_printer->fromPage() > 0) {
        first = std::max(first, m_printer->fromPage());
        last = std::min(last, m_printer->toPage() > 0 ? m_printer->toPage() : last);
    }
    QPainter painter;
    if (first > last || !painter.begin(m_printer)) {
        m_view.endDocument();
        m_error = first > last ? printText("The pages chosen are not in the document.")
                               : printText("The printer could not be started.");
        return false;
    }
    const double pointsToDevice = m_printer->resolution() / 72.0;
    bool ok = true;
    for (int number = first; number <= last && ok; ++number) {
        const PrintedPage& page = pages[size_t(number - 1)];
        m_currentPage = number;
        if (number > first)
            ok = m_printer->newPage();
        painter.save();
        painter.scale(pointsToDevice, pointsToDevice);
        if (!page.viewRect.isEmpty()) {
            painter.save();
            painter.setClipRect(page.paperRect);
            painter.translate(page.paperRect.left(), page.paperRect.top());
            painter.scale(page.scale, -page.scale);
            painter.translate(-page.viewRect.left(), -page.viewRect.bottom());
            m_view.drawRect(painter, page.viewRect);
            painter.restore();
        }
        m_view.drawPageBorderWithSize(painter, m_info->paperSize, *this);
        painter.restore();
    }
    m_currentPage = 0;
    ok = painter.end() && ok;
    m_view.endDocument();
    if (!ok)
        m_error = printText("The printer stopped before every page was printed.");
    return ok;
}

} // namespace Glaze

// Draws in the border of each printed page of the graph: the page's number, right-aligned against
// the right margin in the 10-point band just below the bottom margin, when the print's options ask
// for it (bit 0 of "QAVPrintOptions"). One shared page view serves every print. Main thread only.
//
//   QAVPageView::sharedInstance().drawPageBorderWithSize(painter, {612, 792}, operation);   // a page of a print
#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QPainter;
namespace Glaze {
class PrintOperation;
struct PrintInfo;
}

class QAVPageView {
public:
    static QAVPageView& sharedInstance();

    // The page view's frame: the page last drawn (612 x 792 before any).
    QRectF frame() const { return _frame; }

    // Reads the info of the print operation drawing the page, and its page number; nothing without
    // "QAVPrintOptions". The painter is in paper points, y down.
    void drawPageBorderWithSize(QPainter& painter, QSizeF pageSize, const Glaze::PrintOperation& operation);
    // The same for a print info and page number given.
    void drawPageBorderWithSize(QPainter& painter, QSizeF pageSize, const Glaze::PrintInfo& info, int page);

    // The page number's text and look: decimal, 10 points, light grey, right-aligned, clipped.
    struct PageString {
        QString text;
        QFont font;
        QColor color;
    };
    static PageString attributedPageString(int page);
    // Where the number goes on a page of size (w, h), y up from the bottom: (w - right margin - 100,
    // bottom margin - 10, 100, 10).
    static QRectF pageNumberRect(QSizeF pageSize, double rightMargin, double bottomMargin);

private:
    QAVPageView() = default;
    QRectF _frame{0, 0, 612, 792};
};

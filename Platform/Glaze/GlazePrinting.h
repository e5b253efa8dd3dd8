// Printing a view: the settings of a print job (paper, margins, pagination, centring and a
// dictionary for the application's own choices), the view's side of a print, and the operation that
// shows the print dialog (with an accessory of the application's own as an extra tab) and draws the
// pages on a QPrinter. Lengths are points (1/72 inch); the view's units print as points at full
// size. Main thread only.
//
//   auto info = std::make_shared<Glaze::PrintInfo>();
//   info->horizontalAutomatic = info->verticalAutomatic = true;   // full size, as many pages as needed
//   Glaze::PrintOperation operation(view, info, printer);
//   operation.runOperation(parentWindow);
#pragma once

#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <vector>

class QPainter;
class QPrinter;
class QWidget;

namespace Glaze {

struct PrintInfo {
    // US Letter until a printer tells otherwise.
    QSizeF paperSize{612, 792};
    double leftMargin = 72, rightMargin = 72, topMargin = 72, bottomMargin = 72;
    // Automatic: as many pages as the view needs at full size; otherwise the view is scaled down to fit.
    bool horizontalAutomatic = false;
    bool verticalAutomatic = false;
    bool horizontallyCentered = true;
    bool verticallyCentered = true;
    // The part of the paper the printer can print on, y up from the paper's bottom-left corner.
    QRectF imageablePageBounds{0, 0, 612, 792};
    QVariantMap dictionary;

    // Paper size and imageable bounds as the printer's page layout has them.
    void takePageFromPrinter(const QPrinter& printer);
};

class PrintOperation;

// What a print asks of the printed view. Its coordinates are y up.
class PrintableView {
public:
    virtual ~PrintableView() = default;
    // The area printed; asked after beginDocument.
    virtual QRectF printedRect() const = 0;
    virtual void beginDocument() {}
    virtual void endDocument() {}
    // Draws the part dirty of the view; the painter maps view units onto the page.
    virtual void drawRect(QPainter& painter, const QRectF& dirty) = 0;
    // Draws on the page outside the view's area; the painter is in paper points, y down. The operation
    // drawing the page tells its print info and the page's number.
    virtual void drawPageBorderWithSize(QPainter& painter, QSizeF pageSize, const PrintOperation& operation)
    {
        (void)painter, (void)pageSize, (void)operation;
    }
};

// Where one page's part of the view goes on the paper.
struct PrintedPage {
    int number = 1;
    QRectF viewRect;   // view units, y up
    QRectF paperRect;  // paper points, y down
    double scale = 1.0;
};

class PrintOperation {
public:
    // A printer of the operation's own when none is given.
    PrintOperation(PrintableView& view, std::shared_ptr<PrintInfo> info, QPrinter* printer = nullptr);
    ~PrintOperation();
    PrintOperation(const PrintOperation&) = delete;
    PrintOperation& operator=(const PrintOperation&) = delete;

    void setShowsPrintPanel(bool shows) { m_showsPrintPanel = shows; }
    // Shown as a tab of the print dialog; given back (without parent) when the dialog closes.
    void setAccessoryView(QWidget* view) { m_accessoryView = view; }

    // The dialog (when shown), then every page of the range chosen. False when the dialog was
    // cancelled or the printer could not be written (errorString tells why).
    bool runOperation(QWidget* parent = nullptr);
    QString errorString() const { return m_error; }

    std::shared_ptr<PrintInfo> printInfo() const { return m_info; }
    QPrinter& printer() const { return *m_printer; }
    // The number of the page being drawn, from 1.
    int currentPage() const { return m_currentPage; }

    // The pages of a view's area: with automatic pagination the area at full size cut into pages
    // row by row from the top left, else one page with the area scaled down to fit; centred on the
    // page where the info asks and the area is smaller than a page. Empty when the margins leave no
    // room; an empty area gives one empty page.
    static std::vector<PrintedPage> paginate(const QRectF& area, const PrintInfo& info);

private:
    bool printPages();

    PrintableView& m_view;
    std::shared_ptr<PrintInfo> m_info;
    std::unique_ptr<QPrinter> m_ownPrinter;
    QPrinter* m_printer = nullptr;
    QWidget* m_accessoryView = nullptr;
    bool m_showsPrintPanel = false;
    int m_currentPage = 0;
    QString m_error;
};

} // namespace Glaze

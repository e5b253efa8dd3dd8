// Printing the graph: the page-number band, pagination, the accessory's tag masks and margin cache,
// and the fixture graph printed through the project's Print command to PDF in both modes, read back
// with poppler's pdfinfo and pdftotext; File > Print with the accessory in the print dialog.
#include "../WorkspaceTestSupport.h"
#include "GraphModuleTestSupport.h"
#include "GraphTestSupport.h"

#include "Application/VEZIAppDelegate.h"
#include "Commands/VEZIDocumentCommands.h"
#include "Glaze/GlazePrinting.h"
#include "GraphView/DVDGraphView.h"
#include "GraphView/QAVGraphUserDefaults.h"
#include "GraphView/QAVPageView.h"
#include "GraphView/QAVPrintAccessory.h"
#include "GraphView/VEZIProjectGraphModule.h"
#include "NorvSupport/NorvInterface/NorvResponderChain.h"
#include "Runtime/UserDefaults.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QMainWindow>
#include <QMenu>
#include <QPageSize>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <array>
#include <climits>
#include <cmath>
#include <optional>

namespace {

// ---- Pure parts ----

// The non-white pixels' bounding box.
QRect printInkBox(const QImage& image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                box |= QRect(x, y, 1, 1);
    return box;
}

// A page that keeps the text drawn on it instead of pixels: each string with its font's size and
// metrics, the point its baseline starts at and the clip it was drawn under (the painter's
// coordinates, which are the page's points here).
class PrintedTextRecorder : public QPaintDevice {
public:
    struct Text {
        QString text;
        int pixelSize = 0;
        double width = 0, ascent = 0, descent = 0;
        QPointF baseline;
        QRectF clip;
    };
    explicit PrintedTextRecorder(QSize size) : m_size(size), m_engine(*this) {}
    ~PrintedTextRecorder() override = default;
    QPaintEngine* paintEngine() const override { return &m_engine; }

    std::vector<Text> texts;

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmWidthMM:
            return int(m_size.width() * 25.4 / 72);
        case PdmHeightMM:
            return int(m_size.height() * 25.4 / 72);
        case PdmNumColors:
            return INT_MAX;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 72;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    class Engine : public QPaintEngine {
    public:
        explicit Engine(PrintedTextRecorder& page) : QPaintEngine(AllFeatures), m_page(page) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        Type type() const override { return User; }
        void updateState(const QPaintEngineState& state) override
        {
            if (state.state() & DirtyClipEnabled && !state.isClipEnabled())
                m_clip = QRectF();
            if (state.state() & DirtyClipRegion)
                m_clip = state.clipOperation() == Qt::NoClip ? QRectF() : QRectF(state.clipRegion().boundingRect());
            if (state.state() & DirtyClipPath)
                m_clip = state.clipOperation() == Qt::NoClip ? QRectF() : state.clipPath().boundingRect();
        }
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawTextItem(const QPointF& p, const QTextItem& item) override
        {
            m_page.texts.push_back({item.text(), item.font().pixelSize(), item.width(), item.ascent(), item.descent(), p, m_clip});
        }

    private:
        PrintedTextRecorder& m_page;
        QRectF m_clip;
    };

    QSize m_size;
    mutable Engine m_engine;
};

TEST(GraphPrintingBand, PageNumbersSitRightAlignedInTheBandBelowTheBottomMargin)
{
    const struct {
        QSizeF page;
        double right, bottom;
        QRectF band;
    } rows[] = {
        {{612, 792}, 72, 72, {440, 62, 100, 10}}, // Letter, one-inch margins: x 440-540
        {{612, 792}, 0, 10, {512, 0, 100, 10}},   // full size on a printer without margins
        {{595, 842}, 36, 54, {459, 44, 100, 10}}, // A4
    };
    for (const auto& r : rows)
        EXPECT_EQ(QAVPageView::pageNumberRect(r.page, r.right, r.bottom), r.band) << r.page.width() << " " << r.right;

    // Page 12 on Letter with a 72-point right margin: the number, in the page string's font, ends at
    // x 540, right-aligned against the margin, and is centred in the 10 points under the bottom margin
    // (y 720-730 from the top), clipped to that band. Checked against the font's own metrics, so that
    // whichever face fontconfig stands in, the layout is what is checked, not the glyphs' ink.
    Glaze::PrintInfo info;
    info.rightMargin = info.bottomMargin = 72;
    info.dictionary.insert(QAVPrintOptionsKey, qulonglong(1));
    PrintedTextRecorder page(QSize(612, 792));
    {
        QPainter painter(&page);
        QAVPageView::sharedInstance().drawPageBorderWithSize(painter, QSizeF(612, 792), info, 12);
    }
    ASSERT_EQ(page.texts.size(), 1u);
    const PrintedTextRecorder::Text& number = page.texts[0];
    EXPECT_EQ(number.text, QStringLiteral("12"));
    EXPECT_EQ(number.pixelSize, 10);
    EXPECT_EQ(number.clip, QRectF(440, 720, 100, 10));
    EXPECT_NEAR(number.baseline.x() + number.width, 540, 0.5) << "right-aligned against the margin";
    EXPECT_NEAR(number.baseline.y() + (number.descent - number.ascent) / 2, 725, 1.0) << "centred in the band";
    EXPECT_EQ(QAVPageView::attributedPageString(12).text, QStringLiteral("12"));
    EXPECT_EQ(QAVPageView::sharedInstance().frame(), QRectF(0, 0, 612, 792));

    // Without the options nothing is drawn and the frame stays; with bit 0 off the frame follows the page.
    for (const std::optional<qulonglong> options : {std::optional<qulonglong>(), std::optional<qulonglong>(0),
                                                     std::optional<qulonglong>(2)}) {
        Glaze::PrintInfo quiet;
        if (options)
            quiet.dictionary.insert(QAVPrintOptionsKey, *options);
        QImage blank(595, 842, QImage::Format_RGB32);
        blank.fill(Qt::white);
        QPainter painter(&blank);
        QAVPageView::sharedInstance().drawPageBorderWithSize(painter, QSizeF(595, 842), quiet, 3);
        painter.end();
        EXPECT_TRUE(printInkBox(blank).isEmpty());
        EXPECT_EQ(QAVPageView::sharedInstance().frame().size(), options ? QSizeF(595, 842) : QSizeF(612, 792));
    }
}

TEST(GraphPrintingPagination, PagesCoverTheAreaAtFullSizeOrFitOnOne)
{
    // Letter with one-inch margins leaves 468 x 648 points.
    const struct {
        QRectF area;
        bool automatic;
        size_t pages;
        double scale;
        QRectF firstOnPaper;
    } rows[] = {
        {{0, 0, 1500, 1000}, true, 8, 1.0, {72, 72, 468, 648}},        // 4 columns, 2 rows
        {{0, 0, 468, 648}, true, 1, 1.0, {72, 72, 468, 648}},          // exactly one page
        {{0, 0, 468.0000001, 648}, true, 1, 1.0, {72, 72, 468, 648}},  // a rounding sliver needs no page
        {{-50, 20, 100, 50}, true, 1, 1.0, {256, 371, 100, 50}},       // smaller: centred
        {{0, 0, 1500, 1000}, false, 1, 0.312, {72, 240, 468, 312}},    // fit: scaled down, centred
        {{0, 0, 100, 50}, false, 1, 1.0, {256, 371, 100, 50}},         // fit never scales up
        {{0, 0, 0, 0}, true, 1, 1.0, {72, 72, 0, 0}},                  // empty graph: one empty page
    };
    for (const auto& r : rows) {
        Glaze::PrintInfo info;
        info.horizontalAutomatic = info.verticalAutomatic = r.automatic;
        const auto pages = Glaze::PrintOperation::paginate(r.area, info);
        ASSERT_EQ(pages.size(), r.pages) << r.area.width() << " " << r.automatic;
        EXPECT_NEAR(pages.front().scale, r.scale, 1e-9);
        const QRectF on = pages.front().paperRect;
        EXPECT_NEAR(on.x(), r.firstOnPaper.x(), 1e-6);
        EXPECT_NEAR(on.y(), r.firstOnPaper.y(), 1e-6);
        EXPECT_NEAR(on.width(), r.firstOnPaper.width(), 1e-6);
        EXPECT_NEAR(on.height(), r.firstOnPaper.height(), 1e-6);
    }
    // Full size: numbered row by row from the top left; the last row and column take what is left.
    Glaze::PrintInfo info;
    info.horizontalAutomatic = info.verticalAutomatic = true;
    const auto pages = Glaze::PrintOperation::paginate(QRectF(0, 0, 1500, 1000), info);
    EXPECT_EQ(pages[0].viewRect, QRectF(0, 352, 468, 648));
    EXPECT_EQ(pages[1].viewRect, QRectF(468, 352, 468, 648));
    EXPECT_EQ(pages[3].viewRect, QRectF(1404, 352, 96, 648));
    EXPECT_EQ(pages[4].viewRect, QRectF(0, 0, 468, 352));
    EXPECT_EQ(pages[7].number, 8);
    // Margins that leave no room give no pages.
    info.leftMargin = info.rightMargin = 400;
    EXPECT_TRUE(Glaze::PrintOperation::paginate(QRectF(0, 0, 10, 10), info).empty());
}

TEST(GraphPrintingAccessory, TagMasksAndTheMarginCache)
{
    // One check box of tag 0 that is off: every bit but bit 0.
    QButtonGroup matrix;
    matrix.setExclusive(false);
    QCheckBox zero, three, thirtyThree;
    matrix.addButton(&zero, 0);
    EXPECT_EQ(QAVAdditions::tagMask(matrix), 0xFFFFFFFEu);
    matrix.addButton(&three, 3);
    matrix.addButton(&thirtyThree, 33); // tag 33 is bit 1
    QAVAdditions::selectCellsWithTagMask(matrix, 0x0Au);
    EXPECT_FALSE(zero.isChecked());
    EXPECT_TRUE(three.isChecked());
    EXPECT_TRUE(thirtyThree.isChecked());
    EXPECT_EQ(QAVAdditions::tagMask(matrix), 0xFFFFFFFEu);

    // Full size takes the margins down to what the printer prints (the bottom one keeps the page
    // numbers' band); fit on one page brings the user's back, also after full size was chosen twice.
    Glaze::PrintInfo info;
    info.imageablePageBounds = QRectF(18, 4, 576, 770);
    info.leftMargin = 50, info.rightMargin = 60, info.topMargin = 70, info.bottomMargin = 80;
    ASSERT_TRUE(QAVAdditions::setPaginationMode(info, 2));
    EXPECT_TRUE(info.horizontalAutomatic && info.verticalAutomatic);
    EXPECT_EQ((std::array{info.leftMargin, info.rightMargin, info.topMargin, info.bottomMargin}),
              (std::array{18.0, 18.0, 18.0, 10.0}));
    EXPECT_EQ(info.dictionary.value(QAVPaginationModeKey).toInt(), 2);
    ASSERT_TRUE(QAVAdditions::setPaginationMode(info, 2));
    ASSERT_TRUE(QAVAdditions::setPaginationMode(info, 1));
    EXPECT_FALSE(info.horizontalAutomatic || info.verticalAutomatic);
    EXPECT_EQ((std::array{info.leftMargin, info.rightMargin, info.topMargin, info.bottomMargin}),
              (std::array{50.0, 60.0, 70.0, 80.0}));
    EXPECT_TRUE(info.dictionary.value(QStringLiteral("areMarginsCached")).toBool());
    EXPECT_FALSE(QAVAdditions::setPaginationMode(info, 3));
    EXPECT_EQ(info.dictionary.value(QAVPaginationModeKey).toInt(), 1);

    // The accessory shows the info: full size when it paginates automatically, page numbers when
    // the options are absent.
    auto shown = std::make_shared<Glaze::PrintInfo>();
    shown->horizontalAutomatic = true;
    QAVPrintAccessory accessory(shown);
    EXPECT_EQ(accessory.paginationModeMatrix()->checkedId(), QAVPrintAccessory::kFullSizeTag);
    EXPECT_TRUE(accessory.optionsMatrix()->button(QAVPrintAccessory::kPageNumbersTag)->isChecked());
    accessory.optionsMatrix()->button(QAVPrintAccessory::kPageNumbersTag)->click();
    EXPECT_EQ(shown->dictionary.value(QAVPrintOptionsKey).toULongLong(), 0xFFFFFFFEull);
    accessory.paginationModeMatrix()->button(QAVPrintAccessory::kFitOnOnePageTag)->click();
    EXPECT_FALSE(shown->horizontalAutomatic);
    EXPECT_EQ(shown->leftMargin, 72.0) << "the margins it had before full size";
}

// ---- The graph printed ----

struct PrintedWord {
    QString text;
    double xMin, yMin, xMax, yMax;
};

// The words of each page as pdftotext -bbox finds them (points, y down from the page's top).
std::vector<std::vector<PrintedWord>> printedWords(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    std::vector<std::vector<PrintedWord>> pages;
    static const QRegularExpression token(
        QStringLiteral("<page |<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
    for (auto it = token.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(0).startsWith(QLatin1String("<page"))) {
            pages.emplace_back();
        } else if (!pages.empty()) {
            pages.back().push_back(
                {m.captured(5), m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(), m.captured(4).toDouble()});
        }
    }
    return pages;
}

int pdfPageCount(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {pdf});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return -1;
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption).match(QString::fromUtf8(p.readAllStandardOutput()));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The page's number where the band puts it: the word that is the number, at the bottom of the page.
const PrintedWord* printedPageNumber(const std::vector<PrintedWord>& words, int number, double pageHeight)
{
    for (const PrintedWord& w : words)
        if (w.text == QString::number(number) && w.yMin > pageHeight - 100)
            return &w;
    return nullptr;
}

class GraphPrintingTest : public WorkspaceFixture {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            GTEST_SKIP() << "poppler-utils (pdfinfo, pdftotext) are not installed";
        WorkspaceFixture::SetUp();
        graph_test::registerGraphModuleForWorkspaces();
        p = graph_test::makeGraphProject(*document->project());
        graph_test::drain();
        makeWorkspace(fourTabWorkspace({QVariantMap{{"Class", VEZIProjectGraphModuleClassName}}}));
        graph = module<VEZIProjectGraphModule>(VEZIProjectGraphModuleClassName);
        ASSERT_NE(graph, nullptr);
        graph->view();
        canvas = graph->canvas();
        ASSERT_NE(canvas, nullptr);
        // Spread the graph over more than one page at full size: the slideshow far right, the script far down.
        canvas->moveItemToLocation(graph->itemWithOID(p.slideshow), QPointF(1300, 0));
        canvas->moveItemToLocation(graph->itemWithOID(p.script), QPointF(0, -900));
        canvas->updateContentBounds();
        graph_test::drain();
        QPrinter& printer = VEZIDocumentCommands::sharedPrinter();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setPageSize(QPageSize(QPageSize::Letter));
        printer.setPageOrientation(QPageLayout::Portrait);
        printer.setPrintRange(QPrinter::AllPages);
    }
    void TearDown() override
    {
        for (const char* key : {"QAVPaginationMode", "QAVPrintOptions"})
            Platform::UserDefaults::standard().removeObjectForKey(QString::fromLatin1(key));
        WorkspaceFixture::TearDown();
    }
    QString printTo(const QString& name)
    {
        const QString pdf = graph_test::outputPath(name);
        QFile::remove(pdf);
        VEZIDocumentCommands::sharedPrinter().setOutputFileName(pdf);
        return pdf;
    }
    // The pages full size needs on Letter when the printer prints to the paper's edge: 612 points
    // across, 782 down (10 for the numbers' band).
    int fullSizePages() const
    {
        const QRectF printed = canvas->pinRectIfNeeded(canvas->printBounds());
        return int(std::ceil(printed.width() / 612.0)) * int(std::ceil(printed.height() / 782.0));
    }
    void setDefaults(int mode, int options)
    {
        Platform::UserDefaults::standard().setInteger(mode, QStringLiteral("QAVPaginationMode"));
        Platform::UserDefaults::standard().setInteger(options, QStringLiteral("QAVPrintOptions"));
    }

    graph_test::GraphProject p;
    VEZIProjectGraphModule* graph = nullptr;
    DVDGraphView* canvas = nullptr;
};

TEST_F(GraphPrintingTest, TheGraphPrintsToPdfAtFullSizeAcrossPagesAndFittedOnOne)
{
    const QRectF visibleBefore = canvas->visibleRect();
    const QRectF printed = canvas->pinRectIfNeeded(canvas->printBounds());
    ASSERT_GT(printed.width(), 612) << "the fixture needs more than one page across";
    ASSERT_GT(printed.height(), 782) << "and more than one down";
    const int expected = fullSizePages();

    // Full size, numbered: every page carries its number right-aligned at the paper's right edge.
    setDefaults(2, 1);
    const QString full = printTo(QStringLiteral("graph-print-full.pdf"));
    ASSERT_TRUE(VEZIDocumentCommands(*document, workspace.get()).printShowingPrintPanel(false)) << panels->titles().join(", ").toStdString();
    EXPECT_EQ(pdfPageCount(full), expected);
    auto pages = printedWords(full);
    ASSERT_EQ(int(pages.size()), expected);
    for (int n = 1; n <= expected; ++n) {
        const PrintedWord* number = printedPageNumber(pages[size_t(n - 1)], n, 792);
        ASSERT_NE(number, nullptr) << "page " << n;
        EXPECT_LE(number->xMax, 612.5) << "page " << n;
        EXPECT_GT(number->xMax, 600) << "page " << n;
        EXPECT_GE(number->yMin, 780) << "page " << n;
    }
    bool labels = false;
    for (const auto& page : pages)
        for (const PrintedWord& w : page)
            labels = labels || w.text == QLatin1String("Holiday");
    EXPECT_TRUE(labels) << "the tiles' labels are printed";
    EXPECT_EQ(canvas->visibleRect(), visibleBefore) << "the canvas shows what it showed before";
    EXPECT_FALSE(canvas->isPrinting());

    // Fit on one page with the user's one-inch margins: the number in x 440-540, under the margin.
    setDefaults(1, 1);
    const QString fit = printTo(QStringLiteral("graph-print-fit.pdf"));
    ASSERT_TRUE(VEZIDocumentCommands(*document, workspace.get()).printShowingPrintPanel(false));
    EXPECT_EQ(pdfPageCount(fit), 1);
    pages = printedWords(fit);
    ASSERT_EQ(pages.size(), 1u);
    const PrintedWord* one = printedPageNumber(pages[0], 1, 792);
    ASSERT_NE(one, nullptr);
    EXPECT_GE(one->xMin, 440);
    EXPECT_LE(one->xMax, 540.5);
    EXPECT_GT(one->xMax, 530);
    EXPECT_GE(one->yMin, 718);
    EXPECT_LE(one->yMax, 732);

    // Without page numbers no number is printed; the choices went back to the user defaults.
    setDefaults(1, 0);
    const QString plain = printTo(QStringLiteral("graph-print-plain.pdf"));
    ASSERT_TRUE(VEZIDocumentCommands(*document, workspace.get()).printShowingPrintPanel(false));
    pages = printedWords(plain);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(printedPageNumber(pages[0], 1, 792), nullptr);
    EXPECT_EQ(Platform::UserDefaults::standard().integerForKey(QStringLiteral("QAVPaginationMode")), 1);
    EXPECT_EQ(Platform::UserDefaults::standard().integerForKey(QStringLiteral("QAVPrintOptions")), 0);
}

TEST_F(GraphPrintingTest, APrinterThatCannotWriteGivesAnAlertAndTheCanvasComesBack)
{
    const QRectF visibleBefore = canvas->visibleRect();
    setDefaults(2, 1);
    VEZIDocumentCommands::sharedPrinter().setOutputFileName(path(QStringLiteral("no-such-folder/graph.pdf")));
    EXPECT_FALSE(VEZIDocumentCommands(*document, workspace.get()).printShowingPrintPanel(false));
    ASSERT_EQ(panels->alerts.size(), 1u);
    EXPECT_EQ(panels->alerts[0].title, QStringLiteral("The graph could not be printed"));
    EXPECT_FALSE(panels->alerts[0].message.isEmpty());
    EXPECT_EQ(canvas->visibleRect(), visibleBefore);
    EXPECT_FALSE(canvas->isPrinting());
}

// File > Print in the project window: enabled with the project, it opens the print dialog with the
// graph's tab; the author's choice there prints and is kept in the user defaults.
TEST_F(GraphPrintingTest, FilePrintShowsTheAccessoryAndKeepsItsChoice)
{
    setDefaults(1, 1);
    VEZIAppDelegate delegate;
    QWidget* window = graph->view()->window();
    auto* main = qobject_cast<QMainWindow*>(window);
    ASSERT_NE(main, nullptr);
    delegate.installMainMenu(main);
    window->resize(1000, 800);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->activateWindow();
    QApplication::setActiveWindow(window);
    QMenu* file = delegate.menuWithTag(kFileMenuTag);
    QAction* print = nullptr;
    for (QAction* a : file->actions())
        if (NorvActionName(a) == QLatin1String("print:"))
            print = a;
    ASSERT_NE(print, nullptr);
    EXPECT_EQ(print->text(), QStringLiteral("Print…"));
    EXPECT_EQ(print->shortcut(), QKeySequence(QKeySequence::Print));
    emit file->aboutToShow();
    EXPECT_TRUE(print->isEnabled());

    const QString pdf = printTo(QStringLiteral("graph-print-dialog.pdf"));
    bool fitShown = false, numbersShown = false, handled = false;
    QString screenshot;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        if (!dialog || handled)
            return;
        handled = true;
        poll.stop();
        QWidget* accessory = dialog->findChild<QWidget*>(QStringLiteral("QAVPrintAccessory"));
        ASSERT_NE(accessory, nullptr);
        auto* fit = accessory->findChild<QAbstractButton*>(QStringLiteral("PrintFitOnOnePage"));
        auto* full = accessory->findChild<QAbstractButton*>(QStringLiteral("PrintFullSize"));
        auto* numbers = accessory->findChild<QAbstractButton*>(QStringLiteral("PrintPageNumbers"));
        ASSERT_TRUE(fit && full && numbers);
        fitShown = fit->isChecked();
        numbersShown = numbers->isChecked();
        // The dialog's options, opened to the graph's tab, as the author sees them.
        for (QPushButton* button : dialog->findChildren<QPushButton*>())
            if (button->text().contains(QLatin1String("Options")))
                button->click();
        if (auto* tabs = qobject_cast<QTabWidget*>(accessory->parentWidget() ? accessory->parentWidget()->parentWidget() : nullptr))
            tabs->setCurrentWidget(accessory);
        full->click();
        QTest::qWait(50);
        screenshot = graph_test::outputPath(QStringLiteral("graph-print-dialog.png"));
        dialog->grab().save(screenshot);
        accessory->grab().save(graph_test::outputPath(QStringLiteral("graph-print-accessory.png")));
        dialog->accept();
    });
    poll.start();
    print->trigger();
    poll.stop();
    ASSERT_TRUE(handled) << "the print dialog was shown";
    EXPECT_TRUE(fitShown) << "fit on one page, as the user defaults had it";
    EXPECT_TRUE(numbersShown);
    EXPECT_EQ(Platform::UserDefaults::standard().integerForKey(QStringLiteral("QAVPaginationMode")), 2)
        << "the choice is kept for the next print";
    EXPECT_EQ(pdfPageCount(pdf), fullSizePages()) << "and printed at full size";
    EXPECT_EQ(QAVPrintAccessory::sharedInstance().accessoryView()->parentWidget(), nullptr)
        << "the shared accessory outlives the dialog";
    EXPECT_TRUE(panels->alerts.empty());
}

} // namespace

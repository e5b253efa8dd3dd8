#include "MenuEditor/ScrollView.h"

#include "CoreUtils/VEZIUserPreferences.h"
#include "DVDStandard/DVDStandard.h"
#include "DVDUtils/MenuRenderer/VEZIMenuAlignment.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "MenuEditor/AlignmentRulerView.h"
#include "MenuEditor/VEZIMenuEditorModule.h"
#include "MenuEditor/VEZIMenuEditorView.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/Bundle.h"
#include "Runtime/NotificationCenter.h"

#include "DVDUtils/MenuRenderer/QAVXNSTextView.h"
#include "DVDUtils/MenuRenderer/VEZIMenuRenderer.h"
#include "DVDUtils/MenuRenderer/VEZIMenuRendererButton.h"
#include "MenuEditor/QAVRulerMarker.h"

#include <QApplication>
#include <QEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QResizeEvent>

#include <cmath>

namespace {

void scrollViewAssert(const char* text, int line)
{
    _TSAssertionToLog(TSAssertionObject(), nullptr, "ScrollView", __FILE__, line, QStringLiteral("%@"),
                      QString::fromLatin1(text));
}

} // namespace

void ScrollView::registerRulerUnits()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    // The abbreviations are the program's own texts.
    const Platform::Bundle& program = Platform::Bundle::named(QStringLiteral("Vantaro"));
    const QString pixels = program.localizedString(QStringLiteral("px"), QLatin1String(""));
    const QString percent = program.localizedString(QStringLiteral("%"), QLatin1String(""));
    const std::vector<double> up{2.0, 2.5, 2.0, 2.0, 2.5, 2.0};
    const std::vector<double> down{0.5};
    AlignmentRulerView::registerUnit({QStringLiteral("Pixels"), pixels, 1.0, up, down});
    for (bool ntsc : {false, true}) {
        const DVDStandard* standard = DVDStandardVersion2::sharedInstance(ntsc);
        if (!standard)
            continue;
        for (int32_t i = 0; i < standard->resolutionCount(); ++i) {
            const QString name = standard->resolutionAtIndex(i);
            const VEZISize size = standard->sizeOfResolution(name);
            if (name.isEmpty() || size.width <= 0 || size.height <= 0)
                continue;
            AlignmentRulerView::registerUnit({name + QStringLiteral("Width"), percent, size.width / 100.0, up, down});
            AlignmentRulerView::registerUnit({name + QStringLiteral("Height"), percent, size.height / 100.0, up, down});
        }
    }
}

ScrollView::ScrollView(QWidget* parent) : QScrollArea(parent)
{
    registerRulerUnits();
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAlignment(Qt::AlignCenter);
    setWidgetResizable(false);
    // No background of its own: the area around the canvas stays the editor's.
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    m_horizontalRuler = new AlignmentRulerView(AlignmentRulerView::Horizontal, this);
    m_verticalRuler = new AlignmentRulerView(AlignmentRulerView::Vertical, this);
    m_horizontalRuler->hide();
    m_verticalRuler->hide();
    setRulerVisibility();
    m_observers.add(VEZIPreferenceNotifications::AlignmentRulersVisibilityPrefChanged, nullptr,
                    [this](const Platform::Notification&) { setRulerVisibility(); });
    m_observers.add(VEZIPreferenceNotifications::AlignmentRulersUnitPrefChanged, nullptr,
                    [this](const Platform::Notification&) { adjustRulerUnits(); });
    m_observers.add(VEZIPreferenceNotifications::AlignmentRulersOriginPrefChanged, nullptr,
                    [this](const Platform::Notification&) { adjustRulerOrigin(); });
    adjustRulerUnits();
    adjustRulerOrigin();
    if (parent)
        parent->installEventFilter(this);
    m_horizontalRuler->setMarkerClient(this);
    // The text edited in place on this canvas gets focus: its paragraph's markers show.
    QObject::connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        VEZIMenuEditorView* canvas = documentView();
        VEZIMenuRenderer* renderer = canvas ? canvas->menuRenderer() : nullptr;
        VEZIMenuRendererButton* editing = renderer ? renderer->currentTextEditingButton() : nullptr;
        QTextEdit* editor = editing ? editing->currentEditor() : nullptr;
        if (editor && now == editor)
            setTextEditor(editor);
        else if (m_textEditor && now && now != m_textEditor.data())
            setTextEditor(nullptr);
    });
}

ScrollView::~ScrollView()
{
    if (VEZIMenuEditorView* canvas = documentView(); canvas && canvas->aligner())
        canvas->aligner()->setRulers(nullptr, nullptr);
    m_observers.clear();
}

void ScrollView::setDocumentView(VEZIMenuEditorView* canvas)
{
    if (VEZIMenuEditorView* old = documentView(); old && old != canvas && old->aligner())
        old->aligner()->setRulers(nullptr, nullptr);
    setWidget(canvas);
    // The alignment controller marks the dragged selection and the pointer on the rulers.
    if (canvas && canvas->aligner())
        canvas->aligner()->setRulers(m_horizontalRuler, m_verticalRuler);
    m_horizontalRuler->setClientView(canvas);
    m_verticalRuler->setClientView(canvas);
    setRulerVisibility();
    adjustRulerUnits();
    adjustRulerOrigin();
}

VEZIMenuEditorView* ScrollView::documentView() const
{
    return dynamic_cast<VEZIMenuEditorView*>(widget());
}

void ScrollView::setRulerVisibility()
{
    bool visible = m_rulersVisible;
    if (!VEZIUserPreferences().getShowRulersFlag()) {
        visible = false;
    } else {
        VEZIMenuEditorView* canvas = documentView();
        VEZIMenuEditorModule* module = canvas ? canvas->editorModule() : nullptr;
        // The subtitle editor's canvas keeps the rulers it has: none.
        if (module && module->moduleClassName() == QLatin1String("VEZISubtitleEditorModule"))
            visible = false;
        else
            visible = true;
    }
    if (visible == m_rulersVisible && m_horizontalRuler->isVisibleTo(this) == visible)
        return;
    m_rulersVisible = visible;
    m_horizontalRuler->setVisible(visible);
    m_verticalRuler->setVisible(visible);
    layoutRulers();
    resizeViewToSettings();
}

QString ScrollView::resolutionString() const
{
    VEZIMenuEditorView* canvas = documentView();
    if (canvas && canvas->project() && isValidOID(canvas->editorObjectID())) {
        VEZIProject& project = *canvas->project();
        if (DVDResolutionSpecPtr shown = DVDMenuInterface(project).getMenuResolutionSpec(canvas->editorObjectID()))
            if (const DVDStandard* standard = DVDDiskInterface(project).getDVDStandard())
                return standard->resolutionWithResolutionSpec(shown.get());
    }
    const DVDStandard* standard = DVDStandardVersion1::sharedInstance(VEZIUserPreferences().isNTSC());
    if (!standard)
        return {};
    DVDResolutionSpecPtr fallback = standard->resolutionSpecDefault();
    if (!fallback)
        scrollViewAssert("resSpec", __LINE__);
    return standard->resolutionWithResolutionSpec(fallback.get());
}

void ScrollView::adjustRulerUnits()
{
    const QString unit = VEZIUserPreferences().getDefaultRulerUnit();
    if (unit == QLatin1String("Percentage")) {
        const QString resolution = resolutionString();
        m_horizontalRuler->setMeasurementUnits(resolution + QStringLiteral("Width"));
        m_verticalRuler->setMeasurementUnits(resolution + QStringLiteral("Height"));
        return;
    }
    m_horizontalRuler->setMeasurementUnits(unit);
    m_verticalRuler->setMeasurementUnits(unit);
}

void ScrollView::adjustRulerOrigin()
{
    const bool centred = VEZIUserPreferences().getCenterRulerOriginFlag();
    VEZIMenuEditorView* canvas = documentView();
    const QSizeF bounds = canvas ? canvas->_viewSize() : QSizeF();
    m_horizontalRuler->setOriginOffset(centred ? bounds.width() / 2 : 0);
    m_verticalRuler->setOriginOffset(centred ? bounds.height() / 2 : 0);
}

QRectF ScrollView::adjustRectForRulers(const QRectF& rect, bool inset) const
{
    if (!m_rulersVisible)
        return rect;
    QRectF r = rect;
    const double t = AlignmentRulerView::kRuleThickness;
    // The vertical ruler takes the left strip, the horizontal one the top strip.
    if (inset) {
        r.setX(r.x() + t); // the width shrinks with the moved left edge
        r.setHeight(r.height() - t);
    } else {
        r.setX(r.x() - t);
        r.setHeight(r.height() + t);
    }
    return r;
}

void ScrollView::setFrame(const QRect& proposed)
{
    VEZIMenuEditorView* canvas = documentView();
    QWidget* parent = parentWidget();
    if (!canvas || !parent) {
        setGeometry(proposed);
        return;
    }
    // The room the parent gives (grown by one pixel on every side), less the rulers, fitted to the
    // video's shape, with the rulers put back, centred.
    const QRect room = parent->rect().adjusted(-1, -1, 1, 1);
    QRectF r = adjustRectForRulers(QRectF(proposed.x(), proposed.y(), room.width(), room.height()), true);
    if (r.width() < 1 || r.height() < 1)
        r.setSize(QSizeF(std::max(1.0, r.width()), std::max(1.0, r.height())));
    r = canvas->confineRectToMaximumVideoRect(r);
    r = adjustRectForRulers(r, false);
    const QSizeF size = r.size();
    const double x = std::floor((parent->width() - size.width()) / 2);
    const double y = std::floor((parent->height() - size.height()) / 2);
    const QRectF target(x, y, size.width(), size.height());
    if (target != QRectF(target.toAlignedRect()))
        scrollViewAssert("NSEqualRects ( targetRect, NSIntegralRect( targetRect ) )", __LINE__);
    setGeometry(target.toRect());
}

void ScrollView::resizeViewToSettings()
{
    if (m_resizing)
        return;
    m_resizing = true;
    setFrame(geometry());
    adjustRulerUnits();
    adjustRulerOrigin();
    layoutRulers();
    m_horizontalRuler->update();
    m_verticalRuler->update();
    if (parentWidget())
        parentWidget()->update();
    m_resizing = false;
}

void ScrollView::layoutRulers()
{
    const int t = m_rulersVisible ? AlignmentRulerView::kRuleThickness : 0;
    setViewportMargins(t, t, 0, 0);
    if (!m_rulersVisible)
        return;
    m_horizontalRuler->setGeometry(0, 0, width(), t);
    m_verticalRuler->setGeometry(0, t, t, std::max(0, height() - t));
    m_horizontalRuler->raise();
    m_verticalRuler->raise();
}

void ScrollView::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    layoutRulers();
}

bool ScrollView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        resizeViewToSettings();
    return QScrollArea::eventFilter(watched, event);
}

// ---- The in-place text's paragraph ------------------------------------------------------------------

void ScrollView::setTextEditor(QTextEdit* editor)
{
    if (editor == m_textEditor.data())
        return;
    if (m_textEditor)
        QObject::disconnect(m_textEditor, nullptr, this, nullptr);
    m_textEditor = editor;
    if (m_textEditor) {
        QObject::connect(m_textEditor, &QTextEdit::cursorPositionChanged, this, [this] { showParagraphMarkers(); });
        // The edit ends with the field: its markers go with it.
        QObject::connect(m_textEditor, &QObject::destroyed, this, [this] { m_horizontalRuler->setMarkers({}); });
    }
    showParagraphMarkers();
}

QTextEdit* ScrollView::textEditor() const
{
    return m_textEditor.data();
}

double ScrollView::textOrigin() const
{
    if (!m_textEditor)
        return 0;
    // The field lies over the canvas in menu pixels.
    return m_textEditor->geometry().x() + m_textEditor->document()->documentMargin();
}

double ScrollView::textWidth() const
{
    if (!m_textEditor)
        return 0;
    const double w = m_textEditor->document()->textWidth();
    return w > 0 ? w - 2 * m_textEditor->document()->documentMargin()
                 : m_textEditor->width() - 2 * m_textEditor->document()->documentMargin();
}

void ScrollView::showParagraphMarkers()
{
    std::vector<std::unique_ptr<QAVRulerMarker>> markers;
    if (m_textEditor) {
        const QTextBlockFormat format = m_textEditor->textCursor().blockFormat();
        const double origin = textOrigin();
        AlignmentRulerView* ruler = m_horizontalRuler;
        markers.push_back(QAVRulerMarker::markerOfKind(QAVRulerMarker::LeftIndent, ruler, origin + format.leftMargin()));
        markers.push_back(QAVRulerMarker::markerOfKind(QAVRulerMarker::FirstLineIndent, ruler,
                                                       origin + format.leftMargin() + format.textIndent()));
        markers.push_back(QAVRulerMarker::markerOfKind(QAVRulerMarker::RightIndent, ruler,
                                                       origin + textWidth() - format.rightMargin()));
        for (const QTextOption::Tab& tab : format.tabPositions())
            markers.push_back(QAVRulerMarker::tabMarkerOfType(int(tab.type), ruler, origin + tab.position));
    }
    m_horizontalRuler->setMarkers(std::move(markers));
}

void ScrollView::rulerMarkersChanged(AlignmentRulerView* ruler)
{
    if (!m_textEditor || ruler != m_horizontalRuler)
        return;
    const double origin = textOrigin();
    QTextBlockFormat format;
    QList<QTextOption::Tab> tabs;
    double left = 0, first = 0;
    for (const auto& marker : ruler->markers()) {
        const double at = marker->markerLocation() - origin;
        switch (marker->kind()) {
        case QAVRulerMarker::LeftIndent: left = at; break;
        case QAVRulerMarker::FirstLineIndent: first = at; break;
        case QAVRulerMarker::RightIndent: format.setRightMargin(std::max(0.0, textWidth() - at)); break;
        default: tabs.append(QTextOption::Tab(std::max(0.0, at), QTextOption::TabType(marker->tabType()))); break;
        }
    }
    std::sort(tabs.begin(), tabs.end(), [](const QTextOption::Tab& a, const QTextOption::Tab& b) { return a.position < b.position; });
    format.setLeftMargin(std::max(0.0, left));
    format.setTextIndent(first - std::max(0.0, left));
    format.setTabPositions(tabs);
    QTextCursor cursor = m_textEditor->textCursor();
    cursor.mergeBlockFormat(format);
    m_textEditor->setTextCursor(cursor);
}

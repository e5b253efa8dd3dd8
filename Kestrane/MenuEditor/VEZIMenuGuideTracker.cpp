#include "MenuEditor/VEZIMenuGuideTracker.h"

#include "CoreUtils/VEZIUserPreferences.h"
#include "DVDUtils/MenuRenderer/VEZIMenuAlignment.h"
#include "DVDUtils/MenuRenderer/VEZIMenuRenderer.h"
#include "DVDUtils/MenuRenderer/VEZIMenuRendererButton.h"
#include "DVDUtils/MenuRenderer/VEZIMenuRendererEditorDrawings.h"
#include "DVDUtils/Preview/VEZISubtitleEditorCompositor.h"
#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/VEZIProject.h"
#include "MenuEditor/AlignmentRulerView.h"
#include "MenuEditor/VEZIMenuEditorView.h"
#include "Utilities/KestraneTheme.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QVariantAnimation>

#include <cmath>

namespace {

// The short puff shown where a guide dropped outside the menu went: grey rings that grow and fade
// for a quarter of a second; the widget then deletes itself.
class VEZIMenuGuidePoof : public QWidget {
public:
    static constexpr int kSize = 48;
    // Owned by the window it shows over, so that it never outlives it.
    VEZIMenuGuidePoof(const QPoint& centre, QWidget* owner)
        : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    {
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_DeleteOnClose);
        setFixedSize(kSize, kSize);
        move(centre - QPoint(kSize / 2, kSize / 2));
        auto* animation = new QVariantAnimation(this);
        animation->setStartValue(0.0);
        animation->setEndValue(1.0);
        animation->setDuration(250);
        QObject::connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            m_phase = v.toDouble();
            update();
        });
        QObject::connect(animation, &QVariantAnimation::finished, this, &QWidget::close);
        show();
        animation->start();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double fade = 1.0 - m_phase;
        painter.setPen(Qt::NoPen);
        for (int i = 0; i < 5; ++i) {
            const double angle = i * 2 * M_PI / 5;
            const double reach = 6 + 14 * m_phase;
            const QPointF at(kSize / 2 + reach * std::cos(angle), kSize / 2 + reach * std::sin(angle));
            painter.setBrush(QColor(235, 235, 235, int(230 * fade)));
            painter.drawEllipse(at, 5 + 4 * m_phase, 5 + 4 * m_phase);
        }
    }

private:
    double m_phase = 0;
};

double guideTrackerRoundAway(double v)
{
    return v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5);
}

// The tip's top-left corner: its bottom-left 10 pixels right of and above the pointer.
QPoint guideTrackerTipPoint(const QPointF& global)
{
    return QPoint(int(std::floor(global.x())) + VEZIMenuGuideTracker::kTipOffset,
                  int(std::floor(global.y())) - VEZIMenuGuideTracker::kTipOffset - VEZIMenuHelpTip::kHeight);
}

} // namespace

// ---- The help tip -----------------------------------------------------------------------------------

VEZIMenuHelpTip::VEZIMenuHelpTip()
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setWindowOpacity(0.8);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_label = new QLabel(this);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setAutoFillBackground(true);
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::Window, QColor::fromRgbF(1.0f, 0.96f, 0.77f, 1.0f));
    palette.setColor(QPalette::WindowText, Qt::black);
    m_label->setPalette(palette);
    m_label->setFrameShape(QFrame::Box);
    layout->addWidget(m_label);
    resize(60, kHeight);
}

void VEZIMenuHelpTip::setText(const QString& text)
{
    m_label->setText(text);
    const int width = QFontMetrics(m_label->font()).horizontalAdvance(text) + kWidthPadding;
    resize(width, kHeight);
}

QString VEZIMenuHelpTip::text() const
{
    return m_label->text();
}

void VEZIMenuHelpTip::placeAt(const QPoint& screenPoint)
{
    QRect frame(screenPoint, size());
    QScreen* screen = QGuiApplication::screenAt(screenPoint);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect visible = screen->availableGeometry();
        if (frame.right() > visible.right())
            frame.moveRight(visible.right());
        if (frame.left() < visible.left())
            frame.moveLeft(visible.left());
    }
    move(frame.topLeft());
}

// ---- The tracker ------------------------------------------------------------------------------------

VEZIMenuGuideTracker::VEZIMenuGuideTracker(VEZIMenuEditorView* canvas) : m_canvas(canvas) {}

VEZIMenuGuideTracker::~VEZIMenuGuideTracker()
{
    if (m_cursorPushed)
        QGuiApplication::restoreOverrideCursor();
    delete m_helpTip.data();
}

const AlignmentGuide* VEZIMenuGuideTracker::draggedGuide() const
{
    return m_dragging.get();
}

QCursor VEZIMenuGuideTracker::themeCursor(int cursorID)
{
    return cursorID == 0 ? QCursor(Qt::IBeamCursor) : KestraneTheme::cursor(cursorID);
}

QRectF VEZIMenuGuideTracker::canvasBounds() const
{
    return m_canvas ? QRectF(QPointF(0, 0), m_canvas->_viewSize()) : QRectF();
}

bool VEZIMenuGuideTracker::isLocationOutOfBounds(double location, const QRectF& bounds, int32_t guideType)
{
    if (guideType == AlignmentGuide::kHorizontal)
        return location < bounds.y() || location > bounds.y() + bounds.height();
    if (guideType == AlignmentGuide::kVertical)
        return location < bounds.x() || location > bounds.x() + bounds.width();
    return false;
}

QString VEZIMenuGuideTracker::convertedUnitString(const QPointF& point, const QRectF& bounds, const QString& unit,
                                                  bool centred)
{
    double x = point.x(), y = point.y();
    const double w = bounds.width(), h = bounds.height();
    if (centred) {
        x -= w / 2;
        y -= h / 2;
    }
    const QLocale locale;
    const auto pair = [&](double a, double b, int decimals) {
        return QStringLiteral("{%1, %2}").arg(locale.toString(a, 'f', decimals), locale.toString(b, 'f', decimals));
    };
    if (unit == QLatin1String("Centimeters"))
        return pair(x / 28.35, y / 28.35, 2);
    if (unit == QLatin1String("Inches"))
        return pair(x / 72, y / 72, 2);
    if (unit == QLatin1String("Percentage"))
        return pair(w != 0 ? x * 100 / w : 0, h != 0 ? y * 100 / h : 0, 1);
    return pair(std::floor(x + 0.5), std::floor(y + 0.5), 0);
}

QString VEZIMenuGuideTracker::helpTipStringFromPoint(const QPointF& point, const QRectF& bounds)
{
    const double x = std::clamp(guideTrackerRoundAway(point.x()), bounds.x(), bounds.x() + bounds.width());
    const double y = std::clamp(guideTrackerRoundAway(point.y()), bounds.y(), bounds.y() + bounds.height());
    const VEZIUserPreferences preferences;
    return convertedUnitString(QPointF(x, y), bounds, preferences.getDefaultRulerUnit(),
                               preferences.getCenterRulerOriginFlag());
}

void VEZIMenuGuideTracker::showHelpTip(const QPointF& menuPoint, const QPointF& globalPoint)
{
    if (!VEZIUserPreferences().getShowHelpTagsFlag())
        return;
    if (!m_helpTip)
        m_helpTip = new VEZIMenuHelpTip;
    m_helpTip->setText(helpTipStringFromPoint(menuPoint, canvasBounds()));
    m_helpTip->placeAt(guideTrackerTipPoint(globalPoint));
    m_helpTip->show();
    m_helpTip->raise();
}

void VEZIMenuGuideTracker::hideHelpTip()
{
    delete m_helpTip.data();
    m_helpTip = nullptr;
}

void VEZIMenuGuideTracker::poofAt(const QPoint& globalPoint)
{
    m_lastDropPoofed = true;
    new VEZIMenuGuidePoof(globalPoint, m_canvas ? m_canvas->window() : nullptr);
}

// ---- Dragging ---------------------------------------------------------------------------------------

bool VEZIMenuGuideTracker::canStartDrag() const
{
    return m_canvas && !m_dragging && VEZIUserPreferences().getShowGuidesFlag() && m_canvas->project() &&
           m_canvas->aligner() && isValidOID(m_canvas->editorObjectID());
}

bool VEZIMenuGuideTracker::canvasMousePress(const QPointF& menuPoint, const QPointF& globalPoint)
{
    if (!canStartDrag())
        return false;
    VEZIProject* project = m_canvas->project();
    Aligner* aligner = m_canvas->aligner();
    const DVDOID menu = m_canvas->editorObjectID();
    for (const AlignmentGuide& guide : aligner->persistentGuidesInEditorObject(menu, project)) {
        if (guide.hitByPoint(menuPoint, aligner->viewScale())) {
            startDrag(guide, false, menuPoint, globalPoint);
            return true;
        }
    }
    return false;
}

bool VEZIMenuGuideTracker::rulerMousePress(AlignmentRulerView* ruler, QMouseEvent* event)
{
    if (!ruler || !ruler->isVisible() || !canStartDrag())
        return false;
    VEZIProject* project = m_canvas->project();
    Aligner* aligner = m_canvas->aligner();
    const DVDOID menu = m_canvas->editorObjectID();
    // The new guide and where it is dropped are one undo step: the press and the release each write
    // in a frame that joins the other's, so that nothing done before the release joins them.
    m_undoJoinKey = DVDUndoManager::newJoinKey();
    std::optional<AlignmentGuide> guide;
    {
        const DVDUndoFrameScope frame(project->getUndoManager(), QString(), m_undoJoinKey);
        guide = AlignmentGuide::newGuideForEditorObject(menu, project, ruler->orientation() == AlignmentRulerView::Horizontal);
    }
    if (!guide) {
        m_undoJoinKey = 0;
        return false;
    }
    guide->setInfinite(true);
    aligner->showGuideLine(*guide);
    startDrag(*guide, true, ruler->clientPointFromRulerPoint(event->position()), event->globalPosition());
    return true;
}

void VEZIMenuGuideTracker::startDrag(const AlignmentGuide& guide, bool isNew, const QPointF& menuPoint,
                                     const QPointF& globalPoint)
{
    m_dragging = std::make_unique<AlignmentGuide>(guide);
    m_lastDropDeleted = m_lastDropPoofed = false;
    // A guide fresh from a ruler starts outside the menu.
    m_wasInside = !isNew && guide.location() > 0 && !isLocationOutOfBounds(guide.location(), canvasBounds(), guide.guideType());
    QGuiApplication::setOverrideCursor(themeCursor(guide.guideType() == AlignmentGuide::kHorizontal ? 18 : 19));
    m_cursorPushed = true;
    showHelpTip(menuPoint, globalPoint);
}

void VEZIMenuGuideTracker::mouseDragged(const QPointF& menuPoint, const QPointF& globalPoint)
{
    if (!m_dragging || !m_canvas)
        return;
    AlignmentGuide& guide = *m_dragging;
    guide.setCoordinatePoint(menuPoint);
    const double along = guide.guideType() == AlignmentGuide::kHorizontal ? menuPoint.y() : menuPoint.x();
    if (!m_wasInside)
        m_wasInside = !isLocationOutOfBounds(along, canvasBounds(), guide.guideType());
    if (Aligner* aligner = m_canvas->aligner())
        aligner->showGuideLine(guide);
    if (m_helpTip) {
        m_helpTip->setText(helpTipStringFromPoint(menuPoint, canvasBounds()));
        m_helpTip->placeAt(guideTrackerTipPoint(globalPoint));
    }
}

bool VEZIMenuGuideTracker::mouseReleased(const QPointF& menuPoint, const QPointF& globalPoint)
{
    if (!m_dragging)
        return false;
    const std::unique_ptr<AlignmentGuide> guide = std::move(m_dragging);
    VEZIProject* project = m_canvas ? m_canvas->project() : nullptr;
    const DVDOID menu = m_canvas ? m_canvas->editorObjectID() : 0;
    const double along = guide->guideType() == AlignmentGuide::kHorizontal ? menuPoint.y() : menuPoint.x();
    bool deleted = false;
    if (project) {
        const DVDUndoFrameScope frame(project->getUndoManager(), QString(), std::exchange(m_undoJoinKey, 0));
        if (isLocationOutOfBounds(along, canvasBounds(), guide->guideType())) {
            deleted = guide->deleteFromEditorObject(menu, project);
            if (deleted && m_wasInside)
                poofAt(globalPoint.toPoint());
        } else {
            guide->setPersistentCoordinatePoint(menuPoint, project);
        }
    }
    m_undoJoinKey = 0;
    m_lastDropDeleted = deleted;
    hideHelpTip();
    if (m_cursorPushed) {
        QGuiApplication::restoreOverrideCursor();
        m_cursorPushed = false;
    }
    return deleted;
}

// ---- Cursor areas -----------------------------------------------------------------------------------

std::vector<VEZIMenuGuideTracker::CursorArea> VEZIMenuGuideTracker::knobCursorAreas(const std::vector<QRectF>& knobRects,
                                                                                   QSizeF scale, bool navigation)
{
    std::vector<CursorArea> areas;
    if (knobRects.size() != 8 || scale.width() <= 0 || scale.height() <= 0)
        return areas;
    struct Knob {
        int index, cursor, arrow;
    };
    // Edges first (right, left, top, bottom), then the corners; only the edges carry arrows.
    static constexpr Knob kKnobs[] = {{5, 19, 27}, {7, 19, 26}, {4, 18, 28}, {6, 18, 29},
                                      {0, 21, 0},  {2, 21, 0},  {1, 20, 0},  {3, 20, 0}};
    for (const Knob& knob : kKnobs) {
        if (navigation && knob.arrow == 0)
            continue;
        const QRectF r = knobRects[size_t(knob.index)];
        const QRectF menuRect(r.x() / scale.width(), r.y() / scale.height(), r.width() / scale.width(),
                              r.height() / scale.height());
        areas.push_back({menuRect, navigation ? knob.arrow : knob.cursor});
    }
    return areas;
}

std::vector<VEZIMenuGuideTracker::CursorArea> VEZIMenuGuideTracker::cursorAreas() const
{
    std::vector<CursorArea> areas;
    if (!m_canvas)
        return areas;
    Aligner* aligner = m_canvas->aligner();
    const QSizeF scale = aligner ? aligner->viewScale() : QSizeF(1, 1);
    // A selected object's text area (when it has one) takes the I-beam, its overlay's knobs the
    // resize cursors (or the arrows).
    const auto addObject = [&](const VEZIAlignedObject* object, const QRectF& text) {
        if (!object || !object->isSelected())
            return;
        if (text != QRectF())
            areas.push_back({text, 0});
        if (const VEZIMenuObjectOverlay* overlay = aligner->objectOverlay(object))
            for (const CursorArea& area : knobCursorAreas(overlay->selectionHandleRects(), scale, m_showNavigationCursor))
                areas.push_back(area);
    };
    // The objects of whichever renderer the canvas shows: a menu's buttons, text objects and drop
    // zones, or a subtitle's buttons.
    VEZIMenuRenderer* renderer = aligner ? m_canvas->menuRenderer() : nullptr;
    VEZISubtitleEditorCompositor* compositor = aligner ? m_canvas->subtitleCompositor() : nullptr;
    if (renderer) {
        for (const auto& object : renderer->getContents()) {
            const QAVRect text = object ? object->textRect() : QAVRect();
            addObject(object.get(), QRectF(text.origin.x, text.origin.y, text.size.width, text.size.height));
        }
    } else if (compositor) {
        for (const auto& object : compositor->getContents())
            addObject(object.get(), object ? object->textRect() : QRectF());
    }
    VEZIProject* project = m_canvas->project();
    const DVDOID menu = m_canvas->editorObjectID();
    if (aligner && project && isValidOID(menu) && VEZIUserPreferences().getShowGuidesFlag()) {
        const QRectF bounds = canvasBounds();
        for (const AlignmentGuide& guide : aligner->persistentGuidesInEditorObject(menu, project)) {
            if (guide.guideType() == AlignmentGuide::kHorizontal) {
                const double reach = 2.0 / scale.height();
                areas.push_back({QRectF(bounds.x(), guide.location() - reach, bounds.width(), 2 * reach), 18});
            } else {
                const double reach = 2.0 / scale.width();
                areas.push_back({QRectF(guide.location() - reach, bounds.y(), 2 * reach, bounds.height()), 19});
            }
        }
    }
    return areas;
}

std::optional<QCursor> VEZIMenuGuideTracker::cursorAt(const QPointF& menuPoint) const
{
    const std::vector<CursorArea> areas = cursorAreas();
    for (auto it = areas.rbegin(); it != areas.rend(); ++it)
        if (it->rect.contains(menuPoint))
            return themeCursor(it->themeCursor);
    return std::nullopt;
}

bool VEZIMenuGuideTracker::setShowNavigationCursor(bool show)
{
    if (show == m_showNavigationCursor)
        return false;
    m_showNavigationCursor = show;
    return true;
}

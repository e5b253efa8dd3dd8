#include "VEZISubtitleObject.h"

#include "DVDUtils/MenuRenderer/VEZISubpictureOverlayManager.h"
#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDMessageClient.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/Menus/DVDButton.h"
#include "DataObjects/DVDPropertyP.h"
#include "DataObjects/adapter/DVDButtonInterface.h"
#include "DataObjects/adapter/VEZIButtonDuplicationHandler.h"
#include "DataObjects/adapter/DVDThemeInterface.h"
#include "NorvSupport/ToolSupport/TSDebug.h"

#include <QColor>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {
constexpr int32_t kPropertyChanged = 4;
constexpr uint32_t kNameProperty = 101;
constexpr uint32_t kSelectedStateProperty = 116;
constexpr uint32_t kInvisibleButtonProperty = 265;
constexpr uint32_t kButtonRectProperty = 269;
constexpr uint32_t kButtonGroupProperty = 270;
} // namespace

// ---- VEZISubtitleObject ----

VEZISubtitleObject::VEZISubtitleObject(VEZISubtitleObjectHost* parent, DVDOID oid, DVDProject* project)
    : m_ButtonOID(oid), m_Project(project), mParent(parent)
{
}

void VEZISubtitleObject::setRect(const QRectF& rect)
{
    if (m_Project)
        DVDButtonInterface(*m_Project).setButtonRect(m_ButtonOID, rect);
}

bool VEZISubtitleObject::pointInObject(QPointF point) const
{
    return point.x() >= mFrame.x() && point.x() < mFrame.x() + mFrame.width() && point.y() >= mFrame.y() &&
           point.y() < mFrame.y() + mFrame.height();
}

QString VEZISubtitleObject::getButtonDescription() const
{
    return m_Project ? DVDButtonInterface(*m_Project).getButtonName(m_ButtonOID) : QString();
}

void VEZISubtitleObject::insertIntoLayerStack(void* stack, bool end)
{
    (void)stack;
    (void)end;
    _TSAssertionToLog(TSAssertionObject(this), "insertIntoLayerStack:end:", __func__,
                      "Tarnel/DVDUtils/Subtitles/VEZISubtitleObject", 88, QStringLiteral("not supported"));
}

// ---- VEZISubtitleEditorSPButtonObject ----

VEZISubtitleEditorSPButtonObject::VEZISubtitleEditorSPButtonObject(VEZISubtitleObjectHost* parent, DVDOID oid,
                                                                   DVDProject* project)
    : VEZISubtitleObject(parent, oid, project)
{
    if (m_Project)
        MethodsFromInterfaceLayer(*m_Project)
            .addDVDObserver(
                m_observers,
                [this](const Platform::Notification& n) {
                    const auto message = n.userInfo.value(QStringLiteral("DVDMessage")).value<DVDMessagePtr>();
                    _dataObjectMessageHandler(message.get());
                },
                kPropertyChanged, m_ButtonOID);
    _readFromDO();
    if (VEZIAlignmentController* aligner = alignmentController()) {
        aligner->alignedObjectChangedStatus(this);
        aligner->alignedObjectChangedOutlineVisibility(this);
    }
}

VEZISubtitleEditorSPButtonObject::~VEZISubtitleEditorSPButtonObject()
{
    VEZIAlignmentController* aligner = alignmentController();
    if (m_OverlayHighlightObject) {
        if (aligner)
            aligner->removeHighlight(m_OverlayHighlightObject);
        m_OverlayHighlightObject.reset();
    }
    if (aligner)
        aligner->alignedObjectRemoved(this);
}

VEZIAlignmentController* VEZISubtitleEditorSPButtonObject::alignmentController() const
{
    return mParent ? mParent->getAlignmentController() : nullptr;
}

void VEZISubtitleEditorSPButtonObject::setOutlineVisible(bool visible)
{
    m_OutlineVisible = visible;
    if (VEZIAlignmentController* aligner = alignmentController())
        aligner->alignedObjectChangedOutlineVisibility(this);
}

void VEZISubtitleEditorSPButtonObject::_readFromDO()
{
    if (!m_Project)
        return;
    DVDButtonInterface buttons(*m_Project);
    mFrame = buttons.getButtonRect(m_ButtonOID);
    m_ButtonGroup = buttons.getButtonGroup(m_ButtonOID) & 0xFFu;
    m_Selected = buttons.isSelected(m_ButtonOID);
    m_Visible = buttons.isButtonInvisible(m_ButtonOID);
    if (m_Selected && mParent)
        mParent->setKeyButtonOID(m_ButtonOID);
    _getColorInfos();
}

void VEZISubtitleEditorSPButtonObject::_getColorInfos()
{
    if (!m_Project || !mParent || m_ButtonGroup > 2)
        return;
    const DVDOID highlight = mParent->getMenuHighlightInfoID();
    DVDThemeInterface themes(*m_Project);
    themes.getHighlightColorInfo(highlight, int32_t(2 * m_ButtonGroup), &m_buttonSelectionColorInfo);
    themes.getHighlightColorInfo(highlight, int32_t(2 * m_ButtonGroup + 1), &m_buttonActionColorInfo);
}

void VEZISubtitleEditorSPButtonObject::_dataObjectMessageHandler(const DVDMessage* message)
{
    if (!message || message->getMessageType() != kPropertyChanged || !m_Project)
        return;
    const std::shared_ptr<DVDPropertyP> property = DVDMessageClient::getPropertyFromMessage(message);
    if (!property)
        return;
    DVDButtonInterface buttons(*m_Project);
    switch (uint32_t(property->getPropertyNameNumber())) {
    case kNameProperty:
        // Only the alignment controller shows names.
        if (VEZIAlignmentController* aligner = alignmentController())
            aligner->alignedObjectChangedName(this);
        break;
    case kSelectedStateProperty: {
        const bool selected = buttons.isSelected(m_ButtonOID);
        if (selected == m_Selected)
            return;
        m_Selected = selected;
        if (mParent)
            mParent->tintOverlay();
        if (VEZIAlignmentController* aligner = alignmentController())
            aligner->alignedObjectChangedStatus(this);
        if (mParent)
            mParent->resetCursorRects();
        break;
    }
    case kInvisibleButtonProperty:
        m_Visible = buttons.isButtonInvisible(m_ButtonOID);
        if (mParent)
            mParent->compositeOverlay();
        break;
    case kButtonRectProperty:
        mFrame = buttons.getButtonRect(m_ButtonOID);
        if (mParent)
            mParent->tintOverlay();
        if (VEZIAlignmentController* aligner = alignmentController())
            aligner->alignedObjectChangedBounds(this);
        if (mParent)
            mParent->resetCursorRects();
        break;
    case kButtonGroupProperty:
        m_ButtonGroup = buttons.getButtonGroup(m_ButtonOID) & 0xFFu;
        _getColorInfos();
        if (mParent)
            mParent->compositeOverlay();
        break;
    default: break;
    }
}

QRectF VEZISubtitleEditorSPButtonObject::getHighlightRect() const
{
    const double H = mParent ? mParent->hostOverlaySize().height() : 0;
    return {mFrame.x(), H - (mFrame.y() + mFrame.height()), mFrame.width(), mFrame.height()};
}

bool VEZISubtitleEditorSPButtonObject::renderIntoOverlayContext(bool ignoreSelectSetting,
                                                                VEZISubpictureOverlayManager* overlayManager) const
{
    // The visibility flag holds "InvisibleButton": set means hidden.
    if (m_Visible || (!m_Selected && !m_Activated) || ignoreSelectSetting || !overlayManager || !mParent)
        return false;
    const int32_t state = mParent->getRenderingState();
    if (state < 1 || state > 3)
        return false;
    const bool activated = state == 2 || m_Activated;
    const QRectF r = getHighlightRect();
    overlayManager->compositeRect(QAVRect {{float(r.x()), float(r.y())}, {float(r.width()), float(r.height())}},
                                  m_ButtonGroup, activated);
    return true;
}

bool VEZISubtitleEditorSPButtonObject::pointInButton(QPointF point) const
{
    const QRectF grown = mFrame.adjusted(-kBodySlop, -kBodySlop, kBodySlop, kBodySlop);
    const bool inBody = point.x() >= grown.x() && point.x() < grown.right() && point.y() >= grown.y() &&
                        point.y() < grown.bottom();
    return inBody || (m_Selected && isOnResizeHandle(point) != 0);
}

int32_t VEZISubtitleEditorSPButtonObject::isOnResizeHandle(QPointF point) const
{
    // In the editor the handles are the alignment controller's knobs.
    if (const VEZIAlignmentController* aligner = alignmentController())
        return aligner->alignedObjectSelectionHandleHitTest(this, point);
    const double x = mFrame.x(), y = mFrame.y(), w = mFrame.width(), h = mFrame.height();
    const double mx = x + (w - kHandleSize) / 2, my = y + (h - kHandleSize) / 2;
    const struct {
        int32_t number;
        double ox, oy;
    } handles[] = {{1, x, y},
                   {6, x, y + h - kHandleSize},
                   {4, x, my},
                   {5, x + w - kHandleSize, my},
                   {3, x + w - kHandleSize, y},
                   {8, x + w - kHandleSize, y + h - kHandleSize},
                   {7, mx, y + h - kHandleSize},
                   {2, mx, y}};
    for (const auto& handle : handles) {
        const QRectF square(handle.ox - 1, handle.oy - 1, kHandleSize + 2, kHandleSize + 2);
        if (point.x() >= square.x() && point.x() < square.right() && point.y() >= square.y() &&
            point.y() < square.bottom())
            return handle.number;
    }
    return 0;
}

std::array<std::pair<int32_t, QRectF>, 4> VEZISubtitleEditorSPButtonObject::navigationSockets() const
{
    const double x = mFrame.x(), y = mFrame.y(), w = mFrame.width(), h = mFrame.height();
    return {{{3, QRectF(x, y + (h - kSocketHeight) / 2, kSocketWidth, kSocketHeight)},
             {4, QRectF(x + w - kSocketWidth, y + (h - kSocketHeight) / 2, kSocketWidth, kSocketHeight)},
             {1, QRectF(x + (w - kSocketWidth) / 2, y, kSocketWidth, kSocketHeight)},
             {2, QRectF(x + (w - kSocketWidth) / 2, y + h - kSocketHeight, kSocketWidth, kSocketHeight)}}};
}

int32_t VEZISubtitleEditorSPButtonObject::getNavigationSocketFromPoint(QPointF point) const
{
    if (const VEZIAlignmentController* aligner = alignmentController())
        return aligner->alignedObjectNavigationHandleHitTest(this, point);
    for (const auto& [number, r] : navigationSockets())
        if (point.x() >= r.x() && point.x() < r.right() && point.y() >= r.y() && point.y() < r.bottom())
            return number;
    return 0;
}

std::vector<QRectF> VEZISubtitleEditorSPButtonObject::addButtonNavigationCursorRects(double viewHeight) const
{
    std::vector<QRectF> rects;
    for (const auto& entry : navigationSockets()) {
        const QRectF& r = entry.second;
        rects.emplace_back(r.x(), viewHeight - r.y() - kSocketHeight, r.width(), r.height());
    }
    return rects;
}

void VEZISubtitleEditorSPButtonObject::moveBy(double dx, double dy)
{
    setRect(mFrame.translated(dx, dy));
}

QRectF VEZISubtitleEditorSPButtonObject::tooltipRect() const
{
    if (mParent && mParent->getRenderingState() > 2)
        return {};
    return mFrame;
}

QString VEZISubtitleEditorSPButtonObject::stringForToolTip() const
{
    if (!m_Project)
        return {};
    DVDButtonInterface buttons(*m_Project);
    return QStringLiteral("%1 > %2")
        .arg(buttons.getButtonName(m_ButtonOID),
             buttons.getSelectedStringOfSingleChoiceProperty(m_ButtonOID, QStringLiteral("JumpWhenActivated")));
}

QRectF VEZISubtitleEditorSPButtonObject::resizedRect(int32_t handle, const QRectF& start, QPointF s, QPointF p,
                                                     bool shift, bool option)
{
    const double X0 = start.x(), Y0 = start.y(), W0 = start.width(), H0 = start.height();
    const double f = option ? 2 : 1;
    const double dx = f * (p.x() - s.x()), dy = f * (p.y() - s.y());
    const double dx0 = std::abs(X0 - p.x()), dy0 = std::abs(Y0 - p.y());
    double x = X0, y = Y0, w = W0, h = H0;
    auto corner = [&] {
        const double m = std::max(w, h);
        if (dx0 > dy0)
            h = m;
        else
            w = m;
    };
    switch (handle) {
    case 1:
        x = X0 + dx, y = Y0 + dy, w = W0 - dx, h = H0 - dy;
        if (shift)
            corner(), x = X0 + W0 - w, y = Y0 + H0 - h;
        break;
    case 2:
        y = Y0 + dy, h = H0 - dy;
        if (shift)
            x = x - (h - w) / 2, w = h;
        break;
    case 3:
        y = Y0 + dy, w = W0 + dx, h = H0 - dy;
        if (shift)
            corner(), y = Y0 + H0 - h;
        break;
    case 4:
        x = X0 + dx, w = W0 - dx;
        if (shift)
            y = y - (w - h) / 2, h = w;
        break;
    case 5:
        w = W0 + dx;
        if (shift)
            y = y - (w - h) / 2, h = w;
        break;
    case 6:
        x = X0 + dx, w = W0 - dx, h = H0 + dy;
        if (shift)
            corner(), x = X0 + W0 - w, y = Y0;
        break;
    case 7:
        h = H0 + dy;
        if (shift)
            x = x - (h - w) / 2, w = h;
        break;
    case 8:
        w = W0 + dx, h = H0 + dy;
        if (shift)
            corner();
        break;
    default: return start;
    }
    // A pointer dragged past the opposite edge would give a zero or negative size: the button stops
    // at the model's smallest size, its opposite edge where it was (the model would otherwise grow it
    // from its origin).
    constexpr double kMinimumSide = DVDButton::kMinimumSide;
    if (w < kMinimumSide) {
        if (handle == 1 || handle == 4 || handle == 6)
            x += w - kMinimumSide;
        w = kMinimumSide;
    }
    if (h < kMinimumSide) {
        if (handle == 1 || handle == 2 || handle == 3)
            y += h - kMinimumSide;
        h = kMinimumSide;
    }
    if (option) {
        x = X0 + W0 / 2 - w / 2;
        y = Y0 + H0 / 2 - h / 2;
    }
    return {x, y, w, h};
}

void VEZISubtitleEditorSPButtonObject::_tintContext(QPainter* context, uint32_t tint, uint32_t contrast,
                                                    const QRectF& targetRect)
{
    if (!context)
        return;
    context->save();
    context->setCompositionMode(QPainter::CompositionMode_SourceIn);
    context->fillRect(targetRect, QColor(int((tint >> 16) & 0xFF), int((tint >> 8) & 0xFF), int(tint & 0xFF),
                                         int(std::lround((contrast & 15) * 255.0 / 15.0))));
    context->restore();
}

bool VEZISubtitleEditorSPButtonObject::_handleButtonDuplicationCommand(const QMouseEvent* event)
{
    QWidget* view = mParent ? mParent->canvasView() : nullptr;
    if (!event || !view || !m_Project)
        return false;
    VEZIButtonDuplicationHandler handler(event, view);
    // The copy-drag cursor while the gesture is being told apart from a click.
    QGuiApplication::setOverrideCursor(Qt::DragCopyCursor);
    const bool needed = handler.duplicationIsNeeded();
    QGuiApplication::restoreOverrideCursor();
    if (!needed)
        return false;
    if (!m_Selected) {
        mParent->deselectAllButtons();
        DVDButtonInterface(*m_Project).setSelected(m_ButtonOID, true);
    }
    return mParent->duplicateSelectionWithOffset(handler.duplicationOffset());
}

bool VEZISubtitleEditorSPButtonObject::processMouseDown(QPointF point, bool command, bool shift, bool option,
                                                        int clickCount, const QMouseEvent* event)
{
    if (!pointInButton(point))
        return false;
    m_Pressed = true;
    m_Dragged = false;
    m_ResizeHandle = 0;
    m_DragStart = m_LastPoint = point;
    m_PressCommandOrShift = command || shift;
    m_ClickCount = clickCount;
    if (mParent && mParent->getRenderingState() > 2) {
        // Simulation: a click only presses the button.
        if (clickCount == 1) {
            mParent->setKeyButtonOID(m_ButtonOID);
            mParent->broadcastPreviewButtonClick(m_ButtonOID);
        }
        m_Pressed = false;
        return true;
    }
    m_SelectionMoving = false;
    const int32_t handle = isOnResizeHandle(point);
    // Option away from the handles duplicates; with Command on a socket it is left to the link
    // drag, on a handle the resize below runs centred.
    if (option && handle == 0 && !(command && getNavigationSocketFromPoint(point) != 0)) {
        if (_handleButtonDuplicationCommand(event)) {
            // The copies are the selection now; the drags that follow move them.
            m_Dragged = true;
            return true;
        }
    }
    if (handle != 0 && m_Selected) {
        m_ResizeHandle = handle;
        m_ResizeStart = mFrame;
    }
    return true;
}

void VEZISubtitleEditorSPButtonObject::mouseDragged(QPointF point, bool command, bool shift, bool option)
{
    if (!m_Pressed || !m_Project)
        return;
    if (m_ResizeHandle != 0) {
        VEZIAlignmentController* aligner = alignmentController();
        const DVDOID subtitle = mParent ? mParent->getSubtitleProperty() : 0;
        if (!m_Dragged) {
            // The resize measures from the first drag's position; the controller snaps from there on.
            m_Dragged = true;
            m_DragStart = point;
            if (aligner)
                aligner->startMouseClickEvent(point, QRectF(), false, subtitle, m_Project);
        }
        if (point == m_LastPoint)
            return;
        const QPointF snapped = aligner ? aligner->alignPoint(point, subtitle, m_Project) : point;
        DVDButtonInterface(*m_Project).setButtonRect(
            m_ButtonOID, resizedRect(m_ResizeHandle, m_ResizeStart, m_DragStart, snapped, shift, option));
        m_LastPoint = point;
        return;
    }
    if (!m_Dragged) {
        m_Dragged = true;
        if (!(command || shift) && !m_Selected && mParent)
            mParent->deselectAllButtons();
        DVDButtonInterface(*m_Project).setSelected(m_ButtonOID, true);
        if (mParent) {
            mParent->broadcastPreviewButtonClick(m_ButtonOID);
            mParent->selectionChanged();
            mParent->setKeyButtonOID(m_ButtonOID);
        }
    }
    // The selection follows the pointer once it has gone 2 units; the way up to there is not applied.
    if (!m_SelectionMoving) {
        if (std::abs(point.x() - m_DragStart.x()) < 2 && std::abs(point.y() - m_DragStart.y()) < 2)
            return;
        m_SelectionMoving = true;
        m_LastPoint = point;
        return;
    }
    if (point == m_LastPoint)
        return;
    if (mParent)
        mParent->moveSelectionBy(point.x() - m_LastPoint.x(), point.y() - m_LastPoint.y());
    else
        moveBy(point.x() - m_LastPoint.x(), point.y() - m_LastPoint.y());
    m_LastPoint = point;
}

void VEZISubtitleEditorSPButtonObject::mouseUp()
{
    if (!m_Pressed)
        return;
    m_Pressed = false;
    if (m_ResizeHandle != 0 || m_Dragged || !m_Project) {
        if (m_ResizeHandle != 0 && m_Dragged && m_Project)
            if (VEZIAlignmentController* aligner = alignmentController())
                aligner->endMouseClickEvent(mParent->getSubtitleProperty(), m_Project);
        m_ResizeHandle = 0;
        return;
    }
    DVDButtonInterface buttons(*m_Project);
    if (m_PressCommandOrShift) {
        buttons.setSelected(m_ButtonOID, !m_Selected);
        return;
    }
    if (m_ClickCount <= 1) {
        if (mParent) {
            mParent->setSuspendRefresh(true);
            mParent->deselectAllButtons();
        }
        buttons.setSelected(m_ButtonOID, true);
        if (mParent) {
            mParent->broadcastPreviewButtonClick(m_ButtonOID);
            mParent->setSuspendRefresh(false);
            mParent->resetCursorRects();
            mParent->selectionChanged();
            mParent->setKeyButtonOID(m_ButtonOID);
        }
        return;
    }
    if (mParent)
        mParent->endTextEditSession();
    if (buttons.getButtonTarget(m_ButtonOID) != 0 && mParent)
        mParent->registerHitFor(m_ButtonOID);
}

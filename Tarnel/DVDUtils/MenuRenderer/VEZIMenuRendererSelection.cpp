// The menu renderer's selection (the model's "SelectedState" of each button), the key button, the
// order of the buttons in depth, duplication with the menu's button limit, deletion, conversion and
// the alignment grid.
#include "VEZIMenuAlignment.h"
#include "VEZIMenuRefreshSuspension.h"
#include "VEZIMenuRendererAssert.h"
#include "VEZIMenuRenderer.h"
#include "VEZIMenuRendererButton.h"
#include "VEZIMenuRendererEditing.h"
#include "VEZIMenuRendererLayer.h"
#include "QAVXNSTextView.h"

#include "DVDStandard/DVDContentProfiles.h"
#include "DVDUtils/Canvases/QAVRenderCanvas.h"
#include "DVDUtils/Compositing/VEZICompositeDrawing.h"
#include "DVDUtils/Rendering/VEZICustomLayoutManager.h"
#include "DataObjects/DVDModelTexts.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/adapter/DVDButtonInterface.h"
#include "DataObjects/adapter/DVDDialogManagerInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "DataObjects/adapter/VEZIButtonDuplicationHandler.h"
#include "ErrorManagement/DVDError.h"
#include "ErrorManagement/DVDErrorContext.h"
#include "NorvSupport/ToolSupport/TSDebug.h"

#include <QFontDialog>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

const char* const kSourceFile = "Tarnel/DVDUtils/MenuRenderer/VEZIMenuRendererSelection";


} // namespace

// ---- Selection ------------------------------------------------------------------------------------------

bool VEZIMenuRenderer::hasSelection() const
{
    if (!m_Project || m_MenuOID == 0)
        return false;
    const DVDMenuInterface menus(*m_Project);
    const MethodsFromInterfaceLayer ui(*m_Project);
    const uint32_t count = std::min<uint32_t>(menus.getNumMenuButtons(m_MenuOID), uint32_t(m_MenuButtons.size()));
    for (uint32_t i = 0; i < count; ++i)
        if (ui.isSelected(menus.getMenuButtonID(m_MenuOID, i)))
            return true;
    return false;
}

std::vector<VEZIMenuRendererButton*> VEZIMenuRenderer::getSelection() const
{
    std::vector<VEZIMenuRendererButton*> selection;
    for (auto it = m_MenuButtons.rbegin(); it != m_MenuButtons.rend(); ++it)
        if ((*it)->isSelected())
            selection.push_back(it->get());
    return selection;
}

QAVRect VEZIMenuRenderer::calcSelectionRect() const
{
    QRectF united;
    for (VEZIMenuRendererButton* button : getSelection()) {
        const QAVRect r = button->rect();
        united = united.united(QRectF(r.origin.x, r.origin.y, r.size.width, r.size.height));
    }
    return QAVRect{{float(united.x()), float(united.y())}, {float(united.width()), float(united.height())}};
}

void VEZIMenuRenderer::selectButton(VEZIMenuRendererButton* button, bool extend)
{
    MRAssert(button);
    if (!button || !m_Project)
        return;
    if (!extend)
        deselectAllButtons();
    MethodsFromInterfaceLayer(*m_Project).setSelected(button->getOID(), true);
    selectionChanged();
    setKeyButtonOID(button->getOID());
}

uint64_t VEZIMenuRenderer::_nextKeyButtonOID(const VEZIMenuRendererButton* button) const
{
    const auto at = std::find_if(m_MenuButtons.begin(), m_MenuButtons.end(),
                                 [button](const auto& b) { return b.get() == button; });
    if (at == m_MenuButtons.end())
        return 0;
    const size_t index = size_t(at - m_MenuButtons.begin());
    for (size_t i = index; i-- > 0;)
        if (m_MenuButtons[i]->isSelected())
            return m_MenuButtons[i]->getOID();
    for (size_t i = index + 1; i < m_MenuButtons.size(); ++i)
        if (m_MenuButtons[i]->isSelected())
            return m_MenuButtons[i]->getOID();
    return 0;
}

void VEZIMenuRenderer::deselectButton(VEZIMenuRendererButton* button)
{
    MRAssert(button);
    if (!button || !m_Project)
        return;
    if (button->getOID() == m_KeyButtonOID)
        setKeyButtonOID(_nextKeyButtonOID(button));
    MethodsFromInterfaceLayer(*m_Project).setSelected(button->getOID(), false);
}

void VEZIMenuRenderer::selectAllButtons()
{
    if (!m_Project || m_MenuOID == 0)
        return;
    const DVDMenuInterface menus(*m_Project);
    MethodsFromInterfaceLayer ui(*m_Project);
    // One change for the whole menu: playback stops and the buttons are drawn once when it ends.
    ui.sendComplexChangeNotification();
    const uint32_t count = menus.getNumMenuButtons(m_MenuOID);
    for (uint32_t i = 0; i < count; ++i)
        ui.setSelected(menus.getMenuButtonID(m_MenuOID, i), true);
    if (count > 0)
        setKeyButtonOID(menus.getMenuButtonID(m_MenuOID, 0));
}

void VEZIMenuRenderer::deselectAllButtons()
{
    if (m_MenuButtons.empty() || !m_Project)
        return;
    {
        RefreshSuspension s(this, true);
        const DVDMenuInterface menus(*m_Project);
        MethodsFromInterfaceLayer ui(*m_Project);
        const uint32_t count = menus.getNumMenuButtons(m_MenuOID);
        for (uint32_t i = 0; i < count; ++i)
            ui.setSelected(menus.getMenuButtonID(m_MenuOID, i), false);
        setKeyButtonOID(0);
    }
    // The buttons' selections were taken with drawing held: a layered picture is made once for all.
    if (m_IsLayeredMenu)
        refreshPhotoShopLayer();
    compositeOverlay();
    render();
    resetCursorRects();
}

void VEZIMenuRenderer::setKeyButtonOID(uint64_t button)
{
    if (button == m_KeyButtonOID)
        return;
    m_KeyButtonOID = button;
    if (!isValidOID(button) || !m_Project)
        return;
    const DVDStyledText text = DVDButtonInterface(*m_Project).getButtonText(button);
    if (text.isEmpty())
        return;
    const QVariant font = text.attributesAt(0).value(kDVDFontAttribute);
    if (font.canConvert<QFont>())
        if (QFontDialog* panel = QAVXNSTextView::fontPanel()) {
            // The key button's font is shown, not chosen: no listener may apply it elsewhere.
            const QSignalBlocker showing(panel);
            panel->setCurrentFont(font.value<QFont>());
        }
}

void VEZIMenuRenderer::selectionChanged()
{
    if (m_renderingState > 2 || !m_canvas)
        return;
    QVariantList selection;
    for (VEZIMenuRendererButton* button : getSelection())
        selection << QVariant::fromValue<qulonglong>(button->getOID());
    m_canvas->selectionChanged(selection);
}

void VEZIMenuRenderer::setButtonActive(uint64_t buttonOID)
{
    VEZIMenuRendererButton* target = _buttonWithOID(buttonOID);
    if (target && target->isActivated())
        return;
    for (const auto& button : m_MenuButtons)
        button->forceOff();
    m_KeyButtonOID = 0;
    if (target) {
        target->forceActivated();
        m_KeyButtonOID = buttonOID;
    }
    compositeOverlay();
    // A layered picture shows the layers each button names for the state it is forced into.
    if (m_IsLayeredMenu)
        refreshPhotoShopLayer();
    render();
}

uint64_t VEZIMenuRenderer::buttonHit(const QPointF& point) const
{
    for (auto it = m_MenuButtons.rbegin(); it != m_MenuButtons.rend(); ++it)
        if ((*it)->pointInButton(point))
            return (*it)->getOID();
    return 0;
}

void VEZIMenuRenderer::broadcastPreviewButtonClick(uint64_t buttonOID)
{
    if (!m_PreviewController)
        return;
    // After the current event has been handled.
    VEZIMenuPreviewController* controller = m_PreviewController;
    QTimer::singleShot(0, [controller, buttonOID, guard = m_PreviewControllerGuard] {
        if (*guard)
            controller->buttonClicked(buttonOID);
    });
}

void VEZIMenuRenderer::setPreviewController(VEZIMenuPreviewController* controller)
{
    *m_PreviewControllerGuard = false;
    m_PreviewControllerGuard = std::make_shared<bool>(controller != nullptr);
    m_PreviewController = controller;
}

// ---- Moving and ordering --------------------------------------------------------------------------------

void VEZIMenuRenderer::moveSelectionBy(float dx, float dy)
{
    const VEZIMenuUndoFrame undoStep(m_Project);
    {
        RefreshSuspension s(this, true);
        for (VEZIMenuRendererButton* button : getSelection())
            button->moveBy(VEZISize{dx, dy});
    }
    compositeOverlay();
    render();
}

void VEZIMenuRenderer::_reorderSelection(int32_t command)
{
    const VEZIMenuUndoFrame undoStep(m_Project);
    if (!m_Project || m_MenuOID == 0)
        return;
    DVDMenuInterface menus(*m_Project);
    const MethodsFromInterfaceLayer ui(*m_Project);
    const int32_t count = int32_t(menus.getNumMenuButtons(m_MenuOID));
    const auto selectedAt = [&](int32_t index) { return ui.isSelected(menus.getMenuButtonID(m_MenuOID, uint32_t(index))); };
    const auto move = [&](int32_t from, int32_t to) {
        menus.moveMenuButton(m_MenuOID, to, menus.getMenuButtonID(m_MenuOID, uint32_t(from)));
    };
    m_IsResortingButtons = true;
    switch (command) {
    case kToFront: {
        int32_t cursor = 0;
        for (int32_t n = 0; n < count; ++n) {
            if (selectedAt(cursor))
                move(cursor, count - 1);
            else
                ++cursor;
        }
        break;
    }
    case kToBack: {
        int32_t cursor = count - 1;
        for (int32_t n = 0; n < count; ++n) {
            if (selectedAt(cursor))
                move(cursor, 0);
            else
                --cursor;
        }
        break;
    }
    case kForward:
        for (int32_t i = count - 1; i >= 0; --i)
            if (selectedAt(i) && i + 1 < count)
                move(i, i + 1);
        break;
    case kBackward:
        for (int32_t i = 0; i < count; ++i)
            if (selectedAt(i) && i > 0)
                move(i, i - 1);
        break;
    default: break;
    }
    m_IsResortingButtons = false;
    _resortButtonLayers();
}

void VEZIMenuRenderer::sendSelectionToFront() { _reorderSelection(kToFront); }
void VEZIMenuRenderer::sendSelectionToBack() { _reorderSelection(kToBack); }
void VEZIMenuRenderer::sendSelectionForward() { _reorderSelection(kForward); }
void VEZIMenuRenderer::sendSelectionBackward() { _reorderSelection(kBackward); }

void VEZIMenuRenderer::_resortButtonLayers()
{
    if (m_IsResortingButtons || !m_Project || m_MenuOID == 0)
        return;
    const DVDMenuInterface menus(*m_Project);
    const uint32_t count = menus.getNumMenuButtons(m_MenuOID);
    std::vector<std::unique_ptr<VEZIMenuRendererButton>> sorted;
    sorted.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t oid = menus.getMenuButtonID(m_MenuOID, i);
        auto at = std::find_if(m_MenuButtons.begin(), m_MenuButtons.end(),
                               [oid](const auto& b) { return b && b->getOID() == oid; });
        if (at == m_MenuButtons.end())
            continue;
        (*at)->insertBehindLayerIndex(-1);
        sorted.push_back(std::move(*at));
    }
    // Buttons the model no longer lists go with their layers, once no gesture or edit session can
    // still be inside one of them.
    std::vector<std::unique_ptr<VEZIMenuRendererButton>> gone = std::move(m_MenuButtons);
    m_MenuButtons = std::move(sorted);
    for (auto& button : gone)
        _retireButton(std::move(button));
    if (m_EventDepth == 0)
        _releaseRetiredButtons();
    if (m_SubpictureOverlayLayer)
        m_SubpictureOverlayLayer->setLayerIndex(-1);
    render();
}

void VEZIMenuRenderer::reloadButtonsFromModel()
{
    if (!m_Project || m_MenuOID == 0 || !mStackHandle)
        return;
    const DVDMenuInterface menus(*m_Project);
    const uint32_t count = menus.getNumMenuButtons(m_MenuOID);
    bool changed = count != m_MenuButtons.size();
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t oid = menus.getMenuButtonID(m_MenuOID, i);
        if (i >= m_MenuButtons.size() || m_MenuButtons[i]->getOID() != oid)
            changed = true;
        if (_buttonWithOID(oid))
            continue;
        auto button = VEZIMenuRendererButton::initWithOID(oid, m_Project, this, m_ShadowInfo);
        if (!button)
            continue;
        button->setOutlineVisible(m_IsButtonOutlineVisible);
        button->setMenuRenderingState(m_renderingState);
        button->setBackgroundLayersVisible(m_BackgroundVisible);
        m_MenuButtons.push_back(std::move(button));
    }
    if (!changed)
        return;
    _resortButtonLayers();
    if (!_buttonWithOID(m_KeyButtonOID))
        m_KeyButtonOID = 0;
    compositeOverlay();
    render();
}

void VEZIMenuRenderer::_retireButton(std::unique_ptr<VEZIMenuRendererButton> button)
{
    if (!button)
        return;
    if (button.get() == m_CurTextEditingButton)
        m_CurTextEditingButton = nullptr;
    button->abandonTextEditSession();
    m_RetiredButtons.push_back(std::move(button));
}

bool VEZIMenuRenderer::_releaseRetiredButtons()
{
    // A gesture in progress may belong to one of them: they wait until it has ended.
    if (m_RetiredButtons.empty() || m_Gesture)
        return false;
    m_RetiredButtons.clear();
    return true;
}

VEZIMenuRendererButton* VEZIMenuRenderer::_buttonWithOID(uint64_t oid) const
{
    for (const auto& button : m_MenuButtons)
        if (button->getOID() == oid)
            return button.get();
    return nullptr;
}

void VEZIMenuRenderer::convertButton(uint64_t buttonOID)
{
    const VEZIMenuUndoFrame undoStep(m_Project);
    if (!m_Project)
        return;
    DVDButtonInterface buttons(*m_Project);
    if (buttons.getButtonIsDropZone(buttonOID))
        buttons.convertToDVDButton(buttonOID);
    else if (buttons.getButtonIsDVDButton(buttonOID))
        buttons.convertToDropZone(buttonOID);
    selectionChanged();
}

void VEZIMenuRenderer::setFont(const QFont& font)
{
    for (VEZIMenuRendererButton* button : getSelection())
        button->setFont(font);
}

void VEZIMenuRenderer::setColor(const QColor& color)
{
    for (VEZIMenuRendererButton* button : getSelection())
        button->setColor(color);
}

void VEZIMenuRenderer::deleteSelection()
{
    const VEZIMenuUndoFrame undoStep(m_Project);
    if (!m_Project || m_MenuOID == 0)
        return;
    MethodsFromInterfaceLayer ui(*m_Project);
    ui.sendComplexChangeNotification();
    if (m_canvas)
        m_canvas->selectionChanged({});
    DVDMenuInterface menus(*m_Project);
    uint32_t index = 0;
    while (index < menus.getNumMenuButtons(m_MenuOID)) {
        const uint64_t oid = menus.getMenuButtonID(m_MenuOID, index);
        MRAssert(oid != 0);
        // A button the model refuses to delete is passed over rather than tried again.
        if (oid != 0 && ui.isSelected(oid) && menus.deleteMenuButton(oid))
            continue;
        ++index;
    }
    m_KeyButtonOID = 0;
    reloadButtonsFromModel();
}

// ---- Duplication ----------------------------------------------------------------------------------------

bool VEZIMenuRenderer::duplicateSelection(bool useOffset)
{
    QPointF offset(0, 0);
    if (useOffset)
        offset = VEZIButtonDuplicationHandler().duplicationOffset();
    return duplicateSelectionWithOffset(offset);
}

bool VEZIMenuRenderer::duplicateSelectionWithOffset(const QPointF& offset)
{
    const VEZIMenuUndoFrame undoStep(m_Project);
    if (!m_Project || m_MenuOID == 0)
        return false;
    DVDMenuInterface menus(*m_Project);
    DVDButtonInterface buttons(*m_Project);
    MethodsFromInterfaceLayer ui(*m_Project);
    const uint32_t n = menus.getNumMenuDVDButtons(m_MenuOID);
    const DVDMenuSpecPtr spec = menus.getMenuSpec(m_MenuOID);
    MRAssert(spec);
    const uint32_t limit = spec ? spec->maxButtonCount() : 0;
    const uint64_t motionStart = menus.getMenuMotionStart(m_MenuOID);
    const uint64_t motionDuration = menus.getMenuMotionDuration(m_MenuOID);
    const uint64_t loopPoint = menus.getMenuLoopPoint(m_MenuOID);

    std::vector<uint64_t> selected;
    uint32_t dvdButtons = 0;
    const uint32_t count = menus.getNumMenuButtons(m_MenuOID);
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t oid = menus.getMenuButtonID(m_MenuOID, i);
        MRAssert(oid != 0);
        if (oid == 0 || !ui.isSelected(oid))
            continue;
        selected.push_back(oid);
        if (buttons.getButtonIsDVDButton(oid))
            ++dvdButtons;
    }
    if (limit < n + dvdButtons) {
        _reportTooManyButtons(spec ? spec->displayAspectRatio() : -1, limit);
        return false;
    }

    uint64_t lastNew = 0;
    std::vector<std::pair<uint64_t, uint64_t>> copies; // source, copy
    {
        RefreshSuspension s(this, true);
        for (uint64_t source : selected) {
            const uint64_t copy = ui.duplicateObject(source);
            // A copy that failed leaves its source selected: the selection stays what the user had.
            if (!isValidOID(copy))
                continue;
            copies.emplace_back(source, copy);
            ui.setSelected(source, false);
            const QRectF r = buttons.getButtonRect(copy);
            buttons.setButtonRect(copy, r.translated(offset));
            lastNew = copy;
        }
        nameCopiesAfterTheirNumbers(copies);
        if (menus.getMenuMotionDuration(m_MenuOID) != motionDuration) {
            menus.setMenuMotionStart(m_MenuOID, motionStart);
            menus.setMenuMotionDuration(m_MenuOID, motionDuration);
            menus.setMenuLoopPoint(m_MenuOID, loopPoint);
        }
        reloadButtonsFromModel();
        setKeyButtonOID(lastNew);
    }
    selectionChanged();
    compositeOverlay();
    render();
    resetCursorRects();
    return true;
}

namespace {
// The name's stem and its number: "Button 4" is "Button" and 4, "Button" is itself and none (-1).
std::pair<QString, long> nameStemAndNumber(const QString& name)
{
    qsizetype i = name.size();
    while (i > 0 && name.at(i - 1).isDigit() && name.at(i - 1).unicode() < 128)
        --i;
    if (i > 1 && i < name.size() && name.at(i - 1) == QLatin1Char(' '))
        return {name.left(i - 1), name.mid(i).toLong()};
    return {name, -1};
}
} // namespace

void VEZIMenuRenderer::nameCopiesAfterTheirNumbers(const std::vector<std::pair<uint64_t, uint64_t>>& copies)
{
    // The model names a copy with the first number free after its source's stem ("Button 4" beside a
    // "Button" that is button 4, the copy being button 5). A button's copy whose name is so numbered
    // takes its own number instead when no other object of the menu has that name; a name of the
    // author's own ("Play", its copy "Play-2") is left as the model made it.
    DVDMenuInterface menus(*m_Project);
    DVDButtonInterface buttons(*m_Project);
    const uint32_t count = menus.getNumMenuButtons(m_MenuOID);
    for (const auto& [source, copy] : copies) {
        if (!buttons.getButtonIsDVDButton(copy))
            continue;
        const QString given = buttons.getButtonName(copy);
        const auto [stem, givenNumber] = nameStemAndNumber(given);
        if (givenNumber < 0 || nameStemAndNumber(buttons.getButtonName(source)).first != stem)
            continue;
        int32_t number = 0;
        for (uint32_t i = 0, dvd = 0; i < count && number == 0; ++i) {
            const uint64_t oid = menus.getMenuButtonID(m_MenuOID, i);
            if (buttons.getButtonIsDVDButton(oid)) {
                ++dvd;
                if (oid == copy)
                    number = int32_t(dvd);
            }
        }
        const QString wanted = stem + QLatin1Char(' ') + QString::number(number);
        if (number == 0 || wanted == given)
            continue;
        bool taken = false;
        for (uint32_t i = 0; i < count && !taken; ++i)
            taken = buttons.getButtonName(menus.getMenuButtonID(m_MenuOID, i)) == wanted;
        if (!taken)
            buttons.setButtonName(copy, wanted);
    }
}

void VEZIMenuRenderer::_reportTooManyButtons(int32_t aspectRatio, uint32_t limit)
{
    static const char* const kAspectNames[4] = {"4:3", "16:9Letterbox", "16:9PanScan", "16:9PanScanLetterbox"};
    const QString title = DVDErrorMessageText("Cannot Duplicate ButtonKey");
    const QString format = DVDErrorMessageText("TooManyMenuButtons");
    const QString aspect = aspectRatio >= 0 && aspectRatio < 4 ? DVDErrorMessageText(kAspectNames[aspectRatio]) : QString();
    DVDErrorContext& errors = DVDErrorContext::currentErrorContext();
    errors.recordError(DVDError::errorWithFormat(format, aspect, int(limit)));
    const DVDErrorPtr error = errors.currentError();
    DVDDialogManagerInterface::sendShowErrorDialog(error ? error->message() : QString(), title);
    errors.clear();
}

// ---- Grid -----------------------------------------------------------------------------------------------

VEZIPoint VEZIMenuRenderer::alignCoordinateToGrid(const VEZIPoint& point)
{
    const auto snap = [](float v) {
        const int32_t pitch = int32_t(menu_editing::kGridPitch);
        const int32_t i = int32_t(v);
        const int32_t r = i % pitch;
        return float(i - r + (r > pitch / 2 ? pitch : 0));
    };
    return VEZIPoint{snap(point.x), snap(point.y)};
}

// ---- The alignment controller and drop highlights --------------------------------------------------------

void VEZIMenuRenderer::setAlignmentController(std::shared_ptr<Aligner> controller)
{
    if (controller == m_AlignmentController)
        return;
    if (m_AlignmentController) {
        // The old controller's highlights go with it.
        for (const auto& button : m_MenuButtons)
            button->showDropHighlight(false);
        showDropHighlight(false);
        m_AlignmentController->setRenderer(nullptr);
    }
    m_AlignmentController = std::move(controller);
    if (m_AlignmentController) {
        m_AlignmentController->setRenderer(this);
        for (const auto& button : m_MenuButtons)
            m_AlignmentController->alignedObjectCreated(button.get());
    }
}

void VEZIMenuRenderer::showDropHighlight(bool visible)
{
    if (visible) {
        MRAssert(mMenuParams.mSize.width != 0 && mMenuParams.mSize.height != 0);
        // Shown again, the menu keeps one outline.
        if (m_OverlayHighlightObject || !m_AlignmentController)
            return;
        m_OverlayHighlightObject = m_AlignmentController->createHighlightForRect(
            QRectF(0, 0, mMenuParams.mSize.width, mMenuParams.mSize.height), true, 0, std::nullopt);
        return;
    }
    if (!m_OverlayHighlightObject)
        return;
    const std::shared_ptr<VEZICompositeDrawing> highlight = std::move(m_OverlayHighlightObject);
    m_OverlayHighlightObject.reset();
    if (m_AlignmentController)
        m_AlignmentController->removeHighlight(highlight);
}

void VEZIMenuRenderer::showDropHighlightByOID(uint64_t oid, bool visible)
{
    if (oid != m_MenuOID) {
        for (const auto& button : m_MenuButtons)
            if (button->getOID() == oid)
                button->showDropHighlight(visible);
    } else {
        showDropHighlight(visible);
    }
    flushOverlay();
}

void VEZIMenuRenderer::dropHighlightReset()
{
    for (const auto& button : m_MenuButtons)
        button->showDropHighlight(false);
    showDropHighlight(false);
    flushOverlay();
}

// ---- The view's remaining entries -----------------------------------------------------------------------

void VEZIMenuRenderer::mouseDown(const QPointF& point, const VEZIMenuEvent& event)
{
    const EventScope scope(this);
    mouseDown_(point, event);
}

void VEZIMenuRenderer::mouseUp(const QPointF& point, const VEZIMenuEvent& event)
{
    const EventScope scope(this);
    mouseUp_(point, event);
}

VEZICustomLayoutManager* VEZIMenuRenderer::getTextLayoutManager() const
{
    if (!m_TextLayoutManager)
        m_TextLayoutManager = std::make_unique<VEZICustomLayoutManager>();
    return m_TextLayoutManager.get();
}

void VEZIMenuRenderer::controlTextDidChange()
{
    if (m_RendererTextEditing)
        _menuTextFieldDidChange();
    else if (m_CurTextEditingButton)
        m_CurTextEditingButton->controlTextDidChange();
}

// The menu canvas's editing commands: the context menu of a right click, the validation of the
// commands, the commands themselves (arrange, align, distribute, same size, duplicate, delete,
// select, convert, default styles, styles and templates, simulate, the adjacent subtitle clip) and
// the overlay window in which the renderer's text field is shown over the canvas.
#include "MenuEditor/VEZIMenuEditorView.h"

#include "DVDUI/DVDChoiceListMenu.h"
#include "DVDUtils/MenuRenderer/VEZIMenuRenderer.h"
#include "DVDUtils/Preview/VEZISubtitleEditorCompositor.h"
#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/Tarnelobject.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDButtonInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/DVDThemeInterface.h"
#include "MenuEditor/VEZIMenuEditorModule.h"
#include "MenuEditor/VEZIOverlayWindow.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/Bundle.h"
#include "SimulatorModule/SimulatorModule.h"
#include "Utilities/VEZIProjectItem.h"
#include "VEZIProjectDocument.h"
#include "VEZIShellPanels.h"

#include <QAction>
#include <QHash>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>

#include <optional>

namespace {

constexpr int32_t kCanvasTextStyleType = 102;
constexpr int32_t kCanvasButtonStyleType = 103;
constexpr int32_t kCanvasDropZoneStyleType = 104;
constexpr int32_t kCanvasLayoutStyleType = 107;

QString canvasCommandText(const QString& key)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane")).localizedString(key, QStringLiteral(""), QStringLiteral("AppGeneral"));
}

void canvasCommandAssert(const char* text, int line)
{
    _TSAssertionToLog(TSAssertionObject(), nullptr, "VEZIMenuEditorView", __FILE__, line, QStringLiteral("%@"),
                      QString::fromLatin1(text));
}

QAction* addCanvasItem(QMenu& menu, const QString& titleKey, const QString& action, int32_t tag = 0)
{
    QAction* item = menu.addAction(canvasCommandText(titleKey));
    NorvSetActionName(item, action);
    item->setProperty("titleKey", titleKey);
    if (tag)
        item->setProperty("tag", tag);
    return item;
}

DVDOID canvasRepresentedObject(const QObject* sender)
{
    return sender ? DVDOID(sender->property("representedObject").toULongLong()) : 0;
}

} // namespace

QStringList VEZIMenuEditorView::canvasCommands()
{
    return {QStringLiteral("sendSelectionToBack:"),  QStringLiteral("sendSelectionBackward:"),
            QStringLiteral("sendSelectionForward:"), QStringLiteral("sendSelectionToFront:"),
            QStringLiteral("changeAlignment:"),      QStringLiteral("makeButtonsSameSize:"),
            QStringLiteral("distributeHorizontally:"), QStringLiteral("distributeVertically:"),
            QStringLiteral("duplicate:"),            QStringLiteral("delete:"),
            QStringLiteral("selectAll:"),            QStringLiteral("deselectAll:"),
            QStringLiteral("convertButtonAction:"),  QStringLiteral("_setAsDefaultButtonStyle:"),
            QStringLiteral("_setAsDefaultTextStyle:"), QStringLiteral("createTemplate:"),
            QStringLiteral("createStyle:"),          QStringLiteral("createButtonStyle:"),
            QStringLiteral("createTextStyle:"),      QStringLiteral("createDropZoneStyle:"),
            QStringLiteral("createLayoutStyle:"),    QStringLiteral("_simulate:")};
}

// ---- The context menu ----

std::unique_ptr<QMenu> VEZIMenuEditorView::menuForEvent(const QPointF& viewPoint)
{
    auto menu = std::make_unique<QMenu>();
    if (!m_Project)
        return menu;
    MethodsFromInterfaceLayer ui(*m_Project);
    const DVDButtonInterface buttons(*m_Project);
    // The object under the click becomes the key object (selected alone unless it was selected); on
    // empty space nothing stays selected. A subtitle's buttons are the compositor's.
    const auto hitAndSelect = [&](auto& renderer) {
        const DVDOID hit = renderer.buttonHit(menuPointFromViewPoint(viewPoint));
        if (isValidOID(hit)) {
            if (!ui.isSelected(hit)) {
                renderer.deselectAllButtons();
                ui.setSelected(hit, true);
            }
            renderer.setKeyButtonOID(hit);
        } else {
            renderer.deselectAllButtons();
        }
        renderer.selectionChanged();
    };
    if (m_Renderer)
        hitAndSelect(*m_Renderer);
    else if (m_SubtitleCompositor)
        hitAndSelect(*m_SubtitleCompositor);
    const DVDOID key = m_Renderer             ? DVDOID(m_Renderer->keyButtonOID())
                       : m_SubtitleCompositor ? DVDOID(m_SubtitleCompositor->keyButtonOID())
                                              : 0;
    const bool keyValid = isValidOID(key);
    const bool keyIsButton = keyValid && buttons.getButtonIsDVDButton(key);
    const bool keyIsDropZone = keyValid && buttons.getButtonIsDropZone(key);
    const bool keyIsText = keyValid && !keyIsButton && !keyIsDropZone && buttons.getButtonIsTextOnly(key);

    bool jumpAdded = false;
    if (keyValid) {
        QAction* jump = addCanvasItem(*menu, QStringLiteral("JumpAction"), QString());
        jumpAdded = true;
        if (keyIsButton) {
            if (DVDProperty* property = ui.getPropertyByPersname(key, QStringLiteral("JumpWhenActivated"))) {
                auto* choices = new DVDChoiceListMenu(key, m_Project, property, DVDChoiceListMenu::Action(), {}, menu.get());
                choices->setTitle(jump->text());
                jump->setMenu(choices);
            } else {
                canvasCommandAssert("JumpWhenActivated", __LINE__);
            }
        }
    }
    const bool isMenu = isValidOID(m_MenuOID) && ui.getClassID(m_MenuOID) == eDVDMenu_CLASSID;
    if (!isMenu)
        return menu;
    if (!isDisplayingLayeredMenu()) {
        if (jumpAdded)
            menu->addSeparator();
        if (keyValid) {
            if (keyIsDropZone)
                addCanvasItem(*menu, QStringLiteral("CreateDropZoneStyle"), QStringLiteral("createDropZoneStyle:"));
            else if (keyIsText)
                addCanvasItem(*menu, QStringLiteral("CreateTextStyle"), QStringLiteral("createTextStyle:"));
            else
                addCanvasItem(*menu, QStringLiteral("CreateButtonStyle"), QStringLiteral("createButtonStyle:"));
        }
        addCanvasItem(*menu, QStringLiteral("CreateTemplate"), QStringLiteral("createTemplate:"));
        addCanvasItem(*menu, QStringLiteral("CreateLayoutStyle"), QStringLiteral("createLayoutStyle:"));
        if (keyValid) {
            menu->addSeparator();
            addCanvasItem(*menu, QStringLiteral("SendToBack"), QStringLiteral("sendSelectionToBack:"));
            addCanvasItem(*menu, QStringLiteral("SendBackward"), QStringLiteral("sendSelectionBackward:"));
            addCanvasItem(*menu, QStringLiteral("SendForward"), QStringLiteral("sendSelectionForward:"));
            addCanvasItem(*menu, QStringLiteral("BringToFront"), QStringLiteral("sendSelectionToFront:"));
            menu->addSeparator();
            QMenu* align = menu->addMenu(canvasCommandText(QStringLiteral("alignSubmenu")));
            align->menuAction()->setProperty("titleKey", QStringLiteral("alignSubmenu"));
            const QString changeAlignment = QStringLiteral("changeAlignment:");
            addCanvasItem(*align, QStringLiteral("alignButtonsLeft"), changeAlignment, 1);
            addCanvasItem(*align, QStringLiteral("centerButtonsVert"), changeAlignment, 16);
            addCanvasItem(*align, QStringLiteral("alignButtonsRight"), changeAlignment, 4);
            align->addSeparator();
            addCanvasItem(*align, QStringLiteral("alignButtonsTop"), changeAlignment, 32);
            addCanvasItem(*align, QStringLiteral("centerButtonsHoriz"), changeAlignment, 2);
            addCanvasItem(*align, QStringLiteral("alignButtonsBottom"), changeAlignment, 8);
            QMenu* distribute = menu->addMenu(canvasCommandText(QStringLiteral("distributeSubmenu")));
            distribute->menuAction()->setProperty("titleKey", QStringLiteral("distributeSubmenu"));
            addCanvasItem(*distribute, QStringLiteral("spaceButtonsEquallyHoriz"), QStringLiteral("distributeHorizontally:"));
            addCanvasItem(*distribute, QStringLiteral("spaceButtonsEquallyVert"), QStringLiteral("distributeVertically:"));
            // The selection at the key object's size: no other item of the program sends it.
            addCanvasItem(*menu, QStringLiteral("makeButtonsSameSize"), QStringLiteral("makeButtonsSameSize:"));
            const QVariant represented = QVariant::fromValue<qulonglong>(key);
            if (keyIsButton) {
                menu->addSeparator();
                addCanvasItem(*menu, QStringLiteral("ConvertButtonToDropZone"), QStringLiteral("convertButtonAction:"))
                    ->setProperty("representedObject", represented);
                addCanvasItem(*menu, QStringLiteral("SetAsDefaultButtonStyle"), QStringLiteral("_setAsDefaultButtonStyle:"))
                    ->setProperty("representedObject", represented);
            } else if (keyIsDropZone) {
                menu->addSeparator();
                addCanvasItem(*menu, QStringLiteral("ConvertDropZoneToButton"), QStringLiteral("convertButtonAction:"))
                    ->setProperty("representedObject", represented);
            } else if (keyIsText) {
                menu->addSeparator();
                addCanvasItem(*menu, QStringLiteral("SetAsDefaultTextStyle"), QStringLiteral("_setAsDefaultTextStyle:"))
                    ->setProperty("representedObject", represented);
            }
        }
    }
    if (!keyValid || keyIsButton) {
        menu->addSeparator();
        const DVDOID object = keyValid ? key : m_MenuOID;
        Tarnelobject* data = ui.getDataObject(object);
        QString title = canvasCommandText(QStringLiteral("SimulateMenuTitle"));
        title.replace(QLatin1String("%@"), data ? data->getClassName() : QString());
        QAction* simulate = menu->addAction(title);
        NorvSetActionName(simulate, QStringLiteral("_simulate:"));
        simulate->setProperty("titleKey", QStringLiteral("SimulateMenuTitle"));
        simulate->setProperty("representedObject", QVariant::fromValue<qulonglong>(object));
    }
    return menu;
}

void VEZIMenuEditorView::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
    std::unique_ptr<QMenu> menu = menuForEvent(event->pos());
    if (!menu || menu->isEmpty())
        return;
    // Every item is validated as it is shown; a chosen one runs here, with the item as sender.
    const QList<QAction*> items = menu->findChildren<QAction*>();
    for (QAction* item : items)
        if (!NorvActionName(item).isEmpty() && item->property("titleKey").isValid())
            validateMenuItem(item);
    QPointer<VEZIMenuEditorView> self(this);
    QAction* chosen = menu->exec(event->globalPos());
    if (self && chosen && !NorvActionName(chosen).isEmpty() && chosen->isEnabled())
        performCommand(NorvActionName(chosen), chosen);
}

// ---- Validation ----

bool VEZIMenuEditorView::validateMenuItem(QAction* item)
{
    if (!item)
        return false;
    const QString action = NorvActionName(item);
    bool enabled = true;
    const bool isMenu = m_Project && isValidOID(m_MenuOID) &&
                        MethodsFromInterfaceLayer(*m_Project).getClassID(m_MenuOID) == eDVDMenu_CLASSID;
    const bool hasSelection = m_Renderer ? m_Renderer->hasSelection()
                                         : m_SubtitleCompositor && m_SubtitleCompositor->hasSelection();
    const DVDOID key = m_Renderer ? DVDOID(m_Renderer->keyButtonOID()) : 0;
    const bool oneSelectedWithKey = isMenu && isValidOID(key) && m_Renderer->getSelection().size() == 1;
    if (action == QLatin1String("changeAlignment:") || action == QLatin1String("makeButtonsSameSize:")) {
        // Without a project or a menu there is nothing to align.
        enabled = isMenu && DVDMenuInterface(*m_Project).canAlign(m_MenuOID);
    } else if (action == QLatin1String("distributeHorizontally:") || action == QLatin1String("distributeVertically:")) {
        enabled = isMenu && DVDMenuInterface(*m_Project).canSpaceEqual(m_MenuOID);
    } else if (action == QLatin1String("selectAll:")) {
        enabled = m_Renderer != nullptr;
    } else if (action == QLatin1String("deselectAll:") || action == QLatin1String("duplicate:") ||
               action == QLatin1String("delete:") || action == QLatin1String("sendSelectionToBack:") ||
               action == QLatin1String("sendSelectionBackward:") || action == QLatin1String("sendSelectionForward:") ||
               action == QLatin1String("sendSelectionToFront:")) {
        enabled = hasSelection;
    } else if (action == QLatin1String("convertButtonAction:") || action == QLatin1String("_setAsDefaultButtonStyle:")) {
        enabled = oneSelectedWithKey;
        if (enabled) {
            item->setProperty("representedObject", QVariant::fromValue<qulonglong>(key));
            if (action == QLatin1String("convertButtonAction:")) {
                const DVDButtonInterface buttons(*m_Project);
                if (buttons.getButtonIsDVDButton(key))
                    item->setText(canvasCommandText(QStringLiteral("ConvertButtonToDropZone")));
                else if (buttons.getButtonIsDropZone(key))
                    item->setText(canvasCommandText(QStringLiteral("ConvertDropZoneToButton")));
                else
                    enabled = false;
            }
        }
    } else if (action == QLatin1String("createStyle:")) {
        enabled = oneSelectedWithKey;
    } else if (action == QLatin1String("_simulate:")) {
        enabled = m_Project && m_EditorModule && m_EditorModule->projectDocument();
    }
    item->setEnabled(enabled);
    return enabled;
}

bool VEZIMenuEditorView::respondsToWidgetAction(const QString& action) const
{
    return canvasCommands().contains(action);
}

bool VEZIMenuEditorView::validateWidgetAction(QAction* item)
{
    return validateMenuItem(item);
}

void VEZIMenuEditorView::performWidgetAction(const QString& action)
{
    performCommand(action, nullptr);
}

// ---- The commands ----

namespace {
// The name of the undo step a canvas command that changes the menu makes (none for the others).
QString canvasCommandUndoName(const QString& action)
{
    static const QHash<QString, std::pair<const char*, const char*>> names = {
        {QStringLiteral("duplicate:"), {"UndoCanvasDuplicate", "Duplicate"}},
        {QStringLiteral("delete:"), {"UndoCanvasDelete", "Delete"}},
        {QStringLiteral("sendSelectionToBack:"), {"UndoCanvasSendToBack", "Send to Back"}},
        {QStringLiteral("sendSelectionBackward:"), {"UndoCanvasSendBackward", "Send Backward"}},
        {QStringLiteral("sendSelectionForward:"), {"UndoCanvasBringForward", "Bring Forward"}},
        {QStringLiteral("sendSelectionToFront:"), {"UndoCanvasBringToFront", "Bring to Front"}},
        {QStringLiteral("changeAlignment:"), {"UndoCanvasAlign", "Align"}},
        {QStringLiteral("makeButtonsSameSize:"), {"UndoCanvasSameSize", "Make Same Size"}},
        {QStringLiteral("distributeHorizontally:"), {"UndoCanvasDistribute", "Distribute"}},
        {QStringLiteral("distributeVertically:"), {"UndoCanvasDistribute", "Distribute"}},
    };
    const auto it = names.constFind(action);
    if (it == names.constEnd())
        return QString();
    return Platform::Bundle::named(QStringLiteral("Kestrane"))
        .localizedString(QString::fromLatin1(it->first), QString::fromLatin1(it->second), QStringLiteral("AppGeneral"));
}
} // namespace

bool VEZIMenuEditorView::performCommand(const QString& action, QObject* sender)
{
    const DVDOID represented = canvasRepresentedObject(sender);
    VEZIMenuEditorModule* module = m_EditorModule;
    // What the command changes is one undo step named after it (the model's own frames join it).
    const QString undoName = canvasCommandUndoName(action);
    std::optional<DVDUndoFrameScope> undoStep;
    if (!undoName.isEmpty() && m_Project)
        undoStep.emplace(m_Project->getUndoManager(), undoName);
    if (action == QLatin1String("sendSelectionToBack:")) {
        if (m_Renderer)
            m_Renderer->sendSelectionToBack();
    } else if (action == QLatin1String("sendSelectionBackward:")) {
        if (m_Renderer)
            m_Renderer->sendSelectionBackward();
    } else if (action == QLatin1String("sendSelectionForward:")) {
        if (m_Renderer)
            m_Renderer->sendSelectionForward();
    } else if (action == QLatin1String("sendSelectionToFront:")) {
        if (m_Renderer)
            m_Renderer->sendSelectionToFront();
    } else if (action == QLatin1String("changeAlignment:")) {
        changeAlignment(sender ? sender->property("tag").toInt() : 0);
    } else if (action == QLatin1String("makeButtonsSameSize:")) {
        makeButtonsSameSize();
    } else if (action == QLatin1String("distributeHorizontally:")) {
        if (m_Project && isValidOID(m_MenuOID))
            DVDMenuInterface(*m_Project).spaceEquallyMenuButtonHorizontal(m_MenuOID);
    } else if (action == QLatin1String("distributeVertically:")) {
        if (m_Project && isValidOID(m_MenuOID))
            DVDMenuInterface(*m_Project).spaceEquallyMenuButtonVertical(m_MenuOID);
    } else if (action == QLatin1String("duplicate:")) {
        if (m_Renderer)
            m_Renderer->duplicateSelection(true);
    } else if (action == QLatin1String("delete:")) {
        if (m_Renderer)
            m_Renderer->deleteSelection();
    } else if (action == QLatin1String("selectAll:")) {
        if (m_Renderer)
            m_Renderer->selectAllButtons();
    } else if (action == QLatin1String("deselectAll:")) {
        if (m_Renderer)
            m_Renderer->deselectAllButtons();
    } else if (action == QLatin1String("convertButtonAction:")) {
        convertButtonAction(represented ? represented : (m_Renderer ? DVDOID(m_Renderer->keyButtonOID()) : 0));
    } else if (action == QLatin1String("_setAsDefaultButtonStyle:")) {
        setAsDefaultStyle(represented, kCanvasButtonStyleType);
    } else if (action == QLatin1String("_setAsDefaultTextStyle:")) {
        setAsDefaultStyle(represented, kCanvasTextStyleType);
    } else if (action == QLatin1String("createTemplate:")) {
        if (module)
            module->createQAVTheme();
    } else if (action == QLatin1String("createStyle:")) {
        createStyle();
    } else if (action == QLatin1String("createButtonStyle:")) {
        if (module)
            module->createQAVStyle(kCanvasButtonStyleType);
    } else if (action == QLatin1String("createTextStyle:")) {
        if (module)
            module->createQAVStyle(kCanvasTextStyleType);
    } else if (action == QLatin1String("createDropZoneStyle:")) {
        if (module)
            module->createQAVStyle(kCanvasDropZoneStyleType);
    } else if (action == QLatin1String("createLayoutStyle:")) {
        if (module)
            module->createQAVStyle(kCanvasLayoutStyleType);
    } else if (action == QLatin1String("_simulate:")) {
        simulate(represented);
    } else {
        return false;
    }
    return true;
}

void VEZIMenuEditorView::changeAlignment(int32_t tag)
{
    if (!m_Renderer || !isValidOID(DVDOID(m_Renderer->keyButtonOID())))
        return;
    // The command is disabled without a project or a menu; one that comes anyway changes nothing.
    if (!m_Project || !isValidOID(m_MenuOID)) {
        canvasCommandAssert("m_Project && m_MenuOID", __LINE__);
        return;
    }
    const DVDOID key = m_Renderer->keyButtonOID();
    DVDMenuInterface menus(*m_Project);
    switch (tag) {
    case 1:
        menus.allignMenuButtonLeft(m_MenuOID, key);
        break;
    case 2:
        menus.allignMenuButtonVerticalCenter(m_MenuOID, key);
        break;
    case 4:
        menus.allignMenuButtonRight(m_MenuOID, key);
        break;
    case 8:
        menus.allignMenuButtonBottom(m_MenuOID, key);
        break;
    case 16:
        menus.allignMenuButtonHorizontalCenter(m_MenuOID, key);
        break;
    case 32:
        menus.allignMenuButtonTop(m_MenuOID, key);
        break;
    default:
        break;
    }
}

void VEZIMenuEditorView::makeButtonsSameSize()
{
    if (!m_Renderer || !isValidOID(DVDOID(m_Renderer->keyButtonOID())))
        return;
    if (!m_Project || !isValidOID(m_MenuOID)) {
        canvasCommandAssert("m_Project && m_MenuOID", __LINE__);
        return;
    }
    DVDMenuInterface(*m_Project).resizeMenuButtonEqual(m_MenuOID, m_Renderer->keyButtonOID());
}

void VEZIMenuEditorView::convertButtonAction(DVDOID object)
{
    if (m_Renderer && isValidOID(object))
        m_Renderer->convertButton(object);
}

void VEZIMenuEditorView::setAsDefaultStyle(DVDOID object, int32_t styleType)
{
    if (!m_Project || !isValidOID(object) || !isValidOID(m_MenuOID))
        return;
    DVDThemeInterface looks(*m_Project);
    // An object without a style of that kind leaves the menu as it is.
    if (const QAVThemePtr style = looks.getTheme(object, styleType))
        looks.applyTheme(m_MenuOID, *style);
}

void VEZIMenuEditorView::createStyle()
{
    if (!m_Project || !m_Renderer || !m_EditorModule)
        return;
    const DVDOID key = m_Renderer->keyButtonOID();
    if (!isValidOID(key))
        return;
    const DVDButtonInterface buttons(*m_Project);
    const int32_t type = buttons.getButtonIsDropZone(key)                                        ? kCanvasDropZoneStyleType
                         : (!buttons.getButtonIsDVDButton(key) && buttons.getButtonIsTextOnly(key)) ? kCanvasTextStyleType
                                                                                                  : kCanvasButtonStyleType;
    m_EditorModule->createQAVStyle(type);
}

void VEZIMenuEditorView::simulate(DVDOID object)
{
    if (!m_EditorModule)
        return;
    const DVDOID target = isValidOID(object) ? object : m_MenuOID;
    if (!isValidOID(target) || !SimulatorModule::simulateItemWithOID(target, m_EditorModule->projectDocument()))
        VEZIShellPanels::shared().beep();
}

void VEZIMenuEditorView::selectAdjacentSubtitleClip(bool forward)
{
    if (!m_Project || !m_OwnerModule)
        return;
    MethodsFromInterfaceLayer ui(*m_Project);
    const DVDOID clip = isValidOID(m_MenuOID) ? ui.getParentIDOfType(m_MenuOID, eDVDSubtitleClip_CLASSID) : 0;
    const DVDOID stream = isValidOID(clip) ? ui.getParentIDOfType(clip, eDVDSubtitleStream_CLASSID) : 0;
    if (!isValidOID(clip) || !isValidOID(stream)) {
        VEZIShellPanels::shared().beep();
        return;
    }
    const DVDStreamInterface streams(*m_Project);
    int32_t index = streams.getStreamClipIndex(stream, clip);
    if (forward) {
        if (index >= int32_t(streams.getNumStreamClips(stream)) - 1) {
            VEZIShellPanels::shared().beep();
            return;
        }
        ++index;
    } else {
        if (index <= 0) {
            VEZIShellPanels::shared().beep();
            return;
        }
        --index;
    }
    ui.setSelected(clip, false);
    const DVDOID next = streams.getStreamClipID(stream, uint32_t(index));
    if (!isValidOID(next))
        return;
    ui.setSelected(next, true);
    if (!VEZIProjectItem::projectItemFromOID(next, *m_Project))
        return;
    if (VEZIProjectDocument* document = m_OwnerModule->projectDocument())
        document->postProjectNotificationName(
            VEZISelectionDidChangeNotification,
            {{VEZISelectionArrayKey, VEZIProjectItem::propertyListRepresentationFromOIDs({next}, *m_Project)}});
    m_OwnerModule->setOID(next);
}

// ---- The overlay window ----

QWidget* VEZIMenuEditorView::showSubviewInOverlayWindow(QWidget* view)
{
    if (!view)
        return nullptr;
    if (m_OverlayWindow)
        removeOverlayWindow();
    auto* window = new VEZIOverlayWindow(this);
    window->setParentWindow(this->window());
    auto* delegate = new VEZIOverlayWindowDelegate;
    delegate->setOverlayWindow(window, m_Project);
    window->setDelegate(delegate);
    window->setContentBoundsSize(_viewSize());
    m_OverlayWindow = window;
    window->setSubview(view);
    return window;
}

void VEZIMenuEditorView::removeOverlayWindow()
{
    if (!QApplication::instance())
        return;
    if (VEZIOverlayWindow* window = m_OverlayWindow) {
        m_OverlayWindow = nullptr;
        VEZIOverlayWindowDelegate* delegate = window->delegate();
        window->setDelegate(nullptr);
        // The renderer owns the subview: it leaves the window before the window goes.
        if (QWidget* subview = window->subview()) {
            window->setSubview(nullptr);
            subview->hide();
            subview->setParent(nullptr);
        }
        delete window;
        delete delegate;
        setFocus(Qt::OtherFocusReason);
    }
}

void VEZIMenuEditorView::placeOverlayWindow()
{
    if (!m_OverlayWindow)
        return;
    m_OverlayWindow->setContentBoundsSize(_viewSize());
    m_OverlayWindow->followCanvas();
}

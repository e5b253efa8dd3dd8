#include "InfoPanes/VEZIButtonColorMappingPIModule.h"
#include "InfoPanes/VEZIInfoPanePropertyNumbers.h"
#include "DataObjects/DVDMessage.h"

#include "CoreUtils/VEZIUserPreferences.h"
#include "DataObjects/DVDMessageHelper.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDButtonInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "DataObjects/adapter/DVDThemeInterface.h"
#include "Runtime/Bundle.h"
#include "Runtime/MainThread.h"
#include "Utilities/VEZITableTexts.h"

namespace {
constexpr int32_t kMenuClassID = 36;

QString menuText(const char* key, const QString& fallback)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane"))
        .localizedString(QString::fromLatin1(key), fallback, QStringLiteral("MenuProperties"));
}
} // namespace

// ---- Button ----

VEZIButtonColorMappingPIModule::~VEZIButtonColorMappingPIModule()
{
    stopObservingMenuAndButton();
}

QString VEZIButtonColorMappingPIModule::getLabel() const
{
    return menuText("Color Settings", QString(""));
}

void VEZIButtonColorMappingPIModule::stopObservingMenuAndButton()
{
    m_menuAndButtonObservers.clear();
    stopObservingColorObjects();
}

void VEZIButtonColorMappingPIModule::setOID(DVDOID newOID)
{
    if (newOID == oid())
        return;
    stopObservingMenuAndButton();
    // The pane base keeps the object and observes it (its changes reach handleOIDChanged).
    VEZIInspectorSubCategoryViewModule::setOID(newOID);
    uint8_t group = 0;
    if (newOID && project()) {
        DVDButtonInterface buttons(*project());
        const DVDOID menu = buttons.getParentIDOfType(newOID, kMenuClassID);
        const DVDOID m = isValidOID(menu) ? menu : 0;
        if (m)
            DVDMenuInterface(*project())
                .addDVDObserver(
                    m_menuAndButtonObservers, [this](const Platform::Notification& note) { handleOIDChanged(note); },
                    eMESSAGE_PROPERTY_CHANGED, m);
        buttons.addDVDObserver(
            m_menuAndButtonObservers, [this](const Platform::Notification& note) { handleButtonChanged(note); },
            eMESSAGE_PROPERTY_CHANGED, newOID);
        followMenuColorObjects(m);
        group = buttons.getButtonGroup(newOID);
        if (isViewLoaded())
            scheduleRefresh(VEZIInspectorSubCategoryViewModule::kRefreshOrder);
    } else {
        followMenuColorObjects(0);
    }
    m_HighlightSetNumber = group;
    setColorSetVars(group);
}

void VEZIButtonColorMappingPIModule::takeButtonGroup()
{
    m_HighlightSetNumber = oid() && project() ? DVDButtonInterface(*project()).getButtonGroup(oid()) : 0;
    setColorSetVars(m_HighlightSetNumber);
}

void VEZIButtonColorMappingPIModule::viewDidLoad()
{
    VEZIColorMappingModule::viewDidLoad();
    takeButtonGroup();
}

void VEZIButtonColorMappingPIModule::handleButtonChanged(const Platform::Notification& note)
{
    if (!oid() || !project() || note.userInfo.isEmpty())
        return;
    if (DVDMessageHelper::getMessageTypeInNotification(note) != eMESSAGE_PROPERTY_CHANGED
        || DVDMessageHelper::getPropertyNameNrInNotification(note) != kButtonGroupProperty)
        return;
    takeButtonGroup();
    refreshAllControls();
}

// ---- Menu ----

VEZIMenuEditorColorMappingTabModule::~VEZIMenuEditorColorMappingTabModule()
{
    stopObservingColorObjects();
}

QString VEZIMenuEditorColorMappingTabModule::getLabel() const
{
    return menuText("Colors", QStringLiteral("Colors"));
}

void VEZIMenuEditorColorMappingTabModule::setOID(DVDOID newOID)
{
    if (newOID == oid())
        return;
    stopObservingColorObjects();
    // The pane base observes the menu itself for handleOIDChanged.
    VEZIInspectorSubCategoryViewModule::setOID(newOID);
    m_SelectionState = VEZIUserPreferences().getRenderingState();
    followMenuColorObjects(project() ? newOID : 0);
    if (newOID && project()) {
        // A menu starts on its first highlight set, and the set cells show it.
        m_HighlightSetNumber = 0;
        m_SelectionColorSet = 0;
        m_ActionColorSet = 1;
    }
}

// ---- The menu editor's Colors tab of a button ----

VEZIMenuEditorButtonColorMappingTabModule::~VEZIMenuEditorButtonColorMappingTabModule()
{
    stopObservingMenu();
    stopObservingColorObjects();
}

QString VEZIMenuEditorButtonColorMappingTabModule::getLabel() const
{
    return menuPropertiesText("Colors");
}

void VEZIMenuEditorButtonColorMappingTabModule::stopObservingMenu()
{
    m_menuObservers.clear();
}

void VEZIMenuEditorButtonColorMappingTabModule::setOID(DVDOID newOID)
{
    if (oid() && newOID == oid())
        return;
    stopObservingMenu();
    if (newOID == oid())
        return;
    // The pane base observes the button itself for handleOIDChanged.
    VEZIInspectorSubCategoryViewModule::setOID(newOID);
    if (!newOID || !project()) {
        followMenuColorObjects(0);
        return;
    }
    // The button lies in its menu's button folder.
    const MethodsFromInterfaceLayer model(*project());
    const DVDOID folder = model.getParentID(newOID);
    const DVDOID menu = isValidOID(folder) ? model.getParentID(folder) : 0;
    const DVDOID m = isValidOID(menu) ? menu : 0;
    if (m)
        model.addDVDObserver(
            m_menuObservers, [this](const Platform::Notification& note) { handleMenuChanged(note); },
            eMESSAGE_PROPERTY_CHANGED, m);
    followMenuColorObjects(m);
    if (isViewLoaded())
        refreshAllControls();
}

void VEZIMenuEditorButtonColorMappingTabModule::refreshAllControls()
{
    if (!oid() || !project())
        return;
    // The highlight-set cells show the set the colour sets belong to.
    m_HighlightSetNumber = DVDButtonInterface(*project()).getButtonGroup(oid());
    setColorSetVars(m_HighlightSetNumber);
    VEZIColorMappingModule::refreshAllControls();
}

void VEZIMenuEditorButtonColorMappingTabModule::handleOIDChanged(const Platform::Notification& note)
{
    if (oid() && !note.userInfo.isEmpty() && DVDMessageHelper::getPropertyNameNrInNotification(note) == kButtonGroupProperty)
        refreshAllControls();
}

void VEZIMenuEditorButtonColorMappingTabModule::handleMenuChanged(const Platform::Notification& note)
{
    if (oid())
        VEZIColorMappingModule::handleOIDChanged(note);
}

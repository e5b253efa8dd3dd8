#include "InfoPanes/VEZIButtonColorMappingPIModule.h"

#include "CoreUtils/VEZIUserPreferences.h"
#include "DataObjects/DVDMessageHelper.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDButtonInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "DataObjects/adapter/DVDThemeInterface.h"
#include "Runtime/Bundle.h"
#include "Runtime/MainThread.h"

namespace {
constexpr int32_t kPropertyChangedMessage = 4;
constexpr int32_t kButtonGroupProperty = 270;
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
    Platform::NotificationCenter& centre = MethodsFromInterfaceLayer::getProjectNotificationCenter();
    for (uint64_t token : m_tokens)
        centre.removeObserver(token);
    m_tokens.clear();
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
        DVDMenuInterface menus(*project());
        const DVDOID menu = buttons.getParentIDOfType(newOID, kMenuClassID);
        const DVDOID m = isValidOID(menu) ? menu : 0;
        m_MenuOID = m_ColorMappingObjectID = m;
        if (m) {
            if (uint64_t t = menus.addDVDObserver(
                    this, [this](const Platform::Notification& note) { handleOIDChanged(note); }, kPropertyChangedMessage, m))
                m_tokens.push_back(t);
        }
        m_ColorPaletteID = m ? menus.getMenuColorPaletteID(m) : 0;
        m_NormalColorInfoID = m ? menus.getMenuColorInfoID(m) : 0;
        m_HighlightInfoID = m ? menus.getMenuHighlightInfoID(m) : 0;
        if (uint64_t t = buttons.addDVDObserver(
                this, [this](const Platform::Notification& note) { handleButtonChanged(note); }, kPropertyChangedMessage, newOID))
            m_tokens.push_back(t);
        observeColorObjects();
        group = buttons.getButtonGroup(newOID);
        if (isViewLoaded())
            scheduleRefresh(VEZIInspectorSubCategoryViewModule::kRefreshOrder);
    } else {
        m_MenuOID = m_ColorMappingObjectID = m_ColorPaletteID = m_HighlightInfoID = m_NormalColorInfoID = 0;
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
    if (DVDMessageHelper::getMessageTypeInNotification(note) != kPropertyChangedMessage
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
    m_ColorMappingObjectID = m_MenuOID = newOID;
    if (newOID && project()) {
        DVDMenuInterface menus(*project());
        m_ColorPaletteID = menus.getMenuColorPaletteID(newOID);
        m_NormalColorInfoID = menus.getMenuColorInfoID(newOID);
        m_HighlightInfoID = menus.getMenuHighlightInfoID(newOID);
        // A menu starts on its first highlight set, and the set cells show it.
        m_HighlightSetNumber = 0;
        m_SelectionColorSet = 0;
        m_ActionColorSet = 1;
        observeColorObjects();
    } else {
        m_MenuOID = m_ColorMappingObjectID = m_ColorPaletteID = m_HighlightInfoID = m_NormalColorInfoID = 0;
    }
}

#include "InfoPanes/VEZIInfoPaneLayersModules.h"
#include "Utilities/KestraneTheme.h"

#include "Controls/VEZISmallControls.h"
#include "DVDUI/DVDPopupButton.h"
#include "DataObjects/DVDChoiceList.h"
#include "DataObjects/DVDMessageHelper.h"
#include "DataObjects/Tools/DVDBitset.h"
#include "DataObjects/adapter/DVDButtonInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "InfoPanes/VEZIInfoPaneCategories.h"
#include "InfoPanes/VEZIInfoPanePanelTableModel.h"
#include "Runtime/Bundle.h"
#include "SlideShow/SlideShowTableViewCells.h"
#include "Utilities/VEZITableTexts.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

constexpr int32_t kLayersMenuClass = 36;
constexpr int32_t kLayersPropertyChanged = 4;
constexpr uint32_t kLayersAssetNr = 7;
constexpr int32_t kLayersOverlayLayerNr = 93;
constexpr int32_t kLayersAlwaysVisibleNr = 95;
constexpr uint32_t kLayersOverlayPictureNr = 105;
constexpr int32_t kLayersEndStateNr = 264;
constexpr int32_t kLayersTimeoutNr = 320;
constexpr uint32_t kLayersTimeoutTargetNr = 321;
constexpr int32_t kLayersNormalStateNr = 492;
constexpr int32_t kLayersActivatedStateNr = 494;
// The project's list of the pictures a layered menu can take as its background.
constexpr int32_t kLayersBackgroundChoices = 45;
constexpr int kLayersTimeoutEndState = 1;
constexpr int kLayersLongestTimeout = 254;

const QString& layersAssetModified()
{
    static const QString name = QStringLiteral("QAVAssociatedAssetWasModifiedNotification");
    return name;
}

QString layersText(const char* key)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane"))
        .localizedString(QString::fromLatin1(key), QString::fromLatin1(key), QStringLiteral("InfoPanes"));
}

QString layersTabText(const char* key)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane"))
        .localizedString(QString::fromLatin1(key), QString(""), QStringLiteral("MenuProperties"));
}

int layersCount(const std::shared_ptr<DVDChoiceList>& list)
{
    return list ? int(list->getNumItems()) : 0;
}

// Rows run from the top layer down.
uint32_t layersItemOfRow(const std::shared_ptr<DVDChoiceList>& list, int row)
{
    return uint32_t(layersCount(list) - row - 1);
}

bool layersIsSeparator(const std::shared_ptr<DVDChoiceList>& list, int row)
{
    return row >= 0 && row < layersCount(list) && list->getItemName(layersItemOfRow(list, row)) == QStringLiteral("-");
}

// A table of layer names and check-box columns answered by value and toggled by toggle.
VEZIInspectorPanelTableModel* layersTable(VEZITableViewForPanels* table, QStringList checkColumns,
                                          const std::shared_ptr<DVDChoiceList>* list,
                                          std::function<bool(int column, uint32_t item)> value,
                                          std::function<void(int column, int row)> toggle)
{
    QStringList columns{QStringLiteral("Name")};
    columns += checkColumns;
    auto* model = new VEZIInspectorPanelTableModel(
        columns, [list] { return layersCount(*list); },
        [list, value, checkColumns](const QString& column, int row) -> QVariant {
            if (row < 0 || row >= layersCount(*list))
                return QVariant();
            const uint32_t item = layersItemOfRow(*list, row);
            if (column == QStringLiteral("Name"))
                return (*list)->getItemName(item);
            return value(int(checkColumns.indexOf(column)), item);
        },
        table);
    model->checkColumns = checkColumns;
    model->toggle = [toggle, checkColumns](const QString& column, int row) { toggle(int(checkColumns.indexOf(column)), row); };
    model->isSeparator = [list](int row) { return layersIsSeparator(*list, row); };
    table->setModel(model);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column <= checkColumns.size(); ++column) {
        table->horizontalHeader()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
        table->setItemDelegateForColumn(column, new SlideShowTableViewButtonCell(table));
    }
    return model;
}

template <class Change>
void layersEdit(VEZIInspectorSubCategoryViewModule* pane, const char* undoKey, Change&& change)
{
    if (pane->project() && pane->oid())
        VEZIInspectorUndoStep(pane->project(), layersText(undoKey), std::forward<Change>(change));
}

} // namespace

// ==== Menu layers ====

VEZIMenuLayersPIModule::VEZIMenuLayersPIModule() = default;

VEZIMenuLayersPIModule::~VEZIMenuLayersPIModule() = default;

QString VEZIMenuLayersPIModule::getLabel() const
{
    return layersTabText("General");
}

QWidget* VEZIMenuLayersPIModule::makeView()
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("VEZIInspectorLayeredMenuLayersViewModule"));
    auto* outer = new QVBoxLayout(view);
    outer->setContentsMargins(8, 6, 8, 6);

    auto* pictures = new QFormLayout;
    m_BackgroundPopup = new DVDPopupButton(view);
    m_BackgroundPopup->setObjectName(QStringLiteral("m_BackgroundPopup"));
    pictures->addRow(layersText("BackgroundPictureLabel"), m_BackgroundPopup);
    m_OverlayPopup = new DVDPopupButton(view);
    m_OverlayPopup->setObjectName(QStringLiteral("m_OverlayPopup"));
    pictures->addRow(layersText("OverlayPictureLabel"), m_OverlayPopup);
    outer->addLayout(pictures);

    // The two tables share the height; the divider keeps room for both.
    m_SplitView = new QSplitter(Qt::Vertical, view);
    m_SplitView->setObjectName(QStringLiteral("m_SplitView"));
    m_SplitView->setChildrenCollapsible(false);
    auto* background = new QGroupBox(layersText("BackgroundLayersBox"), m_SplitView);
    background->setMinimumHeight(kSplitTopMinimum);
    auto* backgroundLayout = new QVBoxLayout(background);
    m_BackgroundTableView = new VEZITableViewForPanels(background);
    m_BackgroundTableView->setObjectName(QStringLiteral("m_BackgroundTableView"));
    m_backgroundModel = layersTable(
        m_BackgroundTableView, {QStringLiteral("Visible")}, &m_BackgroundLayerList,
        [this](int, uint32_t item) {
            const auto bits = project() && oid() ? DVDMenuInterface(*project()).getSelectedBackgroundLayers(oid()) : nullptr;
            return bits && bits->get(item);
        },
        [this](int, int row) { toggleBackgroundLayer(row); });
    backgroundLayout->addWidget(m_BackgroundTableView, 1);
    auto* allRow = new QHBoxLayout;
    auto* all = new QPushButton(layersText("SelectAllLayers"), background);
    all->setObjectName(QStringLiteral("selectAllBackgroundLayers"));
    auto* none = new QPushButton(layersText("DeselectAllLayers"), background);
    none->setObjectName(QStringLiteral("deselectAllBackgroundLayers"));
    allRow->addStretch(1);
    allRow->addWidget(all);
    allRow->addWidget(none);
    backgroundLayout->addLayout(allRow);
    auto* overlay = new QGroupBox(layersText("OverlayLayerBox"), m_SplitView);
    overlay->setMinimumHeight(kSplitBottomMinimum);
    auto* overlayLayout = new QVBoxLayout(overlay);
    m_OverlayTableView = new VEZITableViewForPanels(overlay);
    m_OverlayTableView->setObjectName(QStringLiteral("m_OverlayTableView"));
    m_overlayModel = layersTable(
        m_OverlayTableView, {QStringLiteral("Visible")}, &m_OverlayLayerList,
        [this](int, uint32_t item) { return project() && oid() && DVDMenuInterface(*project()).getSelectedOverlayLayer(oid()) == item; },
        [this](int, int row) { chooseOverlayLayer(row); });
    overlayLayout->addWidget(m_OverlayTableView, 1);
    m_SplitView->addWidget(background);
    m_SplitView->addWidget(overlay);
    outer->addWidget(m_SplitView, 1);

    auto* end = new QFormLayout;
    m_EndStatePopup = new QComboBox(view);
    m_EndStatePopup->setObjectName(QStringLiteral("m_EndStatePopup"));
    const std::pair<const char*, int> states[] = {{"EndStateStill", 0}, {"EndStateTimeout", 1}, {"EndStateLoop", 2}};
    for (const auto& [key, code] : states)
        m_EndStatePopup->addItem(layersText(key), code);
    end->addRow(layersText("EndStateLabel"), m_EndStatePopup);
    m_TimeoutSecondsText = new QLineEdit(view);
    m_TimeoutSecondsText->setObjectName(QStringLiteral("m_TimeoutSecondsText"));
    m_TimeoutSecondsText->setMaximumWidth(60);
    end->addRow(layersText("TimeoutLabel"), m_TimeoutSecondsText);
    m_TimeoutActionPopup = new DVDPopupButton(view);
    m_TimeoutActionPopup->setObjectName(QStringLiteral("m_TimeoutActionPopup"));
    end->addRow(layersText("TimeoutActionLabel"), m_TimeoutActionPopup);
    outer->addLayout(end);

    QObject::connect(all, &QPushButton::clicked, view, [this] { setAllBackgroundLayers(true); });
    QObject::connect(none, &QPushButton::clicked, view, [this] { setAllBackgroundLayers(false); });
    QObject::connect(m_EndStatePopup, &QComboBox::activated, view, [this](int index) {
        if (!m_refreshing)
            setEndState(index);
    });
    QObject::connect(m_TimeoutSecondsText, &QLineEdit::editingFinished, view, [this] {
        if (!m_refreshing && m_TimeoutSecondsText->isModified())
            setSeconds();
    });
    view->resize(320, 560);
    return view;
}

void VEZIMenuLayersPIModule::viewDidLoad()
{
    VEZIInspectorSubCategoryViewModule::viewDidLoad();
    refreshAllControls();
}

void VEZIMenuLayersPIModule::setOID(DVDOID newOID)
{
    if (project() && newOID != oid()) {
        DVDMenuInterface menus(*project());
        m_BackgroundLayerList = newOID ? menus.getBackgroundLayerList(newOID) : nullptr;
        m_OverlayLayerList = newOID ? menus.getOverlayLayerList(newOID) : nullptr;
    }
    VEZIInspectorSubCategoryViewModule::setOID(newOID);
    observeMenuAsset();
}

void VEZIMenuLayersPIModule::observeMenuAsset()
{
    m_assetObservation.reset();
    if (project() && isValidOID(oid()))
        if (const void* menu = MethodsFromInterfaceLayer(*project()).getObjectPtr(oid()))
            m_assetObservation = Platform::NotificationCenter::defaultCenter().addObserver(
                this, layersAssetModified(), menu, [this](const Platform::Notification&) {
                    if (project() && oid()) {
                        // The picture file changed: its layers may have too.
                        DVDMenuInterface menus(*project());
                        m_BackgroundLayerList = menus.getBackgroundLayerList(oid());
                        m_OverlayLayerList = menus.getOverlayLayerList(oid());
                        refreshAllControls();
                    }
                });
}

void VEZIMenuLayersPIModule::handleOIDChanged(const Platform::Notification& note)
{
    if (!oid() || !project() || !isViewLoaded())
        return;
    DVDMenuInterface menus(*project());
    switch (DVDMessageHelper::getPropertyNameNrInNotification(note)) {
    case int32_t(kLayersAssetNr):
        m_BackgroundLayerList = menus.getBackgroundLayerList(oid());
        m_backgroundModel->reload();
        break;
    case kLayersAlwaysVisibleNr: reloadTables(); break;
    case kLayersOverlayLayerNr: m_overlayModel->reload(); break;
    case int32_t(kLayersOverlayPictureNr):
        m_OverlayLayerList = menus.getOverlayLayerList(oid());
        m_overlayModel->reload();
        break;
    case kLayersEndStateNr:
    case kLayersTimeoutNr:
    case int32_t(kLayersTimeoutTargetNr): refreshEndStateControls(); break;
    default: break;
    }
}

void VEZIMenuLayersPIModule::refreshAllControls()
{
    if (!oid() || !project() || !isViewLoaded())
        return;
    refreshEndStateControls();
    refreshBackgroundPopup();
    refreshOverlayPopup();
    reloadTables();
}

void VEZIMenuLayersPIModule::reloadTables()
{
    if (m_backgroundModel)
        m_backgroundModel->reload();
    if (m_overlayModel)
        m_overlayModel->reload();
}

void VEZIMenuLayersPIModule::refreshEndStateControls()
{
    if (!oid() || !project() || !m_EndStatePopup)
        return;
    DVDMenuInterface menus(*project());
    const int endState = menus.getMenuPlaybackEndState(oid());
    const bool timeout = endState == kLayersTimeoutEndState;
    const bool was = std::exchange(m_refreshing, true);
    m_EndStatePopup->setCurrentIndex(m_EndStatePopup->findData(endState));
    m_TimeoutSecondsText->setText(timeout ? QString::number(menus.getMenuTimeoutValue(oid())) : QString());
    m_TimeoutSecondsText->setModified(false);
    m_TimeoutSecondsText->setEnabled(timeout);
    m_TimeoutActionPopup->setEnabled(timeout);
    if (timeout) {
        m_TimeoutActionPopup->setParentID(oid(), kLayersTimeoutTargetNr, project());
        m_TimeoutActionPopup->refreshButton();
    }
    m_refreshing = was;
}

void VEZIMenuLayersPIModule::refreshBackgroundPopup()
{
    if (oid() && project() && m_BackgroundPopup)
        m_BackgroundPopup->setParentID(oid(), kLayersAssetNr, project(), project()->getChoiceList(kLayersBackgroundChoices));
}

void VEZIMenuLayersPIModule::refreshOverlayPopup()
{
    if (oid() && project() && m_OverlayPopup)
        m_OverlayPopup->setParentID(oid(), kLayersOverlayPictureNr, project());
}

void VEZIMenuLayersPIModule::setEndState(int index)
{
    if (!m_EndStatePopup || index < 0)
        return;
    const int endState = m_EndStatePopup->itemData(index).toInt();
    if (project() && oid() && DVDMenuInterface(*project()).getMenuPlaybackEndState(oid()) != endState)
        layersEdit(this, "MenuChangeUndo", [&] { DVDMenuInterface(*project()).setMenuPlaybackEndState(oid(), endState); });
}

void VEZIMenuLayersPIModule::setSeconds()
{
    if (!project() || !oid() || !m_TimeoutSecondsText)
        return;
    bool number = false;
    const qlonglong typed = m_TimeoutSecondsText->text().trimmed().toLongLong(&number);
    if (number) {
        const auto seconds = uint8_t(std::clamp<qlonglong>(typed, 0, kLayersLongestTimeout));
        DVDMenuInterface menus(*project());
        if (menus.getMenuTimeoutValue(oid()) != seconds)
            layersEdit(this, "MenuChangeUndo", [&] { menus.setMenuTimeoutValue(oid(), seconds); });
    }
    refreshEndStateControls();
}

void VEZIMenuLayersPIModule::toggleBackgroundLayer(int row)
{
    if (!project() || !oid() || row < 0 || row >= layersCount(m_BackgroundLayerList))
        return;
    DVDMenuInterface menus(*project());
    const auto current = menus.getSelectedBackgroundLayers(oid());
    auto bits = current ? current->clone() : DVDBitset::createDVDBitset();
    bits->toggle(layersItemOfRow(m_BackgroundLayerList, row));
    layersEdit(this, "MenuChangeUndo", [&] { menus.setSelectedBackgroundLayers(oid(), bits); });
}

void VEZIMenuLayersPIModule::setAllBackgroundLayers(bool on)
{
    if (!project() || !oid())
        return;
    DVDMenuInterface menus(*project());
    const auto current = menus.getSelectedBackgroundLayers(oid());
    auto bits = current ? current->clone() : DVDBitset::createDVDBitset();
    for (int layer = 0; layer < layersCount(m_BackgroundLayerList); ++layer)
        bits->set(uint32_t(layer), on);
    if (!current || !current->isEqual(bits.get()))
        layersEdit(this, "MenuChangeUndo", [&] { menus.setSelectedBackgroundLayers(oid(), bits); });
}

void VEZIMenuLayersPIModule::chooseOverlayLayer(int row)
{
    if (!project() || !oid() || row < 0 || row >= layersCount(m_OverlayLayerList))
        return;
    const uint32_t item = layersItemOfRow(m_OverlayLayerList, row);
    DVDMenuInterface menus(*project());
    // The checked row is the overlay already: unchecking it leaves the menu one overlay layer.
    if (menus.getSelectedOverlayLayer(oid()) == item) {
        m_overlayModel->reload();
        return;
    }
    layersEdit(this, "MenuChangeUndo", [&] { menus.setSelectedOverlayLayer(oid(), item); });
}

// ==== Button layers ====

VEZIButtonLayersPIModule::VEZIButtonLayersPIModule() = default;

VEZIButtonLayersPIModule::~VEZIButtonLayersPIModule()
{
    m_observations.clear();
    m_assetObservation.reset();
}

QString VEZIInspectorLayeredButtonLayersViewModule::getLabel() const
{
    return layersTabText("Layers");
}

QString VEZIMenuEditorButtonLayersTabModule::getLabel() const
{
    return menuPropertiesText("Layers");
}

QWidget* VEZIButtonLayersPIModule::makeView()
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("VEZIInspectorLayeredButtonLayersViewModule"));
    auto* outer = new QVBoxLayout(view);
    outer->setContentsMargins(8, 6, 8, 6);
    m_ButtonLayersTableView = new VEZITableViewForPanels(view);
    m_ButtonLayersTableView->setObjectName(QStringLiteral("m_ButtonLayersTableView"));
    m_model = layersTable(
        m_ButtonLayersTableView, {QStringLiteral("Normal"), QStringLiteral("Selected"), QStringLiteral("Activated")},
        &m_ButtonLayerList,
        [this](int state, uint32_t item) {
            if (!project() || !oid())
                return false;
            DVDButtonInterface buttons(*project());
            const auto bits = state == 0   ? buttons.getSelectedButtonLayersInNormalMode(oid())
                              : state == 1 ? buttons.getSelectedButtonLayersInSelectedMode(oid())
                                           : buttons.getSelectedButtonLayersInActivatedMode(oid());
            return bits && bits->get(item);
        },
        [this](int state, int row) { toggleLayer(state, row); });
    setColumnHeaderImages();
    outer->addWidget(m_ButtonLayersTableView, 1);
    view->resize(320, 400);
    return view;
}

void VEZIButtonLayersPIModule::setColumnHeaderImages()
{
    // Each state column's header shows the state's image, and its tip names the state.
    const char* tips[] = {"NormalColumnToolTipKey", "SelectedColumnToolTipKey", "ActivatedColumnToolTipKey"};
    for (int state = 0; state < 3; ++state) {
        m_model->headerImages.insert(state + 1, KestraneTheme::image(KestraneTheme::kLayerStateColumnImages, state));
        m_model->headerToolTips.insert(state + 1, layersText(tips[state]));
    }
}

void VEZIButtonLayersPIModule::viewDidLoad()
{
    VEZIInspectorSubCategoryViewModule::viewDidLoad();
    reloadTable();
}

void VEZIButtonLayersPIModule::setOID(DVDOID newOID)
{
    if (newOID != oid()) {
        m_observations.clear();
        m_assetObservation.reset();
        m_MenuOID = 0;
        m_ButtonLayerList.reset();
        if (newOID && project()) {
            MethodsFromInterfaceLayer ui(*project());
            const DVDOID menu = ui.getParentIDOfType(newOID, kLayersMenuClass);
            m_ButtonLayerList = DVDButtonInterface(*project()).getButtonLayerList(newOID);
            if (isValidOID(menu)) {
                m_MenuOID = menu;
                m_observations.observe(project(), this, kLayersPropertyChanged, menu,
                                       [this](const Platform::Notification& note) { handleMenuChanged(note); });
                if (const void* object = ui.getObjectPtr(menu))
                    m_assetObservation = Platform::NotificationCenter::defaultCenter().addObserver(
                        this, layersAssetModified(), object, [this](const Platform::Notification&) {
                            if (project() && oid())
                                m_ButtonLayerList = DVDButtonInterface(*project()).getButtonLayerList(oid());
                            reloadTable();
                        });
            }
        }
    }
    // The base observes the button itself.
    VEZIInspectorSubCategoryViewModule::setOID(newOID);
    reloadTable();
}

void VEZIButtonLayersPIModule::handleMenuChanged(const Platform::Notification& note)
{
    if (!oid() || !project() || DVDMessageHelper::getPropertyNameNrInNotification(note) != int32_t(kLayersAssetNr))
        return;
    m_ButtonLayerList = DVDButtonInterface(*project()).getButtonLayerList(oid());
    reloadTable();
}

void VEZIButtonLayersPIModule::handleOIDChanged(const Platform::Notification& note)
{
    if (!oid())
        return;
    const int32_t property = DVDMessageHelper::getPropertyNameNrInNotification(note);
    if (property >= kLayersNormalStateNr && property <= kLayersActivatedStateNr)
        reloadTable();
}

void VEZIButtonLayersPIModule::refreshAllControls()
{
    reloadTable();
}

void VEZIButtonLayersPIModule::reloadTable()
{
    if (m_model)
        m_model->reload();
}

void VEZIButtonLayersPIModule::toggleLayer(int state, int row)
{
    if (!project() || !oid() || state < 0 || state > 2 || row < 0 || row >= layersCount(m_ButtonLayerList))
        return;
    DVDButtonInterface buttons(*project());
    const auto current = state == 0   ? buttons.getSelectedButtonLayersInNormalMode(oid())
                         : state == 1 ? buttons.getSelectedButtonLayersInSelectedMode(oid())
                                      : buttons.getSelectedButtonLayersInActivatedMode(oid());
    auto bits = current ? current->clone() : DVDBitset::createDVDBitset();
    bits->toggle(layersItemOfRow(m_ButtonLayerList, row));
    layersEdit(this, "ButtonChangeUndo", [&] {
        if (state == 0)
            buttons.setSelectedButtonLayersInNormalMode(oid(), bits);
        else if (state == 1)
            buttons.setSelectedButtonLayersInSelectedMode(oid(), bits);
        else
            buttons.setSelectedButtonLayersInActivatedMode(oid(), bits);
    });
}

void VEZIRegisterInspectorLayerPaneClasses()
{
    VEZIRegisterInspectorPaneClass(QStringLiteral("VEZIInspectorLayeredMenuLayersViewModule"),
                                   [](const VEZIInspectorPaneEntry&) { return new VEZIInspectorLayeredMenuLayersViewModule; });
    VEZIRegisterInspectorPaneClass(QStringLiteral("VEZIInspectorLayeredButtonLayersViewModule"),
                                   [](const VEZIInspectorPaneEntry&) { return new VEZIInspectorLayeredButtonLayersViewModule; });
    VEZIRegisterInspectorPaneClass(QStringLiteral("VEZIMenuEditorButtonLayersTabModule"),
                                   [](const VEZIInspectorPaneEntry&) { return new VEZIMenuEditorButtonLayersTabModule; });
}

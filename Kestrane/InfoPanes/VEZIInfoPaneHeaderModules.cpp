#include "InfoPanes/VEZIInfoPaneHeaderModules.h"
#include "Utilities/VEZITableTexts.h"
#include "InfoPanes/VEZIInfoPanePropertyNumbers.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/DVDMessage.h"

#include "DVDUI/DVDPopupButton.h"
#include "DVDUI/DVDProviderFormatter.h"
#include "DataObjects/DVDMessageHelper.h"
#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDAssetInterface.h"
#include "DataObjects/adapter/DVDButtonInterface.h"
#include "DataObjects/adapter/DVDClipInterface.h"
#include "DataObjects/adapter/DVDMarkerInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/DVDSubtitlePropInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "DataObjects/Tools/DVDBitset.h"
#include "Glaze/Glaze.h"
#include "InfoPanes/QAVStringFormatter.h"
#include "InfoPanes/VEZIInfoPaneCategories.h"
#include "InfoPanes/VEZIInfoPaneViewModules.h"
#include "Runtime/Bundle.h"
#include "Runtime/Format.h"
#include "ScriptEditor/VEZIScriptCommandCount.h"
#include "Utilities/QAVAdditions.h"
#include "Utilities/VEZIInfoPaneUtilities.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>

namespace {

constexpr int32_t kChildMovedMessage = 208;

constexpr int32_t kAssetProperty = 7;
constexpr int32_t kJumpWhenFinishedProperty = 83;
constexpr int32_t kStartupActionProperty = 125;
constexpr int32_t kEndJumpProperty = 249;
constexpr int32_t kCommandTypeProperty = 293;
constexpr int32_t kButtonTextProperty = 352;
constexpr int32_t kHasShadowProperty = 495;
constexpr int32_t kOrgFileSizeProperty = 532;
constexpr int32_t kOrgFileModDateProperty = 533;

constexpr int32_t kStoryEntryClass = 49;

int32_t changedProperty(const Platform::Notification& note)
{
    return DVDMessageHelper::getPropertyNameNrInNotification(note);
}

// The header's frame: a form with a little margin, named after the layout it stands for.
QFormLayout* headerForm(QWidget* view, const QString& name)
{
    view->setObjectName(name);
    auto* form = new QFormLayout(view);
    form->setContentsMargins(8, 6, 8, 6);
    form->setVerticalSpacing(3);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    return form;
}

Glaze::TextField* nameField(QWidget* parent, QFormLayout* form)
{
    auto* field = new Glaze::TextField(parent);
    field->setObjectName(QStringLiteral("Name"));
    form->addRow(infoPaneText("NameLabel"), field);
    return field;
}

void giveLengthLimit(Glaze::TextField* field, unsigned length)
{
    auto formatter = std::make_unique<QAVStringFormatter>();
    formatter->setMaxLength(length);
    field->setFormatter(std::move(formatter));
}

QLabel* valueLabel(QWidget* parent, QFormLayout* form, const char* labelKey, const QString& name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow(infoPaneText(labelKey), label);
    return label;
}

DVDPopupButton* popUp(QWidget* parent, QFormLayout* form, const char* labelKey, const QString& name)
{
    auto* button = new DVDPopupButton(parent);
    button->setObjectName(name);
    form->addRow(infoPaneText(labelKey), button);
    return button;
}

// Editing the field ends with Return or when it loses the keyboard; either sends the action.
template <class Action>
void onNameEdited(Glaze::TextField* field, QObject* context, Action action)
{
    QObject::connect(field, &QLineEdit::editingFinished, context, [field, action] { action(field->text()); });
}

// Runs change as one named undo step of the project.
template <class Change>
void undoStep(VEZIProject* project, const QString& name, Change change)
{
    const DVDUndoFrameScope frame(project->getUndoManager(), name);
    change();
}

void showText(Glaze::TextField* field, const QString& value)
{
    if (field && field->text() != value)
        field->setText(value);
}

// A multi-line field in which Return adds a line break to the text rather than ending the edit.
QPlainTextEdit* multiLineField(QWidget* parent, const QString& name)
{
    auto* field = new QPlainTextEdit(parent);
    field->setObjectName(name);
    field->setTabChangesFocus(true);
    field->setMaximumHeight(field->fontMetrics().lineSpacing() * 3 + 12);
    return field;
}

void setPlainText(QPlainTextEdit* field, const QString& value)
{
    if (field->toPlainText() != value)
        field->setPlainText(value);
}

// The object's stored name, shown in its header's name field.
void showStoredName(VEZIProject* project, DVDOID object, Glaze::TextField* field)
{
    if (object && project)
        showText(field, MethodsFromInterfaceLayer(*project).getPropertyName(object));
}

// A typed name stored as one undo step; an unchanged name writes nothing. True when it was stored.
bool storeNameInOneStep(VEZIProject* project, DVDOID object, const QString& name)
{
    if (!object || !project)
        return false;
    MethodsFromInterfaceLayer layer(*project);
    if (layer.getPropertyName(object) == name)
        return false;
    undoStep(project, infoPaneText("NameUndo"), [&] { layer.setPropertyName(object, name); });
    return true;
}

} // namespace

void VEZIInspectorLimitNameLength(Glaze::TextField* field)
{
    giveLengthLimit(field, VEZIInspectorNameHeaderModule::kMaxNameLength);
}

void VEZIInspectorShowStoredName(VEZIProject* project, DVDOID object, Glaze::TextField* field)
{
    showStoredName(project, object, field);
}

bool VEZIInspectorStoreName(VEZIProject* project, DVDOID object, const QString& name)
{
    return storeNameInOneStep(project, object, name);
}

// ---- Name header ----

VEZIInspectorNameHeaderModule::~VEZIInspectorNameHeaderModule() = default;

QString VEZIInspectorNameHeaderModule::getLabel() const
{
    return infoPaneText("Header");
}

QWidget* VEZIInspectorNameHeaderModule::makeView()
{
    auto* view = new QWidget;
    QFormLayout* form = headerForm(view, m_nibName.isEmpty() ? QStringLiteral("VEZIInspectorNameHeaderModule") : m_nibName);
    m_NameText = nameField(view, form);
    addRows(form);
    onNameEdited(m_NameText, view, [this](const QString& name) { setName(name); });
    return view;
}

void VEZIInspectorNameHeaderModule::viewDidLoad()
{
    VEZIInspectorSubCategoryViewModule::viewDidLoad();
    giveLengthLimit(m_NameText, kMaxNameLength);
    if (oid())
        refreshAllControls();
}

void VEZIInspectorNameHeaderModule::refreshAllControls()
{
    showStoredName(project(), oid(), m_NameText);
}

bool VEZIInspectorNameHeaderModule::storeName(const QString& name)
{
    return storeNameInOneStep(project(), oid(), name);
}

void VEZIInspectorNameHeaderModule::setName(const QString& name)
{
    if (name.isEmpty())
        refreshAllControls();
    else
        storeName(name);
}

void VEZIInspectorNameHeaderModule::handleOIDChanged(const Platform::Notification& note)
{
    if (!oid())
        return;
    if (changedProperty(note) == kNameProperty)
        VEZIInspectorNameHeaderModule::refreshAllControls();
}

QWidget* VEZIInspectorNameHeaderModule::firstKeyView() const
{
    return m_NameText && !m_NameText->isReadOnly() ? m_NameText : nullptr;
}

// ---- Marker header ----

void VEZIInspectorMarkerHeaderModule::addRows(QFormLayout* form)
{
    m_JumpWhenFinishedPopUp = popUp(form->parentWidget(), form, "EndJumpLabel", QStringLiteral("EndJump"));
}

void VEZIInspectorMarkerHeaderModule::setOID(DVDOID newOID)
{
    if (newOID && newOID != oid() && project())
        m_IsStoryEntry = MethodsFromInterfaceLayer(*project()).getClassID(newOID) == kStoryEntryClass;
    VEZIInspectorNameHeaderModule::setOID(newOID);
}

void VEZIInspectorMarkerHeaderModule::refreshAllControls()
{
    VEZIInspectorNameHeaderModule::refreshAllControls();
    refreshJumpPopup();
}

void VEZIInspectorMarkerHeaderModule::handleOIDChanged(const Platform::Notification& note)
{
    if (!oid())
        return;
    VEZIInspectorNameHeaderModule::handleOIDChanged(note);
    if (changedProperty(note) == kMarkerTypeProperty)
        refreshJumpPopup();
}

void VEZIInspectorMarkerHeaderModule::refreshJumpPopup()
{
    if (!oid() || !project() || !m_JumpWhenFinishedPopUp)
        return;
    if (!m_IsStoryEntry) {
        const std::shared_ptr<DVDBitset> type = DVDMarkerInterface(*project()).getMarkerType(oid());
        // Only a chapter ends with a jump. Showing another kind of marker never changes it.
        m_JumpWhenFinishedPopUp->setEnabled(type && type->get(0));
    }
    m_JumpWhenFinishedPopUp->setParentID(oid(), kEndJumpProperty, project());
}

// ---- Asset header ----

void VEZIInspectorAssetHeaderModule::addRows(QFormLayout* form)
{
    m_AssetFilenameText = valueLabel(form->parentWidget(), form, "FileLabel", QStringLiteral("AssetFilename"));
    m_AssetFilenameText->setMinimumWidth(1);
    m_AssetFilenameText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_SizeText = valueLabel(form->parentWidget(), form, "SizeLabel", QStringLiteral("Size"));
}

void VEZIInspectorAssetHeaderModule::refreshAllControls()
{
    VEZIInspectorNameHeaderModule::refreshAllControls();
    refreshSize();
    refreshAssetFilename();
}

void VEZIInspectorAssetHeaderModule::handleOIDChanged(const Platform::Notification& note)
{
    if (!oid())
        return;
    VEZIInspectorNameHeaderModule::handleOIDChanged(note);
    const int32_t property = changedProperty(note);
    if (property == kOrgFileSizeProperty || property == kOrgFileModDateProperty)
        refreshSize();
}

void VEZIInspectorAssetHeaderModule::refreshSize()
{
    if (!oid() || !project() || !m_SizeText)
        return;
    DVDAssetInterface assets(*project());
    const QString onDisc = VEZIInspectorUtilities::formatSize(assets.getAssetSize(oid()));
    uint64_t fileSize = 0;
    if (DVDAsset* asset = assets.assetObj(oid()))
        asset->getSavedFileInfo(&fileSize, nullptr);
    // What the disc takes of a converted asset (a photo made a still, a sound made DVD audio) is said
    // to be the converted size, with the file's own beside it.
    const QString ofFile = fileSize ? VEZIInspectorUtilities::formatSize(fileSize) : QString();
    m_SizeText->setText(ofFile.isEmpty() || ofFile == onDisc || assets.getAssetSize(oid()) == 0
                            ? onDisc
                            : infoPaneText("ConvertedAssetSize").arg(onDisc, ofFile));
}

namespace {

// The last path component, cut at its end with an ellipsis when the field is too narrow; the whole
// name is the tool tip.
void showFileName(QLabel* field, const QString& path)
{
    const QString name = path.isEmpty() ? QString() : QFileInfo(path).fileName();
    field->setToolTip(name);
    field->setProperty("fullText", name);
    const int width = std::max(field->width(), 120);
    field->setText(field->fontMetrics().elidedText(name, Qt::ElideRight, width));
}

} // namespace

void VEZIInspectorAssetHeaderModule::refreshAssetFilename()
{
    if (oid() && project() && m_AssetFilenameText)
        showFileName(m_AssetFilenameText, DVDAssetInterface(*project()).getAssetFileName(oid()));
}

// ---- Clip header ----

void VEZIInspectorClipHeaderModule::refreshAllControls()
{
    VEZIInspectorNameHeaderModule::refreshAllControls();
    refreshClipSize();
    refreshClipAssetFilename();
}

void VEZIInspectorClipHeaderModule::handleOIDChanged(const Platform::Notification& note)
{
    if (!oid())
        return;
    VEZIInspectorNameHeaderModule::handleOIDChanged(note);
    if (changedProperty(note) == kSizeProperty)
        refreshClipSize();
}

void VEZIInspectorClipHeaderModule::refreshClipSize()
{
    if (oid() && project() && m_SizeText)
        m_SizeText->setText(VEZIInspectorUtilities::formatSize(DVDClipInterface(*project()).getClipSize(oid())));
}

void VEZIInspectorClipHeaderModule::refreshClipAssetFilename()
{
    if (!oid() || !project() || !m_AssetFilenameText)
        return;
    const DVDOID asset = DVDClipInterface(*project()).getClipAssetID(oid());
    showFileName(m_AssetFilenameText, isValidOID(asset) ? DVDAssetInterface(*project()).getAssetFileName(asset) : QString());
}

// ---- Script header ----

void VEZIInspectorScriptHeaderModule::addRows(QFormLayout* form)
{
    m_CommandsUsedText = valueLabel(form->parentWidget(), form, "CommandsUsedLabel", QStringLiteral("CommandsUsed"));
    m_CommandsFreeText = valueLabel(form->parentWidget(), form, "CommandsFreeLabel", QStringLiteral("CommandsFree"));
}

void VEZIInspectorScriptHeaderModule::refreshAllControls()
{
    if (!oid() || !project())
        return;
    VEZIInspectorNameHeaderModule::refreshAllControls();
    if (!m_CommandsUsedText)
        return;
    const int used = int(VEZIScriptCommandCount(*project(), oid()));
    m_CommandsUsedText->setText(Platform::stringWithFormat(QStringLiteral("%d"), used));
    m_CommandsFreeText->setText(Platform::stringWithFormat(QStringLiteral("%d"), kMaxScriptCommands - used));
    // Past the limit the counts are in the warning red; otherwise they are the panel's own text colour
    // (the label's palette inherited again), whatever the panel's ground.
    const bool over = used > kMaxScriptCommands;
    for (QLabel* label : {m_CommandsUsedText, m_CommandsFreeText}) {
        QPalette palette;
        if (over) {
            palette = label->palette();
            palette.setColor(QPalette::WindowText, QAVAdditions::invalidTextColor());
        }
        label->setPalette(palette);
    }
}

// ---- Button header ----

VEZIInspectorButtonHeaderModule::~VEZIInspectorButtonHeaderModule() = default;

QString VEZIInspectorButtonHeaderModule::getLabel() const
{
    return infoPaneText("Header");
}

QWidget* VEZIInspectorButtonHeaderModule::makeView()
{
    auto* view = new QWidget;
    QFormLayout* form = headerForm(view, QStringLiteral("VEZIInspectorButtonHeaderModule"));
    m_NameText = nameField(view, form);
    m_ButtonNumberText = valueLabel(view, form, "ButtonNumberLabel", QStringLiteral("ButtonNumber"));
    m_JumpTargetPopup = popUp(view, form, "JumpTargetLabel", QStringLiteral("JumpTarget"));
    m_JumpTargetPopup->setUndoName(infoPaneText("ButtonChangeUndo"));
    onNameEdited(m_NameText, view, [this](const QString& name) { setName(name); });
    return view;
}

void VEZIInspectorButtonHeaderModule::viewDidLoad()
{
    VEZIInspectorSubCategoryViewModule::viewDidLoad();
    giveLengthLimit(m_NameText, VEZIInspectorNameHeaderModule::kMaxNameLength);
    if (oid())
        refreshAllControls();
}

void VEZIInspectorButtonHeaderModule::observeMenu(DVDOID menu)
{
    if (!project() || menu == m_observedMenu)
        return;
    MethodsFromInterfaceLayer layer(*project());
    if (m_observedMenu) {
        layer.removeDVDObserver(m_observers, eMESSAGE_CHILD_ADDED, m_observedMenu);
        layer.removeDVDObserver(m_observers, kChildMovedMessage, m_observedMenu);
        m_observedMenu = 0;
    }
    if (!isValidOID(menu))
        return;
    layer.addDVDObserver(
        m_observers, [this](const Platform::Notification& note) { _handleButtonConverted(note); }, eMESSAGE_CHILD_ADDED,
        menu);
    layer.addDVDObserver(
        m_observers, [this](const Platform::Notification& note) { _handleButtonMoved(note); }, kChildMovedMessage,
        menu);
    m_observedMenu = menu;
}

void VEZIInspectorButtonHeaderModule::setOID(DVDOID newOID)
{
    // The menu stays observed when the header lets go of its button: a button converted to another
    // kind leaves the header without an object, and the menu's new child is then shown.
    if (newOID && newOID != oid() && project())
        observeMenu(MethodsFromInterfaceLayer(*project()).getParentIDOfType(newOID, eDVDMenu_CLASSID));
    VEZIInspectorSubCategoryViewModule::setOID(newOID);
}

void VEZIInspectorButtonHeaderModule::refreshAllControls()
{
    refreshName();
    if (oid() && project() && m_JumpTargetPopup)
        m_JumpTargetPopup->setParentID(oid(), kJumpWhenActivatedProperty, project());
    refreshButtonNumber();
}

void VEZIInspectorButtonHeaderModule::refreshName()
{
    showStoredName(project(), oid(), m_NameText);
}

void VEZIInspectorButtonHeaderModule::refreshButtonNumber()
{
    if (!oid() || !project() || !m_ButtonNumberText)
        return;
    const DVDOID menu = MethodsFromInterfaceLayer(*project()).getParentIDOfType(oid(), eDVDMenu_CLASSID);
    const int32_t index = isValidOID(menu) ? DVDMenuInterface(*project()).getMenuDVDButtonIndex(menu, oid()) : -1;
    m_ButtonNumberText->setText(Platform::stringWithFormat(QStringLiteral("%d"), index + 1));
}

void VEZIInspectorButtonHeaderModule::setName(const QString& name)
{
    if (name.isEmpty()) {
        refreshName();
        return;
    }
    storeNameInOneStep(project(), oid(), name);
}

void VEZIInspectorButtonHeaderModule::handleOIDChanged(const Platform::Notification& note)
{
    if (!oid())
        return;
    const int32_t property = changedProperty(note);
    if (property == kAssetProperty || property == kNameProperty)
        refreshAllControls();
}

void VEZIInspectorButtonHeaderModule::_handleButtonConverted(const Platform::Notification& note)
{
    if (oid() || !project() || !getBaseViewModule())
        return;
    const DVDOID child = DVDMessageHelper::getOIDFromChildPropertyInNotification(note);
    MethodsFromInterfaceLayer layer(*project());
    if (isValidOID(child) && layer.isValid(child) && layer.isSelected(child))
        getBaseViewModule()->loadCategory(child);
}

void VEZIInspectorButtonHeaderModule::_handleButtonMoved(const Platform::Notification& note)
{
    if (oid() && DVDMessageHelper::getOIDFromChildPropertyInNotification(note) == oid())
        refreshAllControls();
}

// ---- Menu header ----

QString VEZIInspectorMenuHeaderModule::getLabel() const
{
    return infoPaneText("Header");
}

QWidget* VEZIInspectorMenuHeaderModule::makeView()
{
    auto* view = new QWidget;
    QFormLayout* form = headerForm(view, QStringLiteral("VEZIInspectorMenuHeaderModule"));
    m_NameText = nameField(view, form);
    m_EstimatedSizeText = valueLabel(view, form, "EstimatedSizeLabel", QStringLiteral("EstimatedSize"));
    m_BackgroundPopup = popUp(view, form, "BackgroundLabel", QStringLiteral("Background"));
    onNameEdited(m_NameText, view, [this](const QString& name) { setName(name); });
    return view;
}

void VEZIInspectorMenuHeaderModule::viewDidLoad()
{
    VEZIInspectorSubCategoryViewModule::viewDidLoad();
    giveLengthLimit(m_NameText, VEZIInspectorNameHeaderModule::kMaxNameLength);
    if (oid())
        refreshAllControls();
}

void VEZIInspectorMenuHeaderModule::refreshName()
{
    showStoredName(project(), oid(), m_NameText);
}

void VEZIInspectorMenuHeaderModule::refreshAllControls()
{
    refreshName();
    if (!oid() || !project() || !m_BackgroundPopup)
        return;
    m_BackgroundPopup->setParentID(oid(), kAssetProperty, project());
    m_EstimatedSizeText->setText(VEZIInspectorUtilities::formatSize(DVDMenuInterface(*project()).getMenuSize(oid())));
}

void VEZIInspectorMenuHeaderModule::setName(const QString& name)
{
    if (name.isEmpty()) {
        refreshName();
        return;
    }
    storeNameInOneStep(project(), oid(), name);
}

void VEZIInspectorMenuHeaderModule::handleOIDChanged(const Platform::Notification& note)
{
    if (!oid())
        return;
    const int32_t property = changedProperty(note);
    if (property == kAssetProperty || property == kNameProperty || property == kSizeProperty)
        refreshAllControls();
}

// ---- Layered menu header ----

QString VEZIInspectorLayeredMenuHeaderModule::getLabel() const
{
    return infoPaneText("Header");
}

QWidget* VEZIInspectorLayeredMenuHeaderModule::makeView()
{
    auto* view = new QWidget;
    QFormLayout* form = headerForm(view, QStringLiteral("VEZIInspectorLayeredMenuHeaderModule"));
    m_NameText = nameField(view, form);
    m_EstimatedSizeText = valueLabel(view, form, "EstimatedSizeLabel", QStringLiteral("EstimatedSize"));
    onNameEdited(m_NameText, view, [this](const QString& name) { setName(name); });
    return view;
}

void VEZIInspectorLayeredMenuHeaderModule::viewDidLoad()
{
    VEZIInspectorSubCategoryViewModule::viewDidLoad();
    giveLengthLimit(m_NameText, VEZIInspectorNameHeaderModule::kMaxNameLength);
    if (oid())
        refreshAllControls();
}

void VEZIInspectorLayeredMenuHeaderModule::refreshAllControls()
{
    if (!oid() || !project())
        return;
    showText(m_NameText, MethodsFromInterfaceLayer(*project()).getPropertyName(oid()));
    if (m_EstimatedSizeText)
        m_EstimatedSizeText->setText(VEZIInspectorUtilities::formatSize(DVDMenuInterface(*project()).getMenuSize(oid())));
}

void VEZIInspectorLayeredMenuHeaderModule::setName(const QString& name)
{
    if (name.isEmpty()) {
        refreshAllControls();
        return;
    }
    storeNameInOneStep(project(), oid(), name);
}

void VEZIInspectorLayeredMenuHeaderModule::handleOIDChanged(const Platform::Notification& note)
{
    if (!oid())
        return;
    const int32_t property = changedProperty(note);
    if (property == kNameProperty || property == kSizeProperty)
        refreshAllControls();
}

// ---- Project header ----

QString VEZIInspectorProjectHeaderModule::getLabel() const
{
    return infoPaneText("Header");
}

QString VEZIInspectorProjectHeaderModule::_postOrthogonalizeVolumeText(const QString& value)
{
    static const QString kKept = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    QString kept;
    kept.reserve(value.size());
    for (const QChar c : value)
        if (kKept.contains(c))
            kept.append(c);
    return kept;
}

QWidget* VEZIInspectorProjectHeaderModule::makeView()
{
    auto* view = new QWidget;
    QFormLayout* form = headerForm(view, QStringLiteral("VEZIInspectorProjectHeaderModule"));
    m_NameText = nameField(view, form);
    m_SizeText = valueLabel(view, form, "SizeLabel", QStringLiteral("Size"));
    m_FirstPlayPopup = popUp(view, form, "FirstPlayLabel", QStringLiteral("FirstPlay"));
    m_FirstPlayPopup->setUndoName(infoPaneText("FirstPlayUndo"));
    QObject::connect(m_NameText, &QLineEdit::textEdited, view, [this] { controlTextDidChange(); });
    onNameEdited(m_NameText, view, [this](const QString& name) { setName(name); });
    return view;
}

void VEZIInspectorProjectHeaderModule::viewDidLoad()
{
    VEZIInspectorSubCategoryViewModule::viewDidLoad();
    m_NameText->setFormatter(std::make_unique<DVDProviderFormatter>());
    if (oid())
        refreshAllControls();
}

void VEZIInspectorProjectHeaderModule::controlTextDidChange()
{
    const QString filtered = _postOrthogonalizeVolumeText(m_NameText->text());
    if (filtered != m_NameText->text())
        m_NameText->setText(filtered);
}

void VEZIInspectorProjectHeaderModule::_refreshName()
{
    // As the field's value, which its formatter shows (and shows again when it is installed).
    if (m_NameText && oid() && project())
        m_NameText->setObjectValue(MethodsFromInterfaceLayer(*project()).getPropertyName(oid()));
}

void VEZIInspectorProjectHeaderModule::refreshAllControls()
{
    _refreshName();
    if (!oid() || !project() || !m_SizeText)
        return;
    m_SizeText->setText(VEZIInspectorUtilities::formatSize(MethodsFromInterfaceLayer(*project()).getPropertySize(oid())));
    m_FirstPlayPopup->setParentID(oid(), kStartupActionProperty, project());
}

void VEZIInspectorProjectHeaderModule::setName(const QString& name)
{
    if (name.isEmpty()) {
        _refreshName();
        return;
    }
    storeNameInOneStep(project(), oid(), name);
}

void VEZIInspectorProjectHeaderModule::handleOIDChanged(const Platform::Notification& note)
{
    if (!oid())
        return;
    const int32_t property = changedProperty(note);
    if (property == kNameProperty || property == kSizeProperty || property == kStartupActionProperty)
        refreshAllControls();
}

// ---- Track header ----

QString VEZIInspectorTrackHeaderModule::getLabel() const
{
    return infoPaneText("Header");
}

QWidget* VEZIInspectorTrackHeaderModule::makeView()
{
    auto* view = new QWidget;
    QFormLayout* form = headerForm(view, m_nibName.isEmpty() ? QStringLiteral("VEZIInspectorTrackHeaderModule") : m_nibName);
    m_NameText = nameField(view, form);
    // A story's layout has no size: a story plays its track's chapters and takes no room of its own.
    if (m_SubCategoryID == kTrackSubCategory)
        m_SizeText = valueLabel(view, form, "SizeLabel", QStringLiteral("Size"));
    m_JumpWhenFinishedPopUp = popUp(view, form, "EndJumpLabel", QStringLiteral("JumpWhenFinished"));
    onNameEdited(m_NameText, view, [this](const QString& name) { setName(name); });
    return view;
}

void VEZIInspectorTrackHeaderModule::viewDidLoad()
{
    VEZIInspectorSubCategoryViewModule::viewDidLoad();
    giveLengthLimit(m_NameText, VEZIInspectorNameHeaderModule::kMaxNameLength);
    if (oid())
        refreshAllControls();
}

void VEZIInspectorTrackHeaderModule::setOID(DVDOID newOID)
{
    if (!newOID && oid() && m_JumpWhenFinishedPopUp)
        m_JumpWhenFinishedPopUp->setParentID(0, kJumpWhenFinishedProperty, project());
    VEZIInspectorSubCategoryViewModule::setOID(newOID);
}

void VEZIInspectorTrackHeaderModule::refreshAllControls()
{
    if (!oid())
        return;
    refreshName();
    refreshJumpPopup();
    refreshTrackSize();
}

void VEZIInspectorTrackHeaderModule::refreshName()
{
    showStoredName(project(), oid(), m_NameText);
}

void VEZIInspectorTrackHeaderModule::refreshJumpPopup()
{
    if (oid() && project() && m_JumpWhenFinishedPopUp)
        m_JumpWhenFinishedPopUp->setParentID(oid(), kJumpWhenFinishedProperty, project());
}

void VEZIInspectorTrackHeaderModule::refreshTrackSize()
{
    if (m_SubCategoryID == kTrackSubCategory && oid() && project() && m_SizeText)
        m_SizeText->setText(VEZIInspectorUtilities::formatSize(DVDTrackInterface(*project()).getTrackSize(oid())));
}

void VEZIInspectorTrackHeaderModule::setName(const QString& name)
{
    if (name.isEmpty()) {
        refreshName();
        return;
    }
    if (project() && MethodsFromInterfaceLayer(*project()).getObjectPtr(oid()))
        storeNameInOneStep(project(), oid(), name);
}

void VEZIInspectorTrackHeaderModule::handleOIDChanged(const Platform::Notification& note)
{
    if (!oid())
        return;
    switch (changedProperty(note)) {
    case kNameProperty: refreshName(); break;
    case kSizeProperty: refreshTrackSize(); break;
    case kJumpWhenFinishedProperty: refreshJumpPopup(); break;
    default: break;
    }
}

// ---- Text button header ----

QString VEZIInspectorTextButtonHeaderModule::getLabel() const
{
    return infoPaneText("Header");
}

QWidget* VEZIInspectorTextButtonHeaderModule::makeView()
{
    auto* view = new QWidget;
    QFormLayout* form = headerForm(view, QStringLiteral("VEZIInspectorTextButtonHeaderModule"));
    m_ButtonTextField = multiLineField(view, QStringLiteral("ButtonText"));
    form->addRow(infoPaneText("TextLabel"), m_ButtonTextField);
    m_DropShadowCheckbox = new QCheckBox(infoPaneText("DropShadow"), view);
    m_DropShadowCheckbox->setObjectName(QStringLiteral("DropShadow"));
    form->addRow(QString(), m_DropShadowCheckbox);
    QObject::connect(m_ButtonTextField, &QPlainTextEdit::textChanged, view, [this] { controlTextDidChange(); });
    QObject::connect(m_DropShadowCheckbox, &QCheckBox::clicked, view, [this](bool on) { setDropShadowState(on); });
    return view;
}

void VEZIInspectorTextButtonHeaderModule::viewDidLoad()
{
    VEZIInspectorSubCategoryViewModule::viewDidLoad();
    if (oid())
        refreshAllControls();
}

void VEZIInspectorTextButtonHeaderModule::refreshAllControls()
{
    if (!project() || !oid())
        return;
    refreshButtonText();
    refreshDropShadowCheckbox();
}

void VEZIInspectorTextButtonHeaderModule::refreshButtonText()
{
    if (!project() || !oid() || !m_ButtonTextField)
        return;
    m_refreshing = true;
    setPlainText(m_ButtonTextField, DVDButtonInterface(*project()).getButtonText(oid()).string());
    m_refreshing = false;
}

void VEZIInspectorTextButtonHeaderModule::refreshDropShadowCheckbox()
{
    if (project() && oid() && m_DropShadowCheckbox)
        m_DropShadowCheckbox->setChecked(DVDButtonInterface(*project()).getButtonHasTextShadow(oid()));
}

void VEZIInspectorTextButtonHeaderModule::controlTextDidChange()
{
    if (m_refreshing || !project() || !oid())
        return;
    const QString value = m_ButtonTextField->toPlainText();
    DVDButtonInterface buttons(*project());
    if (buttons.getButtonText(oid()).string() != value)
        undoStep(project(), infoPaneText("TextUndo"), [&] { buttons.setButtonText(oid(), value); });
}

void VEZIInspectorTextButtonHeaderModule::setDropShadowState(bool on)
{
    if (project() && oid())
        undoStep(project(), infoPaneText("DropShadow"), [&] { DVDButtonInterface(*project()).setButtonHasTextShadow(oid(), on); });
}

void VEZIInspectorTextButtonHeaderModule::handleOIDChanged(const Platform::Notification& note)
{
    if (!oid())
        return;
    const int32_t property = changedProperty(note);
    if (property == kButtonTextProperty)
        refreshButtonText();
    else if (property == kHasShadowProperty)
        refreshDropShadowCheckbox();
}

// ---- Subtitle clip header ----

VEZIInspectorSubtitleClipHeaderModule::~VEZIInspectorSubtitleClipHeaderModule() = default;

QString VEZIInspectorSubtitleClipHeaderModule::getLabel() const
{
    return infoPaneText("Header");
}

QWidget* VEZIInspectorSubtitleClipHeaderModule::makeView()
{
    auto* view = new QWidget;
    QFormLayout* form = headerForm(view, QStringLiteral("VEZIInspectorSubtitleClipHeaderModule"));
    m_SubtitleText = multiLineField(view, QStringLiteral("SubtitleText"));
    form->addRow(infoPaneText("TextLabel"), m_SubtitleText);
    QObject::connect(m_SubtitleText, &QPlainTextEdit::textChanged, view, [this] { controlTextDidChange(); });
    return view;
}

void VEZIInspectorSubtitleClipHeaderModule::viewDidLoad()
{
    VEZIInspectorSubCategoryViewModule::viewDidLoad();
    if (oid())
        refreshAllControls();
}

QWidget* VEZIInspectorSubtitleClipHeaderModule::firstKeyView() const
{
    return m_SubtitleText;
}

DVDOID VEZIInspectorSubtitleClipHeaderModule::subtitleStream() const
{
    if (!oid() || !project())
        return 0;
    const DVDOID stream = MethodsFromInterfaceLayer(*project()).getParentIDOfType(oid(), eDVDSubtitleStream_CLASSID);
    return isValidOID(stream) ? stream : 0;
}

void VEZIInspectorSubtitleClipHeaderModule::stopObservingSubtitle()
{
    if (!project())
        return;
    MethodsFromInterfaceLayer layer(*project());
    if (m_SubtitlePropID)
        layer.removeDVDObserver(m_observers, eMESSAGE_PROPERTY_CHANGED, m_SubtitlePropID);
    if (m_observedStream)
        layer.removeDVDObserver(m_observers, eMESSAGE_PROPERTY_CHANGED, m_observedStream);
    m_observedStream = 0;
}

void VEZIInspectorSubtitleClipHeaderModule::setOID(DVDOID newOID)
{
    if (newOID != oid()) {
        stopObservingSubtitle();
        m_SubtitlePropID = 0;
        if (newOID && project()) {
            MethodsFromInterfaceLayer layer(*project());
            m_SubtitlePropID = DVDClipInterface(*project()).getClipSubtitlePropID(newOID);
            if (isValidOID(m_SubtitlePropID))
                layer.addDVDObserver(
                    m_observers,
                    [this](const Platform::Notification& note) {
                        if (changedProperty(note) == kSubtitleStringProperty)
                            refreshName();
                    },
                    eMESSAGE_PROPERTY_CHANGED, m_SubtitlePropID);
            const DVDOID stream = layer.getParentIDOfType(newOID, eDVDSubtitleStream_CLASSID);
            if (isValidOID(stream)) {
                layer.addDVDObserver(
                    m_observers,
                    [this](const Platform::Notification& note) {
                        if (changedProperty(note) == kStreamAttributeProperty)
                            refreshLockedState();
                    },
                    eMESSAGE_PROPERTY_CHANGED, stream);
                m_observedStream = stream;
            }
        }
    }
    VEZIInspectorSubCategoryViewModule::setOID(newOID);
    if (newOID)
        refreshName();
}

void VEZIInspectorSubtitleClipHeaderModule::refreshAllControls()
{
    refreshName();
    refreshLockedState();
}

void VEZIInspectorSubtitleClipHeaderModule::refreshName()
{
    if (!project() || !m_SubtitleText)
        return;
    QString value("");
    if (isValidOID(m_SubtitlePropID))
        value = DVDSubtitlePropInterface(*project()).getSubPropAttribString(m_SubtitlePropID).string();
    m_refreshing = true;
    setPlainText(m_SubtitleText, value);
    m_refreshing = false;
}

void VEZIInspectorSubtitleClipHeaderModule::refreshLockedState()
{
    if (!project() || !m_SubtitleText)
        return;
    const DVDOID stream = subtitleStream();
    m_SubtitleText->setEnabled(!stream || !DVDStreamInterface(*project()).isStreamLocked(stream));
}

void VEZIInspectorSubtitleClipHeaderModule::controlTextDidChange()
{
    if (m_refreshing || !project() || !oid() || !isValidOID(m_SubtitlePropID))
        return;
    const QString value = m_SubtitleText->toPlainText();
    DVDSubtitlePropInterface subtitles(*project());
    if (subtitles.getSubPropAttribString(m_SubtitlePropID).string() != value)
        undoStep(project(), infoPaneText("TextUndo"), [&] { subtitles.setSubPropString(m_SubtitlePropID, value); });
}

// ---- Script editor header ----

QString VEZIInspectorScriptEditorHeaderModule::getLabel() const
{
    return infoPaneText("Header");
}

QWidget* VEZIInspectorScriptEditorHeaderModule::makeView()
{
    auto* view = new QWidget;
    QFormLayout* form = headerForm(view, QStringLiteral("VEZIInspectorScriptEditorHeaderModule"));
    m_CommandPopup = popUp(view, form, "CommandLabel", QStringLiteral("Command"));
    return view;
}

void VEZIInspectorScriptEditorHeaderModule::viewDidLoad()
{
    VEZIInspectorSubCategoryViewModule::viewDidLoad();
    if (oid())
        refreshAllControls();
}

void VEZIInspectorScriptEditorHeaderModule::refreshAllControls()
{
    if (oid() && project() && m_CommandPopup)
        m_CommandPopup->setParentID(oid(), kCommandTypeProperty, project());
}

// ---- Registration ----

void VEZIRegisterInspectorHeaderClasses()
{
    VEZIRegisterInspectorPaneClass(QStringLiteral("VEZIInspectorNameHeaderModule"), [](const VEZIInspectorPaneEntry& entry) {
        return new VEZIInspectorNameHeaderModule(entry.viewName);
    });
    VEZIRegisterInspectorPaneClass(QStringLiteral("VEZIInspectorMarkerHeaderModule"),
                                   [](const VEZIInspectorPaneEntry&) { return new VEZIInspectorMarkerHeaderModule; });
    VEZIRegisterInspectorPaneClass(QStringLiteral("VEZIInspectorAssetHeaderModule"),
                                   [](const VEZIInspectorPaneEntry&) { return new VEZIInspectorAssetHeaderModule; });
    VEZIRegisterInspectorPaneClass(QStringLiteral("VEZIInspectorClipHeaderModule"), [](const VEZIInspectorPaneEntry& entry) {
        return new VEZIInspectorClipHeaderModule(entry.viewName);
    });
    VEZIRegisterInspectorPaneClass(QStringLiteral("VEZIInspectorScriptHeaderModule"),
                                   [](const VEZIInspectorPaneEntry&) { return new VEZIInspectorScriptHeaderModule; });
    VEZIRegisterInspectorPaneClass(QStringLiteral("VEZIInspectorButtonHeaderModule"),
                                   [](const VEZIInspectorPaneEntry&) { return new VEZIInspectorButtonHeaderModule; });
    VEZIRegisterInspectorPaneClass(QStringLiteral("VEZIInspectorMenuHeaderModule"),
                                   [](const VEZIInspectorPaneEntry&) { return new VEZIInspectorMenuHeaderModule; });
    VEZIRegisterInspectorPaneClass(QStringLiteral("VEZIInspectorLayeredMenuHeaderModule"),
                                   [](const VEZIInspectorPaneEntry&) { return new VEZIInspectorLayeredMenuHeaderModule; });
    VEZIRegisterInspectorPaneClass(QStringLiteral("VEZIInspectorProjectHeaderModule"),
                                   [](const VEZIInspectorPaneEntry&) { return new VEZIInspectorProjectHeaderModule; });
    VEZIRegisterInspectorPaneClass(QStringLiteral("VEZIInspectorTrackHeaderModule"), [](const VEZIInspectorPaneEntry& entry) {
        return new VEZIInspectorTrackHeaderModule(entry.subCategoryID.value_or(VEZIInspectorTrackHeaderModule::kTrackSubCategory),
                                                  entry.viewName);
    });
    VEZIRegisterInspectorPaneClass(QStringLiteral("VEZIInspectorTextButtonHeaderModule"),
                                   [](const VEZIInspectorPaneEntry&) { return new VEZIInspectorTextButtonHeaderModule; });
    VEZIRegisterInspectorPaneClass(QStringLiteral("VEZIInspectorSubtitleClipHeaderModule"),
                                   [](const VEZIInspectorPaneEntry&) { return new VEZIInspectorSubtitleClipHeaderModule; });
    VEZIRegisterInspectorPaneClass(QStringLiteral("VEZIInspectorScriptEditorHeaderModule"),
                                   [](const VEZIInspectorPaneEntry&) { return new VEZIInspectorScriptEditorHeaderModule; });
}

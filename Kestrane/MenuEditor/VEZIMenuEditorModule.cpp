#include "MenuEditor/VEZIMenuEditorModule.h"

#include "CoreUtils/VEZIUserPreferences.h"
#include "DVDUI/DVDPopupButton.h"
#include "DVDUtils/Canvases/QAVRenderCanvas.h"
#include "DVDUtils/MenuRenderer/QAVMenuRenderer.h"
#include "DVDUtils/MenuRenderer/VEZIMenuAlignment.h"
#include "DVDUtils/Rendering/QAVRendererImpl.h"
#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/DVDMessageHelper.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "MenuEditor/VEZIMenuEditorPlaybackController.h"
#include "MenuEditor/ScrollView.h"
#include "MenuEditor/VEZIMenuEditorView.h"
#include "NorvSupport/NorvInterface/NorvResponderChain.h"
#include "Palettes/VEZIThemePaletteController.h"
#include "Runtime/Bundle.h"
#include "Runtime/UserDefaults.h"
#include "VEZIDocumentController.h"
#include "VEZIMissingAssetsAlert.h"
#include "VEZIProjectDocument.h"
#include "VEZIShellPanels.h"
#include "Utilities/VEZIItemListLayout.h"
#include "Utilities/VEZIProjectItem.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLayout>
#include <QMenu>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <tuple>

namespace {

// The bar under the canvas: its controls side by side at the width each asks for, going on to a
// new line where the bar is too narrow for the next one, so no label is cut.
class VEZIMenuEditorBarLayout : public VEZIItemListLayout {
public:
    explicit VEZIMenuEditorBarLayout(QWidget* parent) : VEZIItemListLayout(parent) { setSpacing(4); }
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return place(QRect(0, 0, width, 0), false); }
    void setGeometry(const QRect& rect) override
    {
        QLayout::setGeometry(rect);
        place(rect, true);
    }
    QSize sizeHint() const override
    {
        // One line of every control.
        const QMargins m = contentsMargins();
        int width = 0, height = 0;
        for (QLayoutItem* item : m_items) {
            if (item->isEmpty())
                continue;
            width += (width ? spacing() : 0) + item->sizeHint().width();
            height = std::max(height, item->sizeHint().height());
        }
        return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
    }
    QSize minimumSize() const override
    {
        // The widest control; the rest go on to further lines.
        const QMargins m = contentsMargins();
        QSize size;
        for (QLayoutItem* item : m_items)
            if (!item->isEmpty())
                size = size.expandedTo(item->sizeHint());
        return size + QSize(m.left() + m.right(), m.top() + m.bottom());
    }

private:
    // Lays the controls out in the rectangle (or only measures); the height they take.
    int place(const QRect& rect, bool apply) const
    {
        const QRect area = rect.marginsRemoved(contentsMargins());
        int x = area.x(), y = area.y(), lineHeight = 0;
        for (QLayoutItem* item : m_items) {
            if (item->isEmpty())
                continue;
            const QSize hint = item->sizeHint();
            if (x > area.x() && x + hint.width() > area.right() + 1) {
                x = area.x();
                y += lineHeight + spacing();
                lineHeight = 0;
            }
            if (apply)
                item->setGeometry(QRect(QPoint(x, y), hint));
            x += hint.width() + spacing();
            lineHeight = std::max(lineHeight, hint.height());
        }
        const QMargins m = contentsMargins();
        return y + lineHeight - rect.y() + m.bottom();
    }
};

constexpr int32_t kMenuEditorPropertyChanged = 4;
constexpr int32_t kMenuEditorNameProperty = 101;
constexpr uint32_t kMenuEditorCurrentLanguageProperty = 39;

QString menuEditorText(const QString& table, const QString& key, const QString& fallback = QString())
{
    return Platform::Bundle::named(QStringLiteral("Kestrane")).localizedString(key, fallback, table);
}

// The menu selector refills itself from the disc's menus whenever it is about to pop up.
class VEZIMenuSelectorPopup : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> willPopup;
    void showPopup() override
    {
        if (willPopup)
            willPopup();
        QComboBox::showPopup();
    }
};

// Resizes the canvas with the scroll area's viewport.
class VEZIMenuCanvasSizer : public QObject {
public:
    VEZIMenuCanvasSizer(VEZIMenuEditorView* canvas, QObject* parent) : QObject(parent), m_canvas(canvas) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (m_canvas && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
            m_canvas->resizeViewToSettings();
        return false;
    }

private:
    QPointer<VEZIMenuEditorView> m_canvas;
};

} // namespace

QList<int32_t> VEZIMenuEditorModule::editableTypes()
{
    return {eDVDMenu_CLASSID};
}

void VEZIMenuEditorModule::registerModuleClass()
{
    QAVModule::registerModuleClass(className(), [] { return new VEZIMenuEditorModule; }, {editableTypes(), true});
}

VEZIMenuEditorModule* VEZIMenuEditorModule::currentMenuEditorModule()
{
    VEZIProjectDocument* document = VEZIDocumentController::sharedDocumentController().currentDocument();
    return document ? dynamic_cast<VEZIMenuEditorModule*>(QAVModule::editorForDocument(className(), document, false))
                    : nullptr;
}

VEZIMenuEditorModule::VEZIMenuEditorModule() : QAVEditorModule(className())
{
    m_MenuRenderer = std::make_unique<QAVMenuRenderer>();
    m_PlaybackClient = std::make_unique<VEZIMenuRendererPlaybackClient>(*m_MenuRenderer);
    m_AutoAssignShortCutKey =
        menuEditorText(QStringLiteral("ShortCutKeys"), QStringLiteral("AutoAssignDisplayShortCutKey"), QStringLiteral(""))
            .toLower();
    setLabel(name());
    registerAction(QStringLiteral("toggleMenuPlayback:"), [this](QObject*) { toggleMenuPlayback(nullptr); });
    registerAction(QStringLiteral("addSubmenuWithMenuButton:"), [this](QObject*) { addSubmenuWithMenuButton(); });
    registerAction(QStringLiteral("addTrackWithMenuButton:"), [this](QObject*) { addTrackWithMenuButton(); });
    registerAction(QStringLiteral("addSlideshowWithMenuButton:"), [this](QObject*) { addSlideshowWithMenuButton(); });
    registerAction(QStringLiteral("copy:"), [this](QObject*) { copy(); });
    registerAction(QStringLiteral("cut:"), [this](QObject*) { cut(); });
    registerAction(QStringLiteral("paste:"), [this](QObject*) { paste(); });
    registerAction(QStringLiteral("doAutoAssign:"), [this](QObject*) { doAutoAssign(); });
    buildEditorView();
    // The renderer draws on the canvas through a view canvas; it binds itself to the view.
    m_canvas = QAVRenderCanvasFactory::createCanvas(
        QStringLiteral("QAVOpenGLViewCanvas"), {{QStringLiteral("view"), QVariant::fromValue<QAVCanvasHostView*>(m_menuView.data())}});
    m_MenuRenderer->setCanvas(m_canvas);
    observeNotifications();
    applyViewDefaults();
}

VEZIMenuEditorModule::~VEZIMenuEditorModule()
{
    stopObservingNotifications();
    m_menuObservers.clear();
    if (m_PlaybackController)
        m_PlaybackController->stop();
    m_PlaybackController.reset();
    // The renderer lets go of the canvas (and so of the view) before the view goes.
    m_MenuRenderer.reset();
    if (m_canvas)
        m_canvas->release();
    m_canvas = nullptr;
    if (m_menuView)
        m_menuView->setEditorModule(nullptr);
    delete m_TabHeaderBox.data();
}

void VEZIMenuEditorModule::canvasViewWillBeDestroyed()
{
    stopObservingNotifications();
    if (m_PlaybackController)
        m_PlaybackController->stop();
    m_IsPlaying = false;
    if (m_MenuRenderer) {
        if (m_MenuRenderer->isPlaying())
            m_MenuRenderer->stop();
        m_MenuRenderer->setCanvas(nullptr);
    }
    if (m_canvas)
        m_canvas->release();
    m_canvas = nullptr;
    m_menuView = nullptr;
}

void VEZIMenuEditorModule::canvasContextWasCreated()
{
    if (!m_MenuRenderer || !m_Project || !isValidOID(m_CurrentMenu) || m_needsSetupDisplay)
        return;
    if (m_IsPlaying)
        _handleStopPlayback();
    m_MenuRenderer->setMenu(0, m_Project);
    _setupDisplay();
}

void VEZIMenuEditorModule::stopObservingNotifications()
{
    m_observers.clear();
}

QString VEZIMenuEditorModule::name() const
{
    return menuEditorText(QStringLiteral("AppGeneral"), QStringLiteral("Menu Editor Label"));
}

QWidget* VEZIMenuEditorModule::tabAccessoryView()
{
    return m_TabHeaderBox;
}

QStringList VEZIMenuEditorModule::localModuleActions() const
{
    return {QStringLiteral("toggleMenuPlayback:"), QStringLiteral("copy:"), QStringLiteral("cut:"),
            QStringLiteral("paste:")};
}

VEZIMenuEditorView* VEZIMenuEditorModule::canvasView() const
{
    return m_menuView;
}

QWidget* VEZIMenuEditorModule::canvasWidget() const
{
    return m_menuView;
}

// ---- Views ----

void VEZIMenuEditorModule::buildEditorView()
{
    auto* editor = new QWidget;
    auto* column = new QVBoxLayout(editor);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The canvas with its rulers, centred in the area above the bar (the scroll view places itself).
    auto* canvasArea = new QWidget(editor);
    canvasArea->setBackgroundRole(QPalette::Dark);
    canvasArea->setAutoFillBackground(true);
    auto* rulers = new ScrollView(canvasArea);
    m_ScrollArea = rulers;
    m_menuView = new VEZIMenuEditorView;
    m_menuView->setEditorModule(this);
    rulers->setDocumentView(m_menuView);
    m_ScrollArea->viewport()->installEventFilter(new VEZIMenuCanvasSizer(m_menuView, m_ScrollArea));
    column->addWidget(canvasArea, 1);

    auto* bar = new QWidget(editor);
    auto* row = new VEZIMenuEditorBarLayout(bar);
    row->setContentsMargins(4, 2, 4, 2);
    QSizePolicy barPolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    barPolicy.setHeightForWidth(true);
    bar->setSizePolicy(barPolicy);
    auto* states = new QButtonGroup(bar);
    states->setExclusive(true);
    const char* stateTitles[] = {"Normal", "Selected", "Activated"};
    for (int tag = 0; tag < 3; ++tag) {
        auto* cell = new QToolButton(bar);
        cell->setText(QString::fromLatin1(stateTitles[tag]));
        cell->setCheckable(true);
        cell->setProperty("tag", tag);
        states->addButton(cell, tag);
        row->addWidget(cell);
        m_buttonStateMatrix.push_back(cell);
        QObject::connect(cell, &QToolButton::clicked, cell, [tag] { setButtonDisplayState(tag); });
    }
    m_startStopButton = new QToolButton(bar);
    m_startStopButton->setText(QStringLiteral("Play"));
    m_startStopButton->setCheckable(true);
    QObject::connect(m_startStopButton, &QToolButton::clicked, m_startStopButton,
                     [this] { toggleMenuPlayback(m_startStopButton); });
    row->addWidget(m_startStopButton);
    const auto check = [&](const char* title) {
        auto* box = new QCheckBox(QString::fromLatin1(title), bar);
        row->addWidget(box);
        return box;
    };
    m_safeTitleCheckBox = check("Title Safe");
    m_safeActionCheckBox = check("Action Safe");
    m_buttonOutlinesCheckBox = check("Outlines");
    m_gridCheckBox = check("Guides");
    QObject::connect(m_safeTitleCheckBox, &QCheckBox::clicked, bar,
                     [](bool on) { VEZIUserPreferences().setShowTVSafeArea(on); });
    QObject::connect(m_safeActionCheckBox, &QCheckBox::clicked, bar,
                     [](bool on) { VEZIUserPreferences().setShowActionSafeArea(on); });
    QObject::connect(m_buttonOutlinesCheckBox, &QCheckBox::clicked, bar,
                     [](bool on) { VEZIUserPreferences().setShowButtonOutlinesFlag(on); });
    QObject::connect(m_gridCheckBox, &QCheckBox::clicked, bar, [] {
        VEZIUserPreferences prefs;
        prefs.setShowGuidesFlag(!prefs.getShowGuidesFlag());
    });
    m_DoAutoAssignButton = new QToolButton(bar);
    m_DoAutoAssignButton->setText(QStringLiteral("Auto Assign"));
    QObject::connect(m_DoAutoAssignButton, &QToolButton::clicked, bar, [this] { doAutoAssign(); });
    row->addWidget(m_DoAutoAssignButton);
    m_ContinuousAutoAssignButton = new QToolButton(bar);
    m_ContinuousAutoAssignButton->setText(QStringLiteral("Continuous"));
    m_ContinuousAutoAssignButton->setCheckable(true);
    QObject::connect(m_ContinuousAutoAssignButton, &QToolButton::clicked, bar,
                     [this](bool on) { toggleContinuousAutoAssign(!on); });
    row->addWidget(m_ContinuousAutoAssignButton);
    const std::pair<const char*, void (QAVMenuRenderer::*)()> arrange[] = {
        {"To Back", &QAVMenuRenderer::sendSelectionToBack},
        {"To Front", &QAVMenuRenderer::sendSelectionToFront},
        {"Backward", &QAVMenuRenderer::sendSelectionBackward},
        {"Forward", &QAVMenuRenderer::sendSelectionForward}};
    for (const auto& [title, command] : arrange) {
        auto* button = new QToolButton(bar);
        button->setText(QString::fromLatin1(title));
        QObject::connect(button, &QToolButton::clicked, bar, [this, command = command] {
            if (m_MenuRenderer && isValidOID(m_CurrentMenu))
                (m_MenuRenderer.get()->*command)();
        });
        row->addWidget(button);
        m_ArrangeButtons.push_back(button);
    }
    // A submenu, a slideshow or a track, each with a button on this menu that jumps to it.
    const std::tuple<QToolButton**, const char*, const char*, void (VEZIMenuEditorModule::*)()> adders[] = {
        {&m_AddSubmenuButton, "+Menu", "Add a submenu with a button", &VEZIMenuEditorModule::addSubmenuWithMenuButton},
        {&m_AddSlideshowButton, "+Slides", "Add a slideshow with a button", &VEZIMenuEditorModule::addSlideshowWithMenuButton},
        {&m_AddTrackButton, "+Track", "Add a track with a button", &VEZIMenuEditorModule::addTrackWithMenuButton}};
    for (const auto& [field, title, tip, command] : adders) {
        auto* button = new QToolButton(bar);
        button->setText(QString::fromLatin1(title));
        button->setToolTip(QString::fromLatin1(tip));
        QObject::connect(button, &QToolButton::clicked, bar, [this, command = command] { (this->*command)(); });
        row->addWidget(button);
        *field = button;
    }
    column->addWidget(bar);

    // The tab header: menu selector, language, settings.
    m_TabHeaderBox = new QWidget;
    auto* header = new QHBoxLayout(m_TabHeaderBox);
    header->setContentsMargins(0, 0, 0, 0);
    auto* selector = new VEZIMenuSelectorPopup(m_TabHeaderBox);
    selector->willPopup = [this] { _updateMenuSelectorItems(); };
    m_MenuSelectorPopup = selector;
    QObject::connect(m_MenuSelectorPopup, qOverload<int>(&QComboBox::activated), m_MenuSelectorPopup,
                     [this](int index) { changeMenu(index); });
    header->addWidget(m_MenuSelectorPopup);
    m_TabLanguagePopup = new DVDPopupButton(m_TabHeaderBox);
    header->addWidget(m_TabLanguagePopup);
    m_TabSettingsPopup = new QToolButton(m_TabHeaderBox);
    m_TabSettingsPopup->setText(QStringLiteral("Settings"));
    m_TabSettingsPopup->setPopupMode(QToolButton::InstantPopup);
    m_SettingsMenu = new QMenu(m_TabSettingsPopup);
    m_TabSettingsPopup->setMenu(m_SettingsMenu);
    header->addWidget(m_TabSettingsPopup);
    addDisplaySettingsItems(
        m_SettingsMenu, [this](QAction* a) { setSquarePixel(a); },
        [this](QAction* a) { toggleContinuousAutoAssign(!a->isChecked()); });

    setEditorView(editor);
    setFirstKeyView(m_menuView);
}

QAbstractButton* VEZIMenuEditorModule::buttonStateButton(int tag) const
{
    return tag >= 0 && size_t(tag) < m_buttonStateMatrix.size() ? m_buttonStateMatrix[size_t(tag)] : nullptr;
}

QAction* VEZIMenuEditorModule::settingsItem(int tag) const
{
    return displaySettingsItem(m_SettingsMenu, tag);
}

void VEZIMenuEditorModule::addDisplaySettingsItems(QMenu* menu, std::function<void(QAction*)> squarePixel,
                                                   std::function<void(QAction*)> continuousAutoAssign)
{
    const auto item = [](QMenu* into, const char* title, int tag, std::function<void(QAction*)> handler) {
        QAction* a = into->addAction(QString::fromLatin1(title));
        a->setCheckable(true);
        a->setProperty("tag", tag);
        QObject::connect(a, &QAction::triggered, a, [a, handler] { handler(a); });
    };
    QMenu* buttons = menu->addMenu(QStringLiteral("Buttons"));
    item(buttons, "Normal", kMenuEditorButtonNormalTag, [](QAction*) { setButtonDisplayState(0); });
    item(buttons, "Selected", kMenuEditorButtonSelectedTag, [](QAction*) { setButtonDisplayState(1); });
    item(buttons, "Activated", kMenuEditorButtonActivatedTag, [](QAction*) { setButtonDisplayState(2); });
    QMenu* display = menu->addMenu(QStringLiteral("Display"));
    item(display, "Composite", kMenuEditorMenuCompositeTag, [](QAction*) { setMenuDisplayState(0); });
    item(display, "Background", kMenuEditorMenuBackgroundTag, [](QAction*) { setMenuDisplayState(1); });
    item(display, "Overlay", kMenuEditorMenuOverlayTag, [](QAction*) { setMenuDisplayState(2); });
    QMenu* pixels = menu->addMenu(QStringLiteral("Pixels"));
    item(pixels, "Square Pixels", kMenuEditorSquarePixelsTag, squarePixel);
    item(pixels, "Non-Square Pixels", kMenuEditorNonSquarePixelsTag, squarePixel);
    item(menu, "Title-Safe Area", kMenuEditorTitleSafeTag,
         [](QAction* a) { VEZIUserPreferences().setShowTVSafeArea(a->isChecked()); });
    item(menu, "Action-Safe Area", kMenuEditorActionSafeTag,
         [](QAction* a) { VEZIUserPreferences().setShowActionSafeArea(a->isChecked()); });
    item(menu, "Continuous Auto Assign", kMenuEditorContinuousAutoAssignTag, continuousAutoAssign);
}

QAction* VEZIMenuEditorModule::displaySettingsItem(const QMenu* menu, int tag)
{
    if (!menu)
        return nullptr;
    for (QAction* a : menu->findChildren<QAction*>())
        if (a->property("tag").toInt() == tag && !a->menu())
            return a;
    for (QMenu* sub : menu->findChildren<QMenu*>())
        for (QAction* a : sub->actions())
            if (a->property("tag").toInt() == tag)
                return a;
    for (QAction* a : menu->actions())
        if (a->property("tag").toInt() == tag)
            return a;
    return nullptr;
}

void VEZIMenuEditorModule::checkDisplaySettingsItems(const QMenu* menu, int first, int last, int checked)
{
    for (int tag = first; tag <= last; ++tag)
        if (QAction* a = displaySettingsItem(menu, tag))
            a->setChecked(tag == checked);
}

bool VEZIMenuEditorModule::isAutoAssignShortcut(const QKeyEvent* event, const QString& key)
{
    const Qt::KeyboardModifiers mods = event->modifiers();
    if (!(mods & Qt::ControlModifier) || !(mods & Qt::ShiftModifier) || key.isEmpty())
        return false;
    QString characters = event->text().toLower();
    if (characters.isEmpty() || !characters.at(0).isPrint())
        characters = QString(QChar(event->key())).toLower();
    return characters.startsWith(key);
}

bool VEZIMenuEditorModule::loadView()
{
    if (!QAVEditorModule::loadView())
        return false;
    if (!m_PlaybackController)
        makePlaybackController();
    return true;
}

void VEZIMenuEditorModule::makePlaybackController()
{
    if (m_PlaybackController)
        m_PlaybackController->stop();
    m_PlaybackController.reset();
    m_IsPlaying = false;
    if (m_Project) {
        m_PlaybackController = std::make_unique<VEZIMenuEditorPlaybackController>(m_Project, m_PlaybackClient.get());
        m_PlaybackController->setMenu(m_CurrentMenu);
    }
}

void VEZIMenuEditorModule::observeNotifications()
{
    const auto observe = [&](const QString& name, std::function<void()> handler) {
        m_observers.add(name, nullptr, [handler = std::move(handler)](const Platform::Notification&) { handler(); });
    };
    observe(QStringLiteral("VEZIBeginScrubbingNotification"), [this] { m_MenuRenderer->beginScrubbing(); });
    observe(QStringLiteral("VEZIEndScrubbingNotification"), [this] { m_MenuRenderer->endScrubbing(); });
    observe(VEZIPreferenceNotifications::PreviewPrefChanged, [this] { _handlePreviewOptionChanged(); });
    observe(VEZIPreferenceNotifications::ButtonOutlineVisibilityPrefChanged, [this] { _handleOutlineOptionChanged(); });
    observe(QStringLiteral("VEZIStopPlaybackForAssetRefreshNotification"), [this] { _handleStopPlayback(); });
    observe(Platform::kUserDefaultsDidChangeNotification, [this] { defaultsDidChange(); });
}

void VEZIMenuEditorModule::applyViewDefaults()
{
    const VEZIUserPreferences prefs;
    m_updatingControls = true;
    reflectMenuDisplayState(prefs.getDisplayState());
    reflectButtonDisplayState(prefs.getRenderingState());
    reflectContinuousAutoAssign(prefs.getMenuAutoAssignNavigation());
    reflectActionSafeSetting(prefs.getShowActionSafeArea());
    reflectTitleSafeSetting(prefs.getShowTVSafeArea());
    if (Aligner* aligner = m_menuView ? m_menuView->aligner() : nullptr) {
        aligner->setSafeAreaHighlightVisible(prefs.getShowTVSafeArea(), false);
        aligner->setSafeAreaHighlightVisible(prefs.getShowActionSafeArea(), true);
    }
    const bool outlines = prefs.getShowButtonOutlinesFlag();
    m_MenuRenderer->setButtonOutlinesVisible(outlines);
    m_buttonOutlinesCheckBox->setChecked(outlines);
    m_gridCheckBox->setChecked(prefs.getShowGuidesFlag());
    m_MenuRenderer->setGridActive(m_gridCheckBox->isChecked());
    m_DisplaySquarePixels = Platform::UserDefaults::standard().boolForKey(QAVDisplaySquarePixelsKey);
    reflectSquarePixelSetting(m_DisplaySquarePixels);
    m_menuView->setSquarePixelDisplay(m_DisplaySquarePixels);
    m_updatingControls = false;
    _updateStartStopButton();
}

void VEZIMenuEditorModule::moduleViewWasInstalled(NorvModule* module)
{
    QAVEditorModule::moduleViewWasInstalled(module);
    if (module != this)
        return;
    VEZIThemePaletteController::sharedThemePaletteController().menuEditorViewWasMoved();
    m_DisplaySquarePixels = Platform::UserDefaults::standard().boolForKey(QAVDisplaySquarePixelsKey);
    reflectSquarePixelSetting(m_DisplaySquarePixels);
    setupDisplayIfNeeded();
    if (m_menuView) {
        m_menuView->setSquarePixelDisplay(m_DisplaySquarePixels);
        m_menuView->resizeViewToSettings();
    }
}

void VEZIMenuEditorModule::moduleViewWillBeRemoved(NorvModule* module)
{
    if (module == this)
        VEZIThemePaletteController::sharedThemePaletteController().menuEditorViewWasMoved();
    QAVEditorModule::moduleViewWillBeRemoved(module);
}

// ---- Document and menu ----

void VEZIMenuEditorModule::projectDocumentDidChange(VEZIProjectDocument* previous, VEZIProjectDocument* document)
{
    if (previous != document) {
        if (m_PlaybackController)
            m_PlaybackController->stop();
        m_PlaybackController.reset();
        m_IsPlaying = false;
        if (previous && m_MenuRenderer)
            m_MenuRenderer->setMenu(0, m_Project);
        m_Project = document ? document->project() : nullptr;
    }
    QAVEditorModule::projectDocumentDidChange(previous, document);
    if (previous == document)
        return;
    if (m_menuView)
        m_menuView->setMenu(m_Project ? m_CurrentMenu : 0, m_Project);
    if (document)
        makePlaybackController();
    _updateStartStopButton();
}

void VEZIMenuEditorModule::setOID(DVDOID oid)
{
    const bool changed = oid != m_CurrentMenu;
    // New buttons on another menu start again at the centre.
    m_LastCreatedButtonOID = 0;
    if (changed)
        m_menuObservers.clear();
    QAVEditorModule::setOID(oid);
    m_CurrentMenu = oid;
    const bool valid = m_Project && isValidOID(oid) && isValidObject(oid);
    if (changed) {
        if (valid)
            setupDisplayIfVisible();
        else
            _setupDisplay();
    }
    setControlsEnabled(valid);
    if (valid) {
        m_MenuSelectorPopup->clear();
        m_MenuSelectorPopup->addItem(MethodsFromInterfaceLayer(*m_Project).getPropertyName(oid), QVariant::fromValue<qulonglong>(oid));
        if (changed)
            MethodsFromInterfaceLayer(*m_Project)
                .addDVDObserver(
                    m_menuObservers, [this](const Platform::Notification& n) { receiveMenuPropertyChanged(n); },
                    kMenuEditorPropertyChanged, oid);
    } else {
        m_MenuSelectorPopup->clear();
    }
    _updateStartStopButton();
    _updateMenuLanguageItems();
    VEZIThemePaletteController::sharedThemePaletteController().setCurrentMenu(oid);
}

DVDOID VEZIMenuEditorModule::simulateOID() const
{
    const DVDOID key = m_MenuRenderer ? DVDOID(m_MenuRenderer->keyButtonOID()) : 0;
    return isValidOID(key) ? key : oid();
}

void VEZIMenuEditorModule::receiveMenuPropertyChanged(const Platform::Notification& note)
{
    if (note.userInfo.isEmpty() || !m_Project || !isValidOID(m_CurrentMenu))
        return;
    if (DVDMessageHelper::getPropertyNameNrInNotification(note) != kMenuEditorNameProperty)
        return;
    // The selector holds the disc's menus once it has popped up: the row renamed is the current menu's.
    const int row = m_MenuSelectorPopup->findData(QVariant::fromValue<qulonglong>(m_CurrentMenu));
    if (row >= 0)
        m_MenuSelectorPopup->setItemText(row, MethodsFromInterfaceLayer(*m_Project).getPropertyName(m_CurrentMenu));
}

void VEZIMenuEditorModule::setControlsEnabled(bool enabled)
{
    if (!m_menuView) // the bar's controls went with the canvas
        return;
    for (QAbstractButton* b : m_ArrangeButtons)
        b->setEnabled(enabled);
    for (QWidget* w : std::initializer_list<QWidget*>{m_DoAutoAssignButton, m_ContinuousAutoAssignButton, m_safeTitleCheckBox,
                                                      m_safeActionCheckBox, m_MenuSelectorPopup, m_AddSubmenuButton,
                                                      m_AddSlideshowButton, m_AddTrackButton})
        w->setEnabled(enabled);
}

void VEZIMenuEditorModule::_setupDisplay()
{
    const bool valid = m_Project && isValidOID(m_CurrentMenu) && isValidObject(m_CurrentMenu);
    m_MenuRenderer->setSuspendRefresh(true);
    if (m_menuView)
        m_menuView->setMenu(valid ? m_CurrentMenu : 0, m_Project);
    m_MenuRenderer->setMenu(valid ? m_CurrentMenu : 0, m_Project);
    if (m_menuView)
        m_menuView->updateCanvasOverlays();
    m_MenuRenderer->setSuspendRefresh(false);
    if (!valid && !inComplexChange())
        m_MenuRenderer->render();
    if (m_PlaybackController)
        m_PlaybackController->setMenu(valid ? m_CurrentMenu : 0);
}

void VEZIMenuEditorModule::setupDisplayIfVisible()
{
    if (isVisible() || m_doFirstRender) {
        _setupDisplay();
        m_needsSetupDisplay = m_doFirstRender = false;
    } else {
        m_needsSetupDisplay = true;
    }
}

void VEZIMenuEditorModule::setupDisplayIfNeeded()
{
    if (!m_needsSetupDisplay)
        return;
    _setupDisplay();
    m_needsSetupDisplay = m_doFirstRender = false;
}

// ---- Display states ----

void VEZIMenuEditorModule::setMenuDisplayState(int32_t state)
{
    VEZIUserPreferences().setDisplayState(state);
}

void VEZIMenuEditorModule::setButtonDisplayState(int32_t state)
{
    VEZIUserPreferences().setRenderingState(state);
}

void VEZIMenuEditorModule::toggleViewDisplayState()
{
    const int32_t state = VEZIUserPreferences().getDisplayState();
    setMenuDisplayState(state == 0 ? 1 : state == 1 ? 2 : 0);
}

void VEZIMenuEditorModule::toggleButtonDisplayState()
{
    const int32_t state = VEZIUserPreferences().getRenderingState();
    setButtonDisplayState(state == 1 ? 2 : state == 2 ? 0 : 1);
}

void VEZIMenuEditorModule::togglePixelDisplayState()
{
    auto& defaults = Platform::UserDefaults::standard();
    defaults.setBool(!defaults.boolForKey(QAVDisplaySquarePixelsKey), QAVDisplaySquarePixelsKey);
}

void VEZIMenuEditorModule::reflectButtonDisplayState(int32_t state)
{
    if (state >= 0 && state <= 2) {
        checkDisplaySettingsItems(m_SettingsMenu, kMenuEditorButtonNormalTag, kMenuEditorButtonActivatedTag,
                                  kMenuEditorButtonNormalTag + state);
        for (QAbstractButton* cell : m_buttonStateMatrix) {
            const QSignalBlocker block(cell);
            cell->setChecked(cell->property("tag").toInt() == state);
        }
    }
    m_MenuRenderer->setRenderingState(state);
}

void VEZIMenuEditorModule::reflectMenuDisplayState(int32_t state)
{
    static constexpr int kTags[] = {kMenuEditorMenuCompositeTag, kMenuEditorMenuBackgroundTag, kMenuEditorMenuOverlayTag};
    if (state >= 0 && state <= 2)
        checkDisplaySettingsItems(m_SettingsMenu, kMenuEditorMenuBackgroundTag, kMenuEditorMenuCompositeTag, kTags[state]);
    m_MenuRenderer->setDisplayState(state);
}

void VEZIMenuEditorModule::reflectSquarePixelSetting(bool square)
{
    if (QAction* a = settingsItem(kMenuEditorSquarePixelsTag))
        a->setChecked(square);
    if (QAction* a = settingsItem(kMenuEditorNonSquarePixelsTag))
        a->setChecked(!square);
}

void VEZIMenuEditorModule::reflectTitleSafeSetting(bool on)
{
    if (QAction* a = settingsItem(kMenuEditorTitleSafeTag))
        a->setChecked(on);
    m_safeTitleCheckBox->setChecked(on);
}

void VEZIMenuEditorModule::reflectActionSafeSetting(bool on)
{
    if (QAction* a = settingsItem(kMenuEditorActionSafeTag))
        a->setChecked(on);
    m_safeActionCheckBox->setChecked(on);
}

void VEZIMenuEditorModule::reflectContinuousAutoAssign(bool on)
{
    if (QAction* a = settingsItem(kMenuEditorContinuousAutoAssignTag))
        a->setChecked(on);
    const QSignalBlocker block(m_ContinuousAutoAssignButton);
    m_ContinuousAutoAssignButton->setChecked(on);
}

void VEZIMenuEditorModule::setSquarePixel(QAction* item)
{
    if (!item)
        return;
    const int tag = item->property("tag").toInt();
    bool square;
    if (tag == kMenuEditorSquarePixelsTag)
        square = item->isChecked();
    else if (tag == kMenuEditorNonSquarePixelsTag)
        square = !item->isChecked();
    else
        return;
    m_DisplaySquarePixels = square;
    if (m_menuView) {
        m_menuView->setSquarePixelDisplay(square);
        m_menuView->resizeViewToSettings();
    }
    reflectSquarePixelSetting(square);
    Platform::UserDefaults::standard().setBool(square, QAVDisplaySquarePixelsKey);
}

void VEZIMenuEditorModule::_handlePreviewOptionChanged()
{
    const VEZIUserPreferences prefs;
    const int32_t before = m_MenuRenderer->getDisplayState();
    const int32_t now = prefs.getDisplayState();
    reflectActionSafeSetting(prefs.getShowActionSafeArea());
    reflectTitleSafeSetting(prefs.getShowTVSafeArea());
    reflectMenuDisplayState(now);
    reflectButtonDisplayState(prefs.getRenderingState());
    if (Aligner* aligner = m_menuView ? m_menuView->aligner() : nullptr) {
        aligner->setSafeAreaHighlightVisible(prefs.getShowTVSafeArea(), false);
        aligner->setSafeAreaHighlightVisible(prefs.getShowActionSafeArea(), true);
    }
    if (before != now && m_PlaybackController) {
        // The overlay alone does not play; playback the author asked for resumes when it is left.
        if (now == QAVRendererImpl::kDisplayOverlayOnly)
            m_PlaybackController->stop();
        else if (m_IsPlaying)
            m_PlaybackController->start();
    }
    m_MenuRenderer->reshape();
    _updateStartStopButton();
}

void VEZIMenuEditorModule::_handleOutlineOptionChanged()
{
    const bool outlines = VEZIUserPreferences().getShowButtonOutlinesFlag();
    m_MenuRenderer->setButtonOutlinesVisible(outlines);
    m_buttonOutlinesCheckBox->setChecked(outlines);
    m_MenuRenderer->reshape();
}

void VEZIMenuEditorModule::defaultsDidChange()
{
    const bool square = Platform::UserDefaults::standard().boolForKey(QAVDisplaySquarePixelsKey);
    if (square != m_DisplaySquarePixels) {
        m_DisplaySquarePixels = square;
        reflectSquarePixelSetting(square);
        if (m_menuView) {
            m_menuView->setSquarePixelDisplay(square);
            m_menuView->resizeViewToSettings();
        }
    }
    const bool guides = VEZIUserPreferences().getShowGuidesFlag();
    if (m_gridCheckBox->isChecked() != guides) {
        m_gridCheckBox->setChecked(guides);
        m_MenuRenderer->setGridActive(guides);
    }
}

// ---- Playback ----

bool VEZIMenuEditorModule::_canPlay() const
{
    return VEZIUserPreferences().getDisplayState() != QAVRendererImpl::kDisplayOverlayOnly && m_Project &&
           isValidOID(m_CurrentMenu) && isValidObject(m_CurrentMenu);
}

void VEZIMenuEditorModule::_updateStartStopButton()
{
    if (!m_menuView || !m_startStopButton) // the bar's controls went with the canvas
        return;
    m_startStopButton->setEnabled(_canPlay());
    const QSignalBlocker block(m_startStopButton);
    m_startStopButton->setChecked(m_IsPlaying);
    m_startStopButton->setText(m_IsPlaying ? QStringLiteral("Stop") : QStringLiteral("Play"));
}

void VEZIMenuEditorModule::toggleMenuPlayback(QObject* sender)
{
    const bool playing = sender && sender == m_startStopButton ? !m_startStopButton->isChecked() : m_IsPlaying;
    if (playing) {
        if (m_PlaybackController)
            m_PlaybackController->stop();
        m_IsPlaying = false;
    } else if (_canPlay() && m_PlaybackController) {
        m_PlaybackController->start();
        m_IsPlaying = true;
    }
    _updateStartStopButton();
}

void VEZIMenuEditorModule::_handleStopPlayback()
{
    if (m_PlaybackController)
        m_PlaybackController->stop();
    m_IsPlaying = false;
    _updateStartStopButton();
}

bool VEZIMenuEditorModule::validateLocalUserInterfaceItem(QAction* item)
{
    if (item && item->property("action").toString() == QLatin1String("toggleMenuPlayback:")) {
        item->setCheckable(true);
        item->setChecked(m_IsPlaying);
        return _canPlay();
    }
    const QString action = item ? NorvActionName(item) : QString();
    if (action == QLatin1String("copy:") || action == QLatin1String("cut:") || action == QLatin1String("paste:"))
        return validateClipboardItem(action);
    if (action == QLatin1String("doAutoAssign:"))
        return m_Project && isValidOID(m_CurrentMenu) && isValidObject(m_CurrentMenu);
    return QAVEditorModule::validateLocalUserInterfaceItem(item);
}

// ---- Menu selector and language ----

void VEZIMenuEditorModule::_updateMenuSelectorItems()
{
    if (!m_Project)
        return;
    const QSignalBlocker block(m_MenuSelectorPopup);
    m_MenuSelectorPopup->clear();
    DVDMenuInterface menus(*m_Project);
    for (uint32_t i = 0; i < menus.getNumDiskMenus(); ++i) {
        const DVDOID menu = menus.getDiskMenuID(i);
        if (menu == 0)
            continue;
        m_MenuSelectorPopup->addItem(menus.getPropertyName(menu), QVariant::fromValue<qulonglong>(menu));
        if (menu == m_CurrentMenu)
            m_MenuSelectorPopup->setCurrentIndex(m_MenuSelectorPopup->count() - 1);
    }
}

bool VEZIMenuEditorModule::changeMenu(int index)
{
    if (!m_Project || index < 0 || index >= m_MenuSelectorPopup->count())
        return false;
    const DVDOID menu = m_MenuSelectorPopup->itemData(index).toULongLong();
    if (menu == 0 || menu == m_CurrentMenu)
        return false;
    MethodsFromInterfaceLayer ui(*m_Project);
    if (!ui.isValid(menu)) {
        VEZIMissingAssetsAlert::runAlertForProject(*m_Project, menu);
        if (!ui.isValid(menu)) {
            _updateMenuSelectorItems();
            return false;
        }
    }
    VEZIProjectItem::postProjectSelectionDidChange(menu, *m_Project);
    return true;
}

void VEZIMenuEditorModule::_updateMenuLanguageItems()
{
    auto* language = static_cast<DVDPopupButton*>(m_TabLanguagePopup);
    if (m_Project && isValidOID(m_CurrentMenu)) {
        language->setEnabled(true);
        language->setParentID(DVDMenuInterface(*m_Project).getDiskID(), kMenuEditorCurrentLanguageProperty, m_Project);
    } else {
        language->setEnabled(false);
    }
}

// ---- Auto-assign ----

void VEZIMenuEditorModule::doAutoAssign()
{
    if (!m_Project || !isValidOID(m_CurrentMenu))
        return;
    const int32_t reading = VEZIUserPreferences().getMenuAutoAssignButtonReading();
    DVDMenuInterface(*m_Project).autoAssignButtonNavigation(m_CurrentMenu, reading, reading);
}

void VEZIMenuEditorModule::toggleContinuousAutoAssign(bool wasOn)
{
    if (!wasOn)
        doAutoAssign();
    VEZIUserPreferences().setMenuAutoAssignNavigation(!wasOn);
    reflectContinuousAutoAssign(!wasOn);
}

bool VEZIMenuEditorModule::performKeyEquivalent(QKeyEvent* event)
{
    if (isAutoAssignShortcut(event, m_AutoAssignShortCutKey)) {
        doAutoAssign();
        return true;
    }
    return QAVEditorModule::performKeyEquivalent(event);
}

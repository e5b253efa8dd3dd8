#include "Application/VEZIAppDelegate.h"
#include "Application/VEZIProjectRecovery.h"
#include "Application/VEZIDestinationChooser.h"
#include "DVDUtils/StillEncoding/ImageToMpegConverter.h"
#include "DVDUtils/EncodingBridge/DVDEncoderDefaults.h"
#include "DiscStructure/DSLDiskQuestionPanels.h"
#include "MenuEditor/VEZIDropTargetManager.h"
#include "DVDUtils/Thumbnails/QAVTransitionPreviewServices.h"
#include "DataObjects/DVDMessage.h"
#include "ScriptEditor/VEZIScriptEditorModule.h"
#include "VEZIProjectBinModule.h"
#include "MenuEditor/VEZIMenuEditorModule.h"
#include "SubtitleEditor/VEZISubtitleEditorModule.h"
#include "Palettes/VEZIThemePaletteController.h"
#include "SlideShow/VEZIProjectSlideShowEditorModule.h"
#include "StoryEditor/VEZIStoryEditorModule.h"
#include "Timeline/VEZIProjectTimelineEditorModule.h"

#include "CoreUtils/VEZIUserPreferences.h"
#include "Preferences/VEZIPreferences.h"
#include "SimulatorModule/SimulatorModule.h"
#include "DataObjects/DVDAssetArray.h"
#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/OZRContext.h"
#include "DataObjects/Tarnelobject.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "Commands/VEZIDocumentCommands.h"
#include "Debugging/_NotificationCenter.h"
#include "Dialogs/VEZILanguageDialogController.h"
#include "Glaze/Glaze.h"
#include "NorvSupport/NorvInterface/NorvModule.h"
#include "NorvSupport/NorvInterface/NorvResponderChain.h"
#include "NorvSupport/NorvInterface/NorvToolbar.h"
#include "NorvSupport/NorvInterface/NorvWindowController.h"
#include "ConnectionModule/ConnectionModule.h"
#include "GraphView/VEZIProjectGraphModule.h"
#include "Log/VEZIProjectLogModule.h"
#include "Viewer/VEZIProjectPreviewModule.h"
#include "MissingFiles/VEZIMissingFiles.h"
#include "NorvSupport/NorvInterface/NorvAssertionHandler.h"
#include "QAVDialogManager.h"
#include "Runtime/Bundle.h"
#include "Runtime/FileAccess.h"
#include "Runtime/MainThread.h"
#include "Runtime/PropertyList.h"
#include "Runtime/UserDefaults.h"
#include "Templates/VEZITemplatesDialogs.h"
#include "UDFBridge/Utils/OCThreadCommunicator.h"
#include "Templates/VEZIWorkspaceTemplate.h"
#include "VEZIDocumentController.h"
#include "VEZIProjectDocument.h"
#include "VEZIProjectWorkspaceModule.h"
#include "VEZIShellPanels.h"
#include "InfoPanes/VEZIInfoPaneControllerModule.h"

#include <QAction>
#include <QCloseEvent>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QAbstractSpinBox>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTextBrowser>
#include <QUrl>
#include <algorithm>
#include <tuple>
#include <vector>

namespace {

// The help pages' window. It has no buttons of its own, and without a window manager nothing else
// closes it: Escape and the Close shortcut (Ctrl+W) do.
class HelpWindow : public QTextBrowser {
protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Escape || event->matches(QKeySequence::Close)) {
            close();
            return;
        }
        QTextBrowser::keyPressEvent(event);
    }
};

// Where the help window first stands: over the window the author works in (else the screen's middle),
// inside the screen's free area, never over the menu bar or the outline at the screen's corner.
QRect helpWindowPlace(const QSize& size)
{
    const QWidget* over = QApplication::activeWindow();
    QScreen* screen = over && over->screen() ? over->screen() : QGuiApplication::primaryScreen();
    const QRect free = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), size);
    QRect place(QPoint(0, 0), size.boundedTo(free.size()));
    place.moveCenter(over ? over->frameGeometry().center() : free.center());
    place.moveLeft(std::clamp(place.left(), free.left(), free.right() - place.width() + 1));
    place.moveTop(std::clamp(place.top(), free.top(), free.bottom() - place.height() + 1));
    return place;
}
const QString kLaunchActionKey = QStringLiteral("LaunchAction");
constexpr int32_t kLanguageAddedMessage = 206;
constexpr int32_t kLanguageMovedMessage = 208;
constexpr int32_t kLanguageRemovedMessage = 209;

VEZIAppDelegate*& sharedDelegate()
{
    static VEZIAppDelegate* delegate = nullptr;
    return delegate;
}

std::shared_ptr<VEZIHostServices>& hostServices()
{
    static std::shared_ptr<VEZIHostServices> services = std::make_shared<VEZIHostServices>();
    return services;
}

std::function<bool(const QUrl&)>& urlOpener()
{
    static std::function<bool(const QUrl&)> opener;
    return opener;
}

std::function<void()>& lastProjectClosedHandler()
{
    static std::function<void()> handler;
    return handler;
}

Platform::Bundle& kestrane()
{
    return Platform::Bundle::named(QStringLiteral("Kestrane"));
}

QString templatesText(const QString& key)
{
    return kestrane().localizedString(key, QString(), QStringLiteral("Templates"));
}

QString appGeneral(const QString& key)
{
    return kestrane().localizedString(key, QString(), QStringLiteral("AppGeneral"));
}

VEZIDocumentController& controller()
{
    return VEZIDocumentController::sharedDocumentController();
}

// The default web address for a Help item whose key has no text.
const QString kDefaultWebAddress = QStringLiteral("https://www.vantaro.org/");

// Whether the previews outline the pan-scan area of a 16:9 picture.
const QString kPanScanAreaKey = QStringLiteral("DisplayPanScanArea");

// The window's toolbar buttons are validated again at the end of this turn.
void scheduleToolbarValidation(QWidget* widget)
{
    NorvWindowController* controller = widget ? NorvWindowController::controllerOfWidget(widget) : nullptr;
    NorvToolbar* toolbar = controller ? controller->toolbar() : nullptr;
    if (!toolbar)
        return;
    // The toolbar cancels what it queued when it goes.
    Platform::EndOfTurnQueue::instance().perform([toolbar] { toolbar->validateVisibleItems(); }, 0, toolbar,
                                                 QStringLiteral("validateVisibleItems"));
}

// The one-line field that takes a widget's typing: a line edit, or a spin box's own field.
QLineEdit* typingField(QObject* widget)
{
    if (auto* line = qobject_cast<QLineEdit*>(widget))
        return line;
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(widget))
        return spin->findChild<QLineEdit*>();
    return nullptr;
}

// Once a field's edit has ended (Return, or the keyboard gone elsewhere), its typing is the project's
// change and undoes as the project's step: the field keeps no steps of its own. This happens after the
// field has taken the key or the focus change (its owner stores what it holds then), in the next turn.
void dropTypingStepsOnce(QLineEdit* field)
{
    if ((!field->isUndoAvailable() && !field->isRedoAvailable()) || !field->inputMask().isEmpty())
        return;
    const int cursor = field->cursorPosition();
    const int start = field->selectionStart();
    const qsizetype length = field->selectedText().size();
    const QSignalBlocker quiet(field);
    field->setText(field->text()); // the same text, without its undo history
    if (start >= 0)
        field->setSelection(start, int(length));
    else
        field->setCursorPosition(cursor);
}

void dropTypingSteps(QLineEdit* field)
{
    if (field)
        QMetaObject::invokeMethod(field, [field] { dropTypingStepsOnce(field); }, Qt::QueuedConnection);
}

// A submenu opens beside the menu it came from and never over the menus before it. The toolkit
// places each submenu to the right of its parent wherever the screen has room, else to its left: so
// below a submenu that opened to the left the next one opened right over the menu before it, and one
// with room on neither side flipped back over its grandparent (the First Play picker of an inspector
// standing near the screen's right edge). Moved as it shows, before the window system maps it: beside
// its parent in the direction the menus went, else on the other side, else against the screen's edge
// in that direction (over the edge of its parent only, by what the screen lacks), whichever covers
// the least of the menus before it.
class SubmenuPlacement : public QObject {
public:
    explicit SubmenuPlacement(QObject* parent) : QObject(parent) { setObjectName(QStringLiteral("SubmenuPlacement")); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType())
            if (auto* menu = qobject_cast<QMenu*>(watched))
                place(menu);
        return false;
    }

private:
    // The open menu that holds the menu's item: the menu it is a submenu of (whichever widget owns it).
    static QMenu* openedFrom(QMenu* menu)
    {
        const auto holds = [menu](QMenu* m) {
            return m && m != menu && m->isVisible() && m->actions().contains(menu->menuAction());
        };
        if (auto* parent = qobject_cast<QMenu*>(menu->parentWidget()); holds(parent))
            return parent;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* m = qobject_cast<QMenu*>(w); holds(m))
                return m;
        return nullptr;
    }

    static void place(QMenu* menu)
    {
        QMenu* parent = menu->isWindow() ? openedFrom(menu) : nullptr;
        if (!parent)
            return;
        std::vector<QMenu*> before;
        for (QMenu* m = parent; m && before.size() < 32; m = openedFrom(m))
            before.push_back(m);
        const QRect shown = menu->geometry();
        // How much of the menus before it a place covers; side by side a menu's edge may touch the one
        // before it (the toolkit's own placement).
        const auto covered = [&](int x) {
            int width = 0;
            for (QMenu* m : before)
                if (const int w = QRect(QPoint(x, shown.top()), shown.size()).intersected(m->geometry()).width(); w > 2)
                    width += w;
            return width;
        };
        if (covered(shown.left()) == 0)
            return;
        const QRect from = parent->geometry();
        const bool leftward = before.size() > 1 && from.center().x() < before[1]->geometry().center().x();
        const int ahead = leftward ? from.left() - shown.width() : from.right() + 1;
        const int back = leftward ? from.right() + 1 : from.left() - shown.width();
        const QScreen* screen = menu->screen();
        const QRect room = screen ? screen->availableGeometry() : QRect();
        if (!room.isValid())
            return;
        const int edge = leftward ? room.left() : room.right() - shown.width() + 1;
        int best = shown.left();
        int least = covered(best);
        for (const int x : {ahead, back, edge}) {
            if (x < room.left() || x + shown.width() - 1 > room.right())
                continue;
            if (const int c = covered(x); c < least) {
                best = x;
                least = c;
            }
        }
        if (best != shown.left())
            menu->move(best, shown.top());
    }
};

// A shortcut about to fire validates its item first (Qt triggers enabled items only); after what
// a key or a click did, the window's toolbar buttons follow the new state. A text field takes Undo
// and Redo only for steps of its own typing; otherwise the keys are Edit > Undo and Redo, which reach
// the project (a line edit takes them always, and undid its ended typing while the project kept it).
class ShortcutValidator : public QObject {
public:
    explicit ShortcutValidator(VEZIAppDelegate* delegate) : m_delegate(delegate) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!watched->isWidgetType())
            return false;
        switch (event->type()) {
        case QEvent::ShortcutOverride: {
            auto* key = static_cast<QKeyEvent*>(event);
            if (!key->isAutoRepeat())
                m_delegate->validateItemsForShortcut(QKeySequence(key->keyCombination()));
            if (QLineEdit* field = typingField(watched); field && !field->isReadOnly()) {
                const bool undo = key->matches(QKeySequence::Undo), redo = key->matches(QKeySequence::Redo);
                if ((undo && !field->isUndoAvailable()) || (redo && !field->isRedoAvailable())) {
                    key->ignore();
                    return true;
                }
            }
            break;
        }
        case QEvent::KeyPress: {
            auto* press = static_cast<QKeyEvent*>(event);
            const int key = press->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter)
                dropTypingSteps(typingField(watched));
            // Every widget of another window declined the key (it comes to the window itself): the
            // menu's item for it acts, as from the project window.
            // A key meant for the window itself (it has the keyboard, as a help page does) is its own.
            auto* widget = static_cast<QWidget*>(watched);
            QWidget* focus = QApplication::focusWidget();
            if (widget->isWindow() && focus && focus != widget && widget->isAncestorOf(focus) &&
                m_delegate->triggerItemForKeyInWindow(widget, *press))
                return true;
            break;
        }
        case QEvent::FocusOut:
            if (static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
                dropTypingSteps(typingField(watched));
            break;
        case QEvent::KeyRelease:
        case QEvent::MouseButtonRelease:
            scheduleToolbarValidation(VEZIAppDelegate::chainWindow());
            break;
        default:
            break;
        }
        return false;
    }

private:
    VEZIAppDelegate* m_delegate;
};
} // namespace

VEZIAppDelegate::VEZIAppDelegate()
{
    initializeClass();
    sharedDelegate() = this;
    buildMenus();
    if (QCoreApplication* app = QCoreApplication::instance()) {
        m_shortcutValidator = std::make_unique<ShortcutValidator>(this);
        app->installEventFilter(m_shortcutValidator.get());
        // One for the application, whichever delegate comes first; the application owns it.
        if (!app->findChild<QObject*>(QStringLiteral("SubmenuPlacement"), Qt::FindDirectChildrenOnly))
            app->installEventFilter(new SubmenuPlacement(app));
    }
}

VEZIAppDelegate::~VEZIAppDelegate()
{
    observeProject(m_Project, false);
    for (QMenu* menu : mainMenus())
        delete menu;
    delete m_RemovedMenuItems.data();
    delete m_helpWindow.data();
    if (sharedDelegate() == this)
        sharedDelegate() = nullptr;
    if (Glaze::attentionDelegate() == this)
        Glaze::setAttentionDelegate(nullptr);
    if (m_threadCommunicatorStarted)
        OCThreadCommunicator::stop();
    if (m_titleSetQuestions && DVDVideoTitleSetQuestions::shared() == m_titleSetQuestions.get())
        DVDVideoTitleSetQuestions::setShared(nullptr);
}

VEZIAppDelegate* VEZIAppDelegate::shared()
{
    return sharedDelegate();
}

void VEZIAppDelegate::initializeClass()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    if (const auto defaults = loadDictionaryAtPath(kestrane().pathForResource(QStringLiteral("InterfaceDefaults"),
                                                                             QStringLiteral("plist"))))
        Platform::UserDefaults::standard().registerDefaults(*defaults);
}

void VEZIAppDelegate::setHostServices(std::shared_ptr<VEZIHostServices> services)
{
    hostServices() = services ? std::move(services) : std::make_shared<VEZIHostServices>();
}

void VEZIAppDelegate::setURLOpener(std::function<bool(const QUrl&)> opener)
{
    urlOpener() = std::move(opener);
}

void VEZIAppDelegate::setLastProjectClosedHandler(std::function<void()> handler)
{
    lastProjectClosedHandler() = std::move(handler);
}

// ---- Launch and termination ----

void VEZIAppDelegate::applicationWillFinishLaunching()
{
    TSAssertionHandler::setCurrentHandler(std::make_shared<NorvAssertionHandler>());
    m_launchSteps << QStringLiteral("willFinishLaunching:assertionHandler");
    // A box or panel that closes gives the keyboard back to its window, with or without a window manager.
    Glaze::installKeyboardHandback();
    // A right click right after another opens its menu as the first did.
    Glaze::installRightClickRepeat();
    m_dialogManager = QAVDialogManager::createQAVDialogManager();
    QAVDialogManager::setMissingFilesDialog([](DVDOID project, const QList<DVDOID>& missing) {
        return int32_t(VEZIRunMissingFilesDialog(VEZIProjectForOIDBase(project), missing));
    });
    m_launchSteps << QStringLiteral("willFinishLaunching:dialogManager");
    m_recovery = std::make_unique<VEZIProjectRecovery>();
    OZR::start();
    OZR::theContext()->setTextReporter(m_dialogManager);
    OZR::theContext()->setProgressReporter(m_dialogManager);
    m_launchSteps << QStringLiteral("willFinishLaunching:reportingContext");
    hostServices()->hostWillFinishLaunching();
    m_launchSteps << QStringLiteral("willFinishLaunching:hostServices");
    // The transitions' frames and pictures through the shared thumbnail caches and the transition
    // renderer; their start and end pictures are the disc's thumbnails in any host.
    QAVTransitionPreviewServices::installShared();
    // Picture files are read by the media layer's image readers; nothing more to register here.
    m_launchSteps << QStringLiteral("willFinishLaunching:imageReaders");
    VEZIRegisterShellModuleClasses();
    VEZIRegisterApplicationModuleClasses();
    VEZIWorkspaceTemplateManager::setCreatingNewDocumentProvider([] { return controller().isCreatingNewDocument(); });
    VEZIShellComponents::setShared(std::make_shared<VEZIApplicationComponents>());
    // A change that leaves a locked menu incompatible with its title set is put to the author.
    m_titleSetQuestions = std::make_unique<DSLDiskQuestionPanels>();
    DVDVideoTitleSetQuestions::setShared(m_titleSetQuestions.get());
    // Stills that a stretch or a virtual asset takes up are encoded to cached MPEG-2 files.
    DVDStillEncoderP::setShared(std::make_shared<ImageToMpegStillEncoder>());
    // An asset added without a file asks the author for one, in the folder the panels last used.
    DVDAssetArray::setOpenPanel([] {
        static const QString key = QStringLiteral("NSDefaultOpenDirectory");
        Platform::UserDefaults& defaults = Platform::UserDefaults::standard();
        const QString path = VEZIShellPanels::shared().runOpenPanel(defaults.stringForKey(key));
        if (!path.isEmpty())
            defaults.setString(QFileInfo(path).absolutePath(), key);
        return path;
    });
    // The formatter asks where a disc image or the master files go through the shell's panels.
    static VEZIDestinationChooser destinationChooser;
    CFormatterDevice::SetDestinationChooser(&destinationChooser);
}

void VEZIAppDelegate::applicationDidFinishLaunching()
{
    VEZIProjectDocument* document = getCurrentProjectDocument();
    setProject(document ? document->project() : nullptr);
    m_launchSteps << QStringLiteral("didFinishLaunching:project");
    // From here on the application asks for the user's attention (a build that ends while another
    // application is in front) as the flag allows.
    m_doBouncyBouncy = true;
    Glaze::setAttentionDelegate(this);
    m_launchSteps << QStringLiteral("didFinishLaunching:attention");
    // Worker threads hand their calls on windows to this thread, which every progress sheet serves
    // while its run lasts, whichever run (a build, a format, a burn, a tape read) it shows.
    if (!m_threadCommunicatorStarted) {
        OCThreadCommunicator::start();
        m_threadCommunicatorStarted = true;
    }
    if (!m_dropTargetManager)
        m_dropTargetManager = std::make_unique<VEZIDropTargetManager>();
    m_launchSteps << QStringLiteral("didFinishLaunching:dropTargetManager");
    if (m_recovery)
        m_recovery->start();
    auto& templates = VEZIWorkspaceTemplateManager::sharedInstance();
    if (templates.workspaceTemplateMenu() != m_templatesMenu)
        templates.setWorkspaceTemplateMenu(m_templatesMenu);
    templates.setApplyHandler([](const VEZIWorkspaceTemplateRef& t) {
        VEZIProjectDocument* current = controller().currentDocument();
        if (!current || !t)
            return;
        const bool option = QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier);
        VEZIDocumentCommands(*current).applyTemplate(t, option);
    });
    templates.setTemplatesSavedHandler([] {
        for (VEZIProjectDocument* d : controller().documents())
            d->removePerProjectTemplateState();
    });
    m_launchSteps << QStringLiteral("didFinishLaunching:templatesMenu");
    _setHelpMenuItems();
    m_launchSteps << QStringLiteral("didFinishLaunching:helpMenu");
    installDebugMenuIfNeeded();
    m_launchSteps << QStringLiteral("didFinishLaunching:pasteboard");
}

void VEZIAppDelegate::applicationWillTerminate()
{
    if (m_terminated)
        return;
    m_terminated = true;
    // The documents keep their windows' state first, then the services they use go.
    for (VEZIProjectDocument* document : controller().documents())
        document->applicationWillTerminate();
    m_launchSteps << QStringLiteral("willTerminate:workspaceState");
    if (m_recovery)
        m_recovery->removeOwnCopies();
    m_recovery.reset();
    VEZIInspectorControllerModule::destroySharedInstance();
    VEZIPreferences::releaseSharedPreferences();
    m_dropTargetManager.reset();
    m_launchSteps << QStringLiteral("willTerminate:dropTargetManager");
    hostServices()->hostWillTerminate();
    m_launchSteps << QStringLiteral("willTerminate:hostServices");
    if (m_threadCommunicatorStarted) {
        OCThreadCommunicator::stop();
        m_threadCommunicatorStarted = false;
    }
    OZR::stop();
    DVDAssetArray::setOpenPanel(nullptr);
    CFormatterDevice::SetDestinationChooser(nullptr);
    QAVDialogManager::setMissingFilesDialog(nullptr);
    if (DVDVideoTitleSetQuestions::shared() == m_titleSetQuestions.get())
        DVDVideoTitleSetQuestions::setShared(nullptr);
    m_titleSetQuestions.reset();
    DVDStillEncoderP::setShared(nullptr);
    m_dialogManager.reset();
    m_launchSteps << QStringLiteral("willTerminate:reportingContext");
}

bool VEZIAppDelegate::applicationShouldTerminate()
{
    return controller().closeAllQAVDocuments();
}

void VEZIAppDelegate::openFilesOrUntitled(const QStringList& files)
{
    for (const QString& file : files)
        applicationOpenFile(QFileInfo(file).absoluteFilePath());
    // Copies of unsaved work left by a program that did not quit normally come first.
    if (files.isEmpty() && m_recovery && m_recovery->offerRecoveredProjects())
        return;
    if (files.isEmpty() && applicationShouldOpenUntitledFile())
        controller().newDocument();
}

bool VEZIAppDelegate::applicationOpenFile(const QString& path)
{
    if (QApplication::activeModalWidget()) {
        // Nothing opens under a modal dialog; the caller is told it did not open.
        QApplication::beep();
        return false;
    }
    return controller()._openFile(path);
}

bool VEZIAppDelegate::applicationShouldOpenUntitledFile()
{
    switch (Platform::UserDefaults::standard().integerForKey(kLaunchActionKey)) {
    case 1:
        return false;
    case 2:
        controller().openPreviousDocumentsAndDisplay(true);
        return false;
    default:
        return true;
    }
}

// ---- Project and languages ----

VEZIProjectDocument* VEZIAppDelegate::getCurrentProjectDocument() const
{
    const QList<VEZIProjectDocument*> documents = controller().documents();
    return documents.isEmpty() ? nullptr : documents.first();
}

void VEZIAppDelegate::observeProject(VEZIProject* project, bool on)
{
    if (!project)
        return;
    MethodsFromInterfaceLayer ui(*project);
    Tarnelobject* languages = project->getDVDLanguageArray();
    const DVDOID languageArray = languages ? languages->getID() : 0;
    const DVDOID disc = DVDDiskInterface(*project).getDiskID();
    if (!on) {
        if (isValidOID(languageArray))
            for (int32_t message : {kLanguageAddedMessage, kLanguageRemovedMessage, kLanguageMovedMessage})
                ui.removeDVDObserver(m_projectObservers, message, languageArray);
        if (isValidOID(disc))
            ui.removeDVDObserver(m_projectObservers, eMESSAGE_PROPERTY_CHANGED, disc);
        ui.removeDVDClassObserver(m_projectObservers, eMESSAGE_PROPERTY_CHANGED, eDVDLanguage_CLASSID);
        return;
    }
    auto refresh = [this](const Platform::Notification&) { _refreshLanguageMenu(); };
    if (isValidOID(languageArray))
        for (int32_t message : {kLanguageAddedMessage, kLanguageRemovedMessage, kLanguageMovedMessage})
            ui.addDVDObserver(m_projectObservers, refresh, message, languageArray);
    // A change of the current language (disc) or of a language's name (any language) shows in the menu.
    if (isValidOID(disc))
        ui.addDVDObserver(m_projectObservers, refresh, eMESSAGE_PROPERTY_CHANGED, disc);
    ui.addDVDClassObserver(m_projectObservers, refresh, eMESSAGE_PROPERTY_CHANGED, eDVDLanguage_CLASSID);
}

void VEZIAppDelegate::setProject(VEZIProject* project)
{
    if (project == m_Project)
        return;
    observeProject(m_Project, false);
    m_Project = project;
    observeProject(m_Project, true);
    _refreshLanguageMenu();
    if (!m_RemovedMenuItems)
        m_RemovedMenuItems = new QMenu;
}

QList<QAction*> VEZIAppDelegate::languageItems() const
{
    QList<QAction*> items = m_LanguageMenu ? m_LanguageMenu->actions() : QList<QAction*>();
    return items.mid(0, std::max<qsizetype>(0, items.size() - 2));
}

void VEZIAppDelegate::_refreshLanguageMenu()
{
    if (!m_LanguageMenu)
        return;
    // Choosing a language changes the disc, which comes back here while the chosen item is still
    // delivering its signal: items go at the end of the turn.
    for (QAction* item : languageItems()) {
        m_LanguageMenu->removeAction(item);
        item->deleteLater();
    }
    if (!m_Project)
        return;
    DVDDiskInterface disc(*m_Project);
    const uint32_t count = disc.getNumDiskLanguages();
    QAction* before = m_LanguageMenu->actions().value(0);
    for (uint32_t i = 0; i < count; ++i) {
        const Tarnelobject* language = m_Project->getObjectByID(disc.getDiskLanguageID(i));
        QString title = language ? language->getName() : QString();
        if (title.isEmpty())
            title = appGeneral(QStringLiteral("Undefined Language"));
        auto* item = new QAction(title, m_LanguageMenu);
        item->setData(int(i));
        item->setCheckable(true);
        QObject::connect(item, &QAction::triggered, item, [this, item] { setLanguage(item); });
        m_LanguageMenu->insertAction(before, item);
    }
    if (count > 0) {
        const uint32_t current = disc.getCurrentLanguageIndex();
        const QList<QAction*> items = languageItems();
        for (qsizetype k = 0; k < items.size(); ++k)
            items[k]->setChecked(uint32_t(k) == current);
    }
}

void VEZIAppDelegate::setLanguage(QAction* item)
{
    if (!item || !m_Project)
        return;
    const int index = item->data().toInt();
    DVDDiskInterface(*m_Project).setCurrentLanguageIndex(uint32_t(index));
    for (QAction* language : languageItems())
        language->setChecked(language->data().toInt() == index);
}

// ---- Menus ----

QAction* VEZIAppDelegate::itemWithTag(QMenu* menu, int tag)
{
    if (!menu)
        return nullptr;
    for (QAction* item : menu->actions())
        if (item->property("tag").toInt() == tag)
            return item;
    return nullptr;
}

void VEZIAppDelegate::buildMenus()
{
    auto tagged = [](QMenu* menu, int tag) {
        menu->menuAction()->setProperty("tag", tag);
        return menu;
    };
    // File
    m_fileMenu = tagged(new QMenu(QStringLiteral("&File")), kFileMenuTag);
    QAction* item = m_fileMenu->addAction(QStringLiteral("New"), [] { controller().newDocument(); });
    item->setShortcut(QKeySequence::New);
    item = m_fileMenu->addAction(QStringLiteral("Open…"), [] { controller().openDocument(); });
    item->setShortcut(QKeySequence::Open);
    // Each item the controller puts in the menu opens its project (or clears the list) itself: the
    // menu's own signal is not answered as well, or a project opened twice over, the second open
    // closing the window the first had just shown.
    QMenu* recent = m_fileMenu->addMenu(QStringLiteral("Open Recent"));
    QObject::connect(recent, &QMenu::aboutToShow, recent, [recent] { controller()._updateOpenRecentMenu(recent); });
    m_fileMenu->addSeparator();
    item = m_fileMenu->addAction(QStringLiteral("Close"), [] {
        if (VEZIProjectDocument* document = controller().currentDocument(); document && document->canCloseDocument()) {
            document->close();
            controller().removeDocument(document);
            if (controller().documents().isEmpty() && lastProjectClosedHandler())
                lastProjectClosedHandler()();
        }
    });
    item->setShortcut(QKeySequence::Close);
    item = m_fileMenu->addAction(QStringLiteral("Save"), [] {
        if (VEZIProjectDocument* document = controller().currentDocument())
            document->saveDocument();
    });
    item->setShortcut(QKeySequence::Save);
    item = m_fileMenu->addAction(QStringLiteral("Save As…"), [] {
        if (VEZIProjectDocument* document = controller().currentDocument())
            document->saveDocumentAs();
    });
    item->setShortcut(QKeySequence::SaveAs);
    m_fileMenu->addAction(QStringLiteral("Revert"), [] {
        if (VEZIProjectDocument* document = controller().currentDocument())
            controller().revertDocumentToSaved(document);
    });
    m_fileMenu->addSeparator();
    // The project window's assets bin imports media files and folders.
    addChainItem(m_fileMenu, QStringLiteral("Import…"), QStringLiteral("importAsset:"),
                 QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I));
    m_fileMenu->addSeparator();
    // The project window's workspace prints the project's graph.
    addChainItem(m_fileMenu, QStringLiteral("Print…"), QStringLiteral("print:"), QKeySequence::Print);
    m_fileMenu->addSeparator();
    item = m_fileMenu->addAction(QStringLiteral("Quit"), [this] {
        if (applicationShouldTerminate())
            QCoreApplication::quit();
    });
    item->setShortcut(QKeySequence::Quit);
    QObject::connect(m_fileMenu, &QMenu::aboutToShow, m_fileMenu, [this] { validateMenu(m_fileMenu); });

    buildEditMenu();

    // View, with the preview sub-menu whose pan-scan item exists only for DVD-Video projects
    m_viewMenu = tagged(new QMenu(QStringLiteral("&View")), kViewMenuTag);
    item = m_viewMenu->addAction(appGeneral(QStringLiteral("Show Rulers")));
    QObject::connect(item, &QAction::triggered, item, [this, item] { toggleAlignmentRulers(item); });
    item->setProperty("action", QStringLiteral("toggleAlignmentRulers:"));
    item = m_viewMenu->addAction(appGeneral(QStringLiteral("Show Guides")));
    QObject::connect(item, &QAction::triggered, item, [this, item] { toggleAlignmentGuides(item); });
    item->setProperty("action", QStringLiteral("toggleAlignmentGuides:"));
    m_previewMenu = tagged(new QMenu(QStringLiteral("Preview"), m_viewMenu), kPreviewMenuTag);
    m_viewMenu->addMenu(m_previewMenu);
    item = m_previewMenu->addAction(QStringLiteral("Single Field"), [this] { toggleSingleField(); });
    item->setProperty("tag", int(kSingleFieldItemTag));
    item->setProperty("action", QStringLiteral("toggleSingleField:"));
    item->setCheckable(true);
    // The editors and the workspace toggle the pixel display; the window's editor answers first.
    item = addChainItem(m_previewMenu, QStringLiteral("Square Pixels"), QStringLiteral("toggleSquarePixel:"));
    item->setProperty("tag", int(kSquarePixelsItemTag));
    item->setCheckable(true);
    item = m_previewMenu->addAction(QStringLiteral("Pan-Scan Area"));
    item->setProperty("tag", int(kPanScanItemTag));
    item->setProperty("action", QStringLiteral("togglePanScanArea:"));
    item->setCheckable(true);
    QObject::connect(item, &QAction::triggered, item, [] {
        auto& defaults = Platform::UserDefaults::standard();
        defaults.setBool(!defaults.boolForKey(kPanScanAreaKey), kPanScanAreaKey);
    });
    QObject::connect(m_previewMenu, &QMenu::aboutToShow, m_previewMenu, [this] {
        menuNeedsUpdate(m_previewMenu);
        validateMenu(m_previewMenu);
    });
    // The viewer of the editor that has the keyboard.
    QMenu* playback = m_viewMenu->addMenu(QStringLiteral("Playback"));
    // (An editor with the keyboard also takes Space, the "ShortCutKeys" letters and the arrow keys.)
    addChainItem(playback, QStringLiteral("Play"), QStringLiteral("playPause:"));
    addChainItem(playback, QStringLiteral("Play from Start"), QStringLiteral("play:"));
    addChainItem(playback, QStringLiteral("Preview"), QStringLiteral("preview:"));
    addChainItem(playback, QStringLiteral("Stop"), QStringLiteral("stop:"));
    addChainItem(playback, QStringLiteral("Step Forward"), QStringLiteral("stepForward:"));
    addChainItem(playback, QStringLiteral("Step Backward"), QStringLiteral("stepBackward:"));
    // The motion of the menu in the window's menu editor (the editor ticks and enables the item).
    playback->addSeparator();
    addChainItem(playback, QStringLiteral("Play Menu"), QStringLiteral("toggleMenuPlayback:"));
    QObject::connect(playback, &QMenu::aboutToShow, playback, [this, playback] { validateMenu(playback); });
    m_viewMenu->addSeparator();
    addChainItem(m_viewMenu, QStringLiteral("Customize Toolbar…"), QStringLiteral("runToolbarCustomizationPalette:"));
    QObject::connect(m_viewMenu, &QMenu::aboutToShow, m_viewMenu, [this] { validateMenu(m_viewMenu); });

    buildProjectMenu();
    buildTrackMenu();
    buildDiscMenu();
    buildWindowMenu();

    // Templates (filled by the template manager each time it opens)
    m_templatesMenu = tagged(new QMenu(QStringLiteral("&Templates")), kTemplatesMenuTag);
    auto currentConfiguration = [] {
        VEZIProjectDocument* document = controller().currentDocument();
        const auto array = document ? document->configurationArray() : std::nullopt;
        return array.value_or(QVariantList());
    };
    item = m_templatesMenu->addAction(templatesText(QStringLiteral("SaveLayoutItem")), [currentConfiguration] {
        if (!controller().currentDocument())
            return QApplication::beep();
        CreateTemplateDialogController(VEZIWorkspaceTemplateManager::sharedInstance(), currentConfiguration,
                                       QApplication::activeWindow())
            .beginSheet();
    });
    m_templatesMenu->addAction(templatesText(QStringLiteral("ManageTemplatesItem")), [currentConfiguration] {
        TemplatesDialogController dialog(VEZIWorkspaceTemplateManager::sharedInstance(), currentConfiguration,
                                         QApplication::activeWindow());
        // Chosen with Ctrl, Alt and Shift held, the dialog also offers the kinds, the auto-layout
        // flags and the auto-sizing switch.
        constexpr Qt::KeyboardModifiers advanced = Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier;
        dialog.setAdvancedMode((QGuiApplication::queryKeyboardModifiers() & advanced) == advanced);
        dialog.beginSheet();
    });
    m_templatesMenu->addSeparator();

    // Language: the disc languages above the two fixed items
    m_LanguageMenu = tagged(new QMenu(QStringLiteral("&Language")), kLanguageMenuTag);
    m_LanguageMenu->addSeparator();
    item = m_LanguageMenu->addAction(QStringLiteral("Add or Remove Languages…"), [this] { addRemoveLanguage(); });
    item->setProperty("action", QStringLiteral("addRemoveLanguage:"));
    QObject::connect(m_LanguageMenu, &QMenu::aboutToShow, m_LanguageMenu, [this] { validateMenu(m_LanguageMenu); });

    // Help (the interface's own items until "HelpMenu" replaces them)
    m_helpMenu = tagged(new QMenu(QStringLiteral("&Help")), kHelpMenuTag);
    m_helpMenu->addAction(QStringLiteral("Vantaro Help"), [this] { openURL(QUrl(kDefaultWebAddress)); });
}

void VEZIAppDelegate::buildEditMenu()
{
    // Text fields answer these first; then the editor with the keyboard (its selection), then the
    // workspace (the project's undo steps).
    m_editMenu = new QMenu(QStringLiteral("&Edit"));
    m_editMenu->menuAction()->setProperty("tag", int(kEditMenuTag));
    addChainItem(m_editMenu, QStringLiteral("Undo"), QStringLiteral("undo:"), QKeySequence(Qt::CTRL | Qt::Key_Z));
    addChainItem(m_editMenu, QStringLiteral("Redo"), QStringLiteral("redo:"),
                 QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    m_editMenu->addSeparator();
    addChainItem(m_editMenu, QStringLiteral("Cut"), QStringLiteral("cut:"), QKeySequence(Qt::CTRL | Qt::Key_X));
    addChainItem(m_editMenu, QStringLiteral("Copy"), QStringLiteral("copy:"), QKeySequence(Qt::CTRL | Qt::Key_C));
    addChainItem(m_editMenu, QStringLiteral("Paste"), QStringLiteral("paste:"), QKeySequence(Qt::CTRL | Qt::Key_V));
    addChainItem(m_editMenu, QStringLiteral("Duplicate"), QStringLiteral("duplicate:"), QKeySequence(Qt::CTRL | Qt::Key_D));
    addChainItem(m_editMenu, QStringLiteral("Delete"), QStringLiteral("delete:"), QKeySequence(Qt::Key_Delete));
    m_editMenu->addSeparator();
    addChainItem(m_editMenu, QStringLiteral("Select All"), QStringLiteral("selectAll:"), QKeySequence(Qt::CTRL | Qt::Key_A));
    // The application's preferences: one window, whichever project is open (the delegate's own item,
    // not sent along the responder chain).
    m_editMenu->addSeparator();
    QAction* preferences = m_editMenu->addAction(QStringLiteral("Preferences…"), [] { VEZIPreferences::showSharedPreferences(); });
    preferences->setProperty("action", QStringLiteral("showPreferences:"));
    preferences->setShortcut(QKeySequence::Preferences);
    preferences->setMenuRole(QAction::PreferencesRole);
    QObject::connect(m_editMenu, &QMenu::aboutToShow, m_editMenu, [this] { validateMenu(m_editMenu); });
}

void VEZIAppDelegate::buildProjectMenu()
{
    m_projectMenu = new QMenu(QStringLiteral("&Project"));
    m_projectMenu->menuAction()->setProperty("tag", int(kProjectMenuTag));
    QMenu* menu = m_projectMenu;
    addChainItem(menu, QStringLiteral("Add Track"), QStringLiteral("addTrack:"), QKeySequence(Qt::CTRL | Qt::Key_T));
    addChainItem(menu, QStringLiteral("Add Slideshow"), QStringLiteral("addSlideshow:"),
                 QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T));
    addChainItem(menu, QStringLiteral("Add Story"), QStringLiteral("addStory:"));
    addChainItem(menu, QStringLiteral("Add Menu"), QStringLiteral("addMenu:"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M));
    addChainItem(menu, QStringLiteral("Add Script"), QStringLiteral("addScript:"));
    addChainItem(menu, QStringLiteral("Add Language"), QStringLiteral("addLanguage:"));
    QAction* item = menu->addAction(QStringLiteral("Add or Remove Languages…"), [this] { addRemoveLanguage(); });
    item->setProperty("action", QStringLiteral("addRemoveLanguage:"));
    menu->addSeparator();
    addChainItem(menu, QStringLiteral("Import Script…"), QStringLiteral("importScript:"));
    addChainItem(menu, QStringLiteral("Export Script…"), QStringLiteral("exportScript:"));
    addChainItem(menu, QStringLiteral("Import Item Description…"), QStringLiteral("importItemDescription:"));
    addChainItem(menu, QStringLiteral("Export Item Description…"), QStringLiteral("exportItemDescription:"));
    menu->addSeparator();
    addChainItem(menu, QStringLiteral("Inspect Edited Item"), QStringLiteral("inspectEditedObject:"),
                 QKeySequence(Qt::CTRL | Qt::Key_I));
    // What the project-wide editors (outlines, graph) do with their selection.
    addChainItem(menu, QStringLiteral("Edit Selected Item"), QStringLiteral("editSelectedItem:"));
    addChainItem(menu, QStringLiteral("Simulate"), QStringLiteral("simulate:"));
    QMenu* withButton = menu->addMenu(QStringLiteral("Add to Selected Menu"));
    addChainItem(withButton, QStringLiteral("Submenu with Button"), QStringLiteral("addSubmenuWithMenuButton:"));
    addChainItem(withButton, QStringLiteral("Track with Button"), QStringLiteral("addTrackWithMenuButton:"));
    addChainItem(withButton, QStringLiteral("Slideshow with Button"), QStringLiteral("addSlideshowWithMenuButton:"));
    QObject::connect(withButton, &QMenu::aboutToShow, withButton, [this, withButton] { validateMenu(withButton); });
    // The menu and subtitle editors take Ctrl+Shift+A themselves (their "ShortCutKeys" key).
    addChainItem(menu, QStringLiteral("Auto Assign Buttons\tCtrl+Shift+A"), QStringLiteral("doAutoAssign:"));
    // The display settings the editors read, under the tags they look items up by.
    QMenu* display = menu->addMenu(QStringLiteral("Display"));
    display->menuAction()->setProperty("tag", int(kDisplayMenuTag));
    item = addChainItem(display, QStringLiteral("Button Outlines"), QStringLiteral("setButtonOutlines:"), QKeySequence(),
                        int(kButtonOutlinesItemTag));
    item->setProperty("tag", int(kButtonOutlinesItemTag));
    item->setCheckable(true);
    QMenu* buttonStates = display->addMenu(QStringLiteral("Buttons"));
    buttonStates->menuAction()->setProperty("tag", int(kButtonDisplayMenuTag));
    QMenu* menuStates = display->addMenu(QStringLiteral("Menu"));
    menuStates->menuAction()->setProperty("tag", int(kMenuDisplayMenuTag));
    for (const auto& [into, title, action, tag] :
         {std::tuple{buttonStates, "Normal", "setButtonDisplayNormal:", int(kButtonDisplayNormalItemTag)},
          std::tuple{buttonStates, "Selected", "setButtonDisplaySelected:", int(kButtonDisplaySelectedItemTag)},
          std::tuple{buttonStates, "Activated", "setButtonDisplayActivated:", int(kButtonDisplayActivatedItemTag)},
          std::tuple{menuStates, "Background", "setMenuDisplayBackground:", int(kMenuDisplayBackgroundItemTag)},
          std::tuple{menuStates, "Overlay", "setMenuDisplayOverlay:", int(kMenuDisplayOverlayItemTag)},
          std::tuple{menuStates, "Composite", "setMenuDisplayComposite:", int(kMenuDisplayCompositeItemTag)}}) {
        item = addChainItem(into, QString::fromLatin1(title), QString::fromLatin1(action), QKeySequence(), tag);
        item->setProperty("tag", tag);
        item->setCheckable(true);
    }
    QMenu* pixels = display->addMenu(QStringLiteral("Pixels"));
    pixels->menuAction()->setProperty("tag", int(kPixelDisplayMenuTag));
    for (const auto& [title, tag] : {std::pair{"Square Pixels", int(kSquarePixelItemTag)},
                                     std::pair{"Non-Square Pixels", int(kNonSquarePixelItemTag)}}) {
        item = addChainItem(pixels, QString::fromLatin1(title), QStringLiteral("setSquarePixel:"), QKeySequence(), tag);
        item->setProperty("tag", tag);
        item->setCheckable(true);
    }
    item = addChainItem(display, QStringLiteral("Title-Safe Area"), QStringLiteral("setSafeTitleArea:"), QKeySequence(),
                        int(kTitleSafeItemTag));
    item->setProperty("tag", int(kTitleSafeItemTag));
    item->setCheckable(true);
    item = addChainItem(display, QStringLiteral("Action-Safe Area"), QStringLiteral("setSafeActionArea:"), QKeySequence(),
                        int(kActionSafeItemTag));
    item->setProperty("tag", int(kActionSafeItemTag));
    item->setCheckable(true);
    for (QMenu* m : {menu, display, buttonStates, menuStates, pixels})
        QObject::connect(m, &QMenu::aboutToShow, m, [this, m] { validateMenu(m); });
}

void VEZIAppDelegate::buildTrackMenu()
{
    // The commands of the track editor with the keyboard; its keys are listed in the titles where
    // the editor takes them itself (a shortcut here would fire besides the editor's own key).
    m_trackMenu = new QMenu(QStringLiteral("T&rack"));
    m_trackMenu->menuAction()->setProperty("tag", int(kTrackMenuTag));
    QMenu* menu = m_trackMenu;
    addChainItem(menu, QStringLiteral("Add Chapter Marker at Play Cursor\tM"), QStringLiteral("addChapterToPlayCursorGOP:"));
    addChainItem(menu, QStringLiteral("Import Markers…"), QStringLiteral("importMarkers:"));
    // Index 2: the Line 21 item is taken out for high-definition projects and put back here.
    QAction* item = addChainItem(menu, QStringLiteral("Import Line 21 File…"), QStringLiteral("importLine21File:"));
    item->setProperty("tag", int(kImportLine21FileMenuTag));
    addChainItem(menu, QStringLiteral("Delete All Markers"), QStringLiteral("deleteAllMarkers:"));
    menu->addSeparator();
    addChainItem(menu, QStringLiteral("Add Subtitle at Play Cursor\tT"), QStringLiteral("addSubtitleClipAtPlayCursor:"));
    addChainItem(menu, QStringLiteral("Next Subtitle"), QStringLiteral("nextSubtitle:"));
    addChainItem(menu, QStringLiteral("Previous Subtitle"), QStringLiteral("prevSubtitle:"));
    menu->addSeparator();
    addChainItem(menu, QStringLiteral("Absolute Time Scale"), QStringLiteral("setAbsoluteTimescale:"))->setCheckable(true);
    addChainItem(menu, QStringLiteral("Tape Time Scale"), QStringLiteral("setTapeTimescale:"))->setCheckable(true);
    menu->addSeparator();
    addChainItem(menu, QStringLiteral("Zoom to Selection\tShift+Alt+F"), QStringLiteral("zoomToSelection:"));
    addChainItem(menu, QStringLiteral("Lock All Streams\tShift+F4"), QStringLiteral("lockAllStreams:"))->setCheckable(true);
    QObject::connect(menu, &QMenu::aboutToShow, menu, [this, menu] {
        menuNeedsUpdate(menu);
        validateMenu(menu);
    });
}

void VEZIAppDelegate::buildDiscMenu()
{
    m_discMenu = new QMenu(QStringLiteral("&Disc"));
    m_discMenu->menuAction()->setProperty("tag", int(kDiscMenuTag));
    addChainItem(m_discMenu, QStringLiteral("Build…"), QStringLiteral("build:"), QKeySequence(Qt::CTRL | Qt::Key_B));
    addChainItem(m_discMenu, QStringLiteral("Build and Format…"), QStringLiteral("buildAndFormat:"),
                 QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_B));
    addChainItem(m_discMenu, QStringLiteral("Format…"), QStringLiteral("format:"));
    addChainItem(m_discMenu, QStringLiteral("Burn"), QStringLiteral("burn:"));
    m_discMenu->addSeparator();
    addChainItem(m_discMenu, QStringLiteral("Read DLT…"), QStringLiteral("readDLT:"));
    QObject::connect(m_discMenu, &QMenu::aboutToShow, m_discMenu, [this] { validateMenu(m_discMenu); });
}

void VEZIAppDelegate::buildWindowMenu()
{
    m_windowMenu = new QMenu(QStringLiteral("&Window"));
    m_windowMenu->menuAction()->setProperty("tag", int(kWindowMenuTag));
    QAction* item = m_windowMenu->addAction(QStringLiteral("Minimize"), [] {
        if (QWidget* window = chainWindow())
            window->showMinimized();
    });
    item->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    addChainItem(m_windowMenu, QStringLiteral("Expand Editor"), QStringLiteral("maximizeKeyEditor:"));
    m_windowMenu->addSeparator();
    // The inspector follows the selection of whichever project window is main.
    item = m_windowMenu->addAction(appGeneral(QStringLiteral("Inspector")));
    QObject::connect(item, &QAction::triggered, item, [] { toggleInspectorPanel(); });
    item->setProperty("action", QStringLiteral("toggleInspectorPanel:"));
    item->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_I));
    item->setCheckable(true);
    // The theme, style and shape palette: a click on a row applies it to the menu editor's menu. The
    // item shows it or puts it away again (checked while it shows), as the inspector's does.
    item = m_windowMenu->addAction(appGeneral(QStringLiteral("ThemePaletteItem")));
    QObject::connect(item, &QAction::triggered, item, [this] {
        VEZIThemePaletteController& themes = VEZIThemePaletteController::sharedThemePaletteController();
        if (themes.isWindowShown()) {
            themes.window()->hide();
            return;
        }
        VEZIProjectDocument* document = controller().currentDocument();
        auto* workspace = document ? dynamic_cast<NorvModule*>(document->workspace()) : nullptr;
        themes.showWindowBeside(workspace && workspace->isViewLoaded() && workspace->view() ? workspace->view()->window()
                                                                                           : nullptr);
    });
    item->setCheckable(true);
    QObject::connect(m_windowMenu, &QMenu::aboutToShow, item, [item] {
        item->setChecked(VEZIThemePaletteController::sharedThemePaletteController().isWindowShown());
    });
    // One item per module class of the workspace, in the order of their tags: "Show" brings the
    // module forward (checked while it is visible); the tab items show or hide it in its tab view.
    const QVariantMap classes = VEZIProjectWorkspaceModule::moduleClassDictionary();
    QList<std::pair<int, QString>> modules;
    for (auto it = classes.cbegin(); it != classes.cend(); ++it)
        if (const int tag = it.value().toMap().value(QStringLiteral("Tag")).toInt())
            modules.append({tag, it.key()});
    std::sort(modules.begin(), modules.end());
    QMenu* tabs = new QMenu(QStringLiteral("Show or Hide in Tabs"), m_windowMenu);
    for (const auto& [tag, className] : modules) {
        const QVariantMap entry = classes.value(className).toMap();
        item = addChainItem(m_windowMenu, QStringLiteral("Show ") + className, QStringLiteral("showModule:"),
                            QKeySequence(entry.value(QStringLiteral("Shortcut")).toString(), QKeySequence::PortableText),
                            tag);
        item->setProperty("moduleClass", className);
        item->setCheckable(true);
        item = addChainItem(tabs, className, QStringLiteral("toggleDisplayModule:"), QKeySequence(), tag);
        item->setProperty("moduleClass", className);
    }
    m_windowMenu->addMenu(tabs);
    // The items take the modules' own labels ("Show Log") each time the menu opens; a class that has
    // no module in the workspace yet shows the label its dictionary entry names.
    const auto retitle = [](QMenu* menu, const QString& format) {
        VEZIProjectDocument* document = controller().currentDocument();
        auto* workspace = document ? dynamic_cast<VEZIProjectWorkspaceModule*>(document->workspace()) : nullptr;
        const QVariantMap classes = VEZIProjectWorkspaceModule::moduleClassDictionary();
        for (QAction* a : menu->actions()) {
            const QString className = a->property("moduleClass").toString();
            if (className.isEmpty())
                continue;
            NorvModule* module = workspace ? workspace->moduleWithClass(className) : nullptr;
            QString label = module ? module->label() : QString();
            if (label.isEmpty()) {
                const QString key = classes.value(className).toMap().value(QStringLiteral("Label")).toString();
                label = key.isEmpty() ? className : appGeneral(key);
            }
            a->setText(QString(format).replace(QStringLiteral("%@"), label));
        }
    };
    QObject::connect(m_windowMenu, &QMenu::aboutToShow, m_windowMenu, [this, retitle] {
        retitle(m_windowMenu, QStringLiteral("Show %@"));
        validateMenu(m_windowMenu);
    });
    QObject::connect(tabs, &QMenu::aboutToShow, tabs, [this, tabs, retitle] {
        retitle(tabs, QStringLiteral("%@"));
        validateMenu(tabs);
    });
}

void VEZIAppDelegate::installDebugMenuIfNeeded()
{
    if (!_NotificationCenter::isInstalled() || m_debugMenu)
        return;
    m_debugMenu = new QMenu(QStringLiteral("Debug"));
    m_debugMenu->addAction(QStringLiteral("Report Notifications"), [] { _NotificationCenter::defaultCenter().report(); });
    m_debugMenu->addAction(QStringLiteral("Mark Notifications"), [] { _NotificationCenter::defaultCenter().mark(); });
    // Windows made before the launch finished get it too.
    for (VEZIProjectDocument* document : controller().documents())
        if (auto* workspace = dynamic_cast<NorvModule*>(document->workspace()); workspace && workspace->isViewLoaded())
            installMainMenu(qobject_cast<QMainWindow*>(workspace->view()->window()));
}

QAction* VEZIAppDelegate::addChainItem(QMenu* menu, const QString& title, const QString& action,
                                       const QKeySequence& shortcut, std::optional<int> tag)
{
    QAction* item = menu->addAction(title);
    NorvSetActionName(item, action);
    if (tag)
        item->setData(*tag);
    if (!shortcut.isEmpty())
        item->setShortcut(shortcut);
    QObject::connect(item, &QAction::triggered, item, [item] {
        // Qt has already flipped a checkable item; its command sets the state itself.
        if (item->isCheckable())
            item->setChecked(!item->isChecked());
        QWidget* window = chainWindow();
        const QString name = NorvActionName(item);
        // A shortcut may come after the state changed since the menu was last shown: ask again.
        if (!NorvValidateAction(item, false, window)) {
            item->setEnabled(false);
            Glaze::beep();
            return;
        }
        NorvSendAction(name, item, window);
        scheduleToolbarValidation(window);
    });
    return item;
}

QWidget* VEZIAppDelegate::chainWindow()
{
    if (QWidget* key = Glaze::keyWindow(); key && NorvWindowController::controllerOfWidget(key))
        return key;
    VEZIProjectDocument* document = controller().currentDocument();
    auto* workspace = document ? dynamic_cast<NorvModule*>(document->workspace()) : nullptr;
    return workspace && workspace->isViewLoaded() && workspace->view() ? workspace->view()->window() : nullptr;
}

void VEZIAppDelegate::validateMenu(QMenu* menu)
{
    if (!menu)
        return;
    QWidget* window = chainWindow();
    for (QAction* item : menu->actions()) {
        if (item->isSeparator() || item->menu())
            continue;
        validateItem(item, window);
    }
}

void VEZIAppDelegate::validateItem(QAction* item, QWidget* window)
{
    if (!NorvActionName(item).isEmpty())
        item->setEnabled(NorvValidateAction(item, false, window));
    else if (!item->property("action").toString().isEmpty())
        validateMenuItem(item);
}

QList<QAction*> VEZIAppDelegate::allMenuItems() const
{
    QList<QAction*> items;
    std::function<void(QMenu*)> collect = [&](QMenu* menu) {
        for (QAction* item : menu->actions()) {
            if (item->isSeparator())
                continue;
            if (item->menu())
                collect(item->menu());
            else
                items << item;
        }
    };
    for (QMenu* menu : mainMenus())
        collect(menu);
    return items;
}

bool VEZIAppDelegate::validateItemsForShortcut(const QKeySequence& keys)
{
    bool matched = false;
    for (QAction* item : allMenuItems()) {
        if (item->shortcut().isEmpty() || item->shortcut() != keys)
            continue;
        matched = true;
        validateItem(item, chainWindow());
    }
    return matched;
}

bool VEZIAppDelegate::menusLiveIn(const QWidget* window) const
{
    if (!m_fileMenu)
        return false;
    for (const QObject* holder : m_fileMenu->menuAction()->associatedObjects())
        if (auto* bar = qobject_cast<const QMenuBar*>(holder); bar && bar->window() == window)
            return true;
    return false;
}

bool VEZIAppDelegate::triggerItemForKeyInWindow(QWidget* window, const QKeyEvent& key)
{
    if (!window || !window->isWindow() || window->windowType() == Qt::Popup || window->windowType() == Qt::ToolTip)
        return false;
    // A modal window shuts the menus off; in the project window the items' own shortcuts act.
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget() || menusLiveIn(window))
        return false;
    if (key.key() == Qt::Key_unknown || (key.key() >= Qt::Key_Shift && key.key() <= Qt::Key_ScrollLock))
        return false;
    const QKeySequence keys(QKeyCombination(key.modifiers() & ~Qt::KeypadModifier, Qt::Key(key.key())));
    for (QAction* item : allMenuItems()) {
        if (!item->shortcuts().contains(keys))
            continue;
        validateItem(item, chainWindow());
        // A disabled item's key does nothing; the window may still take it.
        if (!item->isEnabled() || !item->isVisible())
            continue;
        item->trigger();
        return true;
    }
    return false;
}

void VEZIAppDelegate::addRemoveLanguage()
{
    if (!m_Project)
        return QApplication::beep();
    VEZILanguageDialogController dialog(m_Project, chainWindow());
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.exec();
}

QList<QMenu*> VEZIAppDelegate::mainMenus() const
{
    QList<QMenu*> menus;
    for (QMenu* menu : {m_fileMenu.data(), m_editMenu.data(), m_viewMenu.data(), m_projectMenu.data(),
                        m_trackMenu.data(), m_discMenu.data(), m_windowMenu.data(), m_templatesMenu.data(), m_LanguageMenu.data(),
                        m_helpMenu.data(), m_debugMenu.data()})
        if (menu)
            menus << menu;
    return menus;
}

QMenu* VEZIAppDelegate::menuWithTag(int tag) const
{
    for (QMenu* menu : mainMenus())
        if (menu->menuAction()->property("tag").toInt() == tag)
            return menu;
    return tag == kPreviewMenuTag ? m_previewMenu.data() : nullptr;
}

void VEZIAppDelegate::installMainMenu(QMainWindow* window)
{
    if (!window)
        return;
    // The project window is the program's only window: closing it is Quit.
    if (!window->property("VEZIQuitOnClose").toBool()) {
        window->setProperty("VEZIQuitOnClose", true);
        window->installEventFilter(&m_windowCloseFilter);
    }
    QMenuBar* bar = window->menuBar();
    bar->clear();
    for (QMenu* menu : mainMenus())
        bar->addMenu(menu);
}

void VEZIAppDelegate::openURL(const QUrl& url)
{
    if (urlOpener())
        urlOpener()(url);
    else
        QDesktopServices::openUrl(url);
}

void VEZIAppDelegate::showHelpPage(const QUrl& url)
{
    if (!url.isLocalFile())
        return openURL(url);
    auto* browser = qobject_cast<QTextBrowser*>(m_helpWindow.data());
    if (!browser) {
        browser = new HelpWindow;
        browser->setWindowFlag(Qt::Window);
        browser->setOpenExternalLinks(true);
        browser->setGeometry(helpWindowPlace(QSize(640, 480)));
        QObject::connect(browser, &QTextBrowser::sourceChanged, browser,
                         [browser] { browser->setWindowTitle(browser->documentTitle()); });
        m_helpWindow = browser;
    }
    browser->setSource(url);
    browser->setWindowTitle(browser->documentTitle());
    browser->show();
    browser->raise();
    browser->activateWindow();
}

bool VEZIAppDelegate::showHelp(int tag)
{
    static const char* const documents[] = {"Vantaro Help", "Late-Breaking News", "New Features", "Keyboard Shortcuts"};
    if (tag < 0 || tag > 3)
        return false;
    const QString path = kestrane().pathForResource(QString::fromLatin1(documents[tag]), QStringLiteral("pdf"));
    if (path.isEmpty() || !QFileInfo::exists(path))
        return false;
    openURL(QUrl::fromLocalFile(path));
    return true;
}

QUrl VEZIAppDelegate::urlForTag(int tag) const
{
    static const char* const keys[] = {"OstrelHelpURL", "QAVFeedbackURL", "VantaroURL", "BuyProductsURL", "LateBreakingURL"};
    if (tag < 0 || tag > 5)
        tag = 0;
    const QString text = tag == 5 ? QString()
                                  : kestrane().localizedString(QString::fromLatin1(keys[tag]), QString(""),
                                                               QStringLiteral("HelpMenuItems"));
    const QUrl url(text);
    return text.isEmpty() || !url.isValid() ? QUrl(kDefaultWebAddress) : url;
}

void VEZIAppDelegate::showURL(int tag)
{
    openURL(urlForTag(tag));
}

bool VEZIAppDelegate::_setHelpMenuItems()
{
    const auto plist = Platform::readPropertyListFile(kestrane().pathForResource(QStringLiteral("HelpMenu"), QStringLiteral("plist")));
    const QVariantList entries = plist ? plist->toList() : QVariantList();
    if (entries.isEmpty())
        return false;
    if (!m_helpMenu)
        return true;
    m_helpMenu->clear();
    for (const QVariant& entry : entries) {
        if (entry.metaType().id() == QMetaType::QString) {
            m_helpMenu->addSeparator();
            continue;
        }
        if (entry.metaType().id() != QMetaType::QVariantMap)
            continue;
        const QVariantMap d = entry.toMap();
        const QString title = d.value(QStringLiteral("Title")).toString();
        if (title.isEmpty())
            continue;
        QUrl target;
        if (d.contains(QStringLiteral("Path"))) {
            // Only a resource of the bundle opens: a path leaving it is refused.
            const QString root = QFileInfo(kestrane().resourcePath()).canonicalFilePath();
            const QString file = QFileInfo(kestrane().resourcePath() + u'/' + d.value(QStringLiteral("Path")).toString())
                                     .canonicalFilePath();
            if (!file.isEmpty() && file.startsWith(root + u'/'))
                target = QUrl::fromLocalFile(file);
        } else if (d.contains(QStringLiteral("URL"))) {
            target = QUrl(d.value(QStringLiteral("URL")).toString());
        }
        if (!target.isValid() || target.isEmpty())
            continue;
        QAction* item = m_helpMenu->addAction(title);
        item->setData(target);
        const QString shortcut = d.value(QStringLiteral("Shortcut")).toString();
        if (!shortcut.isEmpty())
            item->setShortcut(QKeySequence(Qt::CTRL | QKeySequence(shortcut)[0].key()));
        const QString image = d.value(QStringLiteral("Image")).toString();
        if (!image.isEmpty())
            if (const QString path = kestrane().pathForResource(image, QStringLiteral("png")); !path.isEmpty())
                item->setIcon(QIcon(path));
        QObject::connect(item, &QAction::triggered, item, [this, target] { showHelpPage(target); });
    }
    return true;
}

void VEZIAppDelegate::storeMenuItem(QAction* item, QMenu* menu)
{
    if (!item || !menu)
        return;
    if (!m_RemovedMenuItems)
        m_RemovedMenuItems = new QMenu;
    menu->removeAction(item);
    item->setParent(m_RemovedMenuItems);
    // Items of different menus may share a tag: each goes back only to its own menu.
    item->setProperty("VEZIRemovedFromMenu", QVariant::fromValue(static_cast<QObject*>(menu)));
    m_RemovedMenuItems->addAction(item);
}

void VEZIAppDelegate::restoreMenuItemWithTag(int tag, QMenu* menu, int index)
{
    if (!menu || !m_RemovedMenuItems)
        return;
    QAction* item = nullptr;
    for (QAction* removed : m_RemovedMenuItems->actions()) {
        const QObject* home = removed->property("VEZIRemovedFromMenu").value<QObject*>();
        if (removed->property("tag").toInt() == tag && (!home || home == menu)) {
            item = removed;
            break;
        }
    }
    if (!item)
        return;
    item->setProperty("VEZIRemovedFromMenu", QVariant());
    m_RemovedMenuItems->removeAction(item);
    item->setParent(menu);
    menu->insertAction(menu->actions().value(index), item);
}

void VEZIAppDelegate::menuNeedsUpdate(QMenu* menu)
{
    if (!m_Project || !menu)
        return;
    // Line 21 captions exist on DVD-Video discs only.
    if (menu == m_trackMenu) {
        if (DVDDiskInterface(*m_Project).getDVDStandardVersion() == 2) {
            if (QAction* item = itemWithTag(menu, kImportLine21FileMenuTag))
                storeMenuItem(item, menu);
        } else if (!itemWithTag(menu, kImportLine21FileMenuTag)) {
            restoreMenuItemWithTag(kImportLine21FileMenuTag, menu, kImportLine21FileMenuIndex);
        }
        return;
    }
    if (menu != m_previewMenu)
        return;
    if (DVDDiskInterface(*m_Project).getDVDStandardVersion() == 2) {
        if (QAction* item = itemWithTag(menu, kPanScanItemTag))
            storeMenuItem(item, menu);
    } else if (!itemWithTag(menu, kPanScanItemTag)) {
        restoreMenuItemWithTag(kPanScanItemTag, menu, 2);
    }
}

bool VEZIAppDelegate::validateMenuItem(QAction* item)
{
    if (!item)
        return false;
    const QString action = item->property("action").toString();
    VEZIUserPreferences prefs;
    bool enabled = true;
    if (action == QLatin1String("toggleAlignmentRulers:")) {
        item->setText(appGeneral(prefs.getShowRulersFlag() ? QStringLiteral("Hide Rulers") : QStringLiteral("Show Rulers")));
        enabled = m_Project != nullptr;
    } else if (action == QLatin1String("toggleAlignmentGuides:")) {
        item->setText(appGeneral(prefs.getShowGuidesFlag() ? QStringLiteral("Hide Guides") : QStringLiteral("Show Guides")));
        enabled = m_Project != nullptr;
    } else if (action == QLatin1String("addRemoveLanguage:")) {
        enabled = m_Project != nullptr;
    } else if (action == QLatin1String("toggleSingleField:")) {
        item->setChecked(prefs.getShowSingleFieldPreview());
        enabled = m_Project != nullptr;
    } else if (action == QLatin1String("toggleInspectorPanel:")) {
        item->setChecked(VEZIInspectorControllerModule::hasSharedInstance() &&
                         VEZIInspectorControllerModule::sharedInstance().isVisible());
    } else if (action == QLatin1String("togglePanScanArea:")) {
        item->setChecked(Platform::UserDefaults::standard().boolForKey(kPanScanAreaKey));
        enabled = m_Project != nullptr;
    }
    item->setEnabled(enabled);
    return enabled;
}

void VEZIAppDelegate::toggleAlignmentRulers(QAction* item)
{
    VEZIUserPreferences prefs;
    prefs.setShowRulersFlag(!prefs.getShowRulersFlag());
    validateMenuItem(item);
}

void VEZIAppDelegate::toggleAlignmentGuides(QAction* item)
{
    VEZIUserPreferences prefs;
    prefs.setShowGuidesFlag(!prefs.getShowGuidesFlag());
    validateMenuItem(item);
}

void VEZIAppDelegate::toggleSingleField()
{
    VEZIUserPreferences prefs;
    prefs.setShowSingleFieldPreview(!prefs.getShowSingleFieldPreview());
}

// ---- Utilities ----

std::optional<QVariantMap> VEZIAppDelegate::loadDictionaryAtPath(const QString& path)
{
    if (path.isEmpty())
        return std::nullopt;
    QFile file(path);
    if (!Platform::openRegularFileForReading(file))
        return std::nullopt;
    const auto plist = Platform::propertyListFromData(file.readAll());
    if (!plist || plist->metaType().id() != QMetaType::QVariantMap)
        return std::nullopt;
    return plist->toMap();
}

std::optional<QString> VEZIAppDelegate::_extractVersionFromProject(const QString& projectName, const QString& versionString)
{
    const QString prefix = QStringLiteral("PROJECT:%1-").arg(projectName);
    for (const QString& piece : versionString.split(u' '))
        if (piece.startsWith(prefix))
            return piece.mid(prefix.size());
    return std::nullopt;
}

QString VEZIAppDelegate::versionCreditsString()
{
    if (m_versionCredits)
        return *m_versionCredits;
    const QString version = QStringLiteral(VANTARO_VERSION_STRING);
    auto field = [&](const QString& project) {
        const QString text = QStringLiteral("PROJECT:%1-%2").arg(project, version);
        return _extractVersionFromProject(project, text).value_or(QString());
    };
    QString credits;
    credits += QStringLiteral("Interface: %1\n").arg(field(QStringLiteral("QAV")));
    credits += QStringLiteral("Authoring: %1\n").arg(field(QStringLiteral("Solvane")));
    credits += QStringLiteral("Base: %1 (Encoder: %2)\n")
                   .arg(field(QStringLiteral("Tarnel")), QString::fromLatin1(DVDEncoderDefaults::encoderVersionCString()));
    m_versionCredits = credits;
    return credits;
}

bool VEZIWindowCloseFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Close || !QCoreApplication::instance())
        return false;
    VEZIAppDelegate* delegate = VEZIAppDelegate::shared();
    if (delegate && delegate->applicationShouldTerminate()) {
        QCoreApplication::quit();
        return false;
    }
    event->ignore();
    return true;
}

// ---- Application components ----

std::unique_ptr<VEZIWorkspace> VEZIApplicationComponents::makeWorkspace(const QVariantMap& configuration,
                                                                         VEZIProjectDocument& document)
{
    auto workspace = VEZIProjectWorkspaceModule::makeForDocument(configuration, document);
    if (VEZIAppDelegate* delegate = VEZIAppDelegate::shared())
        if (QWidget* view = workspace->view())
            delegate->installMainMenu(qobject_cast<QMainWindow*>(view->window()));
    return workspace;
}

VEZIConfigurableModule* VEZIApplicationComponents::sharedThemePalette()
{
    return &VEZIThemePaletteController::sharedThemePaletteController();
}

VEZIConfigurableModule* VEZIApplicationComponents::sharedInspector()
{
    return &VEZIInspectorControllerModule::sharedInstance();
}

VEZIConfigurableModule* VEZIApplicationComponents::simulator()
{
    return SimulatorModule::configurationModule();
}

void VEZIAppDelegate::toggleInspectorPanel()
{
    VEZIInspectorControllerModule::sharedInstance().toggleWindow();
}

void VEZIApplicationComponents::setProject(VEZIProject* project)
{
    if (VEZIAppDelegate* delegate = VEZIAppDelegate::shared())
        delegate->setProject(project);
}

std::unique_ptr<VEZIWorkspaceTemplateState> VEZIApplicationComponents::defaultWorkspaceTemplate(bool createIfNeeded)
{
    const auto t = VEZIWorkspaceTemplateManager::sharedInstance().defaultWorkspaceTemplateCreateIfNeeded(createIfNeeded);
    if (!t)
        return nullptr;
    return std::make_unique<VEZIWorkspaceTemplateState>(VEZIWorkspaceTemplateState{t->configurationArray(), t->isAutolayout()});
}

bool VEZIApplicationComponents::firstLaunchCancelled()
{
    return VEZIWorkspaceTemplateManager::sharedInstance().firstLaunchCancelled();
}

void VEZIApplicationComponents::saveDefaultWorkspaceTemplate(const VEZIWorkspaceTemplateState& state)
{
    auto& manager = VEZIWorkspaceTemplateManager::sharedInstance();
    const auto t = manager.defaultWorkspaceTemplateCreateIfNeeded(false);
    if (!t)
        return;
    t->setConfigurationArray(state.configurations);
    t->setAutolayout(false);
    manager.saveTemplate(*t);
}

bool VEZIApplicationComponents::autosizesTemplates()
{
    return VEZIWorkspaceTemplateManager::sharedInstance().autosizesTemplates();
}

void VEZIRegisterApplicationModuleClasses()
{
    QAVModule::registerModuleClass(QStringLiteral("VEZIProjectLogModule"), [] { return new VEZIProjectLogModule; });
    QAVModule::registerModuleClass(VEZIProjectPreviewModuleClassName, [] { return new VEZIProjectPreviewModule; });
    QAVModule::registerModuleClass(QStringLiteral("VEZIProjectBinModule"), [] { return new VEZIProjectBinModule; });
    QAVModule::registerModuleClass(VEZIProjectTimelineEditorModuleClassName,
                                   [] { return new VEZIProjectTimelineEditorModule; },
                                   {VEZIProjectTimelineEditorModule::editableTypes(), true});
    QAVModule::registerModuleClass(VEZIProjectSlideShowEditorModuleClassName,
                                   [] { return new VEZIProjectSlideShowEditorModule; },
                                   {VEZIProjectSlideShowEditorModule::editableTypes(), true});
    VEZIStoryEditorModule::registerModuleClass();
    VEZIScriptEditorModule::registerModuleClass();
    VEZIMenuEditorModule::registerModuleClass();
    VEZISubtitleEditorModule::registerModuleClass();
    ConnectionModule::registerModuleClass();
    VEZIProjectGraphModule::registerModuleClass();
}

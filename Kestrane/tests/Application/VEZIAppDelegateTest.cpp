// The application delegate: launch and termination order, "LaunchAction", the Language menu, the
// DVD-only preview item, the Help menu from its resource, files opened under a modal dialog and the
// Display menu of the editors' display settings.
#include "Application/VEZIAppDelegate.h"
#include "DVDUtils/EncodingBridge/DVDEncoderDefaults.h"
#include "Burning/Devices/COutputDevice.h"
#include "Debugging/_NotificationCenter.h"
#include "InfoPanes/VEZIInfoPaneControllerModule.h"
#include "InfoPanes/VEZIInfoPaneViewModules.h"
#include "DataObjects/Tarnelobject.h"
#include "DataObjects/TitleSets/DVDVideoTitleSet.h"
#include "DataObjects/Tracks/DVDStreamStretch.h"
#include "DVDUtils/StillEncoding/ImageToMpegConverter.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/UserDefaults.h"
#include "NorvSupport/NorvInterface/NorvResponderChain.h"
#include "ShellTestSupport.h"
#include "UDFBuilder/Formatter/CFormatterDevice.h"
#include "UDFBuilder/Formatter/CFormatterRecord.h"
#include "UDFBridge/Utils/OCThreadCommunicator.h"

#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QKeySequence>
#include <QScreen>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <thread>

namespace {

class DelegateTest : public ShellFixture {
protected:
    void TearDown() override
    {
        delegate.reset();
        Platform::UserDefaults::standard().removeObjectForKey("LaunchAction");
        Platform::UserDefaults::standard().removeObjectForKey("PreviousDocuments");
        VEZIAppDelegate::setURLOpener(nullptr);
        ShellFixture::TearDown();
    }
    VEZIProjectDocument* savedProject(const QString& name)
    {
        controller().newDocument();
        VEZIProjectDocument* d = controller().currentDocument();
        panels->savePaths.push_back(path(name));
        EXPECT_TRUE(d && d->saveDocumentAs());
        return d;
    }
    std::unique_ptr<VEZIAppDelegate> delegate = std::make_unique<VEZIAppDelegate>();
};

class RecordingHost : public VEZIHostServices {
public:
    explicit RecordingHost(QStringList* steps) : m_steps(steps) {}
    void hostWillFinishLaunching() override { *m_steps << "host started"; }
    void hostWillTerminate() override { *m_steps << "host stopped"; }

private:
    QStringList* m_steps;
};

} // namespace

TEST_F(DelegateTest, LaunchAndTerminationRunInOrder)
{
    QStringList host;
    VEZIAppDelegate::setHostServices(std::make_shared<RecordingHost>(&host));
    delegate->applicationWillFinishLaunching();
    EXPECT_EQ(delegate->dropTargetManager(), nullptr);
    delegate->applicationDidFinishLaunching();
    EXPECT_NE(delegate->dropTargetManager(), nullptr) << "the drop palette's manager lives from the end of launch";
    delegate->applicationWillTerminate();
    EXPECT_EQ(delegate->dropTargetManager(), nullptr) << "to termination";
    delegate->applicationWillTerminate(); // once only
    VEZIAppDelegate::setHostServices(nullptr);
    TSAssertionHandler::setCurrentHandler(nullptr);
    EXPECT_EQ(delegate->launchSteps(),
              (QStringList{"willFinishLaunching:assertionHandler", "willFinishLaunching:dialogManager",
                           "willFinishLaunching:reportingContext", "willFinishLaunching:hostServices",
                           "willFinishLaunching:imageReaders", "didFinishLaunching:project", "didFinishLaunching:attention",
                           "didFinishLaunching:dropTargetManager", "didFinishLaunching:templatesMenu",
                           "didFinishLaunching:helpMenu", "didFinishLaunching:pasteboard", "willTerminate:workspaceState",
                           "willTerminate:dropTargetManager", "willTerminate:hostServices",
                           "willTerminate:reportingContext"}));
    EXPECT_EQ(host, (QStringList{"host started", "host stopped"}));
    EXPECT_TRUE(delegate->doBouncyBouncy());
    // The defaults of "InterfaceDefaults" are registered.
    EXPECT_TRUE(Platform::UserDefaults::standard().registeredDefaults().contains("LaunchAction"));
}

// From launch to termination a worker's call on a window runs on the main thread, served there as a
// progress sheet's idle turn serves it, whichever run started the worker.
TEST_F(DelegateTest, FromLaunchToTerminationAWorkersCallsOnWindowsRunOnTheMainThread)
{
    const int32_t before = OCThreadCommunicator::startCount();
    delegate->applicationWillFinishLaunching();
    delegate->applicationDidFinishLaunching();
    EXPECT_EQ(OCThreadCommunicator::startCount(), before + 1);
    EXPECT_TRUE(OCThreadCommunicator::isMainThread());

    struct Window : OCThreadCommunicatorClient {
        int32_t threadCommunicatorClient(uint32_t selector, void*) override
        {
            ranOn = std::this_thread::get_id();
            return int32_t(selector);
        }
        std::thread::id ranOn;
    } window;
    std::atomic<int32_t> answer{0};
    std::atomic<bool> workerOnMain{true};
    std::thread worker([&] {
        workerOnMain = OCThreadCommunicator::isMainThread();
        answer = OCThreadCommunicator::callClient(&window, 7, nullptr);
    });
    // The main thread serves the parked call as a progress sheet's idle turn does, until it is answered.
    while (answer.load() == 0) {
        OCThreadCommunicator::idle();
        std::this_thread::yield();
    }
    worker.join();
    EXPECT_FALSE(workerOnMain.load());
    EXPECT_EQ(answer.load(), 7);
    EXPECT_EQ(window.ranOn, std::this_thread::get_id());

    delegate->applicationWillTerminate();
    EXPECT_EQ(OCThreadCommunicator::startCount(), before);
    delegate.reset();
    EXPECT_EQ(OCThreadCommunicator::startCount(), before) << "stopped once only";
}

// From launch to termination the model's services are in place: a change that leaves a locked menu
// incompatible with its title set is put to the author in a panel, and the button clicked is the
// answer (without the panels every such change would be cancelled unasked); stills are encoded.
TEST_F(DelegateTest, TitleSetQuestionsAreAskedInPanelsWhileTheApplicationRuns)
{
    delegate->applicationWillFinishLaunching();
    // Stills in stretches and virtual assets are encoded as the build encodes them.
    EXPECT_NE(std::dynamic_pointer_cast<ImageToMpegStillEncoder>(DVDStillEncoderP::shared()), nullptr);
    DVDVideoTitleSetQuestions* questions = DVDVideoTitleSetQuestions::shared();
    ASSERT_NE(questions, nullptr);
    QStringList seen;
    QString toClick;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        poll.stop();
        for (QAbstractButton* b : box->buttons()) {
            seen << b->text();
            if (b->text() == toClick)
                b->click();
        }
    });
    auto clickWhenShown = [&](const QString& button) {
        toClick = button;
        poll.start();
    };
    clickWhenShown(QStringLiteral("Unlock Menu"));
    EXPECT_EQ(questions->evaluatePropertyChanged(nullptr), DVDVideoTitleSetQuestions::kUnlockMenu);
    EXPECT_TRUE(seen.contains(QStringLiteral("Unlock Menu"))) << seen.join(", ").toStdString();
    seen.clear();
    clickWhenShown(QStringLiteral("Add Menu"));
    EXPECT_EQ(questions->evaluateItemMoved(nullptr, nullptr), DVDVideoTitleSetQuestions::kNoConflict);
    delegate->applicationWillTerminate();
    TSAssertionHandler::setCurrentHandler(nullptr);
    EXPECT_EQ(DVDVideoTitleSetQuestions::shared(), nullptr);
    EXPECT_EQ(DVDStillEncoderP::shared(), nullptr);
}

TEST_F(DelegateTest, LaunchActionDecidesWhatOpensWithoutDocuments)
{
    savedProject("One.qavproj");
    savedProject("Two.qavproj");
    ASSERT_TRUE(controller().closeAllQAVDocuments()); // records both as the previous documents
    Platform::UserDefaults::standard().setObject(QStringList{path("One.qavproj"), path("Two.qavproj")}, "PreviousDocuments");

    Platform::UserDefaults::standard().setInteger(1, "LaunchAction");
    EXPECT_FALSE(delegate->applicationShouldOpenUntitledFile());
    EXPECT_EQ(controller().currentDocument(), nullptr);
    Platform::UserDefaults::standard().setInteger(0, "LaunchAction");
    EXPECT_TRUE(delegate->applicationShouldOpenUntitledFile());
    Platform::UserDefaults::standard().setInteger(2, "LaunchAction");
    EXPECT_FALSE(delegate->applicationShouldOpenUntitledFile());
    ASSERT_EQ(controller().documents().size(), 1);
    EXPECT_EQ(QFileInfo(controller().currentDocument()->fileName()).fileName(), "Two.qavproj");
}

TEST_F(DelegateTest, LanguageMenuListsTheDiscLanguagesAndChecksTheCurrentOne)
{
    controller().newDocument();
    VEZIProject* project = controller().currentDocument()->project();
    DVDDiskInterface disc(*project);
    const DVDOID second = disc.newLanguage(~0u);
    ASSERT_TRUE(isValidOID(second));
    project->getObjectByID(second)->setName(QString());
    delegate->setProject(project);
    QList<QAction*> items = delegate->languageItems();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[1]->text(), "Undefined Language");
    EXPECT_TRUE(items[0]->isChecked());
    delegate->setLanguage(items[1]);
    EXPECT_EQ(disc.getCurrentLanguageIndex(), 1u);
    items = delegate->languageItems(); // the disc's change rebuilt the menu
    ASSERT_EQ(items.size(), 2);
    EXPECT_FALSE(items[0]->isChecked());
    EXPECT_TRUE(items[1]->isChecked());
    // The fixed items stay below the languages; without a project only they remain.
    EXPECT_EQ(delegate->languageMenu()->actions().size(), 4);
    delegate->setProject(nullptr);
    EXPECT_EQ(delegate->languageMenu()->actions().size(), 2);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(DelegateTest, PanScanItemFollowsTheDiscStandard)
{
    controller().newDocument();
    VEZIProject* project = controller().currentDocument()->project();
    delegate->setProject(project);
    QMenu* preview = delegate->previewMenu();
    auto tags = [&] {
        QList<int> t;
        for (QAction* a : preview->actions())
            t << a->property("tag").toInt();
        return t;
    };
    ASSERT_TRUE(DVDDiskInterface(*project).setDVDStandardVersion(2));
    delegate->menuNeedsUpdate(preview);
    EXPECT_EQ(tags(), (QList<int>{241, 242}));
    ASSERT_TRUE(DVDDiskInterface(*project).setDVDStandardVersion(1));
    delegate->menuNeedsUpdate(preview);
    EXPECT_EQ(tags(), (QList<int>{241, 242, 243}));
}

TEST_F(DelegateTest, HelpMenuComesFromItsResourceAndOpensBundleFiles)
{
    QList<QUrl> opened;
    VEZIAppDelegate::setURLOpener([&](const QUrl& url) {
        opened << url;
        return true;
    });
    ASSERT_TRUE(delegate->_setHelpMenuItems());
    const QList<QAction*> items = delegate->helpMenu()->actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0]->text(), "Vantaro Help");
    EXPECT_TRUE(items[1]->isSeparator());
    // The bundle's pages show in the program's own window: nothing goes to a desktop launcher, which
    // a fresh install may not have.
    items[2]->trigger();
    EXPECT_TRUE(opened.isEmpty());
    auto* page = qobject_cast<QTextBrowser*>(delegate->helpWindow());
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->isVisible());
    EXPECT_EQ(page->windowTitle(), "Keyboard Shortcuts");
    EXPECT_TRUE(page->toPlainText().contains("Ctrl+Shift+M")) << page->toPlainText().left(200).toStdString();
    items[0]->trigger();
    EXPECT_EQ(delegate->helpWindow(), page) << "one help window";
    EXPECT_EQ(page->windowTitle(), "Vantaro Help");
    EXPECT_TRUE(opened.isEmpty());
    // It has no buttons: Escape and the Close shortcut close it (without a window manager nothing
    // else does), and it opens again; it stands inside the screen's free area.
    const QRect free = page->screen()->availableGeometry();
    EXPECT_TRUE(free.contains(page->geometry())) << page->x() << "," << page->y();
    for (const QKeyCombination key : {QKeyCombination(Qt::Key_Escape), QKeyCombination(Qt::ControlModifier, Qt::Key_W)}) {
        ASSERT_TRUE(page->isVisible());
        QKeyEvent press(QEvent::KeyPress, key.key(), key.keyboardModifiers());
        QCoreApplication::sendEvent(page, &press);
        EXPECT_FALSE(page->isVisible()) << QKeySequence(key).toString().toStdString();
        items[0]->trigger();
        EXPECT_EQ(delegate->helpWindow(), page);
    }
    EXPECT_TRUE(page->isVisible());
    // The help carries the README's walk and its subtitle formats, and says what is not read.
    for (const char* text : {"Making a disc", "Subtitle files", "File > Import", "Simulate Menu", "hh:mm:ss:ff",
                             "SubRip (.srt)", "picture list"})
        EXPECT_TRUE(page->toPlainText().contains(QString::fromUtf8(text))) << text;
}

TEST_F(DelegateTest, AFileOpenedUnderAModalDialogIsRefused)
{
    savedProject("Outside.qavproj");
    ASSERT_TRUE(controller().closeAllQAVDocuments());
    bool answer = true;
    QDialog modal;
    QTimer::singleShot(0, &modal, [&] {
        answer = delegate->applicationOpenFile(path("Outside.qavproj"));
        modal.accept();
    });
    modal.setWindowModality(Qt::ApplicationModal);
    modal.exec();
    EXPECT_FALSE(answer);
    EXPECT_EQ(controller().currentDocument(), nullptr);
    EXPECT_TRUE(delegate->applicationOpenFile(path("Outside.qavproj")));
    EXPECT_NE(controller().currentDocument(), nullptr);
}

TEST(DelegateUtilities, DictionariesAndVersionTexts)
{
    QTemporaryDir dir;
    auto file = [&](const QString& name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return dir.filePath(name);
    };
    EXPECT_FALSE(VEZIAppDelegate::loadDictionaryAtPath(dir.filePath("none.plist")));
    EXPECT_FALSE(VEZIAppDelegate::loadDictionaryAtPath(file("garbage.plist", "<plist><dict><key>")));
    EXPECT_FALSE(VEZIAppDelegate::loadDictionaryAtPath(file("array.plist", "<plist version=\"1.0\"><array/></plist>")));
    const auto d = VEZIAppDelegate::loadDictionaryAtPath(
        file("dict.plist", "<plist version=\"1.0\"><dict><key>A</key><integer>3</integer></dict></plist>"));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->value("A").toInt(), 3);

    const QString version = "Built PROJECT:Tarnel-412.5 DEVELOPER:x PROJECT:Solvane-99";
    EXPECT_EQ(VEZIAppDelegate::_extractVersionFromProject("Tarnel", version).value_or("none"), "412.5");
    EXPECT_EQ(VEZIAppDelegate::_extractVersionFromProject("Solvane", version).value_or("none"), "99");
    EXPECT_FALSE(VEZIAppDelegate::_extractVersionFromProject("QAV", version));
}

// The credits name the encoder by its own version, the one the formatter records on a disc.
TEST_F(DelegateTest, TheCreditsNameTheEncoderByItsVersion)
{
    const QString credits = delegate->versionCreditsString();
    EXPECT_TRUE(credits.contains(QStringLiteral("(Encoder: 527)\n"))) << credits.toStdString();
    EXPECT_EQ(QString::fromLatin1(DVDEncoderDefaults::encoderVersionCString()), QStringLiteral("527"));
}

TEST_F(DelegateTest, HelpAddressesByTag)
{
    const struct {
        int tag;
        QString url;
    } cases[] = {
        {0, "https://www.vantaro.org/"}, // a key without text: the default address
        {1, "https://www.vantaro.org/feedback"},
        {4, "https://www.vantaro.org/news"},
        {5, "https://www.vantaro.org/"},
        {9, "https://www.vantaro.org/"}, // outside 0-5 counts as 0
    };
    for (const auto& c : cases)
        EXPECT_EQ(delegate->urlForTag(c.tag).toString(), c.url) << c.tag;
    // No help documents ship as PDF: nothing opens.
    EXPECT_FALSE(delegate->showHelp(0));
    EXPECT_FALSE(delegate->showHelp(7));
}

TEST_F(DelegateTest, MainMenusAndTheFileCommands)
{
    QStringList menus;
    for (QMenu* menu : delegate->mainMenus())
        menus << menu->title().remove(u'&');
    EXPECT_EQ(menus, (QStringList{"File", "Edit", "View", "Project", "Track", "Disc", "Window", "Templates", "Language", "Help"}));
    QStringList file;
    for (QAction* a : delegate->menuWithTag(kFileMenuTag)->actions())
        if (!a->isSeparator())
            file << a->text();
    EXPECT_EQ(file, (QStringList{"New", "Open…", "Open Recent", "Close", "Save", "Save As…", "Revert", "Import…", "Print…", "Quit"}));
    // New makes a project; Close closes it (not edited: nothing is asked).
    delegate->menuWithTag(kFileMenuTag)->actions().first()->trigger();
    ASSERT_NE(controller().currentDocument(), nullptr);
    for (QAction* a : delegate->menuWithTag(kFileMenuTag)->actions())
        if (a->text() == "Close")
            a->trigger();
    EXPECT_EQ(controller().currentDocument(), nullptr);
    // Print and Import go to the project window's workspace: without a project nothing answers them.
    emit delegate->menuWithTag(kFileMenuTag)->aboutToShow();
    for (QAction* a : delegate->menuWithTag(kFileMenuTag)->actions())
        if (NorvActionName(a) == QLatin1String("print:") || NorvActionName(a) == QLatin1String("importAsset:"))
            EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
}

// With the debugging notification centre installed, the launch appends the "Debug" menu.
TEST_F(DelegateTest, DebugMenuComesWithTheDebuggingCentre)
{
    EXPECT_EQ(delegate->debugMenu(), nullptr);
    _NotificationCenter::install();
    delegate->applicationDidFinishLaunching();
    ASSERT_NE(delegate->debugMenu(), nullptr);
    EXPECT_EQ(delegate->mainMenus().last(), delegate->debugMenu());
    QStringList titles;
    for (QAction* item : delegate->debugMenu()->actions()) {
        titles << item->text();
        EXPECT_TRUE(item->shortcut().isEmpty());
    }
    EXPECT_EQ(titles, (QStringList{"Report Notifications", "Mark Notifications"}));
    delegate->debugMenu()->actions().last()->trigger(); // marks; nothing to see but that it runs
    EXPECT_TRUE(_NotificationCenter::defaultCenter()._subclassData().markedStats().has_value());
}

// Window > Inspector shows the application's inspector on the open project's disc and hides it again;
// the application's shell components hand out that same inspector.
TEST_F(DelegateTest, TheWindowMenuTogglesTheSharedInspectorOnTheOpenProject)
{
    controller().newDocument();
    VEZIProjectDocument* document = controller().currentDocument();
    ASSERT_NE(document, nullptr);
    QAction* item = nullptr;
    for (QAction* a : delegate->menuWithTag(kWindowMenuTag)->actions())
        if (a->property("action").toString() == QLatin1String("toggleInspectorPanel:"))
            item = a;
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QStringLiteral("Inspector"));
    item->trigger();
    ASSERT_TRUE(VEZIInspectorControllerModule::hasSharedInstance());
    VEZIInspectorControllerModule& inspector = VEZIInspectorControllerModule::sharedInstance();
    EXPECT_TRUE(inspector.isVisible());
    EXPECT_EQ(inspector.projectDocument(), document);
    EXPECT_EQ(inspector.mainView()->oid(), DVDDiskInterface(*document->project()).getDiskID());
    delegate->validateMenuItem(item);
    EXPECT_TRUE(item->isChecked());
    EXPECT_EQ(VEZIApplicationComponents().sharedInspector(), &inspector);
    item->trigger();
    EXPECT_FALSE(inspector.isVisible());
    VEZIInspectorControllerModule::destroySharedInstance();
}

// Qt ends the process with exit() from its event loop when the display's connection is lost (the
// quit's question still open): the application object lives on, its windows gone with the display.
// The exit handlers then do no window work: the shared inspector is not torn down over them.
TEST_F(DelegateTest, AnExitFromTheEventLoopLeavesTheSharedInspectorsWindowsAlone)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // What the application object would free at its end stays with such an exit: the child looks
    // for faults, not for leaks.
    const QByteArray options = qgetenv("ASAN_OPTIONS");
    qputenv("ASAN_OPTIONS", options + (options.isEmpty() ? "" : ":") + "detect_leaks=0");
    EXPECT_EXIT(
        {
            controller().newDocument();
            VEZIInspectorControllerModule::sharedInstance().showWindow();
            QTimer::singleShot(0, [] {
                // The windows go with the display before exit() is called.
                delete VEZIInspectorControllerModule::sharedInstance().window();
                std::exit(7);
            });
            QCoreApplication::exec();
        },
        ::testing::ExitedWithCode(7), "");
    if (options.isNull())
        qunsetenv("ASAN_OPTIONS");
    else
        qputenv("ASAN_OPTIONS", options);
}

// Window > Show… items carry the modules' labels, also for a class with no module in the workspace yet
// (the script editor before any script was opened), never a class name.
TEST_F(DelegateTest, TheWindowMenuShowsModuleLabelsNotClassNames)
{
    controller().newDocument();
    ASSERT_NE(controller().currentDocument(), nullptr);
    QMenu* window = delegate->menuWithTag(kWindowMenuTag);
    emit window->aboutToShow();
    QMap<QString, QString> shown;
    for (QAction* a : window->actions())
        if (const QString className = a->property("moduleClass").toString(); !className.isEmpty())
            shown.insert(className, a->text());
    ASSERT_FALSE(shown.isEmpty());
    for (auto it = shown.cbegin(); it != shown.cend(); ++it)
        EXPECT_FALSE(it.value().contains(it.key())) << it.value().toStdString();
    EXPECT_EQ(shown.value("VEZIScriptEditorModule"), "Show Script");
    EXPECT_EQ(shown.value("VEZIProjectGraphModule"), "Show Graphical");
    EXPECT_EQ(shown.value("VEZIProjectLogModule"), "Show Log");
}

// Project > Display mirrors the editors' display settings under the tags they look items up by:
// button outlines, the button and menu display states, pixels and the safe areas, each sending its
// command along the responder chain (the workspace answers them).
TEST_F(DelegateTest, TheDisplayMenuCarriesTheEditorsDisplaySettingsUnderTheirTags)
{
    QMenu* display = nullptr;
    for (QAction* a : delegate->menuWithTag(kProjectMenuTag)->actions())
        if (a->menu() && a->property("tag").toInt() == kDisplayMenuTag)
            display = a->menu();
    ASSERT_NE(display, nullptr);
    QMap<int, QAction*> items;
    QMap<int, QMenu*> submenus;
    for (QAction* a : display->findChildren<QAction*>())
        if (!a->menu() && a->property("tag").toInt())
            items.insert(a->property("tag").toInt(), a);
    for (QMenu* m : display->findChildren<QMenu*>())
        submenus.insert(m->menuAction()->property("tag").toInt(), m);
    const struct {
        int tag;
        int submenu;
        const char* action;
    } expected[] = {{22, 0, "setButtonOutlines:"},         {24, 23, "setButtonDisplayNormal:"},
                    {25, 23, "setButtonDisplaySelected:"}, {26, 23, "setButtonDisplayActivated:"},
                    {28, 27, "setMenuDisplayBackground:"}, {29, 27, "setMenuDisplayOverlay:"},
                    {30, 27, "setMenuDisplayComposite:"},  {32, 31, "setSquarePixel:"},
                    {33, 31, "setSquarePixel:"},           {34, 0, "setSafeTitleArea:"},
                    {35, 0, "setSafeActionArea:"}};
    for (const auto& e : expected) {
        QAction* item = items.value(e.tag);
        ASSERT_NE(item, nullptr) << e.tag;
        EXPECT_EQ(NorvActionName(item), QString::fromLatin1(e.action)) << e.tag;
        EXPECT_TRUE(item->isCheckable()) << e.tag;
        EXPECT_EQ(item->parent(), e.submenu ? submenus.value(e.submenu) : display) << e.tag;
    }
}

// From launch to termination the formatter asks where its output goes through the shell's panels: a
// save panel proposing "DVD.iso" for an image file, a folder panel for master files, and an alert
// (Delete, Cancel) before master files already there are removed.
TEST_F(DelegateTest, TheFormatterAsksForItsDestinationThroughTheShellPanels)
{
    EXPECT_EQ(CFormatterDevice::GetDestinationChooser(), nullptr);
    delegate->applicationWillFinishLaunching();
    ASSERT_NE(CFormatterDevice::GetDestinationChooser(), nullptr);

    // An image file: the chosen path, or a cancel (-27).
    CFormatterFileDevice image(new CFileOutputDevice, 0);
    const QString chosen = path(QStringLiteral("out.img"));
    panels->filePanelResults.push_back({{chosen}, QFileInfo(chosen).path()});
    EXPECT_EQ(image.SelectDestination(false, nullptr), 0);
    EXPECT_EQ(QString::fromStdString(image.GetCFURL()), chosen);
    ASSERT_EQ(panels->filePanels.size(), 1u);
    EXPECT_EQ(panels->filePanels[0].kind, VEZIFilePanel::kSave);
    EXPECT_EQ(panels->filePanels[0].suggestedName, QStringLiteral("DVD.iso"));
    EXPECT_FALSE(panels->filePanels[0].title.isEmpty());
    EXPECT_EQ(image.SelectDestination(false, nullptr), -27) << "nothing chosen";

    // Master files: a folder that holds an earlier Layer0, which goes only after Delete.
    const QString folder = path(QStringLiteral("master"));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/Layer0")));
    CFormatterFileDevice tape(CBlockOutputDevice::CreateDummyBlockOutputDevice(), 0);
    CFormatterRecord record(nullptr); // no tape format: the Layer0 and Layer1 folders are looked for
    for (const int answer : {1, 0}) { // Cancel, then Delete
        panels->filePanels.clear();
        panels->alerts.clear();
        panels->filePanelResults.push_back({{folder}, folder});
        panels->answers.push_back(answer);
        EXPECT_EQ(tape.SelectDestination(true, &record), answer == 0 ? 0 : -27);
        ASSERT_EQ(panels->filePanels.size(), 1u);
        EXPECT_EQ(panels->filePanels[0].kind, VEZIFilePanel::kFolder);
        ASSERT_EQ(panels->alerts.size(), 1u);
        EXPECT_EQ(panels->alerts[0].buttons.size(), 2);
        EXPECT_EQ(QFileInfo::exists(folder + QStringLiteral("/Layer0")), answer != 0);
    }
    panels->filePanels.clear();
    EXPECT_EQ(tape.SelectDestination(true, &record), -128) << "the folder panel was cancelled";

    delegate->applicationWillTerminate();
    EXPECT_EQ(CFormatterDevice::GetDestinationChooser(), nullptr);
    TSAssertionHandler::setCurrentHandler(nullptr);
}

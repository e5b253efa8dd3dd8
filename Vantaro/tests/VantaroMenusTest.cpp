// The project window reaches every command that is built: each action the workspace and the editors
// register is sent by a main-menu item, a toolbar item or a key, every item has someone to answer it,
// no two items share a key; and a new user adds a track, undoes and redoes it and builds the disc
// from the menus, then formats it into an image file, with pictures of every menu, of the toolbar and
// of the Format window in the test output folder.
#include "ProgramWindowFixture.h"
#include "../../Kestrane/tests/MovieTestSupport.h"

#include "../../Solvane/tests/Compiler/CompilerTestSupport.h"

#include "Application/VEZIAppDelegate.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/OZRTextReporter.h"
#include "DataObjects/VEZIProject.h"
#include "Dialogs/VEZILanguageDialogController.h"
#include "DataObjects/adapter/DVDAssetFolderInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "Modules/QAVEditorModule.h"
#include "NorvSupport/NorvInterface/NorvResponderChain.h"
#include "NorvSupport/NorvInterface/NorvWindowController.h"
#include <QMenu> // before the toolbar header, which needs it complete
#include "NorvSupport/NorvInterface/NorvToolbar.h"
#include "Runtime/MainThread.h"
#include "Runtime/UserDefaults.h"
#include "Templates/VEZITemplatesDialogs.h"
#include "Templates/VEZIWorkspaceTemplate.h"
#include "Timeline/VEZIProjectTimelineEditorModule.h"
#include "SimulatorModule/SimulatorModule.h"
#include "UDFBridge/UI/ModalProgressSheet.h"
#include "Utilities/VEZIInfoPaneUtilities.h"
#include <QProgressBar> // before the progress views, which need it complete
#include "Utilities/VEZIProgressViews.h"
#include "VEZIDocumentController.h"
#include "VEZIDocumentWindowClass.h"
#include "VEZIProjectDocument.h"
#include "VEZIProjectWorkspaceModule.h"
#include "VEZIShellPanels.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QScopeGuard>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QMetaMethod>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>

namespace {

// Whether anything listens to the object's signal (QObject keeps that question to subclasses).
struct ConnectionPeek : QObject {
    static bool connected(const QObject* object, const QMetaMethod& signal)
    {
        const auto ask = &ConnectionPeek::isSignalConnected;
        return (object->*ask)(signal);
    }
};

QString plain(QString text)
{
    return text.remove(u'&');
}

// The launched program with a new untitled project in its window, for a user who starts fresh.
class ProgramWindowTest : public ProgramWindowFixture {
protected:
    bool needsFfmpeg() const override { return false; }
    bool resizesWindow() const override { return false; }

    NorvToolbar* toolbar() const { return workspace->windowController()->toolbar(); }
    QMenu* menuTitled(const QString& title) const
    {
        for (QMenu* menu : delegate->mainMenus())
            if (plain(menu->title()) == title)
                return menu;
        return nullptr;
    }
    static QAction* itemTitled(QMenu* menu, const QString& prefix)
    {
        for (QAction* item : menu->actions())
            if (!item->isSeparator() && plain(item->text()).startsWith(prefix))
                return item;
        return nullptr;
    }

    // Opens the menu from the menu bar as a click would and keeps a picture of the window with it.
    void openMenu(QMenu* menu, const QString& pictureName)
    {
        QMenuBar* bar = window->menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
        ASSERT_TRUE(programWaitFor([menu] { return menu->isVisible(); })) << plain(menu->title()).toStdString();
        programRunUntilIdle();
        const QRect area = window->frameGeometry().united(menu->geometry()).adjusted(-4, -4, 4, 4);
        const QImage shot = QGuiApplication::primaryScreen()
                                ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                                .toImage();
        ASSERT_FALSE(shot.isNull());
        EXPECT_TRUE(shot.save(programTestOutputFolder() + u'/' + pictureName + QStringLiteral(".png")));
    }
    // Chooses the item of the open menu with the mouse.
    void choose(QMenu* menu, QAction* item)
    {
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->isEnabled()) << plain(item->text()).toStdString();
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        programRunUntilIdle();
    }
    void closeMenu(QMenu* menu)
    {
        QTest::keyClick(menu, Qt::Key_Escape);
        programWaitFor([menu] { return !menu->isVisible(); });
        QTest::keyClick(window->menuBar(), Qt::Key_Escape); // leaves the menu bar too
        programRunUntilIdle();
    }

};

// The actions the project window's modules register: the workspace, every module class of
// "ModuleClasses.plist" and the editor bases that every editor derives from.
std::map<QString, QString> registeredActions(VEZIProjectWorkspaceModule* workspace)
{
    std::map<QString, QString> actions; // action -> who registers it
    for (const QString& action : workspace->registeredActions())
        actions[action] = QStringLiteral("the workspace");
    const QVariantMap classes = VEZIProjectWorkspaceModule::moduleClassDictionary();
    for (auto it = classes.cbegin(); it != classes.cend(); ++it)
        if (NorvModule* module = workspace->moduleWithClass(it.key()))
            for (const QString& action : module->registeredActions())
                actions.emplace(action, it.key());
    QAVEditorModule editor;
    QAVProjectEditorModule projectEditor;
    for (const QString& action : editor.registeredActions())
        actions.emplace(action, QStringLiteral("QAVEditorModule"));
    for (const QString& action : projectEditor.registeredActions())
        actions.emplace(action, QStringLiteral("QAVProjectEditorModule"));
    return actions;
}

// The standard editing actions that text fields and the outline and table views answer themselves.
const std::set<QString> kWidgetEditingActions{"undo:", "redo:", "cut:", "copy:", "paste:", "delete:", "selectAll:"};

} // namespace

TEST_F(ProgramWindowTest, EveryRegisteredCommandIsReachableAndEveryItemIsAnswered)
{
    const std::map<QString, QString> registered = registeredActions(workspace);
    ASSERT_TRUE(registered.count("build:"));
    ASSERT_TRUE(registered.count("playPause:")) << "the editors' viewer commands";

    // What the window sends: menu items, toolbar items (all the toolbar allows), keys.
    std::map<QString, QStringList> sent;
    const QList<QAction*> items = delegate->allMenuItems();
    for (QAction* item : items)
        if (const QString action = NorvActionName(item); !action.isEmpty())
            sent[action] << QStringLiteral("menu item \"%1\"").arg(plain(item->text()));
    const QVariantMap toolbarItems =
        VEZIProjectWorkspaceModule::toolbarDictionary().value(QStringLiteral("itemInfoByIdentifier")).toMap();
    for (const QString& identifier :
         VEZIProjectWorkspaceModule::toolbarDictionary().value(QStringLiteral("allowedItemIdentifiers")).toStringList()) {
        if (identifier.startsWith(QLatin1String("NorvToolbar")))
            continue;
        ASSERT_TRUE(toolbarItems.contains(identifier)) << identifier.toStdString();
        if (toolbarItems.value(identifier).toMap().contains(QStringLiteral("viewClass")))
            continue; // a view (the disc meter) sends nothing
        sent[toolbarItems.value(identifier).toMap().value(QStringLiteral("action")).toString()]
            << QStringLiteral("toolbar item %1").arg(identifier);
    }
    // The context menus modules keep under their views (the assets bin's rows and header).
    const QVariantMap classes = VEZIProjectWorkspaceModule::moduleClassDictionary();
    for (auto it = classes.cbegin(); it != classes.cend(); ++it)
        if (NorvModule* module = workspace->moduleWithClass(it.key()); module && module->view())
            for (QMenu* menu : module->view()->findChildren<QMenu*>())
                for (QAction* item : menu->actions())
                    if (const QString action = NorvActionName(item); !action.isEmpty())
                        sent[action] << QStringLiteral("context menu of %1").arg(it.key());
    // The track editor's ruler menus, made when first opened (the time scale, the marker band, a marker).
    auto* timeline = dynamic_cast<VEZIProjectTimelineEditorModule*>(
        workspace->moduleWithClass(QStringLiteral("VEZIProjectTimelineEditorModule")));
    ASSERT_NE(timeline, nullptr);
    for (QMenu* menu : {timeline->menuForTimescaleView(nullptr, {}), timeline->menuForMarkerView(nullptr, {}),
                        timeline->menuForMarkerClickedInView(nullptr, {})}) {
        ASSERT_NE(menu, nullptr);
        for (QAction* item : menu->actions())
            if (const QString action = NorvActionName(item); !action.isEmpty())
                sent[action] << QStringLiteral("the ruler's context menu");
    }
    for (const auto& binding : VEZIDocumentWindowClass::moveKeyBindings())
        sent[binding.action] << QStringLiteral("arrow key");
    sent["playPauseOrStop:"] << QStringLiteral("Space in an editor"); // QAVPreviewableModule::handleKeyEvent
    sent["maximizeKeyEditor:"] << QStringLiteral("Shift+Space");

    for (const auto& [action, owner] : registered)
        EXPECT_TRUE(sent.count(action)) << action.toStdString() << " (registered by " << owner.toStdString()
                                        << ") is sent by no menu item, toolbar item or key";

    // Every item has someone to answer it: a registered action, the editing actions of text and
    // outline views, or the delegate's own handler.
    for (QAction* item : items) {
        SCOPED_TRACE(plain(item->text()).toStdString());
        const QString action = NorvActionName(item);
        if (!action.isEmpty()) {
            EXPECT_TRUE(registered.count(action) || kWidgetEditingActions.count(action)) << action.toStdString();
            continue;
        }
        const QList<QObject*> holders = item->associatedObjects();
        const bool handled = ConnectionPeek::connected(item, QMetaMethod::fromSignal(&QAction::triggered)) ||
                             std::any_of(holders.cbegin(), holders.cend(), [](QObject* o) {
                                 auto* menu = qobject_cast<QMenu*>(o);
                                 return menu && ConnectionPeek::connected(menu, QMetaMethod::fromSignal(&QMenu::triggered));
                             });
        EXPECT_TRUE(handled) << "dead menu item";
    }
    for (const QString& identifier : toolbarItems.keys()) {
        if (toolbarItems.value(identifier).toMap().contains(QStringLiteral("viewClass")))
            continue;
        const QString action = toolbarItems.value(identifier).toMap().value(QStringLiteral("action")).toString();
        EXPECT_TRUE(registered.count(action)) << identifier.toStdString() << " sends " << action.toStdString();
    }

    // No two items share a key; the standard ones are where a user looks for them.
    std::map<QString, QString> byKey;
    for (QAction* item : items) {
        if (item->shortcut().isEmpty())
            continue;
        const QString keys = item->shortcut().toString(QKeySequence::PortableText);
        const auto [it, fresh] = byKey.emplace(keys, plain(item->text()));
        EXPECT_TRUE(fresh) << keys.toStdString() << " is both " << it->second.toStdString() << " and "
                           << plain(item->text()).toStdString();
    }
    const std::map<QString, QString> expected{
        {"Ctrl+Z", "undo:"},      {"Ctrl+Shift+Z", "redo:"},   {"Ctrl+X", "cut:"},
        {"Ctrl+C", "copy:"},      {"Ctrl+V", "paste:"},        {"Del", "delete:"},
        {"Ctrl+A", "selectAll:"}, {"Ctrl+B", "build:"},        {"Ctrl+T", "addTrack:"},
        {"Ctrl+L", "showModule:"}};
    for (const auto& [keys, action] : expected) {
        const auto found = std::find_if(items.cbegin(), items.cend(), [&keys = keys](QAction* item) {
            return item->shortcut().toString(QKeySequence::PortableText) == keys;
        });
        ASSERT_NE(found, items.cend()) << keys.toStdString();
        EXPECT_EQ(NorvActionName(*found), action) << keys.toStdString();
    }

    // The menus in the bar, with the tags the editors and the delegate look them up by.
    QStringList titles;
    for (QAction* a : window->menuBar()->actions())
        titles << plain(a->text());
    EXPECT_EQ(titles, (QStringList{"File", "Edit", "View", "Project", "Track", "Disc", "Window", "Templates", "Language",
                                   "Help"}));
    for (int tag : {kFileMenuTag, kEditMenuTag, kViewMenuTag, kProjectMenuTag, kTrackMenuTag, kDiscMenuTag, kWindowMenuTag,
                    kTemplatesMenuTag, kLanguageMenuTag, kHelpMenuTag})
        EXPECT_NE(delegate->menuWithTag(tag), nullptr) << tag;
    QMenu* display = nullptr;
    for (QAction* a : delegate->menuWithTag(kProjectMenuTag)->actions())
        if (a->menu() && a->property("tag").toInt() == kDisplayMenuTag)
            display = a->menu();
    ASSERT_NE(display, nullptr) << "item 21 holds the display settings";
    std::set<int> displayTags;
    for (QAction* a : display->actions()) {
        displayTags.insert(a->property("tag").toInt());
        if (a->menu())
            for (QAction* b : a->menu()->actions())
                displayTags.insert(b->property("tag").toInt());
    }
    // Button outlines (22), the button states (23: 24-26), the menu states (27: 28-30), then 31-35.
    EXPECT_EQ(displayTags, (std::set<int>{22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35}));
}

TEST_F(ProgramWindowTest, ANewUserAddsATrackUndoesRedoesAndBuildsFromTheMenus)
{
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
        GTEST_SKIP() << "ffmpeg is not installed";
    VEZIProject& project = *document->project();
    DVDDiskInterface disc(project);
    DVDTrackInterface tracks(project);
    ASSERT_EQ(disc.getNumDiskTracks(), 1u);

    // The fixture movie: NTSC MPEG-2 made now, in the bin.
    const QString movie = home.filePath(QStringLiteral("movie.m2v"));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=720x480:rate=30000/1001", "-frames:v", "45",
                  "-c:v", "mpeg2video", "-g", "15", "-bf", "2", "-flags", "+cgop", "-sc_threshold", "1000000000", "-b:v", "4M", "-maxrate", "8M",
                  "-bufsize", "1835k", "-aspect", "4:3", movie});
    ASSERT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0) << ffmpeg.readAllStandardError().toStdString();
    DVDOID assetID = 0, unused = 0;
    DVDAssetFolderInterface(project).newAssetInMainFolder(movie, &assetID, &unused, 0, 0, false);
    auto* asset = dynamic_cast<DVDAsset*>(MethodsFromInterfaceLayer(project).getDataObject(assetID));
    ASSERT_NE(asset, nullptr);
    MovieTestSupport::waitUntilParsed(*asset);
    const auto giveMovie = [&](DVDOID track) {
        if (tracks.getNumTrackVideoStreams(track, false) == 0)
            tracks.createEmptyStreamsForTrack(track);
        tracks.PopulateTrackWithVideoAsset(track, asset->getID(), true, false);
        programRunUntilIdle();
        return tracks.getNumTrackVideoStreams(track, true) == 1u;
    };
    ASSERT_TRUE(giveMovie(tracks.getDiskTrackID(0)));
    programRunUntilIdle();

    // The toolbar: the disc author's usual items, with labels and images.
    ASSERT_NE(toolbar(), nullptr);
    QStringList labels;
    for (QAction* item : toolbar()->actions())
        if (!item->isSeparator() && !item->text().isEmpty() && 
            !dynamic_cast<DiscMeterToolbarItemView*>(toolbar()->widgetForAction(item))) {
            labels << item->text();
            EXPECT_FALSE(item->icon().isNull()) << item->text().toStdString();
        }
    EXPECT_EQ(labels, (QStringList{"Add Track", "Add Menu", "Add Slideshow", "Build", "Format", "Burn", "Expand"}));
    EXPECT_EQ(toolbar()->displayMode(), NorvToolbar::DisplayModeIconAndLabel);

    // Every menu, open, as a user sees it.
    for (QMenu* menu : delegate->mainMenus()) {
        ASSERT_NO_FATAL_FAILURE(openMenu(menu, QStringLiteral("vantaro-menu-") + plain(menu->title()).toLower()));
        closeMenu(menu);
    }
    // After those clicks the toolbar's buttons say what the project can do now.
    for (const char* identifier : {"build", "format", "burn", "addTrack", "addMenu", "addSlideshow"})
        EXPECT_TRUE(toolbar()->itemWithIdentifier(QString::fromLatin1(identifier))->isEnabled()) << identifier;
    EXPECT_TRUE(toolbar()->grab().save(programTestOutputFolder() + QStringLiteral("/vantaro-toolbar.png")));

    // Project > Add Track.
    QMenu* projectMenu = menuTitled(QStringLiteral("Project"));
    ASSERT_NO_FATAL_FAILURE(openMenu(projectMenu, QStringLiteral("vantaro-menu-project")));
    choose(projectMenu, itemTitled(projectMenu, QStringLiteral("Add Track")));
    ASSERT_EQ(disc.getNumDiskTracks(), 2u);
    const DVDOID added = tracks.getDiskTrackID(1);

    // Edit > Undo names the step and takes the track away; Edit > Redo puts it back.
    QMenu* edit = menuTitled(QStringLiteral("Edit"));
    ASSERT_NO_FATAL_FAILURE(openMenu(edit, QStringLiteral("vantaro-menu-edit-after-add")));
    QAction* undo = itemTitled(edit, QStringLiteral("Undo"));
    ASSERT_NE(undo, nullptr);
    EXPECT_NE(plain(undo->text()), QStringLiteral("Undo")) << "titled with the step";
    EXPECT_FALSE(itemTitled(edit, QStringLiteral("Redo"))->isEnabled());
    choose(edit, undo);
    EXPECT_EQ(disc.getNumDiskTracks(), 1u);
    ASSERT_NO_FATAL_FAILURE(openMenu(edit, QStringLiteral("vantaro-menu-edit-after-undo")));
    choose(edit, itemTitled(edit, QStringLiteral("Redo")));
    ASSERT_EQ(disc.getNumDiskTracks(), 2u);
    EXPECT_EQ(tracks.getDiskTrackID(1), added);

    // The keys do what the menu does.
    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
    programRunUntilIdle();
    EXPECT_EQ(disc.getNumDiskTracks(), 1u);
    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    programRunUntilIdle();
    ASSERT_EQ(disc.getNumDiskTracks(), 2u);
    ASSERT_TRUE(giveMovie(tracks.getDiskTrackID(1)));

    // Disc > Build into the folder chosen in the panel: the progress sheet shows on the window, the
    // build reports success and an independent reader finds both titles.
    const QString target = home.filePath(QStringLiteral("Build"));
    ASSERT_TRUE(QDir().mkpath(target));
    panels->chosenFiles = {target};
    QString progressText;
    bool sheetOnWindow = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &watch, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* sheet = dynamic_cast<ModalProgressSheet*>(w);
            if (!sheet || !sheet->isVisible() || !progressText.isEmpty())
                continue;
            progressText = sheet->findChild<QLabel*>() ? sheet->findChild<QLabel*>()->text() : QStringLiteral("?");
            sheetOnWindow = sheet->parentWidget() == window && sheet->windowModality() == Qt::WindowModal;
            // The window and the sheet over it as the widgets draw them: the X server may not have
            // shown the sheet yet at this moment, nor repainted where the menu closed.
            QPixmap shot = window->grab();
            QPainter painter(&shot);
            painter.drawPixmap(sheet->mapToGlobal(QPoint()) - window->mapToGlobal(QPoint()), sheet->grab());
            painter.end();
            shot.save(programTestOutputFolder() + QStringLiteral("/vantaro-build-progress.png"));
        }
    });
    watch.start(50);
    QMenu* discMenu = menuTitled(QStringLiteral("Disc"));
    ASSERT_NO_FATAL_FAILURE(openMenu(discMenu, QStringLiteral("vantaro-menu-disc")));
    choose(discMenu, itemTitled(discMenu, QStringLiteral("Build…")));
    watch.stop();
    ASSERT_EQ(panels->filePanels.size(), 1u);
    EXPECT_EQ(panels->filePanels[0].kind, VEZIFilePanel::kFolder);
    EXPECT_FALSE(progressText.isEmpty()) << "no progress sheet showed";
    EXPECT_TRUE(sheetOnWindow);
    ASSERT_FALSE(panels->alerts.empty());
    EXPECT_EQ(panels->alerts.back().message, OZRTextReporter::mapErrCodeToNSString(0x41030007));
    ASSERT_TRUE(QFileInfo::exists(target + QStringLiteral("/VIDEO_TS/VIDEO_TS.IFO")));
    CompilerTest::expectSoundDiscStructure(target);
    if (QStandardPaths::findExecutable(QStringLiteral("lsdvd")).isEmpty())
        GTEST_SKIP() << "lsdvd is not installed";
    QProcess lsdvd;
    lsdvd.start(QStringLiteral("lsdvd"), {target});
    ASSERT_TRUE(lsdvd.waitForFinished(30000));
    const QString listing = QString::fromUtf8(lsdvd.readAllStandardOutput());
    EXPECT_EQ(lsdvd.exitCode(), 0) << lsdvd.readAllStandardError().toStdString();
    EXPECT_TRUE(listing.contains(QStringLiteral("Title: 01"))) << listing.toStdString();
    EXPECT_TRUE(listing.contains(QStringLiteral("Title: 02"))) << listing.toStdString();
}

// Disc > Format… of a built disc into an image file: the Format window shows every control, the
// program's save panel asks where the image goes (proposing the disc's name beside the build folder),
// and the image it writes is a DVD-Video disc for isoinfo and lsdvd.
TEST_F(ProgramWindowTest, AUserFormatsTheBuiltDiscIntoAnImageFileChosenInTheSavePanel)
{
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("isoinfo")).isEmpty())
        GTEST_SKIP() << "ffmpeg or isoinfo is not installed";
    ASSERT_TRUE(isValidOID(movieTrack(30, false)));
    const QString target = home.filePath(QStringLiteral("Build"));
    ASSERT_TRUE(QDir().mkpath(target));
    panels->chosenFiles = {target};
    QMenu* discMenu = menuTitled(QStringLiteral("Disc"));
    ASSERT_NO_FATAL_FAILURE(openMenu(discMenu, QStringLiteral("vantaro-format-menu-before-build")));
    choose(discMenu, itemTitled(discMenu, QStringLiteral("Build…")));
    ASSERT_TRUE(QFileInfo::exists(target + QStringLiteral("/VIDEO_TS/VIDEO_TS.IFO")));
    CompilerTest::expectSoundDiscStructure(target);

    // The person at the Format window: the hard disk, the image format, then the Format button;
    // the results alert is read and closed.
    const QString image = home.filePath(QStringLiteral("Disc.img"));
    panels->chosenFiles = {image};
    panels->filePanels.clear();
    bool windowShown = false;
    bool everyControlInside = true;
    QString result;
    QTimer person;
    QStringList questions;
    QObject::connect(&person, &QTimer::timeout, &person, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            if (box->objectName() == QLatin1String("FinalResultsAlert"))
                result = box->text() + u' ' + box->informativeText();
            else
                questions << box->text();
            QTest::keyClick(box, Qt::Key_Return);
            return;
        }
        if (!modal || modal->objectName() != QLatin1String("FormatterDocument"))
            return;
        if (windowShown) {
            // A failed run leaves the window open for another try: this person gives up.
            if (!result.isEmpty())
                for (QPushButton* button : modal->findChildren<QPushButton*>())
                    if (button->text() == QLatin1String("Cancel"))
                        QTimer::singleShot(0, button, [button] { QTest::mouseClick(button, Qt::LeftButton); });
            return;
        }
        windowShown = true;
        for (QWidget* w : modal->findChildren<QWidget*>())
            if (w->isVisibleTo(modal) && (qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) ||
                                          qobject_cast<QLineEdit*>(w)))
                everyControlInside = everyControlInside &&
                                     modal->rect().contains(QRect(w->mapTo(modal, QPoint()), w->size()));
        modal->grab().save(programTestOutputFolder() + QStringLiteral("/vantaro-format-window.png"));
        auto* device = modal->findChild<QComboBox*>(QStringLiteral("mOutputDeviceButton"));
        auto* format = modal->findChild<QComboBox*>(QStringLiteral("mOutputFormatButton"));
        if (!device || !format) {
            result = QStringLiteral("the window has no destination pop-ups"); // gives up on the next tick
            return;
        }
        device->setFocus();
        QTest::keyClick(device, Qt::Key_End); // the hard disk is the last destination
        format->setFocus();
        QTest::keyClick(format, Qt::Key_Home);
        for (int k = 0; k < format->count() && format->currentText() != QLatin1String("Disc Image"); ++k)
            QTest::keyClick(format, Qt::Key_Down);
        modal->grab().save(programTestOutputFolder() + QStringLiteral("/vantaro-format-window-image.png"));
        for (QPushButton* button : modal->findChildren<QPushButton*>())
            if (button->isDefault())
                QTimer::singleShot(0, button, [button] { QTest::mouseClick(button, Qt::LeftButton); });
    });
    person.start(50);
    ASSERT_NO_FATAL_FAILURE(openMenu(discMenu, QStringLiteral("vantaro-format-menu")));
    choose(discMenu, itemTitled(discMenu, QStringLiteral("Format…")));
    person.stop();
    EXPECT_TRUE(windowShown);
    EXPECT_TRUE(everyControlInside);
    ASSERT_EQ(panels->filePanels.size(), 1u) << "one save panel asked where the image goes";
    EXPECT_EQ(panels->filePanels[0].kind, VEZIFilePanel::kSave);
    EXPECT_EQ(panels->filePanels[0].suggestedName, QStringLiteral("MY_DVD.iso"));
    EXPECT_EQ(QDir(panels->filePanels[0].directory), QDir(home.path())) << "beside the build folder";
    EXPECT_TRUE(questions.isEmpty()) << questions.join(u'|').toStdString();
    EXPECT_FALSE(result.contains(QStringLiteral("not found"))) << result.toStdString();
    ASSERT_TRUE(QFileInfo::exists(image)) << result.toStdString();

    QProcess isoinfo;
    isoinfo.start(QStringLiteral("isoinfo"), {"-f", "-i", image});
    ASSERT_TRUE(isoinfo.waitForFinished(30000));
    EXPECT_EQ(isoinfo.exitCode(), 0);
    EXPECT_TRUE(QString::fromUtf8(isoinfo.readAllStandardOutput()).contains(QStringLiteral("/VIDEO_TS/VIDEO_TS.IFO")));
    if (QStandardPaths::findExecutable(QStringLiteral("lsdvd")).isEmpty())
        return;
    QProcess lsdvd;
    lsdvd.start(QStringLiteral("lsdvd"), {image});
    ASSERT_TRUE(lsdvd.waitForFinished(30000));
    EXPECT_EQ(lsdvd.exitCode(), 0) << lsdvd.readAllStandardError().toStdString();
    EXPECT_TRUE(QString::fromUtf8(lsdvd.readAllStandardOutput()).contains(QStringLiteral("Title: 01")));
}

// Disc > Format… of a built disc when the person cancels the save panel: the results alert says the
// run was stopped, shows all of its text, and the Format window stays for another try; Escape typed
// on the Format window's keyboard closes it as its Cancel button does.
TEST_F(ProgramWindowTest, AFormatWhoseSavePanelIsCancelledReportsItAndEscapeClosesTheWindow)
{
    ASSERT_TRUE(isValidOID(movieTrack(30, false)));
    const QString target = home.filePath(QStringLiteral("Build"));
    ASSERT_TRUE(QDir().mkpath(target));
    panels->chosenFiles = {target};
    QMenu* discMenu = menuTitled(QStringLiteral("Disc"));
    ASSERT_NO_FATAL_FAILURE(openMenu(discMenu, QStringLiteral("vantaro-format-cancel-menu-before-build")));
    choose(discMenu, itemTitled(discMenu, QStringLiteral("Build…")));
    ASSERT_TRUE(QFileInfo::exists(target + QStringLiteral("/VIDEO_TS/VIDEO_TS.IFO")));

    // The program's own save panel shows, and the person cancels it.
    struct RealSavePanel : ProgramTestPanels {
        VEZIFilePanelResult runFilePanel(const VEZIFilePanel& panel) override
        {
            if (panel.kind != VEZIFilePanel::kSave)
                return ProgramTestPanels::runFilePanel(panel);
            filePanels.push_back(panel);
            return VEZIShellPanels::runFilePanel(panel);
        }
    };
    auto savePanel = std::make_shared<RealSavePanel>();
    VEZIShellPanels::setShared(savePanel);
    const auto usual = qScopeGuard([this] { VEZIShellPanels::setShared(panels); });
    bool savePanelShown = false;
    enum class Step { Window, Pressed, ResultRead, EscapeTyped } step = Step::Window;
    int ticksForKeyboard = 0;
    QString keyboardWindow;
    QString resultTitle, resultText;
    QStringList clipped;
    bool windowAfterResult = false;
    QTimer person;
    QObject::connect(&person, &QTimer::timeout, &person, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            // The person answers the panel once it is on the screen and has the keyboard.
            if (dialog->isVisible() && dialog->windowHandle() && dialog->windowHandle()->isExposed() &&
                dialog->isActiveWindow() && !savePanelShown) {
                savePanelShown = true;
                QTest::keyClick(dialog->windowHandle(), Qt::Key_Escape);
            }
            return;
        }
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            if (box->objectName() == QLatin1String("FinalResultsAlert") && step == Step::Pressed && box->isVisible()) {
                resultTitle = box->text();
                resultText = box->informativeText();
                // Every label shows its whole text: as tall and as wide as it needs at its width.
                for (QLabel* label : box->findChildren<QLabel*>())
                    if (label->isVisible() && !label->text().isEmpty() &&
                        (label->height() < label->heightForWidth(label->width()) ||
                         !box->rect().contains(QRect(label->mapTo(box, QPoint()), label->size()))))
                        clipped << label->text();
                // A sentence of the report fits on a line or two, not one word a line.
                if (auto* text = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
                    if (text->height() > 2 * text->fontMetrics().lineSpacing())
                        clipped << QStringLiteral("squeezed: ") + text->text();
                box->grab().save(programTestOutputFolder() + QStringLiteral("/vantaro-format-cancelled-result.png"));
                step = Step::ResultRead;
            }
            QTest::keyClick(box->windowHandle(), Qt::Key_Return);
            return;
        }
        if (!modal || modal->objectName() != QLatin1String("FormatterDocument") || !modal->isVisible())
            return;
        switch (step) {
        case Step::Window: {
            auto* device = modal->findChild<QComboBox*>(QStringLiteral("mOutputDeviceButton"));
            auto* format = modal->findChild<QComboBox*>(QStringLiteral("mOutputFormatButton"));
            if (!device || !format)
                return;
            device->setFocus();
            QTest::keyClick(device, Qt::Key_End);
            format->setFocus();
            QTest::keyClick(format, Qt::Key_Home);
            for (int k = 0; k < format->count() && format->currentText() != QLatin1String("Disc Image"); ++k)
                QTest::keyClick(format, Qt::Key_Down);
            step = Step::Pressed;
            for (QPushButton* button : modal->findChildren<QPushButton*>())
                if (button->isDefault())
                    QTimer::singleShot(0, button, [button] { QTest::mouseClick(button, Qt::LeftButton); });
            return;
        }
        case Step::ResultRead: {
            // The key goes where the keyboard is: the window the window system gave the focus to,
            // once the alert has gone (a second at most).
            QWindow* keyboard = QGuiApplication::focusWindow();
            if (keyboard != modal->windowHandle() && ++ticksForKeyboard < 20)
                return;
            windowAfterResult = true;
            keyboardWindow = keyboard ? keyboard->objectName() : QStringLiteral("none");
            modal->grab().save(programTestOutputFolder() + QStringLiteral("/vantaro-format-cancelled-window.png"));
            step = Step::EscapeTyped;
            if (keyboard)
                QTest::keyClick(keyboard, Qt::Key_Escape);
            return;
        }
        case Step::EscapeTyped:
            // Still open a second later: the person closes it as the test must end.
            QTimer::singleShot(1000, modal, [modal] {
                if (modal->isVisible())
                    for (QPushButton* button : modal->findChildren<QPushButton*>())
                        if (button->text() == QLatin1String("Cancel"))
                            QTest::mouseClick(button, Qt::LeftButton);
            });
            return;
        case Step::Pressed:
            return;
        }
    });
    person.start(50);
    QElapsedTimer sinceEscape;
    ASSERT_NO_FATAL_FAILURE(openMenu(discMenu, QStringLiteral("vantaro-format-cancel-menu")));
    QObject::connect(&person, &QTimer::timeout, &person, [&] {
        if (step == Step::EscapeTyped && !sinceEscape.isValid())
            sinceEscape.start();
    });
    choose(discMenu, itemTitled(discMenu, QStringLiteral("Format…")));
    const qint64 closedAfter = sinceEscape.isValid() ? sinceEscape.elapsed() : -1;
    person.stop();
    ASSERT_EQ(savePanel->filePanels.size(), 1u) << "the save panel asked where the image goes";
    EXPECT_EQ(savePanel->filePanels[0].kind, VEZIFilePanel::kSave);
    EXPECT_TRUE(savePanelShown);
    EXPECT_EQ(resultTitle, QStringLiteral("Stopped")) << resultText.toStdString();
    EXPECT_EQ(resultText, QStringLiteral("The operation was stopped before it finished."));
    EXPECT_TRUE(clipped.isEmpty()) << clipped.join(u'|').toStdString();
    EXPECT_TRUE(windowAfterResult) << "the window stays for another try";
    EXPECT_EQ(ticksForKeyboard < 20, true) << "the keyboard went back to the Format window, not to "
                                           << keyboardWindow.toStdString();
    EXPECT_GE(closedAfter, 0);
    EXPECT_LT(closedAfter, 900) << "Escape closed the window (not the Cancel pressed a second later)";
    EXPECT_FALSE(QFileInfo::exists(home.filePath(QStringLiteral("DVD.iso"))));
}

// Project > Simulate: the simulator's window opens in front of the project window and stays there
// while the log (in the project window) notes the run: the screen shows the simulator, not the
// project window over it (a modal window out of sight leaves a program that answers nothing).
TEST_F(ProgramWindowTest, TheSimulatorShowsInFrontOfTheProjectWindow)
{
    QMenu* projectMenu = menuTitled(QStringLiteral("Project"));
    ASSERT_NE(projectMenu, nullptr);
    int seen = -1, compared = 0;
    bool closed = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &watch, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !SimulatorModule::runningModule() || !modal->isVisible() || closed)
            return;
        if (++compared < 10) // half a second for the window system to show it and the log to note it
            return;
        // The remote's half of the window as the screen shows it and as the window draws it.
        const QRect remote(modal->mapToGlobal(QPoint(0, 0)), QSize(modal->width() / 3, modal->height()));
        const QImage onScreen =
            QGuiApplication::primaryScreen()->grabWindow(0, remote.x(), remote.y(), remote.width(), remote.height()).toImage();
        const QImage drawn = modal->grab(QRect(QPoint(0, 0), remote.size())).toImage();
        onScreen.save(programTestOutputFolder() + QStringLiteral("/vantaro-simulator-on-screen.png"));
        seen = 0;
        int samples = 0;
        for (int y = 4; y < std::min(onScreen.height(), drawn.height()); y += 17)
            for (int x = 4; x < std::min(onScreen.width(), drawn.width()); x += 13) {
                ++samples;
                seen += onScreen.pixelColor(x, y) == drawn.pixelColor(x, y) ? 1 : 0;
            }
        seen = samples ? seen * 100 / samples : 0;
        closed = true;
        QTimer::singleShot(0, modal, [modal] { modal->close(); });
    });
    watch.start(50);
    ASSERT_NO_FATAL_FAILURE(openMenu(projectMenu, QStringLiteral("vantaro-simulate-menu")));
    choose(projectMenu, itemTitled(projectMenu, QStringLiteral("Simulate")));
    ASSERT_TRUE(programWaitFor([&] { return closed && !SimulatorModule::runningModule(); }));
    watch.stop();
    EXPECT_GE(seen, 90) << "per cent of the remote's pixels on the screen are the simulator's";
}

TEST_F(ProgramWindowTest, TheToolbarsDiscMeterShowsHowMuchOfItsDiscTheProjectFills)
{
    VEZIProject& project = *document->project();
    DVDDiskInterface disc(project);
    QAction* item = toolbar()->itemWithIdentifier(QStringLiteral("discMeter"));
    ASSERT_NE(item, nullptr) << "the toolbar has a disc meter";
    auto* meter = dynamic_cast<DiscMeterToolbarItemView*>(toolbar()->widgetForAction(item));
    ASSERT_NE(meter, nullptr);
    EXPECT_TRUE(meter->isVisible());
    // Between the adding items and the build's.
    const QList<QAction*> items = toolbar()->actions();
    const qsizetype at = items.indexOf(item);
    ASSERT_GT(at, 0);
    EXPECT_EQ(items.value(at + 1), toolbar()->itemWithIdentifier(QStringLiteral("build")));

    // A new DVD project's disc is a DVD-5; the label under the bar is the space the project uses.
    EXPECT_DOUBLE_EQ(meter->meterView()->maxValue(), 4.7e9);
    const auto shows = [&](double used) {
        const QString text = VEZIInspectorUtilities::formatSize(uint64_t(used));
        return programWaitFor([&] { return meter->labelField()->text() == text && item->text() == text; });
    };
    EXPECT_TRUE(shows(disc.getPropertySize(disc.getDiskID()))) << meter->labelField()->text().toStdString();
    EXPECT_TRUE(meter->labelField()->isVisible());

    // A larger disc: the meter's scale follows at once.
    disc.setDiskMedia(5);
    programRunUntilIdle();
    EXPECT_DOUBLE_EQ(meter->meterView()->maxValue(), 8.54e9);
    EXPECT_TRUE(shows(disc.getPropertySize(disc.getDiskID())));
}

// Templates > Manage Templates…: the plain dialog names the templates and their keys; chosen with
// Ctrl, Alt and Shift held it also offers their kinds and auto-layout flags.
TEST_F(ProgramWindowTest, ManageTemplatesChosenWithCtrlAltShiftOpensTheAdvancedDialog)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "xdotool is not installed";
    QMenu* templates = menuTitled(QStringLiteral("Templates"));
    ASSERT_NE(templates, nullptr);
    // What the dialog showed when it came up; it is then cancelled.
    const auto manage = [&](bool keysHeld) {
        std::optional<bool> advanced, kindsShown;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, &watch, [&] {
            auto* dialog = dynamic_cast<TemplatesDialogController*>(QApplication::activeModalWidget());
            if (!dialog || advanced)
                return;
            advanced = dialog->advancedMode();
            kindsShown = !dialog->table()->isColumnHidden(TemplatesDialogController::kTypeColumn);
            dialog->cancel();
        });
        watch.start(20);
        if (keysHeld)
            EXPECT_TRUE(programXdotool({QStringLiteral("keydown"), QStringLiteral("ctrl+alt+shift")}));
        openMenu(templates, keysHeld ? QStringLiteral("vantaro-menu-templates-advanced") : QStringLiteral("vantaro-menu-templates"));
        choose(templates, itemTitled(templates, QStringLiteral("Manage")));
        if (keysHeld)
            EXPECT_TRUE(programXdotool({QStringLiteral("keyup"), QStringLiteral("ctrl+alt+shift")}));
        programRunUntilIdle();
        EXPECT_TRUE(advanced.has_value()) << "the dialog came up";
        return std::pair(advanced.value_or(false), kindsShown.value_or(false));
    };
    EXPECT_EQ(manage(false), std::pair(false, false));
    EXPECT_EQ(manage(true), std::pair(true, true));
    EXPECT_EQ(manage(false), std::pair(false, false)) << "the keys let go, the plain dialog again";
}

// Language > Add or Remove Languages…: its edits are the project's undo steps, and the dialog's own
// Undo and Redo keys take them back and do them again while it is open.
TEST_F(ProgramWindowTest, TheLanguageDialogsUndoKeysTakeBackAndRedoALanguageAddedThere)
{
    DVDDiskInterface disc(*document->project());
    const uint32_t before = disc.getNumDiskLanguages();
    QMenu* languages = menuTitled(QStringLiteral("Language"));
    ASSERT_NE(languages, nullptr);
    std::vector<uint32_t> counts; // after Add, after Undo, after Redo
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &watch, [&] {
        auto* dialog = dynamic_cast<VEZILanguageDialogController*>(QApplication::activeModalWidget());
        if (!dialog || !counts.empty())
            return;
        watch.stop();
        QPushButton* add = nullptr;
        for (QPushButton* button : dialog->findChildren<QPushButton*>())
            if (button->text() == QLatin1String("Add"))
                add = button;
        if (add) {
            QTest::mouseClick(add, Qt::LeftButton);
            programRunUntilIdle();
            counts.push_back(disc.getNumDiskLanguages());
            dialog->languageTable()->setFocus();
            QTest::keyClick(dialog->languageTable(), Qt::Key_Z, Qt::ControlModifier);
            programRunUntilIdle();
            counts.push_back(disc.getNumDiskLanguages());
            QTest::keyClick(dialog->languageTable(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
            programRunUntilIdle();
            counts.push_back(disc.getNumDiskLanguages());
        }
        dialog->OK();
    });
    watch.start(20);
    ASSERT_NO_FATAL_FAILURE(openMenu(languages, QStringLiteral("vantaro-menu-language")));
    choose(languages, itemTitled(languages, QStringLiteral("Add or Remove Languages")));
    programRunUntilIdle();
    EXPECT_EQ(counts, (std::vector<uint32_t>{before + 1, before, before + 1}));
    EXPECT_EQ(disc.getNumDiskLanguages(), before + 1) << "the dialog's OK keeps what was done";
}

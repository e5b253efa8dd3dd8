#include "WorkspaceTestSupport.h"

#include "Commands/VEZIDocumentCommands.h"
#include "DataObjects/DVDProperty.h"
#include "DataObjects/Tarnelobject.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "NorvSupport/NorvInterface/NorvResponderChain.h"
#include "QAVDialogManager.h"
#include "Runtime/UserDefaults.h"
#include "Utilities/VEZISelectionCollector.h"

#include <QAction>
#include <QKeyEvent>

namespace {

// A project editor whose selection and story counts the test sets.
class TestProjectEditor : public QAVProjectEditorModule {
public:
    QList<DVDOID> selectedObjects() const override { return selection; }
    uint32_t numberOfTrackStories(DVDOID oid) const override { return stories.value(oid); }
    bool canAddVideoTitleSet() const override { return titleSets; }
    bool deleteObject(DVDOID oid) override
    {
        deleted << oid;
        return true;
    }
    QList<DVDOID> selection;
    QHash<DVDOID, uint32_t> stories;
    QList<DVDOID> deleted;
    bool titleSets = true;
};

// The document's viewer module as the workspace makes it (the real one belongs to the track
// editor's viewer); it records what the editors ask of it.
class ViewerModule : public QAVModule, public VEZIPreviewViewer {
public:
    ViewerModule() : QAVModule(QString())
    {
        setView(new QLabel(QStringLiteral("Viewer")));
        setLabel(QStringLiteral("Viewer"));
    }
    QString moduleClassName() const override { return VEZIProjectPreviewModuleClassName; }
    void previewObject(DVDOID oid, const void* d) override
    {
        shown = oid;
        delegate = d;
        stopAction = startAfterStepping = 0; // a new preview view
    }
    const void* currentDelegate() const override { return delegate; }
    bool isPlaying() const override { return playing; }
    void play() override { playing = true, log << "play"; }
    void pause() override { playing = false, log << "pause"; }
    void stop() override { playing = false, log << "stop"; }
    void stepForward() override { log << "forward"; }
    void stepBackward() override { log << "backward"; }
    unsigned transportControlMask(DVDOID, qint64) const override { return mask; }
    DVDOID shownObject() const override { return shown; }
    void setStopAction(int action) override { stopAction = action; }
    void setStartTimeAfterStepping(int mode) override { startAfterStepping = mode; }
    void setCurrentTime(qint64 t) override { time = t; }
    DVDOID shown = 0;
    unsigned mask = 0xF;
    const void* delegate = nullptr;
    bool playing = false;
    int stopAction = 0, startAfterStepping = 0;
    qint64 time = -1;
    QStringList log;
};

class EditorTest : public WorkspaceFixture {
protected:
    void SetUp() override
    {
        WorkspaceFixture::SetUp();
        QAVModule::registerModuleClass(VEZIProjectPreviewModuleClassName, [] { return new ViewerModule; });
        QVariantMap classes = VEZIProjectWorkspaceModule::moduleClassDictionary();
        classes.insert(VEZIProjectPreviewModuleClassName, QVariantMap{{"Tag", 104}, {"Quadrant", "BottomRightQuadrant"}});
        VEZIProjectWorkspaceModule::setModuleClassDictionary(classes);
        makeWorkspace(fourTabWorkspace());
    }
    DVDDiskInterface disc() const { return DVDDiskInterface(*document->project()); }
    // The workspace's editor of the language, as the project opens it.
    TestEditor* editLanguage(DVDOID oid)
    {
        auto* editor = dynamic_cast<TestEditor*>(workspace->editorForID(oid, eDVDLanguage_CLASSID));
        EXPECT_NE(editor, nullptr);
        if (editor)
            editor->view();
        return editor;
    }
    // The document's viewer module, once an editor has asked for it.
    ViewerModule* viewer() const { return module<ViewerModule>(VEZIProjectPreviewModuleClassName); }
};

// An object of the project whose validity the test decides.
class PlainItem : public Tarnelobject {
public:
    static std::shared_ptr<PlainItem> add(VEZIProject* project, int32_t classID)
    {
        auto item = std::make_shared<PlainItem>();
        item->m_classID = classID;
        Tarnelobject* disc = project->getDVDDisk();
        if (!item->init(project, QStringLiteral("item"), disc, true, true))
            return nullptr;
        disc->createAndAddChildProperty(item);
        return item;
    }
    int32_t getClassID() const override { return m_classID; }
    QString getBaseName() const override { return QStringLiteral("Item 1"); }
    void updateLocalValidity() override { setLocalValid(valid); }
    bool valid = true;

private:
    int32_t m_classID = 0;
};

// A property by which an object uses an asset.
class UsesAsset : public DVDProperty {
public:
    explicit UsesAsset(DVDOID asset)
        : DVDProperty(PROPERTYTYPE_SINGLECHOICE, 0, 0, true, "Asset", "AssetSelection"), m_asset(asset)
    {
    }
    QVariant currentValueForMessage() const override { return QVariant::fromValue<qulonglong>(m_asset); }
    DVDOID getUsedAssetOID() const override { return m_asset; }

private:
    DVDOID m_asset;
};

void key(QWidget* w, QEvent::Type type, bool autoRepeat)
{
    QKeyEvent event(type, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), autoRepeat);
    QCoreApplication::sendEvent(w, &event);
}

} // namespace

TEST_F(EditorTest, ActionMasksFollowTheObjectAndTheDisc)
{
    TestProjectEditor editor;
    editor.setProjectDocument(document);
    const DVDOID discID = disc().getDiskID();
    // Two languages: a language may be deleted; the disc may get another one.
    EXPECT_EQ(editor.actionMaskForOID(language1), 0x1806);
    EXPECT_EQ(editor.actionMaskForOID(discID), 0x27B2);
    EXPECT_TRUE(editor.canPerformAction(QAVActionAddLanguage, discID));
    editor.titleSets = false;
    EXPECT_EQ(editor.actionMaskForOID(discID), 0x23B2);
    EXPECT_EQ(editor.actionMaskForOID(0), 0);
    EXPECT_EQ(editor.actionMaskForOID(discID + 9999), 0);

    // Down to one language it cannot go; at 16 the disc takes no more.
    disc().sendDeleteChildWithOID(disc().getLanguageFolder(discID), language2);
    EXPECT_EQ(editor.actionMaskForOID(language1), 0x1006);
    EXPECT_EQ(editor.validateAction("delete:", language1), QAVSkipObject);
    while (disc().getNumDiskLanguages() < 16)
        ASSERT_TRUE(isValidOID(disc().newLanguage(~0u)));
    EXPECT_FALSE(editor.canPerformAction(QAVActionAddLanguage, discID));
    EXPECT_EQ(editor.actionMaskForOID(discID), 0x21B2);
    EXPECT_EQ(editor.validateAction("delete:", language1), QAVDeleteObject);

    const std::pair<int32_t, int> adds[] = {{eDVDLanguage_CLASSID, 9}, {eDVDTrack_CLASSID, 5},
                                            {eDVDSlideShow_CLASSID, 7}, {eDVDScript_CLASSID, 8},
                                            {eDVDStory_CLASSID, 6}, {eDVDMenu_CLASSID, 4}, {eDVDDisk_CLASSID, 0}};
    for (const auto& [classID, bit] : adds)
        EXPECT_EQ(QAVProjectEditorModule::addActionForDataObjectType(classID), bit) << classID;
}

TEST_F(EditorTest, DeletionAsksForObjectsWithStoriesSkipGoesOnCancelStops)
{
    const DVDOID language3 = disc().newLanguage(~0u);
    TestProjectEditor editor;
    editor.setProjectDocument(document);
    editor.stories.insert(language2, 1);

    panels->answers = {2}; // Skip
    EXPECT_EQ(editor.deleteObjects({language1, language2, language3}), 2);
    EXPECT_EQ(editor.deleted, (QList<DVDOID>{language1, language3}));
    ASSERT_EQ(panels->alerts.size(), 1u);
    // The texts shown, with the item's name and its number of stories filled in.
    const QString name = MethodsFromInterfaceLayer(*document->project()).getPropertyName(language2);
    ASSERT_FALSE(name.isEmpty());
    EXPECT_EQ(panels->alerts[0].title, QString("The track “%1” has a story. Delete the track and its story?").arg(name));
    EXPECT_EQ(panels->alerts[0].message, "A story plays chapters of its track and is deleted with it. Choose Skip to keep "
                                         "this track and go on deleting the other selected items.");
    EXPECT_EQ(panels->alerts[0].buttons, (QStringList{"Delete", "Cancel", "Skip"}));

    editor.deleted.clear();
    editor.stories.insert(language2, 3);
    panels->answers = {1}; // Cancel
    EXPECT_EQ(editor.deleteObjects({language1, language2, language3}), 1);
    EXPECT_EQ(editor.deleted, QList<DVDOID>{language1});
    EXPECT_EQ(panels->alerts.back().title,
              QString("The track “%1” has 3 stories. Delete the track and all its stories?").arg(name));
}

TEST_F(EditorTest, OnlyTitlesArePreviewedSoOtherSelectionsLeaveTheKeysAlone)
{
    TestProjectEditor editor;
    editor.setProjectDocument(document);
    for (const QList<DVDOID>& selection : {QList<DVDOID>{}, QList<DVDOID>{language1}, QList<DVDOID>{disc().getDiskID()}}) {
        editor.selection = selection;
        EXPECT_EQ(editor.previewOID(), 0u);
        EXPECT_FALSE(editor.canPreview());
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
        EXPECT_FALSE(editor.handleKeyEvent(&press));
    }
    ASSERT_NE(viewer(), nullptr) << "the workspace makes every module of its classes";
    EXPECT_TRUE(viewer()->log.isEmpty());
    EXPECT_EQ(viewer()->shown, 0u) << "nothing to preview takes no viewer";
    editor.selection = {disc().getDiskID()};
    EXPECT_EQ(editor.simulateOID(), disc().getDiskID()); // the disc may be simulated
}

TEST_F(EditorTest, SpaceBarTapTogglesHoldPlaysUntilRelease)
{
    TestEditor* editor = editLanguage(language1);
    ASSERT_NE(editor, nullptr);
    QWidget* view = editor->currentView(); // the key goes up from the focus widget
    key(view, QEvent::KeyPress, false); // the first press makes the document's viewer module
    key(view, QEvent::KeyRelease, false);
    ViewerModule* viewerModule = viewer();
    ASSERT_NE(viewerModule, nullptr);
    ViewerModule& viewer = *viewerModule;
    EXPECT_EQ(workspace->moduleWithTag(104), viewerModule) << "registered in the document's workspace";
    EXPECT_EQ(viewer.delegate, static_cast<QAVPreviewableModule*>(editor));
    EXPECT_EQ(viewer.stopAction, 1);
    EXPECT_EQ(viewer.startAfterStepping, 1);

    struct Case {
        const char* name;
        bool playingBefore;
        std::vector<std::pair<QEvent::Type, bool>> keys; // type, auto-repeat
        QStringList log;
        bool playingAfter;
    };
    const auto P = QEvent::KeyPress;
    const auto R = QEvent::KeyRelease;
    const Case cases[] = {
        {"tap from stopped", false, {{P, false}, {R, false}}, {"play"}, true},
        {"tap while playing", true, {{P, false}, {R, false}}, {"pause"}, false},
        {"hold from stopped", false, {{P, false}, {R, true}, {P, true}, {R, true}, {P, true}, {R, false}}, {"play", "pause"}, false},
        {"hold while playing", true, {{P, false}, {R, true}, {P, true}, {R, true}, {P, true}, {R, false}}, {"pause"}, false},
    };
    for (const Case& c : cases) {
        viewer.playing = c.playingBefore;
        viewer.log.clear();
        for (const auto& [type, autoRepeat] : c.keys)
            key(view, type, autoRepeat);
        EXPECT_EQ(viewer.log, c.log) << c.name;
        EXPECT_EQ(viewer.playing, c.playingAfter) << c.name;
        EXPECT_EQ(viewer.shown, language1) << c.name;
    }
}

TEST_F(EditorTest, ViewerItemsFollowTheTransportAndPlayPauseIsRetitled)
{
    TestEditor* editor = editLanguage(language1);
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(editor->acquirePreviewModule(), nullptr);
    ViewerModule& viewer = *this->viewer();

    struct Case {
        bool playing;
        unsigned mask;
        const char* action;
        bool enabled;
    };
    const Case cases[] = {
        {false, 0x1, "play:", true},          {true, 0xF, "play:", false},      {false, 0xE, "play:", false},
        {true, 0x0, "stop:", true},           {false, 0xF, "stop:", false},     {false, 0x8, "stepForward:", true},
        {false, 0x7, "stepForward:", false},  {false, 0x4, "stepBackward:", true}, {false, 0xB, "stepBackward:", false},
        {false, 0x1, "playPause:", true},     {false, 0x2, "playPause:", false}, {true, 0x2, "playPause:", true},
        {true, 0x1, "preview:", false},       {false, 0x0, "moveLeft:", true},
    };
    for (const Case& c : cases) {
        viewer.playing = c.playing;
        viewer.mask = c.mask;
        QAction item;
        NorvSetActionName(&item, QString::fromLatin1(c.action));
        EXPECT_EQ(editor->validateUserInterfaceItem(&item), c.enabled) << c.action << " mask " << c.mask;
        if (QByteArray(c.action) == "playPause:") {
            EXPECT_EQ(item.text(), c.playing ? "Pause" : "Play") << c.playing;
        }
    }

    // The commands answer as actions of the module; the arrows step.
    viewer.log.clear();
    viewer.playing = false;
    for (const char* action : {"playPause:", "moveRight:", "moveWordBackward:", "stop:"})
        EXPECT_TRUE(editor->performAction(QString::fromLatin1(action))) << action;
    EXPECT_EQ(viewer.log, (QStringList{"play", "forward", "backward", "stop"}));
}

TEST_F(EditorTest, BoundKeysSendTheirCommandsOnlyWhileThereIsSomethingToPreview)
{
    const QHash<QString, QString>& keys = QAVPreviewableModule::keyBindingDictionary();
    EXPECT_EQ(keys.size(), 3);
    EXPECT_EQ(QSet<QString>(keys.cbegin(), keys.cend()), (QSet<QString>{"preview:", "stop:", "toggleSquarePixel:"}));
    const QString playKey = keys.key("preview:"), stopKey = keys.key("stop:"), pixelKey = keys.key("toggleSquarePixel:");

    TestEditor* editor = editLanguage(language1);
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(editor->acquirePreviewModule(), nullptr);
    ViewerModule& viewer = *this->viewer();
    QWidget* view = editor->currentView();
    auto press = [&](const QString& text, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent event(QEvent::KeyPress, Qt::Key_unknown, modifiers, text);
        return QCoreApplication::sendEvent(view, &event) && event.isAccepted();
    };
    Platform::UserDefaults& defaults = Platform::UserDefaults::standard();
    const bool square = defaults.boolForKey(QAVDisplaySquarePixelsKey);

    press(playKey);
    press(stopKey);
    press(playKey, Qt::ControlModifier); // a menu shortcut, not ours
    press(QStringLiteral("#"));
    EXPECT_EQ(viewer.log, (QStringList{"play", "stop"}));
    press(pixelKey);
    EXPECT_NE(defaults.boolForKey(QAVDisplaySquarePixelsKey), square);
    EXPECT_TRUE(editor->performAction(QStringLiteral("toggleSquarePixel:")));
    EXPECT_EQ(defaults.boolForKey(QAVDisplaySquarePixelsKey), square);

    // Nothing to preview: the keys do nothing.
    viewer.log.clear();
    editor->setOID(0);
    QKeyEvent event(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, playKey);
    EXPECT_FALSE(editor->handleKeyEvent(&event));
    EXPECT_TRUE(viewer.log.isEmpty());
}

TEST_F(EditorTest, SelectingAnObjectWithMissingFilesOffersToRelinkThem)
{
    Platform::ObserverGroup observers(this);
    auto asset = PlainItem::add(document->project(), eDVDVideoAsset_CLASSID);
    ASSERT_NE(asset, nullptr);
    asset->addStringInspPropertyNr(67, true, QStringLiteral("/gone/clip.m2v")); // "File"
    asset->setLocalValid(false);
    auto user = PlainItem::add(document->project(), eDVDMenu_CLASSID);
    ASSERT_NE(user, nullptr);
    user->addProperty(Tarnelobject::kInspectList, std::make_shared<UsesAsset>(asset->getID()));
    user->valid = false;
    user->setLocalValid(false);
    auto broken = PlainItem::add(document->project(), eDVDTrack_CLASSID); // unusable, but no files missing
    broken->valid = false;
    broken->setLocalValid(false);

    QList<DVDOID> shown;
    QAVDialogManager::setMissingFilesDialog([&](DVDOID, const QList<DVDOID>& missing) {
        shown = missing;
        user->valid = true; // the author found the file
        return 1;
    });
    TestProjectEditor editor;
    editor.setProjectDocument(document);
    int posted = 0;
    observers.add(VEZISelectionDidChangeNotification, nullptr, [&](const Platform::Notification&) { ++posted; });

    editor.selection = {broken->getID()};
    EXPECT_FALSE(editor.postSelectionChange());
    EXPECT_TRUE(panels->alerts.empty()) << "no question about files that are not missing";

    panels->answers = {0}; // Continue: still unusable, nothing posted
    editor.selection = {user->getID()};
    EXPECT_FALSE(editor.postSelectionChange());
    ASSERT_EQ(panels->alerts.size(), 1u);
    EXPECT_EQ(panels->alerts[0].title, "Files are missing");
    EXPECT_TRUE(panels->alerts[0].message.contains("menu"));
    EXPECT_EQ(panels->alerts[0].buttons, (QStringList{"Continue", "Relink…", "Remove Assets"}));
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(posted, 0);

    panels->answers = {1}; // Relink: the dialog gets the missing asset, the object becomes usable
    EXPECT_TRUE(editor.postSelectionChange());
    EXPECT_EQ(shown, QList<DVDOID>{asset->getID()});
    EXPECT_EQ(posted, 1);

    observers.clear();
    QAVDialogManager::setMissingFilesDialog(nullptr);
}

TEST_F(EditorTest, DeletedWhileHiddenEditsNothingUntilReset)
{
    auto editor = std::make_unique<TestEditor>("LanguageEditor");
    editor->setProjectDocument(document);
    editor->view();
    editor->setOID(language2);
    EXPECT_EQ(editor->currentView(), editor->editorView());
    EXPECT_TRUE(editor->label().startsWith(QStringLiteral("LanguageEditor ") + QChar(0x2014)));

    disc().sendDeleteChildWithOID(disc().getLanguageFolder(disc().getDiskID()), language2);
    EXPECT_EQ(editor->oid(), 0u);
    EXPECT_EQ(editor->currentView(), editor->emptyView());
    EXPECT_TRUE(editor->view()->isAncestorOf(editor->emptyView()));
    EXPECT_FALSE(editor->view()->isAncestorOf(editor->editorView()));
    EXPECT_EQ(editor->label(), "LanguageEditor");

    editor->resetOIDIfNeeded();
    EXPECT_EQ(editor->oid(), language1);
    EXPECT_TRUE(editor->view()->isAncestorOf(editor->editorView()));

    // Inspecting selects the edited object.
    EXPECT_TRUE(editor->performAction("inspectEditedObject:"));
    EXPECT_EQ(document->selectedItems(), QList<DVDOID>{language1});
}

namespace {
class BracketingEditor : public TestEditor {
public:
    BracketingEditor() : TestEditor("LanguageEditor") {}
    bool shouldManageComplexChange() const override { return true; }
    void complexChangeDidBegin() override { ++begun; }
    void complexChangeDidEnd() override
    {
        ++ended;
        TestEditor::complexChangeDidEnd();
    }
    int begun = 0, ended = 0;
};
} // namespace

TEST_F(EditorTest, ComplexChangesEndAtTheEndOfTheTurn)
{
    BracketingEditor editor;
    editor.setProjectDocument(document);
    MethodsFromInterfaceLayer ui(*document->project());
    ui.sendComplexChangeNotification();
    ui.sendComplexChangeNotification(); // one bracket, however often it is begun
    EXPECT_TRUE(editor.inComplexChange());
    EXPECT_EQ(editor.begun, 1);
    EXPECT_EQ(editor.ended, 0);
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_FALSE(editor.inComplexChange());
    EXPECT_EQ(editor.ended, 1);
}

namespace {
// A project-wide editor of the workspace (an outline) whose selection the test sets.
class OutlineEditor : public TestProjectEditor {
public:
    OutlineEditor() { setView(new QLabel(QStringLiteral("Outline"))); }
    QString moduleClassName() const override { return QStringLiteral("OutlineEditor"); }
};

// The document's menu editor as far as the add-with-button commands need it.
class MenuEditorPane : public TestPane {
public:
    MenuEditorPane() : TestPane(VEZIMenuEditorModuleClassName)
    {
        for (const char* action : {"addSubmenuWithMenuButton:", "addTrackWithMenuButton:", "addSlideshowWithMenuButton:"})
            registerAction(QString::fromLatin1(action), [this, action](QObject*) { received << QString::fromLatin1(action); });
    }
    QStringList received;
};
} // namespace

class ProjectEditorCommandTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        workspace.reset();
        QAVModule::registerModuleClass("OutlineEditor", [] { return new OutlineEditor; });
        QAVModule::registerModuleClass(VEZIMenuEditorModuleClassName, [] { return new MenuEditorPane; });
        QVariantMap classes = VEZIProjectWorkspaceModule::moduleClassDictionary();
        classes.insert("OutlineEditor", QVariantMap{{"Tag", 105}, {"Quadrant", "BottomLeftQuadrant"}});
        classes.insert(VEZIMenuEditorModuleClassName, QVariantMap{{"Tag", 106}});
        VEZIProjectWorkspaceModule::setModuleClassDictionary(classes);
        makeWorkspace(fourTabWorkspace());
        outline = module<OutlineEditor>("OutlineEditor");
        ASSERT_NE(outline, nullptr);
    }
    void TearDown() override
    {
        // Later tests of the process must not meet these classes.
        QAVModule::registerModuleClass("OutlineEditor", [] { return nullptr; });
        QAVModule::registerModuleClass(VEZIMenuEditorModuleClassName, [] { return nullptr; });
        EditorTest::TearDown();
    }
    bool enabled(const char* action)
    {
        QAction item;
        NorvSetActionName(&item, QString::fromLatin1(action));
        return outline->validateUserInterfaceItem(&item);
    }
    OutlineEditor* outline = nullptr;
};

TEST_F(ProjectEditorCommandTest, EditAddStoryAndDeleteActOnTheSelection)
{
    VEZIDocumentCommands commands(*document, workspace.get());
    commands.addTrack();
    commands.addTrack();
    DVDTrackInterface tracks(*document->project());
    const DVDOID track0 = tracks.getDiskTrackID(0), track1 = tracks.getDiskTrackID(1);
    ASSERT_TRUE(isValidOID(track0) && isValidOID(track1));

    // Edit: the selected object's editor comes up with it; the disc and nothing have no editor.
    for (const QList<DVDOID>& none : {QList<DVDOID>{}, QList<DVDOID>{disc().getDiskID()}}) {
        outline->selection = none;
        EXPECT_FALSE(enabled("editSelectedItem:"));
    }
    outline->selection = {language2};
    EXPECT_TRUE(enabled("editSelectedItem:"));
    EXPECT_TRUE(outline->performAction("editSelectedItem:"));
    auto* languageEditor = module<TestEditor>("LanguageEditor");
    ASSERT_NE(languageEditor, nullptr);
    EXPECT_EQ(languageEditor->oid(), language2);

    // Add Story: to the selected track, whatever the document's selection says; without a selected
    // track, the document's own rule (its selection, else the first track).
    document->selectItems({track0});
    outline->selection = {track1};
    EXPECT_TRUE(enabled("addStory:"));
    EXPECT_TRUE(outline->performAction("addStory:"));
    EXPECT_EQ(tracks.getNumTrackStories(track1), 1u);
    EXPECT_EQ(tracks.getNumTrackStories(track0), 0u);
    outline->selection = {language1};
    EXPECT_TRUE(outline->performAction("addStory:"));
    EXPECT_EQ(tracks.getNumTrackStories(track0), 1u);

    // Delete, forward and backward delete: one command, asking first for a track with stories.
    outline->selection = {track1, language1};
    outline->stories.insert(track1, 1);
    for (const char* action : {"delete:", "deleteForward:", "deleteBackward:"}) {
        SCOPED_TRACE(action);
        EXPECT_TRUE(enabled(action));
        outline->deleted.clear();
        panels->answers = {2}; // Skip the track
        EXPECT_TRUE(outline->performAction(QString::fromLatin1(action)));
        EXPECT_EQ(outline->deleted, QList<DVDOID>{language1});
    }
    outline->selection = {disc().getDiskID()};
    EXPECT_FALSE(enabled("delete:"));
}

TEST_F(ProjectEditorCommandTest, AddWithButtonGoesToTheMenuEditorForASelectedMenu)
{
    VEZIDocumentCommands(*document, workspace.get()).addMenu();
    DVDDiskInterface d = disc();
    const DVDOID menus = d.getMenuFolder(d.getDiskID());
    ASSERT_GT(d.getNumChildren(menus), 0u);
    const DVDOID menu = d.getNthChildID(menus, d.getNumChildren(menus) - 1);
    const char* actions[] = {"addSubmenuWithMenuButton:", "addTrackWithMenuButton:", "addSlideshowWithMenuButton:"};

    outline->selection = {language1};
    for (const char* action : actions)
        EXPECT_FALSE(enabled(action)) << action;
    outline->selection = {menu};
    for (const char* action : actions) {
        EXPECT_TRUE(enabled(action)) << action;
        EXPECT_TRUE(outline->performAction(QString::fromLatin1(action)));
    }
    auto* menuEditor = module<MenuEditorPane>(VEZIMenuEditorModuleClassName);
    ASSERT_NE(menuEditor, nullptr) << "made when needed";
    EXPECT_EQ(menuEditor->received, (QStringList{actions[0], actions[1], actions[2]}));
    EXPECT_TRUE(menuEditor->isVisible());

    // An installation without a menu editor beeps instead of doing nothing.
    QAVModule::registerModuleClass(VEZIMenuEditorModuleClassName, [] { return nullptr; });
    workspace.reset();
    makeWorkspace(fourTabWorkspace());
    outline = module<OutlineEditor>("OutlineEditor");
    outline->selection = {menu};
    const int beeps = panels->beeps;
    EXPECT_TRUE(outline->performAction(QString::fromLatin1(actions[0])));
    EXPECT_EQ(panels->beeps, beeps + 1);
}

TEST_F(ProjectEditorCommandTest, AutoselectionPausesWhileSelectionChangesArePrevented)
{
    EXPECT_TRUE(outline->isAutoselectionEnabled());
    VEZIPreventSelectionChangeNotifier notifier;
    notifier.sendPreventSelectionChanges(true);
    EXPECT_FALSE(outline->isAutoselectionEnabled());
    notifier.sendPreventSelectionChanges(false);
    EXPECT_TRUE(outline->isAutoselectionEnabled());
}

TEST_F(EditorTest, ViewerFollowsTheEditorsTimeAndComesIntoView)
{
    TestEditor* editor = editLanguage(language1);
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(editor->isPreviewModuleVisible()) << "no viewer yet";

    // The viewer shows another object for someone else and plays: it is taken over, paused and shown.
    ViewerModule* v = dynamic_cast<ViewerModule*>(workspace->moduleWithClass(VEZIProjectPreviewModuleClassName, true));
    ASSERT_NE(v, nullptr);
    EXPECT_FALSE(editor->isPreviewModuleVisible()) << "made hidden";
    v->previewObject(language2, nullptr);
    v->playing = true;
    editor->updateViewerWithDVDTime(90000);
    EXPECT_EQ(v->shown, language1);
    EXPECT_EQ(v->delegate, static_cast<QAVPreviewableModule*>(editor));
    EXPECT_EQ(v->log, QStringList{"pause"});
    EXPECT_EQ(v->time, 90000);
    EXPECT_EQ(v->stopAction, 1);
    EXPECT_TRUE(editor->isPreviewModuleVisible());

    // Already showing the editor's object: only the time moves, playback goes on.
    v->playing = true;
    v->log.clear();
    editor->updateViewerWithDVDTime(180000);
    EXPECT_EQ(v->time, 180000);
    EXPECT_TRUE(v->log.isEmpty());
    EXPECT_TRUE(v->playing);
}

#include "WorkspaceTestSupport.h"

#include "DataObjects/DVDProperty.h"
#include "DataObjects/Tarnelobject.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "NorvSupport/NorvInterface/NorvResponderChain.h"
#include "QAVDialogManager.h"
#include "Runtime/UserDefaults.h"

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

class ViewerDouble : public VEZIPreviewViewer {
public:
    void previewObject(DVDOID oid, const void* d) override
    {
        shown = oid;
        delegate = d;
    }
    const void* currentDelegate() const override { return delegate; }
    bool isPlaying() const override { return playing; }
    void play() override { playing = true, log << "play"; }
    void pause() override { playing = false, log << "pause"; }
    void stop() override { playing = false, log << "stop"; }
    void stepForward() override { log << "forward"; }
    void stepBackward() override { log << "backward"; }
    unsigned transportControlMask(DVDOID, qint64) const override { return mask; }
    DVDOID shown = 0;
    unsigned mask = 0xF;
    const void* delegate = nullptr;
    bool playing = false;
    QStringList log;
};

class EditorTest : public WorkspaceFixture {
protected:
    void SetUp() override
    {
        WorkspaceFixture::SetUp();
        QAVPreviewableModule::setViewerProvider([this](VEZIProjectDocument*) { return &viewer; });
    }
    void TearDown() override
    {
        QAVPreviewableModule::setViewerProvider(nullptr);
        WorkspaceFixture::TearDown();
    }
    DVDDiskInterface disc() const { return DVDDiskInterface(*document->project()); }
    ViewerDouble viewer;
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
    EXPECT_TRUE(viewer.log.isEmpty());
    editor.selection = {disc().getDiskID()};
    EXPECT_EQ(editor.simulateOID(), disc().getDiskID()); // the disc may be simulated
}

TEST_F(EditorTest, SpaceBarTapTogglesHoldPlaysUntilRelease)
{
    auto editor = std::make_unique<TestEditor>("LanguageEditor");
    editor->setProjectDocument(document);
    editor->setOID(language1);
    editor->view();
    QWidget* view = editor->currentView(); // the key goes up from the focus widget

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
    auto editor = std::make_unique<TestEditor>("LanguageEditor");
    editor->setProjectDocument(document);
    editor->setOID(language1);
    editor->acquirePreviewModule();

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

    auto editor = std::make_unique<TestEditor>("LanguageEditor");
    editor->setProjectDocument(document);
    editor->setOID(language1);
    editor->view();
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
    Platform::NotificationCenter::defaultCenter().addObserver(
        this, VEZISelectionDidChangeNotification, nullptr, [&](const Platform::Notification&) { ++posted; });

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

    Platform::NotificationCenter::defaultCenter().removeObserver(this);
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

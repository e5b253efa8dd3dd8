#include "WorkspaceTestSupport.h"

#include "NorvSupport/NorvInterface/NorvResponderChain.h"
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
    EXPECT_EQ(panels->alerts[0].title, "DeleteTrackWillDeleteOneStoryTitle");
    EXPECT_EQ(panels->alerts[0].buttons.size(), 3);

    editor.deleted.clear();
    editor.stories.insert(language2, 3);
    panels->answers = {1}; // Cancel
    EXPECT_EQ(editor.deleteObjects({language1, language2, language3}), 1);
    EXPECT_EQ(editor.deleted, QList<DVDOID>{language1});
    EXPECT_EQ(panels->alerts.back().title, "DeleteTrackWillDeleteManyStoriesTitle");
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
        if (QByteArray(c.action) == "playPause:")
            EXPECT_EQ(item.text(), c.playing ? "Pause" : "Play") << c.playing;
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

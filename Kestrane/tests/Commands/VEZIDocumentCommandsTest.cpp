#include <QTemporaryDir>
#include <QTextEdit>

#include "WorkspaceTestSupport.h"

#include "Commands/VEZIDocumentCommands.h"
#include "CoreUtils/QAVThemes/QAVThemeManager.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/KorrelUndoManager.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDScriptInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "Modules/QAVModule.h"
#include "Modules/QAVPreviewableModule.h"
#include "Runtime/MainThread.h"
#include "Templates/VEZIWorkspaceTemplate.h"
#include "Runtime/UserDefaults.h"

#include <QAction>
#include <QDir>
#include <QFile>

namespace {

// A module whose selection the commands use.
class SelectingModule : public QAVModule {
public:
    SelectingModule() : QAVModule(QString()) {}
    QString moduleClassName() const override { return QStringLiteral("SelectingModule"); }
    DVDOID selectedOID() const override { return selected; }
    DVDOID selected = 0;
};

class DocumentCommandsTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        controller().newDocument();
        document = controller().currentDocument();
        ASSERT_NE(document, nullptr);
        VEZIDocumentCommands::setActiveModuleProvider([this] { return &module; });
        folder = path(QStringLiteral("items"));
        ASSERT_TRUE(QDir().mkpath(folder));
    }
    void TearDown() override
    {
        VEZIDocumentCommands::setActiveModuleProvider(nullptr);
        ShellFixture::TearDown();
    }
    DVDTrackInterface tracks() const { return DVDTrackInterface(*document->project()); }
    void saveTo(const QString& file) { panels->filePanelResults.push_back({{file}, QFileInfo(file).absolutePath()}); }

    VEZIProjectDocument* document = nullptr;
    SelectingModule module;
    QString folder;
};

} // namespace

TEST_F(DocumentCommandsTest, AddingAppendsAndMarksTheDocument)
{
    VEZIDocumentCommands commands(*document);
    struct Case {
        const char* name;
        void (VEZIDocumentCommands::*add)();
        uint32_t (DVDDiskInterface::*count)() const;
        DVDOID (DVDDiskInterface::*at)(uint32_t) const;
    };
    const Case cases[] = {
        {"track", &VEZIDocumentCommands::addTrack, &DVDDiskInterface::getNumDiskTracks, &DVDDiskInterface::getDiskTrackID},
        {"slideshow", &VEZIDocumentCommands::addSlideshow, &DVDDiskInterface::getNumDiskSlideShows,
         &DVDDiskInterface::getDiskSlideShowID},
        {"menu", &VEZIDocumentCommands::addMenu, &DVDDiskInterface::getNumDiskMenus, &DVDDiskInterface::getDiskMenuID},
        {"script", &VEZIDocumentCommands::addScript, &DVDDiskInterface::getNumDiskScripts,
         &DVDDiskInterface::getDiskScriptID},
        {"language", &VEZIDocumentCommands::addLanguage, &DVDDiskInterface::getNumDiskLanguages,
         &DVDDiskInterface::getDiskLanguageID},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DVDDiskInterface disc(*document->project());
        const uint32_t before = (disc.*c.count)();
        const DVDOID first = before ? (disc.*c.at)(0) : 0;
        document->setDocumentEdited(false);
        Platform::EndOfTurnQueue::instance().drain();
        (commands.*c.add)();
        ASSERT_EQ((disc.*c.count)(), before + 1);
        EXPECT_TRUE(isValidOID((disc.*c.at)(before))) << "appended at the end";
        if (before)
            EXPECT_EQ((disc.*c.at)(0), first);
        EXPECT_TRUE(document->isDocumentEdited());
        // Every addition is one undo step; redo puts it back, as it was, for the next case.
        {
            KorrelUndoManager* steps = document->project()->getUndoManager()->getKorrelUndoManager();
            Platform::EndOfTurnQueue::instance().drain();
            // Named for the Edit menu: "Undo Add Track" ...
            EXPECT_EQ(steps->undoActionName().toLower(), QStringLiteral("add ") + QLatin1String(c.name));
            steps->undo();
            EXPECT_EQ((disc.*c.count)(), before);
            EXPECT_FALSE(isValidOID((disc.*c.at)(before)));
            steps->redo();
            EXPECT_EQ((disc.*c.count)(), before + 1);
            EXPECT_TRUE(isValidOID((disc.*c.at)(before)));
            if (c.add == &VEZIDocumentCommands::addScript) { // a new script starts with one command
                EXPECT_EQ(DVDScriptInterface(*document->project()).getNumScriptCommands((disc.*c.at)(before)), 1u);
            }
        }
    }
    EXPECT_TRUE(panels->alerts.empty());

    // A language comes back out in one undo step.
    KorrelUndoManager* undo = document->project()->getUndoManager()->getKorrelUndoManager();
    DVDDiskInterface disc(*document->project());
    const uint32_t languages = disc.getNumDiskLanguages();
    Platform::EndOfTurnQueue::instance().drain();
    commands.addLanguage();
    Platform::EndOfTurnQueue::instance().drain();
    ASSERT_TRUE(undo->canUndo());
    undo->undo();
    EXPECT_EQ(disc.getNumDiskLanguages(), languages);
    // Redo puts it back, and a second undo takes it out again.
    ASSERT_TRUE(undo->canRedo());
    undo->redo();
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(disc.getNumDiskLanguages(), languages + 1);
    EXPECT_TRUE(isValidOID(disc.getDiskLanguageID(languages)));
    undo->undo();
    EXPECT_EQ(disc.getNumDiskLanguages(), languages);
}

TEST_F(DocumentCommandsTest, AddMenuStartsTheMenuInTheDefaultButtonStyle)
{
    const QAVThemePtr style = QAVThemeManager::getSharedThemeManager().getDefaultButtonStyle(true);
    ASSERT_TRUE(style) << "the program's resources carry a default button style";
    const QVariantMap wanted = style->getDictionary().value("Styles").toMap().value("StyleName_Button").toMap();
    ASSERT_FALSE(wanted.isEmpty());

    DVDDiskInterface disc(*document->project());
    const uint32_t before = disc.getNumDiskMenus();
    VEZIDocumentCommands(*document).addMenu();
    ASSERT_EQ(disc.getNumDiskMenus(), before + 1);
    const QVariantMap own =
        MethodsFromInterfaceLayer(*document->project()).getDictionaryProperty(disc.getDiskMenuID(before), "ButtonDefault");
    for (auto it = wanted.begin(); it != wanted.end(); ++it)
        EXPECT_EQ(own.value(it.key()).toMap().value("Data"), it.value().toMap().value("Data")) << it.key().toStdString();
    EXPECT_EQ(own.value("ButtonZoneStyle_Shadow").toMap().value("Data"), QVariant(false));
}

TEST_F(DocumentCommandsTest, StoryGoesToTheSelectedTrack)
{
    VEZIDocumentCommands commands(*document);
    while (tracks().getNumDiskTracks() < 4)
        commands.addTrack();
    const auto track = [&](uint32_t i) { return tracks().getDiskTrackID(i); };
    const DVDOID story0 = commands.addStoryToTrackOID(track(0));
    const DVDOID story1 = commands.addStoryToTrackOID(track(1));
    const DVDOID story3 = commands.addStoryToTrackOID(track(3));
    ASSERT_TRUE(isValidOID(story0) && isValidOID(story1) && isValidOID(story3));

    struct Case {
        const char* name;
        QList<DVDOID> selection;
        uint32_t expectedTrack;
    };
    const Case cases[] = {
        {"a story in 0, track 2 selected", {story0, track(2)}, 2},
        {"stories in 1 and 3", {story1, story3}, 3},
        {"nothing selected", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        document->selectItems(c.selection);
        const uint32_t before = tracks().getNumTrackStories(track(c.expectedTrack));
        commands.addStory();
        EXPECT_EQ(tracks().getNumTrackStories(track(c.expectedTrack)), before + 1);
    }
}

TEST_F(DocumentCommandsTest, ExportNamesFollowTheStandard)
{
    VEZIDocumentCommands commands(*document);
    DVDDiskInterface disc(*document->project());
    const DVDOID menu = disc.getDiskMenuID(0);
    ASSERT_TRUE(isValidOID(menu));
    ASSERT_TRUE(disc.setPropertyName(menu, QStringLiteral("Main")));
    disc.setNTSC(0);
    ASSERT_TRUE(disc.setDVDStandardVersion(1));
    EXPECT_EQ(commands.itemDescriptionFileName(menu), "Main-SD-PAL.qavMenu");
    disc.setNTSC(1);
    ASSERT_TRUE(disc.setDVDStandardVersion(2));
    EXPECT_EQ(commands.itemDescriptionFileName(menu), "Main-HD-NTSC.qavMenu");
    EXPECT_EQ(commands.itemDescriptionFileName(disc.getDiskID()).section(u'.', -1), "qavDisc");
    const DVDOID marker = tracks().getTrackMarkerID(disc.getDiskTrackID(0), 0);
    EXPECT_TRUE(commands.itemDescriptionFileName(marker).isEmpty());
}

TEST_F(DocumentCommandsTest, ExportingNeedsAnExportableSelection)
{
    VEZIDocumentCommands commands(*document);
    DVDDiskInterface disc(*document->project());
    // A marker: nothing at all, not even a beep.
    module.selected = tracks().getTrackMarkerID(disc.getDiskTrackID(0), 0);
    ASSERT_TRUE(isValidOID(module.selected));
    commands.exportItemDescription();
    EXPECT_TRUE(panels->filePanels.empty());
    EXPECT_EQ(panels->beeps, 0);
    EXPECT_FALSE(commands.validateAction(QStringLiteral("exportItemDescription:")));
    // Nothing selected: a beep.
    module.selected = 0;
    commands.exportItemDescription();
    EXPECT_EQ(panels->beeps, 1);
    EXPECT_TRUE(panels->filePanels.empty());

    // A track: the panel proposes its name in the item-description folder; a cancelled panel
    // still records its folder.
    module.selected = disc.getDiskTrackID(0);
    EXPECT_TRUE(commands.validateAction(QStringLiteral("exportItemDescription:")));
    EXPECT_FALSE(commands.validateAction(QStringLiteral("exportScript:")));
    panels->filePanelResults.push_back({{}, folder});
    commands.exportItemDescription();
    ASSERT_EQ(panels->filePanels.size(), 1u);
    EXPECT_EQ(panels->filePanels[0].kind, VEZIFilePanel::kSave);
    EXPECT_TRUE(panels->filePanels[0].suggestedName.endsWith(QStringLiteral(".qavTrack")));
    EXPECT_EQ(VEZIUserPreferences().getDefaultItemDescriptionFolder(), folder);
}

TEST_F(DocumentCommandsTest, ItemDescriptionsRoundTripAndImportByExtensionIgnoringCase)
{
    VEZIDocumentCommands commands(*document);
    DVDDiskInterface disc(*document->project());
    module.selected = disc.getDiskTrackID(0);
    const QString exported = QDir(folder).filePath(QStringLiteral("One.qavTrack"));
    saveTo(exported);
    commands.exportItemDescription();
    ASSERT_TRUE(QFileInfo::exists(exported));

    // Capitals in the extension still route to the track folder; another extension is skipped
    // without an error.
    const QString capitals = QDir(folder).filePath(QStringLiteral("Two.QAVTRACK"));
    ASSERT_TRUE(QFile::copy(exported, capitals));
    const QString other = QDir(folder).filePath(QStringLiteral("notes.txt"));
    QFile(other).open(QIODevice::WriteOnly);
    const uint32_t before = disc.getNumDiskTracks();
    panels->filePanelResults.push_back({{capitals, other}, folder});
    commands.importItemDescription();
    EXPECT_EQ(disc.getNumDiskTracks(), before + 1);
    EXPECT_TRUE(panels->alerts.empty());
    EXPECT_EQ(panels->filePanels.back().types,
              QStringList({"qavTrack", "qavSlideshow", "qavMenu", "qavScript"}));
}

TEST_F(DocumentCommandsTest, ScriptExportKeepsTheFolderOnlyWhenConfirmed)
{
    VEZIDocumentCommands commands(*document);
    commands.addScript();
    DVDDiskInterface disc(*document->project());
    const DVDOID script = disc.getDiskScriptID(0);
    module.selected = script;
    EXPECT_TRUE(commands.validateAction(QStringLiteral("exportScript:")));
    VEZIUserPreferences prefs;
    prefs.setDefaultDVDScriptFolder(dir.path());
    panels->filePanelResults.push_back({{}, folder});
    EXPECT_FALSE(commands.exportScript());
    EXPECT_EQ(prefs.getDefaultDVDScriptFolder(), dir.path()) << "a cancelled script panel records nothing";
    EXPECT_EQ(panels->filePanels.back().suggestedName, disc.getPropertyName(script));

    const QString file = QDir(folder).filePath(QStringLiteral("s.qavScript"));
    saveTo(file);
    EXPECT_TRUE(commands.exportScript());
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(prefs.getDefaultDVDScriptFolder(), folder);

    const uint32_t before = disc.getNumDiskScripts();
    panels->filePanelResults.push_back({{file}, folder});
    commands.importScript();
    EXPECT_EQ(disc.getNumDiskScripts(), before + 1);
}

TEST_F(DocumentCommandsTest, ViewTogglesAndPrintSettings)
{
    VEZIDocumentCommands commands(*document);
    Platform::UserDefaults& defaults = Platform::UserDefaults::standard();
    QAction item;
    item.setData(32);
    commands.setSquarePixel(&item);
    EXPECT_TRUE(item.isChecked());
    EXPECT_TRUE(defaults.boolForKey(QAVDisplaySquarePixelsKey));
    item.setData(33);
    commands.setSquarePixel(&item);
    EXPECT_FALSE(item.isChecked());
    EXPECT_TRUE(defaults.boolForKey(QAVDisplaySquarePixelsKey)) << "tag 33 stores the opposite";
    item.setData(7);
    commands.setSquarePixel(&item);
    EXPECT_EQ(panels->beeps, 1);

    QAction safe;
    commands.setSafeTitleArea(&safe);
    EXPECT_TRUE(VEZIUserPreferences().getShowTVSafeArea());
    commands.setSafeTitleArea(&safe);
    EXPECT_FALSE(VEZIUserPreferences().getShowTVSafeArea());

    // Without a stored mode the graph fits the page; after a print that stored none the mode
    // follows the horizontal pagination.
    defaults.removeObjectForKey(QStringLiteral("QAVPaginationMode"));
    VEZIDocumentCommands::PrintInfo info;
    info.horizontalAutomatic = info.verticalAutomatic = true;
    VEZIDocumentCommands::_updatePrintInfoFromDefaults(info);
    EXPECT_FALSE(info.horizontalAutomatic);
    EXPECT_FALSE(info.verticalAutomatic);
    info.dictionary.remove(QStringLiteral("QAVPaginationMode"));
    info.horizontalAutomatic = true;
    VEZIDocumentCommands::_savePrintInfoToDefaults(info);
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("QAVPaginationMode")), 2);
    VEZIDocumentCommands::_updatePrintInfoFromDefaults(info);
    EXPECT_TRUE(info.horizontalAutomatic && info.verticalAutomatic);
    info.horizontalAutomatic = false;
    VEZIDocumentCommands::_savePrintInfoToDefaults(info);
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("QAVPaginationMode")), 1);
    defaults.removeObjectForKey(QStringLiteral("QAVPaginationMode"));
    defaults.removeObjectForKey(QAVDisplaySquarePixelsKey);
}

class DocumentEditorCommandsTest : public WorkspaceFixture {};

// A marker opens the editor of the slideshow that holds it; an invalid id opens nothing.
TEST_F(DocumentEditorCommandsTest, EditOIDOpensTheHoldersEditor)
{
    makeWorkspace(fourTabWorkspace());
    VEZIDocumentCommands commands(*document, workspace.get());
    commands.addSlideshow();
    DVDTrackInterface tracks(*document->project());
    const DVDOID slideshow = tracks.getDiskSlideShowID(0);
    ASSERT_TRUE(isValidOID(slideshow));
    EXPECT_EQ(commands.editOID(0), nullptr);
    NorvModule* editor = commands.editOID(slideshow);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(dynamic_cast<QAVModule*>(editor)->moduleClassName(), "SlideEditor");
    EXPECT_EQ(dynamic_cast<QAVEditorModule*>(editor)->oid(), slideshow);
}

namespace {
// Components that read the auto-sizing setting from the template manager and remember what the
// document saw.
class AutosizeRecordingComponents : public FakeComponents {
public:
    bool autosizesTemplates() override
    {
        seen.push_back(VEZIWorkspaceTemplateManager::sharedInstance().autosizesTemplates());
        return seen.back();
    }
    std::vector<bool> seen;
};
} // namespace

// Option applies a template with the opposite auto-sizing, once; the setting stays as it was.
TEST_F(DocumentCommandsTest, ApplyTemplateWithOptionInvertsAutosizingOnce)
{
    auto recording = std::make_shared<AutosizeRecordingComponents>();
    VEZIShellComponents::setShared(recording);
    auto t = std::make_shared<VEZIWorkspaceTemplate>(QStringLiteral("Layout"));
    t->setAutolayout(true);
    t->setConfigurationArray({QVariantMap{{"Class", "VEZIProjectWorkspaceModule"}}});
    VEZIWorkspaceTemplateManager& manager = VEZIWorkspaceTemplateManager::sharedInstance();
    const bool saved = manager.autosizesTemplates();
    manager.setAutosizesTemplates(true);
    VEZIDocumentCommands commands(*document);
    commands.applyTemplate(t, true);
    commands.applyTemplate(t, false);
    ASSERT_EQ(recording->seen.size(), 2u);
    EXPECT_FALSE(recording->seen[0]);
    EXPECT_TRUE(recording->seen[1]);
    EXPECT_TRUE(manager.autosizesTemplates());
    manager.setAutosizesTemplates(saved);
    VEZIShellComponents::setShared(components);
}

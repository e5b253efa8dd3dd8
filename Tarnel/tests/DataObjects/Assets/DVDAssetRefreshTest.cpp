// An asset's file identity, its refresh after the file changed (with the project-log line naming
// its users), relinking a missing asset to a file that looks like the lost one, the user's element
// files going to the trash and back, and the subtitle asset.
#include "../DiscTestSupport.h"
#include "../PlistutilSupport.h"
#include "AssetTestKinds.h"
#include "DataObjects/DVDAssetArray.h"
#include "DataObjects/DVDAssetScheduler.h"
#include "DataObjects/DVDObjectLinkProperty.h"
#include "DataObjects/DVDPatchAsset.h"
#include "DataObjects/DVDProjectStore.h"
#include "DataObjects/DVDSubtitleAsset.h"
#include "DataObjects/OZRContext.h"
#include "DataObjects/OZRTextReporter.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <utime.h>

namespace {

class RefreshLogLines : public OZRAppTextReporter {
public:
    void logString(const QString& text, int32_t log, int32_t) override { lines << QStringLiteral("%1|%2").arg(log).arg(text); }
    void errorDialog(const QString& message, const QString& title) override { dialogs << title + "|" + message; }
    QStringList lines, dialogs;
};

struct Reporter {
    Reporter()
    {
        OZR::start();
        OZR::theContext()->setTextReporter(text);
    }
    ~Reporter() { OZR::stop(); }
    std::shared_ptr<RefreshLogLines> text = std::make_shared<RefreshLogLines>();
};

void setModTime(const QString& path, time_t seconds)
{
    utimbuf times{seconds, seconds};
    ::utime(QFile::encodeName(path).constData(), &times);
}

struct AssetFixture : DiscFixture {
    AssetFixture()
    {
        ClipTestAsset::registerKind();
        top = dynamic_cast<DVDAssetArray*>(project->getDVDAssetArray());
        main = dynamic_cast<DVDAssetArray*>(top->getMainAssetArray());
        root = QFileInfo(dir.path()).canonicalFilePath();
    }
    QString file(const QString& name) const { return root + "/" + name; }
    DVDAsset* import(const QString& path, uint32_t kind = 0)
    {
        auto m = DVDMessage::createDVDMessage(eMESSAGE_ADD_ASSET, main->getID(), main->getID());
        m->appendNSStringValue(path);
        if (kind)
            m->appendUInt32Value(kind);
        main->handleDirectMessages(m.get());
        return dynamic_cast<DVDAsset*>(project->getObjectByID(m->getUInt64Value(m->getCountValues() - 1)));
    }
    void use(DVDAsset* target, int32_t classID, const QString& name)
    {
        auto holder = std::make_shared<LinkHolder>(classID);
        holder->init(project.get(), name, main, false, false);
        main->addCreatedChild(holder);
        lists.push_back(std::make_shared<AssetTargetList>());
        holder->addConnectionInspPropertyNr(84, target->getID(), lists.back(), 1);
        holders.push_back(holder);
    }
    // A change of the asset's "File" as the interface layer sends it.
    bool relink(DVDAsset* asset, const QString& path)
    {
        DVDProperty* p = asset->getPropertyByNameNr(Tarnelobject::kInspectList, 67);
        auto m = DVDMessage::createDVDMessage(eMESSAGE_CHANGE_PROPERTY_BY_ID, asset->getID(), asset->getID());
        m->appendUInt32Value(p->getPropertyID());
        m->appendNSStringValue(path);
        return asset->changeProperty(p, m.get());
    }
    DVDAssetArray* top = nullptr;
    DVDAssetArray* main = nullptr;
    QTemporaryDir dir;
    QString root;
    std::vector<std::shared_ptr<AssetTargetList>> lists;
    std::vector<std::shared_ptr<LinkHolder>> holders;
};

} // namespace

TEST(DVDAssetRefresh, IdentityAndComparison)
{
    AssetFixture f;
    const QString path = writeClip(f.file("a.clip"), "video 10");
    setModTime(path, 1'700'000'000);
    DVDAsset* a = f.import(path);
    ASSERT_NE(a, nullptr);
    uint64_t size = 0;
    uint32_t date = 0;
    a->getSavedFileInfo(&size, &date);
    EXPECT_EQ(size, uint64_t(QFileInfo(path).size()));
    EXPECT_EQ(date, 1'700'000'000u);
    EXPECT_TRUE(a->savedAssetFileIsEqualToFile(path));
    // Same size, another date: not the same file, though acceptable for relinking (sizes only).
    setModTime(path, 1'700'000'100);
    EXPECT_FALSE(a->savedAssetFileIsEqualToFile(path));
    // A symbolic link is the file it names.
    const QString link = f.file("link.clip");
    QFile::link(path, link);
    setModTime(path, 1'700'000'000);
    EXPECT_TRUE(a->savedAssetFileIsEqualToFile(link));
    EXPECT_FALSE(a->savedAssetFileIsEqualToFile(f.file("missing.clip")));
    EXPECT_FALSE(DVDAsset::getFileInfo(f.file("missing.clip"), &size, &date));
}

TEST(DVDAssetRefresh, TouchedSourceIsReadAgainAndItsUsersAreLogged)
{
    Reporter reporter;
    AssetFixture f;
    const QString path = writeClip(f.file("walk.clip"), "video 10");
    setModTime(path, 1'600'000'000);
    DVDAsset* a = f.import(path);
    ASSERT_NE(a, nullptr);
    f.use(a, 3, "Track One");
    f.use(a, 36, "Main Menu");
    f.use(a, 4, "Holiday Slides");

    // `touch` the source.
    ASSERT_EQ(QProcess::execute("touch", {path}), 0);
    EXPECT_FALSE(a->savedAssetFileIsEqualToFile(path));
    a->refresh();
    EXPECT_TRUE(a->savedAssetFileIsEqualToFile(path));
    EXPECT_EQ(a->getDVDAssetError(), 0);
    a->logRefreshChanges();
    ASSERT_EQ(reporter.text->lines.size(), 1);
    const QString line = reporter.text->lines.front();
    // The third and second users through the list-item format, then the first; in the build transcript,
    // which keeps its lines when an encode begins.
    EXPECT_TRUE(line.startsWith("2|")) << line.toStdString();
    EXPECT_TRUE(line.contains("Holiday Slides, Main Menu, Track One")) << line.toStdString();
    EXPECT_TRUE(line.contains(path)) << line.toStdString();

    // An unused asset gets the unused-asset line.
    DVDAsset* b = f.import(writeClip(f.file("idle.clip"), "video 10"));
    b->logRefreshChanges();
    ASSERT_EQ(reporter.text->lines.size(), 2);
    EXPECT_TRUE(reporter.text->lines.back().contains("nothing uses it"));

    // While loading nothing is written.
    f.project->setLoading(true);
    b->logRefreshChanges();
    f.project->setLoading(false);
    EXPECT_EQ(reporter.text->lines.size(), 2);
}

TEST(DVDAssetRefresh, FailedRefreshKeepsAnEarlierError)
{
    Reporter reporter;
    AssetFixture f;
    const QString path = writeClip(f.file("s.clip"), "video 10");
    DVDAsset* asset = f.import(path);
    ASSERT_TRUE(asset);
    QFile::remove(path);
    asset->setDVDAssetError(-34);
    asset->refresh();
    EXPECT_EQ(reporter.text->dialogs.size(), 1);
    EXPECT_EQ(asset->getDVDAssetError(), -34);
    asset->setDVDAssetError(0);
    asset->refresh();
    EXPECT_EQ(asset->getDVDAssetError(), int32_t(kAssetInvalidAfterRefresh));
    EXPECT_FALSE(asset->isValid());
    // The file comes back: a good refresh clears the mark.
    writeClip(path, "video 10");
    asset->refresh();
    EXPECT_EQ(asset->getDVDAssetError(), 0);
    EXPECT_TRUE(asset->isValid());
}

TEST(DVDAssetRefresh, RelinkingAcceptsOnlyAFileLikeTheLostOne)
{
    AssetFixture f;
    struct Case {
        const char* what;
        const char* name;
        QByteArray content; // "" : the file does not exist
        bool assetValid;
        bool accepted;
    };
    const QByteArray original = "video 1234";
    const Case cases[] = {
        {"same size and kind", "moved.clip", "video 4321", false, true},
        {"same kind, other size", "bigger.clip", "video 123456", false, false},
        {"same size, not a clip", "moved.txt", "video 4321", false, false},
        {"a missing file", "none.clip", "", false, false},
        {"the asset is valid: no relink at all", "moved2.clip", "video 4321", true, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString lost = writeClip(f.file(QStringLiteral("lost%1.clip").arg(n++)), original);
        DVDAsset* a = f.import(lost);
        ASSERT_NE(a, nullptr) << c.what;
        const QString autoName = a->getName();
        if (!c.assetValid)
            QFile::remove(lost);
        a->checkAssetValidity();
        const QString candidate = f.file(c.name);
        if (!c.content.isEmpty())
            writeClip(candidate, c.content);
        EXPECT_EQ(f.relink(a, candidate), c.accepted) << c.what;
        EXPECT_EQ(a->getAssetFileName(), c.accepted ? candidate : lost) << c.what;
        if (c.accepted) {
            EXPECT_TRUE(a->isValid()) << c.what;
            // An automatic name follows the new file.
            EXPECT_NE(a->getName(), autoName) << c.what;
            EXPECT_TRUE(f.top->getAssetScheduler()->isListed(a)) << c.what;
        }
        if (!c.content.isEmpty())
            QFile::remove(candidate);
    }
    // A name the user gave stays.
    const QString lost = writeClip(f.file("named.clip"), original);
    DVDAsset* a = f.import(lost);
    a->setName("My Walk");
    QFile::remove(lost);
    a->checkAssetValidity();
    ASSERT_TRUE(f.relink(a, writeClip(f.file("found.clip"), "video 4321")));
    EXPECT_EQ(a->getName(), "My Walk");
}

TEST(DVDAssetRefresh, UserElementFilesGoToTheTrashAndUndoBringsThemBack)
{
    // The desktop trash of this run lies in a temporary home beside the files.
    QTemporaryDir home;
    const QByteArray before = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", home.filePath("share").toUtf8());
    {
        AssetFixture f;
        DVDAssetArray* user = f.top->getUserPatchAssetArray();
        ASSERT_NE(user, nullptr);
        const QString bundle = home.filePath("mine.zph");
        QDir().mkpath(bundle + "/Contents");
        auto patch = DVDPatchAsset::createAsset(f.project.get(), user, bundle);
        ASSERT_TRUE(patch);
        user->addCreatedChild(patch);
        const QString path = patch->getAssetFileName();
        Platform::EndOfTurnQueue::instance().drain();

        ASSERT_TRUE(user->removeChild(patch.get()));
        EXPECT_FALSE(QFileInfo::exists(path));
        f.undoLastTurn();
        ASSERT_EQ(user->getNumChildren(), 1u);
        EXPECT_TRUE(QFileInfo::exists(path));
        EXPECT_FALSE(QFileInfo::exists(home.filePath("share/Trash/info/mine.zph.trashinfo")));

        // A move never touches the file.
        ASSERT_TRUE(user->moveAssetAtPos(0, f.top->getProjectPatchAssetArray()));
        EXPECT_TRUE(QFileInfo::exists(path));
        // Nor does removing it from a folder that is not the user's.
        f.top->getProjectPatchAssetArray()->removeChildAtPos(0);
        EXPECT_TRUE(QFileInfo::exists(path));
    }
    if (before.isEmpty())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", before);
}

TEST(DVDSubtitleAsset, CreationByFormatAndPath)
{
    AssetFixture f;
    const QString path = writeAssetFile(f.file("s.sub"), "0123456789");
    EXPECT_EQ(DVDSubtitleAsset::createAsset(f.project.get(), "s", f.main, false, path, "", 17), nullptr);
    for (int32_t format : {18, 19}) {
        auto asset = DVDSubtitleAsset::createAsset(f.project.get(), "s", f.main, false, path,
                                                  DVDSubtitleAsset::formatStringForAssetType(format), format);
        ASSERT_TRUE(asset) << format;
        EXPECT_EQ(asset->getAssetType(), DVDAsset::eASSETTYPE_SUBTITLE);
        EXPECT_EQ(asset->getAssetFormat(), format);
        EXPECT_EQ(asset->getDuration(), 0u);
        EXPECT_EQ(asset->getParsingState(), DVDAsset::ePARSESTATE_PARSED);
    }
    EXPECT_EQ(DVDSubtitleAsset::createAsset(f.project.get(), f.main, f.file("nowhere.sub")), nullptr);
    EXPECT_FALSE(DVDSubtitleAsset::isValidFileType(path, false, 0));
    auto made = DVDSubtitleAsset::createAsset(f.project.get(), f.main, path);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->getAssetFormat(), 19);
    EXPECT_EQ(made->getName(), "s.sub");
    EXPECT_TRUE(made->postProcessAsset());
    QFile::remove(path);
    EXPECT_FALSE(made->postProcessAsset());
}

TEST(DVDAssetRefresh, SubtitleAndPatchAssetsInNestedFoldersReloadWithTheSameTree)
{
    QTemporaryDir dir;
    const QString root = QFileInfo(dir.path()).canonicalFilePath();
    const QString sub = writeAssetFile(root + "/talk.sub", "subtitles");
    QDir().mkpath(root + "/glow.zph/Contents");
    const auto add = [](DVDAssetArray* folder, const QString& path, uint32_t kind) {
        auto m = DVDMessage::createDVDMessage(eMESSAGE_ADD_ASSET, folder->getID(), folder->getID());
        m->appendNSStringValue(path);
        if (kind)
            m->appendUInt32Value(kind);
        folder->handleDirectMessages(m.get());
    };
    const int32_t keys[] = {DVDAsset::eASSETTYPE_SUBTITLE, DVDAsset::eASSETTYPE_PATCH, DVDAssetArray::kFolderCounterKey};
    std::vector<uint32_t> sums;
    QString bundle;
    {
        AssetFixture f;
        auto store = std::make_unique<DVDProjectStore>(*f.project);
        auto outer = DVDAssetArray::createSubAssetsFolder(f.project.get(), "Outer", f.main);
        f.main->addCreatedChild(outer);
        auto inner = DVDAssetArray::createSubAssetsFolder(f.project.get(), "Inner", outer.get());
        outer->addCreatedChild(inner);
        add(inner.get(), sub, 5);
        add(outer.get(), root + "/glow.zph", 0);
        ASSERT_EQ(inner->getNumChildren(), 1u);
        ASSERT_EQ(outer->getNumChildren(), 2u);
        for (int32_t key : keys)
            sums.push_back(f.main->getSumOfChildType(key));
        ASSERT_TRUE(store->saveProjectData(root + "/Show"));
        bundle = store->getPath();
        store.reset();
        f.project->getDVDDisk()->deleteRecursive();
    }
    EXPECT_EQ(sums, (std::vector<uint32_t>{1, 1, 2}));

    // As an independent reader sees it: the subtitle asset inside "Inner" with its format key.
    const QVariantMap saved = plistutilRead(bundle + "/Contents/Resources/ObjectDataB").toMap();
    QVariantMap assetFolder;
    for (const QVariant& child : saved.value("Disk").toMap().value("Sub").toMap())
        if (child.toMap().value("Class").toString() == "AssetFolder")
            assetFolder = child.toMap();
    const QVariantList outerSaved =
        assetFolder.value("Sub").toMap().value("Project Assets").toMap().value("Children").toList();
    ASSERT_EQ(outerSaved.size(), 1);
    const QVariantList innerSaved = outerSaved[0].toMap().value("Children").toList();
    ASSERT_EQ(innerSaved.size(), 2);
    const QVariantMap subSaved = innerSaved[0].toMap().value("Children").toList().value(0).toMap();
    EXPECT_EQ(subSaved.value("Class").toString(), "SPUS");
    EXPECT_EQ(subSaved.value("AssetFileType").toString(), "subtitle_substream");

    DiscFixture again;
    auto store = std::make_unique<DVDProjectStore>(*again.project);
    const auto data = DVDProjectStore::readProjectData(bundle);
    ASSERT_TRUE(data.has_value());
    store->loadProjectData(bundle, *data);
    auto* top = dynamic_cast<DVDAssetArray*>(again.project->getDVDAssetArray());
    ASSERT_NE(top, nullptr);
    auto* main = dynamic_cast<DVDAssetArray*>(top->getMainAssetArray());
    ASSERT_NE(main, nullptr);
    for (size_t i = 0; i < sums.size(); ++i)
        EXPECT_EQ(main->getSumOfChildType(keys[i]), sums[i]) << keys[i];
    DVDAsset* reloaded = main->findAsset(sub, DVDAsset::eASSETTYPE_SUBTITLE);
    ASSERT_NE(reloaded, nullptr);
    EXPECT_NE(dynamic_cast<DVDSubtitleAsset*>(reloaded), nullptr);
    EXPECT_EQ(reloaded->getParent()->getName(), "Inner");
    EXPECT_TRUE(reloaded->isValid());
    store.reset();
}

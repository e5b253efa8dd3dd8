// Objects brought in from outside: item descriptions written and read (checked with plistutil and
// xmllint), refused for damaged files and mismatched standards, asset references remapped; copy
// and paste through clipboard streams; asset paths repaired after a project moved; disc item
// descriptions as whole projects.
#include "../DiscTestSupport.h"
#include "../PlistutilSupport.h"
#include "../Tracks/ClipTestSupport.h"

#include "CoreUtils/CollectionAddition.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDAssetPathRepair.h"
#include "DataObjects/DVDChoiceList.h"
#include "DataObjects/DVDChoiceProperty.h"
#include "DataObjects/DVDClipboard.h"
#include "DataObjects/DVDProjectBundle.h"
#include "DataObjects/DVDProjectStore.h"
#include "DataObjects/DVDSerializeItemdescription.h"
#include "DataObjects/Menus/DVDButton.h"
#include "DataObjects/Menus/DVDButtonArray.h"
#include "DataObjects/Menus/DVDMenu.h"
#include "DataObjects/adapter/DVDPathInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "ErrorManagement/DVDErrorContext.h"
#include "Runtime/Format.h"
#include "Runtime/PropertyList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <set>

namespace {

// A disc of the given standards with a menu folder to work in.
struct Disc : DiscFixture {
    Disc(bool ntsc, int32_t standard) : ui(*project)
    {
        disk->setNTSC(ntsc);
        if (standard != disk->getDVDStandardVersion())
            disk->setDVDStandardVersion(standard);
        Platform::EndOfTurnQueue::instance().drain();
    }
    TarnelobjectArray* menus() const { return dynamic_cast<TarnelobjectArray*>(disk->getDVDMenuArray()); }
    TarnelobjectArray* scripts() const { return dynamic_cast<TarnelobjectArray*>(disk->getDVDScriptArray()); }
    DVDMenu* newMenu() { return dynamic_cast<DVDMenu*>(project->getObjectByID(ui.sendAddChild(menus()->getID()))); }
    DVDButton* newButton(DVDMenu* menu) { return dynamic_cast<DVDButton*>(project->getObjectByID(menu->createButton())); }
    MethodsFromInterfaceLayer ui;
};

QString explanation(const char* key, std::initializer_list<const char*> args)
{
    Platform::FormatArgList list;
    for (const char* a : args)
        list.push_back(Platform::FormatArg(QString::fromLatin1(a)));
    return Platform::formatString(DVDProjectBundle::errorText(QString::fromLatin1(key)), list);
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

// ---- Item descriptions ----

TEST(DVDSerializeItemdescription, AnExportedMenuIsAValidPropertyListThatImportsWhereTheStandardsFit)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Main.menu");
    QString menuName;
    {
        Disc source(true, 1); // NTSC SD
        DVDMenu* menu = source.newMenu();
        ASSERT_NE(menu, nullptr);
        source.newButton(menu);
        menuName = menu->getName();
        QString error;
        ASSERT_TRUE(menu->saveItemDescriptionTo(path, &error)) << error.toStdString();
    }
    // xmllint accepts the XML; plistutil reads the keys back.
    QProcess lint;
    lint.start("xmllint", {"--noout", path});
    ASSERT_TRUE(lint.waitForFinished(30000));
    EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();
    const QVariantMap top = plistutilRead(path).toMap();
    EXPECT_EQ(top.value("ItemDescriptionSchemaVersion").toInt(), 4);
    EXPECT_EQ(top.value("FileFormatVersion").toInt(), 203);
    ASSERT_EQ(top.value("Items").toList().size(), 1);
    const QVariantMap references = top.value("References").toMap();
    const QVariantMap ntscSD{{"VideoStandard", "NTSC"}, {"DVDStandardVersion", "SD"}};
    EXPECT_EQ(references.value("Disc").toMap(), ntscSD);
    EXPECT_FALSE(references.value("Languages").toList().isEmpty()); // menus carry the disc's languages
    EXPECT_TRUE(references.contains("Assets"));

    // Into a PAL HD project: both standards differ, nothing is built.
    {
        Disc target(false, 2);
        const uint32_t before = target.menus()->getNumChildren();
        QString error;
        EXPECT_EQ(target.menus()->loadItemDescriptionFrom(path, &error), nullptr);
        const QString both = explanation("ItemDescriptionMismatch-Explain-Both-%1$@-%2$@", {"SD", "NTSC"});
        EXPECT_EQ(error, DVDSerializeItemdescription::mismatchText(path, both));
        EXPECT_EQ(lastError(), error);
        EXPECT_TRUE(both.contains("SD") && both.contains("NTSC")) << both.toStdString();
        EXPECT_EQ(target.menus()->getNumChildren(), before);
        EXPECT_FALSE(target.project->isImportingIntoProject());
    }
    // Only the video standard differs: the video explanation.
    {
        Disc target(false, 1);
        QString error;
        EXPECT_EQ(target.menus()->loadItemDescriptionFrom(path, &error), nullptr);
        EXPECT_EQ(error, DVDSerializeItemdescription::mismatchText(
                             path, explanation("ItemDescriptionMismatch-Explain-Video-%@", {"NTSC"})));
    }
    // Into an NTSC SD project: the menu arrives with its button and the first object is answered.
    {
        Disc target(true, 1);
        const uint32_t before = target.menus()->getNumChildren();
        QString error;
        const auto imported = target.menus()->loadItemDescriptionFrom(path, &error);
        ASSERT_NE(imported, nullptr) << error.toStdString();
        EXPECT_EQ(target.menus()->getNumChildren(), before + 1);
        auto* menu = dynamic_cast<DVDMenu*>(imported.get());
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->getNumButtons(), 1u);
        EXPECT_EQ(target.project->getObjectByID(menu->getID()), menu);
        EXPECT_FALSE(target.project->isImportingIntoProject());
    }
}

TEST(DVDSerializeItemdescription, DamagedFilesAndDiscsAreRefusedWithoutBuildingAnything)
{
    QTemporaryDir dir;
    Disc target(true, 1);
    const uint32_t before = target.menus()->getNumChildren();
    const QString garbage = dir.filePath("garbage.menu");
    writeFile(garbage, QByteArray("<?xml version=\"1.0\"?><plist><dict><key>Items"));
    const QString stringItems = dir.filePath("strings.menu");
    const QVariantMap standards{{"VideoStandard", "NTSC"}, {"DVDStandardVersion", "SD"}};
    const QVariantMap withStrings{{"FileFormatVersion", 203},
                                  {"Items", QVariantList{"not a record"}},
                                  {"References", QVariantMap{{"Disc", standards}}}};
    ASSERT_TRUE(Platform::writePropertyListFile(withStrings, stringItems, Platform::PropertyListFormat::XML));
    // An exported disc has no "References", so it carries no standards to check.
    const QString disc = dir.filePath("disc.item");
    ASSERT_TRUE(DVDSerializeItemdescription::serializeRootObject(target.disk, disc));
    EXPECT_FALSE(plistutilRead(disc).toMap().contains("References"));
    EXPECT_EQ(plistutilRead(disc).toMap().value("Items").toList().size(), 1);

    for (const QString& path : {garbage, stringItems, disc, dir.filePath("missing.menu")}) {
        DVDErrorContext::currentErrorContext().clear();
        QString error;
        EXPECT_EQ(target.menus()->loadItemDescriptionFrom(path, &error), nullptr) << path.toStdString();
        EXPECT_EQ(error, DVDSerializeItemdescription::cannotBeReadText(path));
        EXPECT_EQ(lastError(), error);
        EXPECT_EQ(target.menus()->getNumChildren(), before);
    }
}

TEST(DVDSerializeItemdescription, ScriptsIgnoreTheStandards)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("s.script");
    {
        Disc source(false, 2); // PAL HD
        Tarnelobject* script = source.project->getObjectByID(source.ui.sendAddChild(source.scripts()->getID()));
        ASSERT_NE(script, nullptr);
        ASSERT_TRUE(script->saveItemDescriptionTo(path));
    }
    Disc target(true, 1);
    const uint32_t before = target.scripts()->getNumChildren();
    QString error;
    EXPECT_NE(target.scripts()->loadItemDescriptionFrom(path, &error), nullptr) << error.toStdString();
    EXPECT_EQ(target.scripts()->getNumChildren(), before + 1);
}

TEST(DVDAssetRemap_Converter, RewritesOnlyPropertiesThatSelectAnAsset)
{
    Disc f(true, 1);
    DVDMenu* menu = f.newMenu();
    DVDButton* button = f.newButton(menu);
    ASSERT_NE(button, nullptr);
    auto* assets = dynamic_cast<TarnelobjectArray*>(f.project->getMainAssetArray());
    ASSERT_NE(assets, nullptr);
    // The property that selects the button's content is an asset list; the button's text is not.
    const auto* content = dynamic_cast<const DVDSingleChoiceProperty*>(
        button->getPropertyByNameNS(Tarnelobject::kInspectList, "ButtonContentAsset"));
    ASSERT_NE(content, nullptr);
    ASSERT_TRUE(content->getChoiceList() && content->getChoiceList()->isAssetList());

    class NamedAsset : public DVDAsset {
    public:
        QString getRelRefName() const override { return QStringLiteral("Assets/new.m2v"); }
    };
    NamedAsset asset;
    DVDAssetRemap_Converter remap;
    remap.addMapping("old.m2v", &asset);
    const QVariantMap stored{{"ButtonContentAsset", "old.m2v"}, {"Text", "old.m2v"}, {"Name", "old.m2v"}};
    const QVariantMap result = remap.preApplyProperties(button, stored).toMap();
    EXPECT_EQ(result.value("ButtonContentAsset"), "Assets/new.m2v");
    EXPECT_EQ(result.value("Text"), "old.m2v");
    EXPECT_EQ(result.value("Name"), "old.m2v");
    EXPECT_EQ(stored.value("ButtonContentAsset"), "old.m2v"); // the stored dictionary itself is not changed
}

TEST(ItemDescriptionConverters, LockedItemsArriveUnlocked)
{
    Disc f(true, 1);
    DVDMenu* menu = f.newMenu();
    ItemDescription::AllocateToVTS allocate(f.disk->getDVDSpecificationLayerDisk());
    EXPECT_TRUE(allocate.handlesObject(menu));
    EXPECT_FALSE(allocate.handlesObject(f.disk));
    const QVariantMap locked{{"VTSItemLocked", "1"}, {"Other", 3}};
    EXPECT_EQ(allocate.preApplyProperties(menu, locked).toMap().value("VTSItemLocked"), "0");
    EXPECT_EQ(allocate.preApplyProperties(menu, locked).toMap().value("Other"), 3);
    const QVariantMap unlocked{{"VTSItemLocked", "0"}};
    EXPECT_EQ(allocate.preApplyProperties(menu, unlocked), QVariant(unlocked));
}

// ---- Clipboard ----

TEST(DVDClipboard, AMenuPastedTwiceGetsNewIdsAndItsInnerLinksFollow)
{
    Disc f(true, 1);
    DVDMenu* menu = f.newMenu();
    DVDMenu* outside = f.newMenu();
    DVDButton* a = f.newButton(menu);
    DVDButton* b = f.newButton(menu);
    ASSERT_TRUE(menu && outside && a && b);
    ASSERT_TRUE(a->setDown(b));
    ASSERT_TRUE(a->setTarget(outside));
    const QByteArray stream = DVDClipboard::createDataStream(menu->getID(), f.menus()->getID(), f.project.get());
    ASSERT_FALSE(stream.isEmpty());

    std::set<DVDOID> seen{menu->getID(), a->getID(), b->getID()};
    for (int paste = 0; paste < 2; ++paste) {
        const uint32_t before = f.menus()->getNumChildren();
        ASSERT_TRUE(DVDClipboard::pasteFromDataStream(stream, f.menus()));
        ASSERT_EQ(f.menus()->getNumChildren(), before + 1);
        auto* copy = dynamic_cast<DVDMenu*>(f.menus()->getChildObj(before));
        ASSERT_NE(copy, nullptr);
        ASSERT_EQ(copy->getNumButtons(), 2u);
        DVDButton* a2 = copy->getButton(0);
        DVDButton* b2 = copy->getButton(1);
        for (const Tarnelobject* o : {static_cast<Tarnelobject*>(copy), static_cast<Tarnelobject*>(a2),
                                      static_cast<Tarnelobject*>(b2)}) {
            EXPECT_TRUE(seen.insert(o->getID()).second) << "an id was used twice";
            EXPECT_EQ(f.project->getObjectByID(o->getID()), o);
        }
        EXPECT_EQ(a2->getDown(), b2);                // inside the copy: follows the copy
        EXPECT_EQ(a2->getTargetObject(), outside);   // outside the copy: kept
    }
    // The original is untouched.
    EXPECT_EQ(a->getDown(), b);
}

TEST(DVDClipboard, AButtonPastesIntoButtonFoldersOnly)
{
    Disc f(true, 1);
    DVDMenu* menu = f.newMenu();
    DVDButton* a = f.newButton(menu);
    DVDButton* b = f.newButton(menu);
    ASSERT_TRUE(a->setDown(b));
    DVDButtonArray* buttons = menu->getButtonArray();
    const QByteArray stream = DVDClipboard::createDataStream(a->getID(), buttons->getID(), f.project.get());
    ASSERT_TRUE(DVDClipboard::pasteFromDataStreamArray({stream, stream}, buttons, QPointF(), 0xFFFFFFFFu));
    ASSERT_EQ(menu->getNumButtons(), 4u);
    EXPECT_NE(menu->getButton(2)->getID(), menu->getButton(3)->getID());
    EXPECT_NE(menu->getButton(2)->getID(), a->getID());
    EXPECT_EQ(menu->getButton(2)->getDown(), b); // b was not copied: the link stays
    // Another class of folder: refused, nothing changes.
    const uint32_t menus = f.menus()->getNumChildren();
    EXPECT_FALSE(DVDClipboard::pasteFromDataStream(stream, f.menus()));
    EXPECT_EQ(f.menus()->getNumChildren(), menus);
    // Damaged data pastes nothing.
    EXPECT_FALSE(DVDClipboard::pasteFromDataStream(stream.left(stream.size() / 2), buttons));
    EXPECT_EQ(menu->getNumButtons(), 4u);
}

TEST(DVDClipboard, AnAssetThatCannotBeBroughtInIsReportedAndLeftUnset)
{
    Disc f(true, 1);
    DVDClipboard clipboard;
    clipboard.addAsset(0x100000005ull, "/nonexistent/clip.m2v", 1);
    clipboard.addAsset(0x100000005ull, "/other.m2v", 1); // listed once
    EXPECT_EQ(clipboard.numOfNeededAssets(), 1u);
    int32_t type = 0;
    EXPECT_EQ(clipboard.getNeededAsset(0, &type), "/nonexistent/clip.m2v");
    EXPECT_EQ(type, 1);
    EXPECT_EQ(clipboard.getNeededAsset(1, &type), QString());
    EXPECT_EQ(clipboard.translateAsset(0x100000005ull), 0x100000005ull);
    EXPECT_EQ(clipboard.translateAsset(0x100000006ull), 0x100000006ull); // not listed: itself
    // A paste that cannot import the file leaves the selection unset (0), never all ones.
    DVDMenu* menu = f.newMenu();
    ASSERT_TRUE(clipboard.initFromOID(menu->getID(), f.menus()->getID(), f.project.get()));
    clipboard.addAsset(0x100000005ull, "/nonexistent/clip.m2v", 1);
    ASSERT_TRUE(clipboard.pasteTo(f.menus()));
    EXPECT_EQ(clipboard.translateAsset(0x100000005ull), 0u);
    EXPECT_TRUE(lastError().contains("/nonexistent/clip.m2v")) << lastError().toStdString();
    // addOldOID keeps ids whose high word is set, each once.
    DVDClipboard ids;
    ids.addOldOID(5);
    ids.addOldOID(0x200000007ull);
    ids.addOldOID(0x200000007ull);
    EXPECT_EQ(ids.oldOIDs().size(), 1u);
    EXPECT_EQ(ids.translateJump(0x300000001ull), 0x300000001ull);
}

// ---- Moved projects ----

TEST(DVDAssetPathRepair, AMovedBundleMovesItsMediaAlong)
{
    DVDAssetPathRepair repair;
    repair._setRelativPathInformation("/Volumes/Work/Projects/Intro.qavproj", "/Users/ann/Projects/Intro.qavproj");
    EXPECT_EQ(repair.oldBase(), (QStringList{"/", "Volumes", "Work"}));
    EXPECT_EQ(repair.newBase(), (QStringList{"/", "Users", "ann"}));
    const auto moved = arrayByReplacingStart(DVDAssetPathRepair::pathComponents("/Volumes/Work/Media/a.m2v"),
                                             &repair.oldBase(), &repair.newBase());
    ASSERT_TRUE(moved.has_value());
    EXPECT_EQ(DVDAssetPathRepair::pathWithComponents(*moved), "/Users/ann/Media/a.m2v");
    EXPECT_FALSE(arrayByReplacingStart(DVDAssetPathRepair::pathComponents("/Volumes/Other/b.aif"), &repair.oldBase(),
                                       &repair.newBase())
                     .has_value());
    // A new name in the same folder records nothing.
    repair._setRelativPathInformation("/Users/ann/Projects/Intro.qavproj", "/Users/ann/Projects/Intro 2.qavproj");
    EXPECT_TRUE(repair.oldBase().isEmpty() && repair.newBase().isEmpty());
    repair._setRelativPathInformation(QString(), "/x/y");
    EXPECT_TRUE(repair.oldBase().isEmpty());

    // "Shapes" is looked for before "Templates", wherever it is.
    EXPECT_EQ(DVDAssetPathRepair::_indexOfTovarinSpecificPathSegment({"/", "a", "Templates", "Shapes", "x.zph"}), 3);
    EXPECT_EQ(DVDAssetPathRepair::_indexOfTovarinSpecificPathSegment({"/", "a", "Transitions", "b"}), 2);
    EXPECT_EQ(DVDAssetPathRepair::_indexOfTovarinSpecificPathSegment({"/", "a", "b"}), -1);
}

TEST(DVDAssetPathRepair, ElementFilesAreFoundInThisComputersElementFolders)
{
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    const QString support = DVDPathInterface::userApplicationSupportPath(0);
    ASSERT_FALSE(support.isEmpty());
    ASSERT_TRUE(QDir().mkpath(support + "/Shapes"));
    writeFile(support + "/Shapes/x.zph", "shape");

    struct Reference : DVDFileReference {
        explicit Reference(QString p) : DVDFileReference(nullptr), path(std::move(p)) {}
        QString filename() const override { return path; }
        void setFilename(const QString& p) override { path = p; }
        bool checkValidity() const override { return QFile::exists(path); }
        bool valid() const override { return checkValidity(); }
        QString path;
    };
    auto found = std::make_shared<Reference>("/Volumes/Other/Templates/Shapes/x.zph");
    auto lost = std::make_shared<Reference>("/Volumes/Other/Shapes/none.zph");
    auto plain = std::make_shared<Reference>("/Volumes/Other/clip.m2v");
    DVDFileReferenceSet set;
    set.insert(found);
    set.insert(lost);
    set.insert(plain);
    DVDAssetPathRepair::_resolveMissingAssetsRelativeToStockAndCustomLocations(set);
    EXPECT_EQ(QFileInfo(found->path).canonicalFilePath(), QFileInfo(support + "/Shapes/x.zph").canonicalFilePath());
    EXPECT_EQ(lost->path, "/Volumes/Other/Shapes/none.zph"); // found nowhere: its old path
    EXPECT_EQ(plain->path, "/Volumes/Other/clip.m2v");
    qputenv("XDG_DATA_HOME", oldHome);
}

// ---- Whole projects from outside ----

TEST(DVDProjectStore, ADiscItemDescriptionBecomesANewProject)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("disc.item");
    QString discName;
    {
        Disc source(false, 1);
        source.newMenu();
        discName = source.disk->getName();
        ASSERT_TRUE(DVDSerializeItemdescription::serializeRootObject(source.disk, path));
    }
    auto project = DVDProject::createProject();
    disc_test::installMissingLists(*project);
    DVDProjectStore store(*project);
    ASSERT_TRUE(store.importDiskItemDescription(path)) << lastError().toStdString();
    DVDDisk* disk = project->getDisk();
    ASSERT_NE(disk, nullptr);
    EXPECT_FALSE(disk->isNTSC());
    EXPECT_EQ(disk->getDVDMenuArray()->getNumChildren(), 1u);
    EXPECT_TRUE(store.getPath().isEmpty()); // a new, unsaved project

    // Without "Items" nothing is built; a damaged file is named.
    auto other = DVDProject::createProject();
    DVDProjectStore empty(*other);
    const QString noItems = dir.filePath("none.item");
    const QVariantMap versionOnly{{"FileFormatVersion", 203}};
    ASSERT_TRUE(Platform::writePropertyListFile(versionOnly, noItems, Platform::PropertyListFormat::XML));
    EXPECT_FALSE(empty.importDiskItemDescription(noItems));
    EXPECT_EQ(other->getDVDDisk(), nullptr);
    writeFile(dir.filePath("bad.item"), "garbage");
    EXPECT_FALSE(empty.importDiskItemDescription(dir.filePath("bad.item")));
    EXPECT_TRUE(lastError().contains(dir.filePath("bad.item"))) << lastError().toStdString();
    // Projects of kinds this version cannot read say so.
    EXPECT_FALSE(empty.importProjectData(dir.filePath("old.project")));
    EXPECT_TRUE(lastError().contains("old.project"));
    EXPECT_FALSE(empty.importNimbrel(dir.filePath("n.nimbrel")));
    EXPECT_EQ(other->getDVDDisk(), nullptr);

    project->getDVDDisk()->deleteRecursive();
    Platform::EndOfTurnQueue::instance().drain();
    DVDErrorContext::currentErrorContext().clear();
}

TEST(DVDClipboard, StreamsTravelThroughThePrivateMimeType)
{
    const QList<QByteArray> streams{QByteArray("first"), QByteArray(), QByteArray(300, 'x')};
    const auto mime = DVDClipboard::mimeDataWithStreams(streams);
    EXPECT_TRUE(mime->hasFormat(DVDClipboard::pasteboardType()));
    EXPECT_EQ(DVDClipboard::streamsFromMimeData(mime.get()), streams);
    // Damaged: a length past the end gives nothing.
    QByteArray bytes = mime->data(DVDClipboard::pasteboardType());
    bytes.truncate(bytes.size() - 10);
    QMimeData damaged;
    damaged.setData(DVDClipboard::pasteboardType(), bytes);
    EXPECT_TRUE(DVDClipboard::streamsFromMimeData(&damaged).isEmpty());
    QMimeData text;
    text.setText("plain");
    EXPECT_TRUE(DVDClipboard::streamsFromMimeData(&text).isEmpty());
    EXPECT_TRUE(DVDClipboard::streamsFromMimeData(nullptr).isEmpty());
}

TEST(DVDSerializeItemdescription, AnAssetTheTargetHasIsReusedUnderItsOwnName)
{
    QTemporaryDir dir;
    Disc target(true, 1);
    auto* assets = dynamic_cast<TarnelobjectArray*>(target.project->getMainAssetArray());
    ASSERT_NE(assets, nullptr);
    const QString media = dir.filePath("intro.m2v");
    auto asset = StandInAsset::make(target.project.get(), assets, media, DVDAsset::eASSETTYPE_VIDEO,
                                    DVDAsset::eASSETFORMAT_VIDEO_MPEG2, 1000);
    ASSERT_NE(asset, nullptr);
    assets->addCreatedChild(asset);
    const uint32_t assetsBefore = assets->getNumChildren();

    // A menu exported elsewhere, whose record names the same file under another reference name.
    const QString path = dir.filePath("m.menu");
    {
        Disc source(true, 1);
        ASSERT_TRUE(source.newMenu()->saveItemDescriptionTo(path));
    }
    QVariantMap top = Platform::readPropertyListFile(path)->toMap();
    QVariantMap references = top.value("References").toMap();
    const QVariantMap record{{"Class", "Asset"},
                             {"Name", "intro"},
                             {"Properties", QVariantMap{{"File", "\"" + media + "\""}}}};
    references.insert("Assets", QVariantList{QVariantMap{{"Parent", "AssetFolder"},
                                                         {"ReferencedAs", "Elsewhere/intro.m2v"},
                                                         {"ReferencedObject", record}}});
    top.insert("References", references);
    ASSERT_TRUE(Platform::writePropertyListFile(top, path, Platform::PropertyListFormat::XML));

    QString error;
    ASSERT_NE(target.menus()->loadItemDescriptionFrom(path, &error), nullptr) << error.toStdString();
    EXPECT_EQ(assets->getNumChildren(), assetsBefore); // reused, not imported again
}

// Project items: the bit table, object-id lists, the dictionary of a list and its archive, theme
// and file items, drags with files, and the selection posts that go through the document.
#include "ShellTestSupport.h"

#include "CoreUtils/QAVThemes/QAVTheme.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDButtonInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "DataObjects/adapter/DVDPreConditionInterface.h"
#include "Runtime/PropertyList.h"
#include "Utilities/VEZIProjectItem.h"

#include <QMimeData>
#include <QUrl>

namespace {

class ProjectItemTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        controller().newDocument();
        document = controller().currentDocument();
        ASSERT_NE(document, nullptr);
        project = document->project();
        DVDDiskInterface disc(*project);
        track = disc.getDiskGlobalTrackID(0);
        menu = disc.getDiskMenuID(0);
        ASSERT_TRUE(isValidOID(track) && isValidOID(menu));
        DVDMenuInterface menus(*project);
        button = menus.newMenuButton(menu, -1);
        textButton = menus.newMenuButton(menu, -1);
        dropZone = menus.newMenuButton(menu, -1);
        DVDButtonInterface buttons(*project);
        buttons.setButtonIsTextOnly(textButton, true);
        buttons.setButtonIsDropZone(dropZone, true);
        ASSERT_TRUE(buttons.getButtonIsTextOnly(textButton) && buttons.getButtonIsDropZone(dropZone));
    }

    VEZIProjectDocument* document = nullptr;
    VEZIProject* project = nullptr;
    DVDOID track = 0, menu = 0, button = 0, textButton = 0, dropZone = 0;
};

TEST_F(ProjectItemTest, ObjectItemsTakeTheBitOfTheirClassAndUnlistedClassesShareBit34)
{
    EXPECT_EQ(VEZIProjectItem::projectItemFromOID(button, *project)->dataTypeBitMask(), 0x40000000000ull);
    EXPECT_EQ(VEZIProjectItem::projectItemFromOID(track, *project)->dataTypeBitMask(), 0x8ull);
    EXPECT_EQ(VEZIProjectItem::projectItemFromOID(DVDDiskInterface(*project).getDiskID(), *project)->dataTypeBitMask(), 0x1ull);
    EXPECT_FALSE(VEZIProjectItem::projectItemFromOID(0x7777777777ull, *project)) << "no object, no item";

    const struct {
        int32_t classID;
        uint64_t mask;
    } table[] = {{48, 0x80000000ull}, {70, 0x400000000ull}, {0, 0x400000000ull},     {69, 0x400000000ull}, {999, 0x400000000ull},
                 {57, 0x200000000ull}, {60, 0x200000000ull},    {33, 0x2000000000ull}, {68, 0x200000000000ull},
                 {12, 0x2000000ull},   {44, 0x8000000ull},      {11, 0x1000000ull}};
    for (const auto& row : table)
        EXPECT_EQ(VEZIProjectItem::dataTypeBitMaskFromPropertyClassID(row.classID), row.mask) << row.classID;
}

TEST_F(ProjectItemTest, PairsAndObjectIdListsFollowTheirOwnRules)
{
    const VEZIProjectItem pair = VEZIProjectItem::projectItemFromVideoAudioPair(track, ~DVDOID(0));
    EXPECT_EQ(pair.dataTypeBitMask(), 0x20000000000ull) << "the pair bit whatever the ids";
    EXPECT_EQ(pair.audioOID(), 0u) << "an invalid audio id is not kept";
    EXPECT_EQ(pair.itemOID(), track);

    EXPECT_EQ(VEZIProjectItem::maskFromOidTypeList(QList<DVDOID>{textButton, track}, *project), 0x100000000008ull);
    EXPECT_EQ(VEZIProjectItem::maskFromOidTypeList(QList<DVDOID>{dropZone}, *project), 0x80000000000ull);
    EXPECT_EQ(VEZIProjectItem::maskFromOidTypeList(QList<DVDOID>{button, menu}, *project), 0x40000000004ull);
}

TEST_F(ProjectItemTest, AListTravelsAsItsMaskAndArchiveAndFilesAloneHaveNone)
{
    const VEZIProjectItem file = VEZIProjectItem::projectItemFromPath(QStringLiteral("/media/clip.m2v"));
    const VEZIProjectItem trackItem = *VEZIProjectItem::projectItemFromOID(track, *project);
    const QVariantMap form = VEZIProjectItem::propertyListRepresentationFromArray({file, trackItem});
    EXPECT_EQ(form.keys(), (QStringList{"CombinedItemsDataTypeBitMask", "ProjectItems"}));
    EXPECT_EQ(VEZIProjectItem::maskFromPropertyListRepresentation(form), 0x8ull);
    const auto back = VEZIProjectItem::arrayFromPropertyListRepresentation(form);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->size(), 2);
    EXPECT_EQ(back->at(0), file);
    EXPECT_EQ(back->at(1), trackItem);

    EXPECT_TRUE(VEZIProjectItem::propertyListRepresentationFromArray({file}).isEmpty());
    EXPECT_TRUE(VEZIProjectItem::propertyListRepresentationFromArray({}).isEmpty());
    EXPECT_FALSE(VEZIProjectItem::arrayFromPropertyListRepresentation(QVariantMap{}));
    EXPECT_EQ(VEZIProjectItem::maskFromPropertyListRepresentation(QVariantMap{}), 0u);

    // Damaged or foreign archive data reads as nothing, never as something else.
    QVariantMap damaged = form;
    QByteArray bytes = form.value("ProjectItems").toByteArray();
    damaged.insert("ProjectItems", bytes.left(bytes.size() / 2));
    EXPECT_FALSE(VEZIProjectItem::arrayFromPropertyListRepresentation(damaged));
    damaged.insert("ProjectItems", QByteArray("VSQA\x01junk"));
    EXPECT_FALSE(VEZIProjectItem::arrayFromPropertyListRepresentation(damaged));
}

TEST_F(ProjectItemTest, ThemeAndStyleItemsKeepTheirThemeThroughTheArchive)
{
    const QAVThemePtr theme = QAVTheme::createTempQAVThemeWithDictionary(QVariantMap{});
    ASSERT_TRUE(theme);
    ASSERT_TRUE(theme->addEmptyStyle(103));
    ASSERT_TRUE(theme->addEmptyStyle(102));
    const VEZIProjectItem whole = VEZIProjectItem::projectItemFromTheme(theme, false);
    EXPECT_EQ(whole.dataTypeBitMask(), 0x800000000ull);
    EXPECT_EQ(whole.dataTypeBitMask() & 0xFFFFFFFFull, 0u);
    const QAVThemePtr buttonStyle = theme->makeStyleFromTheme(103);
    const QAVThemePtr textStyle = theme->makeStyleFromTheme(102);
    ASSERT_TRUE(buttonStyle && textStyle);
    ASSERT_EQ(buttonStyle->getStyleType(), 103);
    const VEZIProjectItem style = VEZIProjectItem::projectItemFromTheme(buttonStyle, true);
    EXPECT_EQ(style.dataTypeBitMask(), 0x4000000000ull);
    EXPECT_EQ(VEZIProjectItem::projectItemFromTheme(textStyle, true).dataTypeBitMask(), 0x8000000000ull);
    EXPECT_EQ(VEZIProjectItem::projectItemFromTheme(nullptr, true).dataTypeBitMask(), 0u);

    VEZIProjectItem rich = style;
    rich.setPath(QStringLiteral("/themes/Blue.qavstyle"));
    rich.setItemOID(0x100000002ull);
    rich.setAudioOID(0x100000003ull);
    const auto back = VEZIProjectItem::arrayFromPropertyListRepresentation(VEZIProjectItem::propertyListRepresentationFromArray({rich}));
    ASSERT_TRUE(back);
    ASSERT_EQ(back->size(), 1);
    const VEZIProjectItem& read = back->first();
    EXPECT_EQ(read.path(), rich.path());
    EXPECT_EQ(read.itemOID(), rich.itemOID());
    EXPECT_EQ(read.audioOID(), rich.audioOID());
    EXPECT_EQ(read.dataTypeBitMask(), rich.dataTypeBitMask());
    EXPECT_TRUE(read.isStyle());
    ASSERT_TRUE(read.theme());
    EXPECT_EQ(read.theme()->getDictionary(), buttonStyle->getDictionary());
}

TEST_F(ProjectItemTest, DragsCarryFilesAsURLsAndDropItemsThatNameNoObject)
{
    const VEZIProjectItem file = VEZIProjectItem::projectItemFromPath(QStringLiteral("/media/clip.m2v"));
    QMimeData drag;
    VEZIProjectItem::writeToMimeData(drag, {file, *VEZIProjectItem::projectItemFromOID(track, *project)});
    EXPECT_EQ(drag.urls(), QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/media/clip.m2v"))});
    const auto items = VEZIProjectItem::readFromMimeData(drag, *project);
    ASSERT_TRUE(items);
    ASSERT_EQ(items->size(), 1);
    EXPECT_EQ(items->first().itemOID(), track);

    QMimeData filesOnly;
    VEZIProjectItem::writeToMimeData(filesOnly, {file});
    EXPECT_FALSE(VEZIProjectItem::mimeDataHasProjectItems(filesOnly));
    EXPECT_TRUE(filesOnly.hasUrls());

    // A payload that claims a track for an id the project lacks, and a menu bit for the track.
    VEZIProjectItem forged = *VEZIProjectItem::projectItemFromOID(track, *project);
    forged.setDataTypeBitMask(kDVDMenu_ProjectItem);
    VEZIProjectItem stranger = forged;
    stranger.setItemOID(0x7777777777ull);
    QMimeData hostile;
    hostile.setData(VEZIDragDropProjectItemsPboardType,
                    *Platform::dataFromPropertyList(VEZIProjectItem::propertyListRepresentationFromArray({forged, stranger}),
                                                    Platform::PropertyListFormat::Binary));
    const auto read = VEZIProjectItem::readFromMimeData(hostile, *project);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->size(), 1);
    EXPECT_EQ(read->first().dataTypeBitMask(), kDVDTrack_ProjectItem) << "the bit comes from the object";
}

TEST_F(ProjectItemTest, SelectionPostsGoThroughTheDocumentWithTheSubCategoryOnlyWhenOneIsMeant)
{
    Platform::ObserverGroup observers(this);
    QList<QVariantMap> posts;
    document->addProjectObserver(observers, VEZISelectionDidChangeNotification,
                                 [&](const Platform::Notification& note) { posts << note.userInfo; });
    VEZIProjectItem::postProjectSelectionDidChangeList({}, *project);
    EXPECT_TRUE(posts.isEmpty());

    VEZIProjectItem::postProjectSelectionDidChangeList({menu, track}, *project);
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(posts.last().keys(), QStringList{VEZISelectionArrayKey});
    EXPECT_EQ(VEZIProjectItem::maskFromPropertyListRepresentation(posts.last().value(VEZISelectionArrayKey).toMap()), 0xCull);
    EXPECT_EQ(document->lastSelectedItem(), track);

    VEZIProjectItem::postProjectSelectionDidChange(track, 7, *project);
    ASSERT_EQ(posts.size(), 2);
    EXPECT_EQ(posts.last().value(VEZIPropertyInspectorSubCategoryKey).toInt(), 7);
    EXPECT_EQ(document->selectedItems(), QList<DVDOID>{track});
    document->removeProjectObserver(observers, VEZISelectionDidChangeNotification);
}

} // namespace

// Projects of older file-format versions opened as current ones: hand-written records of versions
// 201 and 200 loaded through the project store (unit-square geometry, standard-definition
// resolutions, PAL text sizes), the 1440x1080i correction of 202, the converters' chain and their
// tolerance of missing keys, and a converted project saved as the current version.
#include "../DiscTestSupport.h"
#include "../PlistutilSupport.h"

#include "CoreUtils/QAVScalingUtilities.h"
#include "DVDStandard/DVDResolutionNames.h"
#include "DVDStandard/DVDStandard.h"
#include "DataObjects/DVDGeometryProperty.h"
#include "DataObjects/DVDNumericProperty.h"
#include "DataObjects/DVDProjectBundle.h"
#include "DataObjects/DVDProjectStore.h"
#include "DataObjects/DVDStyledTextProperty.h"
#include "DataObjects/Menus/DVDButton.h"
#include "DataObjects/Menus/DVDGuide.h"
#include "DataObjects/Menus/DVDMenu.h"
#include "DataObjects/Serialize/Converters/DVDVersionConverters.h"
#include "DataObjects/Serialize/DVDDataObjectBuilderFactory.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "DiscStructure/DSLDisk.h"

#include <QFont>
#include <QTemporaryDir>

namespace {

// A project with a store, closed again at the end.
struct StoredProject {
    StoredProject()
    {
        project = DVDProject::createProject();
        disc_test::installMissingLists(*project);
        store = std::make_unique<DVDProjectStore>(*project);
    }
    ~StoredProject()
    {
        store.reset();
        if (project->getDVDDisk())
            project->getDVDDisk()->deleteRecursive();
        Platform::EndOfTurnQueue::instance().drain();
        DVDErrorContext::currentErrorContext().clear();
    }
    DVDDisk* disk() const { return project->getDisk(); }
    std::shared_ptr<DVDProject> project;
    std::unique_ptr<DVDProjectStore> store;
};

// How a disc of this build stores its video standard (the fixtures write it the same way).
QString storedVideoStandard(bool ntsc)
{
    StoredProject p;
    p.project->createNewEmptyDisk();
    p.disk()->setNTSC(ntsc);
    return p.disk()->saveToDictionary().value("Properties").toMap().value("VideoStandard").toString();
}

// A bundle on disc to load hand-written data into (the store reads its per-user file).
QString makeBundle(const QTemporaryDir& dir)
{
    StoredProject p;
    p.project->createNewEmptyDisk();
    EXPECT_TRUE(p.store->saveProjectData(dir.filePath("Old.qavproj")));
    return p.store->getPath();
}

QVariantMap pixelRect(const char* left, const char* right, const char* top, const char* bottom)
{
    return {{"Left", left}, {"Right", right}, {"Top", top}, {"Bottom", bottom}};
}

// A version-201 project as that version wrote it: one menu with a button and two guides at pixel
// positions.
QVariantMap oldProject(int version, bool ntsc)
{
    const QVariantMap button{
        {"Class", "Button"},
        {"Name", "Button 1"},
        {"Properties",
         QVariantMap{{"ButtonRect", pixelRect("100", "50", "20", "80")},
                     {"TextPosition", QVariantMap{{"X", "360"}, {"Y", "240"}}},
                     {"ButtonContentAssetOffset", QVariantMap{{"X", "500"}, {"Y", "-250"}}}}}};
    const QVariantMap horizontal{{"Properties", QVariantMap{{"GuideType", "Horizontal"}, {"GuideOffset", "240"}}}};
    const QVariantMap vertical{{"Properties", QVariantMap{{"GuideType", "Vertical"}, {"GuideOffset", "240"}}}};
    const QVariantMap menu{{"Class", "Menu"},
                           {"Name", "Main"},
                           {"Properties", QVariantMap{}},
                           {"Sub", QVariantMap{{"ButtonFolder", QVariantMap{{"Children", QVariantList{button}}}},
                                               {"GuideFolder", QVariantMap{{"Children", QVariantList{horizontal, vertical}}}}}}};
    const QVariantMap disk{{"Properties", QVariantMap{{"VideoStandard", storedVideoStandard(ntsc)}}},
                           {"Sub", QVariantMap{{"Menus", QVariantMap{{"Children", QVariantList{menu}}}}}}};
    QVariantMap top{{"Disk", disk}, {"Path", "/Volumes/Old/Intro.qavproj"}};
    if (version != 0)
        top.insert("FileFormatVersion", version);
    return top;
}

DVDMenu* firstMenu(DVDDisk* disk)
{
    Tarnelobject* menus = disk ? disk->getDVDMenuArray() : nullptr;
    return menus && menus->getNumChildren() ? dynamic_cast<DVDMenu*>(menus->getChildObj(0)) : nullptr;
}

DVDGuide* guide(DVDMenu* menu, uint32_t i)
{
    for (uint32_t c = 0; c < menu->getNumChildren(); ++c)
        if (auto* folder = dynamic_cast<DVDGuideArray*>(menu->getChildObj(c)))
            return i < folder->getNumChildren() ? dynamic_cast<DVDGuide*>(folder->getChildObj(i)) : nullptr;
    return nullptr;
}

float guideUnitOffset(DVDGuide* g)
{
    auto* p = dynamic_cast<DVDFloatProperty*>(g->getPropertyByNameNr(Tarnelobject::kInspectList, DVDGuide::kGuideOffsetNr));
    return p ? p->getValue() : -1.f;
}

template <class P>
P* inspect(Tarnelobject* o, int32_t nr)
{
    return dynamic_cast<P*>(o->getPropertyByNameNr(Tarnelobject::kInspectList, nr));
}

} // namespace

TEST(DVDVersionConverters, A201ProjectOpensAsCurrentAndSavesAs203)
{
    QTemporaryDir dir;
    const QString bundle = makeBundle(dir);
    StoredProject target;
    ASSERT_TRUE(target.store->loadProjectData(bundle, oldProject(201, true))) << lastError().toStdString();
    DVDDisk* disk = target.disk();
    ASSERT_NE(disk, nullptr);
    EXPECT_EQ(target.project->fileFormatVersion(), 201u);
    EXPECT_TRUE(disk->isNTSC());
    EXPECT_EQ(disk->getDVDStandardVersion(), 1); // standard definition

    DVDMenu* menu = firstMenu(disk);
    ASSERT_NE(menu, nullptr);
    const auto sd = DVDStandardVersion1::sharedInstance(true)->resolutionSpecDefault();
    ASSERT_NE(sd, nullptr);
    EXPECT_TRUE(menu->getResolutionSpec()->equals(sd.get()));

    // Left 100, Right 50, Top 20, Bottom 80: the pixel rectangle (100, 20, 50, 60) in unit space.
    ASSERT_EQ(menu->getNumButtons(), 1u);
    DVDButton* button = menu->getButton(0);
    const QRectF rect = inspect<DVDRectProperty>(button, 269)->getRect();
    EXPECT_FLOAT_EQ(rect.x(), 100.f / 720);
    EXPECT_FLOAT_EQ(rect.y(), 20.f / 480);
    EXPECT_FLOAT_EQ(rect.width(), 50.f / 720);
    EXPECT_FLOAT_EQ(rect.height(), 60.f / 480);
    EXPECT_EQ(inspect<DVDPointProperty>(button, 354)->getPoint(), QPointF(0.5, 0.5));
    // The content offset was in thousandths and does not depend on the resolution.
    EXPECT_EQ(inspect<DVDPointProperty>(button, 503)->getPoint(), QPointF(0.5, -0.25));

    // A horizontal guide at 240 takes the unit y of (240, 240); a vertical one the unit x.
    ASSERT_NE(guide(menu, 1), nullptr);
    EXPECT_FLOAT_EQ(guideUnitOffset(guide(menu, 0)), 240.f / 480);
    EXPECT_FLOAT_EQ(guideUnitOffset(guide(menu, 1)), 240.f / 720);

    // Saved again, the project is of the current version, as plistutil reads it.
    ASSERT_TRUE(target.store->saveProjectData(dir.filePath("New.qavproj")));
    const QVariantMap written =
        plistutilRead(DVDProjectBundle::resourceItemPath(target.store->getPath(), DVDProjectBundle::kObjectDataB)).toMap();
    EXPECT_EQ(written.value("FileFormatVersion").toInt(), 203);

    // And it opens again without conversion, with the same geometry.
    StoredProject again;
    const auto data = DVDProjectStore::readProjectData(target.store->getPath());
    ASSERT_TRUE(data.has_value());
    ASSERT_TRUE(again.store->loadProjectData(target.store->getPath(), *data));
    EXPECT_EQ(again.project->fileFormatVersion(), 203u);
    DVDButton* reread = firstMenu(again.disk())->getButton(0);
    EXPECT_EQ(inspect<DVDRectProperty>(reread, 269)->getRect(), rect);
}

TEST(DVDVersionConverters, PALProjectsUseThePALResolutionAndAStoredStandardWins)
{
    QTemporaryDir dir;
    const QString bundle = makeBundle(dir);
    // Version 0 (no key) goes through the 200 converters.
    StoredProject target;
    QVariantMap top = oldProject(0, false);
    ASSERT_TRUE(target.store->loadProjectData(bundle, top)) << lastError().toStdString();
    EXPECT_EQ(target.project->fileFormatVersion(), 0u);
    DVDMenu* menu = firstMenu(target.disk());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->getResolutionSpec()->height(), 576u);
    const QRectF rect = inspect<DVDRectProperty>(menu->getButton(0), 269)->getRect();
    EXPECT_FLOAT_EQ(rect.y(), 20.f / 576);
    EXPECT_FLOAT_EQ(guideUnitOffset(guide(menu, 0)), 240.f / 576);
}

TEST(DVDVersionConverters, ConvertersReadMissingAndWrongTypedKeysAsZero)
{
    DiscFixture f;
    auto* menus = f.disk->getDVDMenuArray();
    MethodsFromInterfaceLayer ui(*f.project);
    auto* menu = dynamic_cast<DVDMenu*>(f.project->getObjectByID(ui.sendAddChild(menus->getID())));
    ASSERT_NE(menu, nullptr);
    const DVDOID created = menu->createButton();
    auto* button = dynamic_cast<DVDButton*>(f.project->getObjectByID(created));
    ASSERT_NE(button, nullptr);

    DVDButtonToUnitSquare_Converter converter;
    const QVariantMap stored{{"ButtonRect", QVariantMap{{"Left", 100}, {"Right", "50"}}}, {"TextPosition", "x"}};
    // The stored dictionary comes back unchanged; nothing happens before the build ends.
    EXPECT_EQ(converter.preApplyProperties(button, stored), QVariant(stored));
    EXPECT_EQ(converter.numberOfRecordedActions(), 1u);
    converter.postBuild();
    const QRectF rect = inspect<DVDRectProperty>(button, 269)->getRect();
    EXPECT_FLOAT_EQ(rect.x(), 0.f); // a number where a string was expected reads 0
    EXPECT_FLOAT_EQ(rect.width(), 50.f / 720);
    EXPECT_EQ(inspect<DVDPointProperty>(button, 354)->getPoint(), QPointF(0, 0));

    // Menu audio of format 200: only the languages that name an asset.
    DVDMenuToMultipleAudio_Converter audio;
    EXPECT_FALSE(audio.preApplyProperties(menu, QVariant()).isValid());
    EXPECT_EQ(audio.preApplyProperties(menu, QVariant("text")), QVariant("text"));
    audio.preApplyProperties(menu, QVariantMap{{"AudioAsset0", "\"a.aif\""}, {"AudioAsset2", "\"c.aif\""}, {"AudioAsset1", "\"\""}});
    EXPECT_EQ(audio.numberOfRecordedActions(), 2u);

    // Movie-file video assets get the disc's standard-definition resolution as a copy.
    EXPECT_EQ(DVDConverterStoredInt(QVariantMap{{"VTSItemLocked", "1"}}, "VTSItemLocked"), 1);
    EXPECT_EQ(DVDConverterStoredInt(QVariantMap{{"VTSItemLocked", QVariantList{}}}, "VTSItemLocked"), 0);
    EXPECT_EQ(DVDConverterStoredInt(QVariant(), "VTSItemLocked"), 0);
}

TEST(DVDVersionConverters, PALButtonTextsAreScaledOnceAndOnlyWhenNotEmpty)
{
    DiscFixture f;
    f.disk->setNTSC(false);
    MethodsFromInterfaceLayer ui(*f.project);
    auto* menu = dynamic_cast<DVDMenu*>(f.project->getObjectByID(ui.sendAddChild(f.disk->getDVDMenuArray()->getID())));
    ASSERT_NE(menu, nullptr);
    menu->setResolution(DVDResolution720x576at25i);
    auto* button = dynamic_cast<DVDButton*>(f.project->getObjectByID(menu->createButton()));
    auto* empty = dynamic_cast<DVDButton*>(f.project->getObjectByID(menu->createButton()));
    ASSERT_TRUE(button && empty);
    QFont font(QStringLiteral("Sans"));
    font.setPointSizeF(24);
    const DVDStyledText text(QStringLiteral("Play"), QVariantMap{{kDVDFontAttribute, QVariant::fromValue(font)}});
    ASSERT_TRUE(button->setTextWithAttrString(text));

    DVDButtonTextScalePAL_Converter converter;
    converter.postApplyProperties(f.disk);
    converter.postApplyProperties(menu);
    EXPECT_EQ(converter.numberOfRecordedActions(), 1u);
    converter.postBuild();
    const QFont scaled = button->getText().attributesAt(0).value(kDVDFontAttribute).value<QFont>();
    EXPECT_FLOAT_EQ(float(scaled.pointSizeF()), 20.f); // 24 / 1.2, once
    EXPECT_TRUE(empty->getText().isEmpty());

    // An NTSC disc records nothing.
    f.disk->setNTSC(true);
    DVDButtonTextScalePAL_Converter ntsc;
    ntsc.postApplyProperties(f.disk);
    ntsc.postApplyProperties(menu);
    EXPECT_EQ(ntsc.numberOfRecordedActions(), 0u);
}

TEST(DVDVersionConverters, A4x3Menu1440x1080iBecomesLetterboxed)
{
    DiscFixture f;
    ASSERT_TRUE(f.disk->setDVDStandardVersion(2));
    MethodsFromInterfaceLayer ui(*f.project);
    auto* interlaced = dynamic_cast<DVDMenu*>(f.project->getObjectByID(ui.sendAddChild(f.disk->getDVDMenuArray()->getID())));
    auto* progressive = dynamic_cast<DVDMenu*>(f.project->getObjectByID(ui.sendAddChild(f.disk->getDVDMenuArray()->getID())));
    ASSERT_TRUE(interlaced && progressive);
    ASSERT_TRUE(interlaced->setResolution(DVDResolution1440x1080at2997i));
    ASSERT_TRUE(interlaced->setDisplayMode(0));
    progressive->setResolution(QStringLiteral("DVDResolution1440x1080at2997p"));
    progressive->setDisplayMode(0);
    const bool progressiveIs1440i = progressive->getResolutionSpec() && progressive->getResolutionSpec()->width() == 1440 &&
                                    !progressive->getResolutionSpec()->isProgressive();

    DVD1440x1080i_4x3Correction converter;
    ASSERT_TRUE(converter.handlesObject(f.disk));
    converter.postApplyProperties(f.disk);
    converter.postBuild();
    EXPECT_EQ(interlaced->getDisplayMode(), 2u);
    if (!progressiveIs1440i)
        EXPECT_EQ(progressive->getDisplayMode(), 0u);
}

TEST(DVDVersionConverters, AllocationIsStoppedDuringTheBuildAndStartedAtTheEnd)
{
    DiscFixture f;
    DSLDisk* layer = f.disk->getDVDSpecificationLayerDisk();
    ASSERT_NE(layer, nullptr);
    ASSERT_TRUE(layer->isObserving());
    DVDVideoTitleSet_DisableAllocation converter;
    converter.preApplyProperties(f.disk, QVariant());
    EXPECT_FALSE(layer->isObserving());
    converter.postBuild();
    EXPECT_TRUE(layer->isObserving());
}

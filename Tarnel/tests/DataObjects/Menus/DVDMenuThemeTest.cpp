// Themes and styles on whole menus: the match policies on buttons, text objects and drop zones, one
// undo step per application, layouts and guides converted between resolutions, the standard a
// captured look needs, the text-object position correction, and a menu captured, saved as a theme
// bundle, read back and applied to a fresh menu; one kind of a menu's look taken as a style of its own.
#include "../BuilderTestSupport.h"
#include "../PlistutilSupport.h"
#include "../Assets/AssetTestKinds.h"
#include "MenuTestSupport.h"

#include "CoreUtils/QAVThemes/QAVStyle.h"
#include "CoreUtils/QAVThemes/QAVTheme.h"
#include "CoreUtils/QAVThemes/QAVThemeManager.h"
#include "DVDStandard/DVDResolutionNames.h"
#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDProjectStore.h"
#include "DataObjects/Menus/DVDButton.h"
#include "DataObjects/Menus/DVDButtonArray.h"
#include "DataObjects/Menus/DVDButtonTheme.h"
#include "DataObjects/Menus/DVDColorRecords.h"
#include "DataObjects/Menus/DVDGuide.h"
#include "DataObjects/Menus/DVDMenu.h"
#include "DataObjects/Menus/DVDMenuTransition.h"
#include "DataObjects/Menus/DVDStyleSettingSupport.h"
#include "DataObjects/adapter/DVDAssetFolderInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "DataObjects/adapter/DVDThemeInterface.h"
#include "ErrorManagement/DVDErrorContext.h"
#include "support/ScopedElementFolders.h"
#include "support/ScopedGuiApplication.h"

#include <QDebug>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct ThemeFixture : stream_test::StreamFixture {
    explicit ThemeFixture(bool ntsc = true) : ui(*project), disc(*project)
    {
        disk->setNTSC(ntsc);
        settle();
    }
    void settle()
    {
        Platform::EndOfTurnQueue::instance().drain();
        undo->removeAllActions();
        DVDErrorContext::currentErrorContext().clear();
    }
    DVDMenuArray* folder() const { return dynamic_cast<DVDMenuArray*>(disk->getDVDMenuArray()); }
    DVDMenu* newMenu()
    {
        auto* menu = dynamic_cast<DVDMenu*>(project->getObjectByID(ui.sendAddChild(folder()->getID())));
        settle();
        return menu;
    }
    enum Kind { kButton, kText, kDropZone };
    DVDButton* add(DVDMenu* menu, const QString& name, const QRectF& rect, Kind kind = kButton)
    {
        DVDButtonArray* buttons = menu->getButtonArray();
        std::shared_ptr<DVDButton> b = kind == kText       ? buttons->createTextChild()
                                       : kind == kDropZone ? buttons->createDropZoneChild()
                                                           : buttons->createDVDButtonChild();
        if (!b || buttons->addCreatedChild(b) == Tarnelobject::kNotFound)
            return nullptr;
        b->setRect(rect);
        b->setName(name);
        return b.get();
    }
    // A menu with two linked buttons and a left-aligned text object.
    DVDMenu* sourceMenu()
    {
        DVDMenu* menu = newMenu();
        DVDButton* play = add(menu, "Play", QRectF(100, 100, 120, 60));
        DVDButton* scenes = add(menu, "Scenes", QRectF(100, 300, 120, 60));
        DVDButton* title = add(menu, "Title", QRectF(80, 20, 40, 30), kText);
        play->setNavDown(scenes->getID());
        scenes->setNavUp(play->getID());
        title->setTextPosition(DVDButton::kTextLeft);
        settle();
        return menu;
    }

    ScopedDefaults defaults{{{QStringLiteral("TransitionDefaultType"), QVariant()},
                             {QStringLiteral("TransitionDefaultDuration"), QVariant()},
                             {QStringLiteral("DefaultMenuAutoAssignNavigation"), false},
                             {QStringLiteral("DefaultMenuAutoAssignButtonReading"), QVariant()}}};
    MethodsFromInterfaceLayer ui;
    DVDDiskInterface disc;
};

std::vector<DVDOID> plainButtonIDs(const DVDMenu* menu)
{
    std::vector<DVDOID> ids;
    for (uint32_t i = 0; i < menu->getNumDVDButtons(); ++i)
        ids.push_back(menu->getDVDButton(i)->getID());
    return ids;
}

QStringList childNames(const DVDMenu* menu)
{
    QStringList names;
    for (uint32_t i = 0; i < menu->getNumButtons(); ++i)
        names << menu->getButton(i)->getName();
    return names;
}

DVDButton* named(const DVDMenu* menu, const QString& name)
{
    for (uint32_t i = 0; i < menu->getNumButtons(); ++i)
        if (menu->getButton(i)->getName() == name)
            return menu->getButton(i);
    return nullptr;
}

QVariantMap styleOf(const QVariantMap& theme, const char* name)
{
    return theme.value("Styles").toMap().value(name).toMap();
}

QVariantMap layoutStyle(const QVariantList& placements, const QVariantList& guides, const QString& resolution)
{
    return {{"LayoutStyle_ButtonPlacement", QVariantMap{{"LayoutStyle_ButtonPlacement", placements}}},
            {"GuideStyle_GuideSetting", QVariantMap{{"GuideStyle_GuideSetting", guides}}},
            {"MenuStyle_Resolution", resolution}};
}

} // namespace

TEST(DVDMenuTheme, MatchPoliciesOnButtonsTextObjectsAndIDs)
{
    ScopedGuiApplication app;
    ThemeFixture f;
    DVDMenu* source = f.sourceMenu();
    const QVariantMap theme = source->createThemeDictionary();
    ASSERT_EQ(styleOf(theme, "StyleName_Layout").value("LayoutStyle_ButtonPlacement").toMap()
                  .value("LayoutStyle_ButtonPlacement").toList().size(), 2);

    // Policy 2 adds a button per entry each time; text objects are always merged by name.
    DVDMenu* added = f.newMenu();
    added->applyTheme(theme, 2, true, false);
    added->applyTheme(theme, 2, true, false);
    EXPECT_EQ(added->getNumDVDButtons(), 4u);
    EXPECT_EQ(added->getNumTextObjects(), 1u);
    EXPECT_EQ(added->getTextObject(0)->getName(), "Title");

    // Policy 1 keeps the matched buttons (same ids), in the theme's order, the text object in front.
    DVDMenu* kept = f.newMenu();
    kept->applyTheme(theme, 1, true, true);
    EXPECT_EQ(childNames(kept), (QStringList{"Title", "Play", "Scenes"}));
    const std::vector<DVDOID> first = plainButtonIDs(kept);
    kept->getButtonArray()->moveChildFrom(2, 1); // Scenes before Play
    kept->applyTheme(theme, 1, true, true);
    EXPECT_EQ(plainButtonIDs(kept), first);
    EXPECT_EQ(childNames(kept), (QStringList{"Title", "Play", "Scenes"}));
    // Navigation is linked by name between the placed buttons.
    EXPECT_EQ(named(kept, "Play")->getNavDown(), named(kept, "Scenes")->getID());
    EXPECT_EQ(named(kept, "Scenes")->getNavUp(), named(kept, "Play")->getID());
    EXPECT_EQ(named(kept, "Play")->getNavUp(), 0u);

    // Policy 0 replaces them with new objects; another policy leaves them alone.
    kept->applyTheme(theme, 0, true, true);
    const std::vector<DVDOID> replaced = plainButtonIDs(kept);
    ASSERT_EQ(replaced.size(), 2u);
    for (DVDOID id : replaced)
        EXPECT_EQ(std::count(first.begin(), first.end(), id), 0);
    named(kept, "Play")->setRect(QRectF(500, 400, 40, 40));
    kept->applyTheme(theme, 7, true, true);
    EXPECT_EQ(plainButtonIDs(kept), replaced);
    EXPECT_EQ(named(kept, "Play")->getRect(), QRectF(500, 400, 40, 40));
    // A full theme leaves its id behind; a single style does not.
    EXPECT_EQ(kept->getLastAppliedTheme(), theme.value("ThemeID").toString());
}

TEST(DVDMenuTheme, NewButtonsAndTextObjectsComeInTheMenusStyles)
{
    ScopedGuiApplication app;
    ThemeFixture f;
    f.defaults.set("DefaultMenuButtonWidth", 150);
    f.defaults.set("DefaultMenuButtonHeight", 90);
    DVDMenuInterface menus(*f.project);
    DVDThemeInterface looks(*f.project);
    const auto made = [&](DVDOID id) { return dynamic_cast<DVDButton*>(f.project->getObjectByID(id)); };

    // A menu without a style of its own gives new buttons the user's default size.
    DVDMenu* plain = f.newMenu();
    DVDButton* first = made(menus.createMenuButton(plain->getID()));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getRect().size(), QSizeF(150, 90));

    DVDMenu* source = f.newMenu();
    DVDButton* look = f.add(source, "Look", QRectF(100, 100, 120, 60));
    DVDButton* caption = f.add(source, "Caption", QRectF(80, 20, 40, 30), ThemeFixture::kText);
    ASSERT_TRUE(look->setHasShadowWithValue(true));
    ASSERT_TRUE(look->setTextPosition(DVDButton::kTextLeft));
    ASSERT_TRUE(look->setGroup(2));
    ASSERT_TRUE(caption->setRotationWithValue(0.125f));
    f.settle();
    DVDMenu* target = f.newMenu();
    looks.applyTheme(target->getID(), *looks.getTheme(look->getID(), 103));
    looks.applyTheme(target->getID(), *looks.getTheme(caption->getID(), 102));
    f.settle();
    // Applying the styles to the menu touches none of its objects; what is made from now on takes them.
    EXPECT_EQ(target->getNumButtons(), 0u);

    DVDButton* button = made(menus.createMenuButton(target->getID()));
    DVDButton* text = made(menus.createMenuTextObject(target->getID()));
    DVDButton* zone = made(menus.createMenuDropZone(target->getID()));
    ASSERT_TRUE(button && text && zone);
    EXPECT_TRUE(button->getHasShadow());
    EXPECT_EQ(button->getTextPositionAsEnum(), DVDButton::kTextLeft);
    EXPECT_EQ(button->getGroup(), 2);
    EXPECT_NEAR(button->getRect().width(), 120, 1e-3);
    EXPECT_NEAR(button->getRect().height(), 60, 1e-3);
    EXPECT_NEAR(text->getRotation(), 0.125f, 1e-6);
    EXPECT_FLOAT_EQ(button->getRotation(), 0.0f) << "a button takes the button style only";
    // A drop zone takes no style when it is made.
    EXPECT_FALSE(zone->getHasShadow());
    EXPECT_EQ(zone->getRect().size(), QSizeF(100, 100));

    // The look comes with the object: one undo takes the new button away, redo brings it back styled.
    f.settle();
    const uint32_t frame = f.project->getUndoManager()->openUndoFrame();
    menus.createMenuButton(target->getID());
    f.project->getUndoManager()->closeUndoFrame(frame);
    Platform::EndOfTurnQueue::instance().drain();
    ASSERT_EQ(target->getNumDVDButtons(), 2u);
    f.undo->undo();
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(target->getNumDVDButtons(), 1u);
    f.undo->redo();
    Platform::EndOfTurnQueue::instance().drain();
    ASSERT_EQ(target->getNumDVDButtons(), 2u);
    EXPECT_TRUE(target->getDVDButton(1)->getHasShadow());
}

TEST(DVDMenuTheme, OneUndoRevertsAWholeApplicationAndRedoRepeatsIt)
{
    ScopedGuiApplication app;
    ThemeFixture f;
    DVDMenu* source = f.sourceMenu();
    source->getPalette()->setColorAtIndex(3, 0x00AABBCC);
    f.settle();
    QVariantMap theme = source->createThemeDictionary();
    theme.insert("ThemeID", "theme-1");
    DVDMenu* target = f.newMenu();
    const std::string before = savedText(target->saveToDictionary());

    auto message = DVDMessage::createDVDMessage(DVDMenu::kApplyThemeMessage, 0, target->getID());
    message->appendNSDictionaryValue(theme);
    message->appendUInt32Value(1);
    message->appendBoolValue(true);
    message->appendBoolValue(true);
    EXPECT_TRUE(target->handleDirectMessages(message.get()));
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(target->getNumDVDButtons(), 2u);
    EXPECT_EQ(target->getPalette()->getColorAtIndex(3), 0x00AABBCCu);
    EXPECT_EQ(target->getLastAppliedTheme(), "theme-1");
    const std::string after = savedText(target->saveToDictionary());

    f.undo->undo();
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(savedText(target->saveToDictionary()), before);
    EXPECT_FALSE(f.undo->canUndo());
    f.undo->redo();
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(target->getNumDVDButtons(), 2u);
    EXPECT_EQ(target->getLastAppliedTheme(), "theme-1");
    EXPECT_EQ(target->getPalette()->getColorAtIndex(3), 0x00AABBCCu);
    EXPECT_EQ(childNames(target), (QStringList{"Title", "Play", "Scenes"}));
    (void)after;
}

// A theme message may leave out the policy and the flags: it then applies as with policy 2, adding
// new objects and keeping the old ones.
TEST(DVDMenuTheme, AThemeMessageWithoutItsOptionalValuesTakesTheDefaults)
{
    ScopedGuiApplication app;
    ThemeFixture f;
    DVDMenu* source = f.sourceMenu();
    f.settle();
    QVariantMap theme = source->createThemeDictionary();
    theme.insert("ThemeID", "theme-1");
    DVDMenu* spelledOut = f.newMenu();
    DVDMenu* bare = f.newMenu();
    auto full = DVDMessage::createDVDMessage(DVDMenu::kApplyThemeMessage, 0, spelledOut->getID());
    full->appendNSDictionaryValue(theme);
    full->appendUInt32Value(2);
    full->appendBoolValue(true);
    full->appendBoolValue(false);
    EXPECT_TRUE(spelledOut->handleDirectMessages(full.get()));
    auto dictionaryOnly = DVDMessage::createDVDMessage(DVDMenu::kApplyThemeMessage, 0, bare->getID());
    dictionaryOnly->appendNSDictionaryValue(theme);
    EXPECT_TRUE(bare->handleDirectMessages(dictionaryOnly.get()));
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(bare->getLastAppliedTheme(), "theme-1");
    EXPECT_EQ(bare->getNumDVDButtons(), spelledOut->getNumDVDButtons());
    EXPECT_GT(bare->getNumDVDButtons(), 0u);
    EXPECT_EQ(childNames(bare), childNames(spelledOut));
}

TEST(DVDMenuTheme, LayoutMadeAtNTSCSizePlacesButtonsAndGuidesOnAPALMenu)
{
    ScopedGuiApplication app;
    ThemeFixture f(false);
    DVDMenu* menu = f.newMenu();
    ASSERT_EQ(menu->getResolution(), DVDResolution720x576at25i);
    const QVariantList placements{QVariantMap{{"Name", "A"}, {"ButtonStyle", QVariantMap()}, {"X", 360}, {"Y", 240}},
                                  QVariantMap{{"Name", "B"}, {"ButtonStyle", QVariantMap()}, {"X", 180}, {"Y", 120}}};
    const QVariantList guides{QVariantMap{{"Offset", 240.0}, {"Type", "H"}}, QVariantMap{{"Offset", 100.0}, {"Type", "V"}}};
    menu->applyStyle(layoutStyle(placements, guides, DVDResolution720x480at2997i), kQAVStyleLayout, 1, true, true);

    ASSERT_EQ(menu->getNumDVDButtons(), 2u);
    EXPECT_NEAR(named(menu, "A")->getCenter().x(), 360, 0.5);
    EXPECT_NEAR(named(menu, "A")->getCenter().y(), 288, 0.5);
    EXPECT_NEAR(named(menu, "B")->getCenter().y(), 144, 0.5);
    ASSERT_EQ(menu->numGuides(), 2u);
    EXPECT_TRUE(menu->guideAtIndex(0)->isHorizontal());
    EXPECT_FLOAT_EQ(menu->guideAtIndex(0)->getOffset(), 288.0f);
    EXPECT_FALSE(menu->guideAtIndex(1)->isHorizontal());
    EXPECT_FLOAT_EQ(menu->guideAtIndex(1)->getOffset(), 100.0f);
    // A single style keeps the resolution and leaves no theme id.
    EXPECT_EQ(menu->getResolution(), DVDResolution720x576at25i);
    EXPECT_TRUE(menu->getLastAppliedTheme().isEmpty());

    // Guides of a guide style are taken as they are.
    menu->applyStyle({{"GuideStyle_GuideSetting", QVariantMap{{"GuideStyle_GuideSetting", guides}}}}, kQAVStyleGuide, 1,
                     true, true);
    ASSERT_EQ(menu->numGuides(), 2u);
    EXPECT_FLOAT_EQ(menu->guideAtIndex(0)->getOffset(), 240.0f);
}

// A button the layout makes for an entry the menu lacks is styled, placed and named before it goes into
// the menu: whoever hears it arrive (an open editor, the outline) sees it as the layout made it. Under
// policy 2 a second button of a kept one's name is made beside it, whole as well.
TEST(DVDMenuTheme, ButtonsALayoutMakesArriveStyledPlacedAndNamed)
{
    ScopedGuiApplication app;
    ThemeFixture f;
    DVDMenu* menu = f.newMenu();
    ASSERT_TRUE(f.add(menu, "A", QRectF(10, 10, 40, 20)));
    f.settle();
    struct Arrival {
        QString name;
        QPointF center;
    };
    struct Tracer : DVDMessageTracer {
        explicit Tracer(DVDProject* p) : project(p) {}
        void willSendMessage(DVDMessageDispatcher*, DVDMessage* m) override
        {
            if (m->getMessageType() != eMESSAGE_CHILD_ADDED)
                return;
            if (auto* b = dynamic_cast<DVDButton*>(project->getObjectByID(m->getUInt64Value(1))))
                arrived.push_back({b->getName(), b->getCenter()});
        }
        DVDProject* project;
        std::vector<Arrival> arrived;
    };
    auto tracer = std::make_shared<Tracer>(f.project.get());
    DVDMessageDispatcher::setMessageTracer(tracer);
    const QVariantList placements{QVariantMap{{"Name", "A"}, {"ButtonStyle", QVariantMap()}, {"X", 360}, {"Y", 240}},
                                  QVariantMap{{"Name", "B"}, {"ButtonStyle", QVariantMap()}, {"X", 180}, {"Y", 120}}};
    menu->applyStyle(layoutStyle(placements, {}, DVDResolution720x480at2997i), kQAVStyleLayout, 2, true, false);
    DVDMessageDispatcher::setMessageTracer(nullptr);
    Platform::EndOfTurnQueue::instance().drain();

    ASSERT_EQ(tracer->arrived.size(), 2u);
    for (const Arrival& a : tracer->arrived) {
        SCOPED_TRACE(a.name.toStdString());
        const QVariantMap entry = placements.at(a.name.startsWith('B') ? 1 : 0).toMap();
        EXPECT_NEAR(a.center.x(), entry.value("X").toDouble(), 0.5);
        EXPECT_NEAR(a.center.y(), entry.value("Y").toDouble(), 0.5);
    }
    EXPECT_TRUE(tracer->arrived[0].name.startsWith('A')) << tracer->arrived[0].name.toStdString();
    EXPECT_EQ(tracer->arrived[1].name, "B");
    ASSERT_EQ(menu->getNumDVDButtons(), 3u);
    // The names the buttons keep are the ones they arrived with.
    std::vector<QString> names;
    for (uint32_t i = 0; i < menu->getButtonArray()->getNumChildren(); ++i)
        names.push_back(menu->getButtonArray()->getChildObj(i)->getName());
    EXPECT_NE(std::find(names.begin(), names.end(), tracer->arrived[0].name), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), QString("B")), names.end());
}

TEST(DVDMenuTheme, LayoutDefaultButtonAloneAndEmptyPlacementWithDeleteOld)
{
    ScopedGuiApplication app;
    ThemeFixture f;
    DVDMenu* menu = f.sourceMenu();
    const DVDOID scenes = named(menu, "Scenes")->getID();
    menu->applyStyle({{"LayoutStyle_DefaultButton", QVariantMap{{"LayoutStyle_DefaultButton", "Scenes"}}}},
                     kQAVStyleLayout, 1, true, true);
    EXPECT_EQ(menu->getButtonArray()->getDefaultButton(), scenes);
    EXPECT_EQ(menu->getNumDVDButtons(), 2u);
    // A transition setting alone changes nothing.
    menu->applyStyle({{"LayoutStyle_Transition", QVariantMap{{"LayoutStyle_Transition", QVariantList()}}}},
                     kQAVStyleLayout, 1, true, true);
    EXPECT_EQ(menu->getNumDVDButtons(), 2u);
    // An empty placement list with deleteOld removes every plain button, not the text object.
    menu->applyStyle({{"LayoutStyle_ButtonPlacement", QVariantMap{{"LayoutStyle_ButtonPlacement", QVariantList()}}}},
                     kQAVStyleLayout, 1, true, true);
    EXPECT_EQ(menu->getNumDVDButtons(), 0u);
    EXPECT_EQ(menu->getNumTextObjects(), 1u);
}

TEST(DVDMenuTheme, EmptyTextListRemovesTextObjectsOnlyWhenDeleteOldIsAsked)
{
    ScopedGuiApplication app;
    ThemeFixture f;
    DVDMenu* menu = f.sourceMenu();
    f.add(menu, "Zone", QRectF(400, 300, 100, 100), ThemeFixture::kDropZone);
    const QVariantMap style{{"MenuStyle_TextFields", QVariantMap{{"MenuStyle_TextFields", QVariantList()}}},
                            {"MenuStyle_DropZones", QVariantMap()}};
    menu->applyStyle(style, kQAVStyleMenu, 2, true, false);
    EXPECT_EQ(menu->getNumTextObjects(), 1u);
    EXPECT_EQ(menu->getNumDropZones(), 1u);
    menu->applyStyle(style, kQAVStyleMenu, 1, true, true);
    EXPECT_EQ(menu->getNumTextObjects(), 0u);
    EXPECT_EQ(menu->getNumDropZones(), 0u);
    EXPECT_EQ(menu->getNumDVDButtons(), 2u);
}

TEST(DVDMenuTheme, MoreButtonsThanAStandardMenuAllowsNeedHD)
{
    ScopedGuiApplication app;
    ThemeFixture f;
    ASSERT_TRUE(f.disc.setDVDStandardVersion(2));
    DVDMenu* menu = f.newMenu();
    ASSERT_TRUE(menu->setDisplayMode(0));
    for (int i = 0; i < 36; ++i)
        ASSERT_NE(f.add(menu, QStringLiteral("B%1").arg(i), QRectF(10 + 15 * (i % 12), 10 + 40 * (i / 12), 12, 12)),
                  nullptr);
    auto standard = [&] { return menu->createLayoutStyleDictionary().value("DVDStandard").toString(); };
    EXPECT_EQ(standard(), "DVDStandard_SD_or_HD");
    ASSERT_NE(f.add(menu, "B36", QRectF(10, 200, 12, 12)), nullptr);
    EXPECT_EQ(menu->getNumDVDButtons(), 37u);
    EXPECT_EQ(standard(), "DVDStandard_HD_only");
    EXPECT_EQ(menu->createThemeDictionary().value("DVDStandard").toString(), "DVDStandard_HD_only");
}

TEST(DVDMenuTheme, TextObjectPositionDoesNotDependOnItsWidth)
{
    ScopedGuiApplication app;
    ThemeFixture f;
    DVDMenu* source = f.newMenu();
    DVDButton* wide = f.add(source, "Caption", QRectF(80, 50, 40, 20), ThemeFixture::kText);
    ASSERT_TRUE(wide->setTextPosition(DVDButton::kTextLeft));
    f.settle();
    ASSERT_NEAR(wide->getCenter().x(), 100, 1e-3);
    const QVariantMap menuStyle = styleOf(source->createThemeDictionary(), "StyleName_Menu");
    const QVariantList texts = menuStyle.value("MenuStyle_TextFields").toMap().value("MenuStyle_TextFields").toList();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_DOUBLE_EQ(texts[0].toMap().value("X").toDouble(), 84.0);

    // Applied (current template version) to a left-aligned text object 20 wide: its left edge stays at 80.
    DVDMenu* target = f.newMenu();
    DVDButton* narrow = f.add(target, "Caption", QRectF(300, 300, 20, 20), ThemeFixture::kText);
    ASSERT_TRUE(narrow->setTextPosition(DVDButton::kTextLeft));
    f.settle();
    target->applyStyle(menuStyle, kQAVStyleMenu, 1, true, true);
    ASSERT_EQ(target->getNumTextObjects(), 1u);
    EXPECT_EQ(target->getTextObject(0), narrow);
    EXPECT_NEAR(narrow->getCenter().x(), 90, 0.5);
    EXPECT_NEAR(narrow->getRect().left(), 80, 0.5);
}

namespace {

// The theme manager's dialogs, answered by nobody.
class QAVThemeManagerUIForTests : public QAVThemeManagerUI {
public:
    void startProgressDialogNoCancelButton() override {}
    void setProgressToBarberPole() override {}
    void setProgressText1(const QString&) override {}
    void setProgressText2(const QString&) override {}
    void stopProgressDialog() override {}
    void showErrorDialog(const QString& message) override { ADD_FAILURE() << message.toStdString(); }
};

// One row per property that a theme carries from menu to menu.
std::vector<std::pair<std::string, QVariant>> lookOf(DVDMenu* menu)
{
    std::vector<std::pair<std::string, QVariant>> rows;
    auto add = [&rows](const std::string& name, const QVariant& value) { rows.emplace_back(name, value); };
    auto assetPath = [menu](DVDOID id) {
        const auto* a = dynamic_cast<const DVDAsset*>(menu->getProject()->getObjectByID(id));
        return a ? QFileInfo(a->getAssetFileName()).fileName() : QString();
    };
    add("background", assetPath(menu->getActualPictureAsset()));
    add("audio count", menu->getNumAudioAssets());
    add("audio", menu->getNumAudioAssets() ? assetPath(menu->getAudioAssetIDAtIndex(0)) : QString());
    add("display mode", menu->getDisplayMode());
    add("resolution", menu->getResolution());
    for (uint32_t i = 0; i < 16; ++i)
        add("palette " + std::to_string(i), menu->getPalette()->getColorAtIndex(i));
    add("normal colours", QAVMenuStyle::getColorInfo(menu->getColorInfo()));
    add("highlight colours", QAVMenuStyle::getColorSettings(menu).value("Data").toMap().value("Set1"));
    for (const char* name : {"ShadowAngle", "ShadowOpacity", "ShadowRadius", "ShadowOffset", "ShadowColor",
                             "OverlayEncoding", "isSingleFieldBG", "MotionDuration", "MenuEndState"})
        add(name, menu->getPropertyByNameC(Tarnelobject::kInspectList, name)->currentValueForMessage());
    add("transition", menu->getTransition()->createTransitionStyleSettingDictionary());
    // Children by name: text objects go in front of the buttons, whatever their place in the source.
    QStringList names = childNames(menu);
    names.sort();
    for (const QString& name : std::as_const(names)) {
        const DVDButton* b = named(menu, name);
        const std::string key = name.toStdString() + " ";
        add(key + "kind", b->isTextOnlyButton() ? "text" : b->isDropZone() ? "zone" : "button");
        // A text object keeps its aligned edge (left here), whatever the width of its box.
        add(key + "place", b->isTextOnlyButton() ? QVariant(b->getRect().left()) : QVariant(b->getCenter()));
        add(key + "text", b->getText().string());
        add(key + "down", QAVLayoutStyle::getButtonName(b->getNavDown(), menu->getButtonArray()));
        add(key + "style", b->isDVDButton() ? DVDButtonTheme::createButtonStyleDictionary(*b)
                                            : DVDButtonTheme::createTextStyleDictionary(*b));
    }
    add("default button", QAVLayoutStyle::getButtonName(menu->getButtonArray()->getDefaultButton(), menu->getButtonArray()));
    add("guides", QAVGuideStyle::guideSettingOfMenu(menu));
    return rows;
}

} // namespace

TEST(DVDMenuTheme, CapturedMenuSavedAsThemeAndAppliedToAFreshMenuLooksTheSame)
{
    ScopedGuiApplication app;
    ScopedElementFolders folders;
    QTemporaryDir media;
    ThemeFixture f;
    ClipTestAsset::registerKind();
    const auto parseLimit = DVDStyleSettingSupport::assetParseLimit;
    DVDStyleSettingSupport::assetParseLimit = std::chrono::milliseconds(50);

    // The source menu: a picture background, audio, two buttons with texts, a text object, a
    // transition, colours, shadow and guides.
    QImage picture(720, 480, QImage::Format_RGB32);
    picture.fill(QColor(20, 40, 200));
    const QString backgroundPath = media.filePath("back.bmp");
    ASSERT_TRUE(picture.save(backgroundPath));
    const QString audioPath = writeClip(media.filePath("tune.clip"), "audio 54054000");
    DVDAssetFolderInterface assets(*f.project);
    DVDOID background = 0, audio = 0, unused = 0;
    assets.newAssetInMainFolder(backgroundPath, &background, &unused, 0, 0, false);
    assets.newAssetInMainFolder(audioPath, &audio, &unused, 0, 0, false);
    ASSERT_TRUE(isValidOID(background));
    ASSERT_TRUE(isValidOID(audio));

    DVDMenu* source = f.sourceMenu();
    ASSERT_TRUE(source->setVideoAsset(background));
    ASSERT_TRUE(source->addAudioAsset(audio, -1));
    const QVariantMap look{{kDVDFontAttribute, QFont("Courier", 30)}, {kDVDForegroundColorAttribute, QColor(255, 0, 0)}};
    ASSERT_TRUE(named(source, "Play")->setTextWithAttrString(DVDStyledText("Play movie", look)));
    ASSERT_TRUE(named(source, "Title")->setTextWithAttrString(DVDStyledText("My trip", look)));
    ASSERT_TRUE(source->setTransitionMode(DVDTransition::kModeStill));
    source->getPalette()->setColorAtIndex(5, 0x00123456);
    ASSERT_TRUE(source->setShadowValue("ShadowRadius", 9.0f));
    source->setDefaultButton(named(source, "Scenes")->getID());
    source->newGuideWithIndex(-1)->setOffset(120);
    f.settle();
    const auto expected = lookOf(source);

    // Saved through the theme manager as a self-contained bundle; plistutil reads its description.
    QAVThemeManager manager(std::make_shared<QAVThemeManagerUIForTests>());
    const QAVThemePtr theme = QAVTheme::createTempQAVThemeWithDictionary(source->createThemeDictionary());
    ASSERT_EQ(manager.saveAndAddThemeToThemeManager(theme, "Round trip", QImage(), true, true),
              QAVThemeManager::kSaveSucceeded);
    const QString bundle = theme->getBundlePath();
    const QVariantMap description =
        plistutilRead(bundle + "/Contents/Resources/English.lproj/Description.plist").toMap();
    EXPECT_EQ(description.value("Type").toString(), "Theme");
    EXPECT_EQ(description.value("DVDStandard").toString(), "DVDStandard_SD_or_HD");
    EXPECT_TRUE(description.value("Styles").toMap().contains("StyleName_Layout"));
    const QAVThemePtr read = QAVTheme::createQAVThemeFromFile(bundle, "Round trip", kQAVThemeLocationShared, nullptr);
    ASSERT_TRUE(read);

    // Applied to a fresh menu as the adapter does: one message, replacing.
    DVDMenu* target = f.newMenu();
    auto message = DVDMessage::createDVDMessage(DVDMenu::kApplyThemeMessage, 0, target->getID());
    message->appendNSDictionaryValue(read->getDictionary());
    message->appendUInt32Value(1);
    message->appendBoolValue(true);
    message->appendBoolValue(true);
    ASSERT_TRUE(target->handleDirectMessages(message.get()));
    f.settle();
    DVDStyleSettingSupport::assetParseLimit = parseLimit;

    const auto actual = lookOf(target);
    ASSERT_EQ(actual.size(), expected.size());
    auto shown = [](const QVariant& v) {
        QString text;
        QDebug(&text) << v;
        return text.toStdString();
    };
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(actual[i].second, expected[i].second)
            << expected[i].first << ": " << shown(actual[i].second) << " instead of " << shown(expected[i].second);
    EXPECT_EQ(target->getLastAppliedTheme(), read->getThemeID());

    // The project with the themed menu saves and reads back equal.
    QTemporaryDir dir;
    const QVariantMap saved = target->saveToDictionary();
    DVDProjectStore store(*f.project);
    ASSERT_TRUE(store.saveProjectData(dir.filePath("Themed")));
    ThemeFixture again;
    const auto data = DVDProjectStore::readProjectData(store.getPath());
    ASSERT_TRUE(data.has_value());
    DVDProjectStore reader(*again.project);
    ASSERT_TRUE(reader.loadProjectData(store.getPath(), *data));
    again.disk = again.project->getDisk();
    auto* menus = dynamic_cast<DVDMenuArray*>(again.disk->getDVDMenuArray());
    ASSERT_EQ(menus->getNumChildren(), 2u);
    EXPECT_EQ(withoutAssetLines(savedText(menus->getChildMenu(1)->saveToDictionary())),
              withoutAssetLines(savedText(saved)));
}

TEST(DVDMenuTheme, MenuSettingsAspectRatioAudioListAndBackgroundNotSet)
{
    ScopedGuiApplication app;
    QTemporaryDir media;
    ThemeFixture f;
    ClipTestAsset::registerKind();
    const auto parseLimit = DVDStyleSettingSupport::assetParseLimit;
    DVDStyleSettingSupport::assetParseLimit = std::chrono::milliseconds(50);
    DVDMenu* menu = f.newMenu();

    // Aspect ratios by exact name; anything else (a trailing blank too) is 4:3.
    const std::pair<const char*, uint32_t> ratios[] = {{"16:9", 2}, {"16:9PS", 1}, {"16:9PS_LB", 3}, {"16:9 ", 0}, {"4:3", 0}};
    for (const auto& [name, mode] : ratios) {
        menu->applyStyle({{"MenuStyle_AspectRatio", name}}, kQAVStyleMenu, 1, true, false);
        EXPECT_EQ(menu->getDisplayMode(), mode) << name;
    }

    // "notset" then an existing file: the menu's audio list takes no entry without an asset, so the
    // file's asset is the one entry; the same file applied again finds the same asset in the theme folder.
    const QString tune = writeClip(media.filePath("tune.clip"), "audio 54054000");
    const QVariantMap audio{{"MenuStyle_MultipleAudioAsset", QVariantMap{{"Data", QVariantList{"notset", tune}}}}};
    menu->applyStyle(audio, kQAVStyleMenu, 1, true, false);
    ASSERT_EQ(menu->getNumAudioAssets(), 1u);
    const DVDOID first = menu->getAudioAssetIDAtIndex(0);
    EXPECT_NE(first, 0u);
    menu->applyStyle(audio, kQAVStyleMenu, 1, true, false);
    ASSERT_EQ(menu->getNumAudioAssets(), 1u);
    EXPECT_EQ(menu->getAudioAssetIDAtIndex(0), first);
    // A list none of whose files exists leaves the audio as it is.
    menu->applyStyle({{"MenuStyle_MultipleAudioAsset", QVariantMap{{"Data", QVariantList{media.filePath("gone.clip")}}}}},
                     kQAVStyleMenu, 1, true, false);
    EXPECT_EQ(menu->getNumAudioAssets(), 1u);
    // A single "notset" audio empties the list.
    menu->applyStyle({{"MenuStyle_AudioAsset", QVariantMap{{"Data", "notset"}}}}, kQAVStyleMenu, 1, true, false);
    EXPECT_EQ(menu->getNumAudioAssets(), 0u);

    // A background of "notset" clears the background and leaves the visible layers.
    QImage picture(720, 480, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    ASSERT_TRUE(picture.save(media.filePath("back.bmp")));
    menu->applyStyle({{"MenuStyle_BackgroundAsset", QVariantMap{{"Path", media.filePath("back.bmp")}}}}, kQAVStyleMenu,
                     1, true, false);
    EXPECT_NE(menu->getActualPictureAsset(), 0u);
    const QString layers = menu->getPropertyByNameC(Tarnelobject::kInspectList, "Layers(AlwaysVisible)")->getStringRepresentation();
    menu->applyStyle({{"MenuStyle_BackgroundAsset", QVariantMap{{"Path", "notset"}, {"Layers", "(size:1 Data:ff )"}}}},
                     kQAVStyleMenu, 1, true, false);
    EXPECT_EQ(menu->getActualPictureAsset(), 0u);
    EXPECT_EQ(menu->getPropertyByNameC(Tarnelobject::kInspectList, "Layers(AlwaysVisible)")->getStringRepresentation(), layers);

    // A palette list shorter than 16 sets its entries only; a missing one clears all 16.
    menu->getPalette()->setColorAtIndex(9, 0x00102030);
    menu->applyStyle({{"MenuStyle_ColorSettings", QVariantMap{{"Data", QVariantMap{{"Palette", QVariantList{1u, 2u}}}}}}},
                     kQAVStyleMenu, 1, true, false);
    EXPECT_EQ(menu->getPalette()->getColorAtIndex(1), 2u);
    EXPECT_EQ(menu->getPalette()->getColorAtIndex(9), 0x00102030u);
    // A missing colour record sets every field to 0.
    EXPECT_EQ(menu->getColorInfo()->get(), 0u);
    DVDStyleSettingSupport::assetParseLimit = parseLimit;
}

// A theme's background and overlay dress every language of the menu that showed what the current
// language showed (or nothing), not the current language alone: the simulator and the disc read each
// language's own picture. A language given a picture of its own keeps it; one undo takes it all back.
TEST(DVDMenuTheme, ABackgroundReachesEveryLanguageThatSharedTheCurrentOnesPicture)
{
    ScopedGuiApplication app;
    QTemporaryDir media;
    ThemeFixture f;
    DVDMenu* menu = f.newMenu();
    for (int i = 0; i < 2; ++i) {
        f.disc.newLanguage(~0u);
        f.settle();
    }
    ASSERT_EQ(f.disc.getNumDiskLanguages(), 3u);
    const auto picture = [&](const char* name, Qt::GlobalColor colour) {
        QImage image(720, 480, QImage::Format_RGB32);
        image.fill(colour);
        EXPECT_TRUE(image.save(media.filePath(QLatin1String(name))));
        return media.filePath(QLatin1String(name));
    };
    const QString own = picture("own.bmp", Qt::red), back = picture("back.bmp", Qt::darkGreen),
                  overlay = picture("overlay.bmp", Qt::white);
    // The third language has a background of its own.
    DVDOID third = 0, unused = 0;
    DVDAssetFolderInterface(*f.project).newAssetInMainFolder(own, &third, &unused, 0, 0, false);
    ASSERT_NE(third, 0u);
    ASSERT_TRUE(menu->setVideoAsset(third, 2));
    f.settle();
    ASSERT_EQ(menu->getActualLanguageIndex(), 0u);

    auto message = DVDMessage::createDVDMessage(DVDMenu::kApplyThemeMessage, 0, menu->getID());
    message->appendNSDictionaryValue(QVariantMap{
        {"Type", "Theme"},
        {"Styles", QVariantMap{{"StyleName_Menu", QVariantMap{{"MenuStyle_BackgroundAsset", QVariantMap{{"Path", back}}},
                                                              {"MenuStyle_Overlay", QVariantMap{{"Path", overlay}}}}}}}});
    message->appendUInt32Value(1);
    message->appendBoolValue(false);
    message->appendBoolValue(false);
    ASSERT_TRUE(menu->handleDirectMessages(message.get()));
    Platform::EndOfTurnQueue::instance().drain();
    const DVDOID background = menu->getVideoAsset(), shown = menu->getSubpictureAsset();
    ASSERT_NE(background, 0u);
    ASSERT_NE(shown, 0u);
    EXPECT_EQ(menu->getVideoAssetWithLanguageIndex(0), background);
    EXPECT_EQ(menu->getVideoAssetWithLanguageIndex(1), background) << "the second language shared the first's";
    EXPECT_EQ(menu->getVideoAssetWithLanguageIndex(2), third) << "the third keeps its own";
    for (uint8_t n = 0; n < 3; ++n)
        EXPECT_EQ(menu->getSubpictureAssetWithLanguageIndex(n), shown) << int(n);

    f.undo->undo();
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(menu->getVideoAssetWithLanguageIndex(0), 0u);
    EXPECT_EQ(menu->getVideoAssetWithLanguageIndex(1), 0u);
    EXPECT_EQ(menu->getVideoAssetWithLanguageIndex(2), third);
    EXPECT_EQ(menu->getSubpictureAssetWithLanguageIndex(1), 0u);
}

TEST(DVDMenuTheme, ASingleKindAnswersNothingUntilTheRecordHoldsItsStyleAndKeepsTheRecordsFormat)
{
    ScopedGuiApplication app;
    ThemeFixture f(false);
    DVDMenu* menu = f.newMenu();
    ASSERT_NE(f.add(menu, "B1", QRectF(10, 10, 40, 20)), nullptr);
    const int32_t kinds[] = {kQAVStyleText, kQAVStyleButton, kQAVStyleMenu, kQAVStyleGuide, kQAVStyleLayout};
    for (const int32_t kind : kinds) {
        SCOPED_TRACE(kind);
        const bool held = menu->getTheme()->getStyleOfType(kind) != nullptr;
        const QAVThemePtr single = menu->getThemeDictionaryOfType(kind);
        EXPECT_EQ(single != nullptr, held);
        EXPECT_EQ(menu->getTheme()->getStyleOfType(kind) != nullptr, held) << "asking made no style of the record";
    }
    // Once captured, the single kind is the record's style, updated from the menu.
    (void)menu->createThemeDictionary();
    const QAVThemePtr layout = menu->getThemeDictionaryOfType(kQAVStyleLayout);
    ASSERT_NE(layout, nullptr);
    EXPECT_FALSE(layout->isTheme());
    ASSERT_NE(layout->getStyleOfType(kQAVStyleLayout), nullptr);
    EXPECT_EQ(layout->getStyleOfType(kQAVStyleMenu), nullptr);
    EXPECT_EQ(menu->getThemeDictionaryOfType(0), nullptr);

    // A single kind of a PAL-only theme is PAL-only too, and reads the theme's version.
    const QAVThemePtr pal = QAVTheme::createTempQAVThemeWithDictionary(
        {{"Type", "Theme"}, {"Format", "PAL"}, {"Version", 2.0},
         {"Styles", QVariantMap{{"StyleName_Layout", layout->getStyleOfType(kQAVStyleLayout)->getDictionary()}}}});
    const QAVThemePtr palLayout = pal->makeStyleFromTheme(kQAVStyleLayout);
    ASSERT_NE(palLayout, nullptr);
    EXPECT_TRUE(palLayout->hasPALContent());
    EXPECT_FALSE(palLayout->hasNTSCContent());
    EXPECT_EQ(palLayout->getDictionary().value("Version"), pal->getDictionary().value("Version"));
    EXPECT_EQ(palLayout->getDictionary().value("DVDStandard").toString(),
              layout->getStyleOfType(kQAVStyleLayout)->getDictionary().value("DVDStandard").toString());
}

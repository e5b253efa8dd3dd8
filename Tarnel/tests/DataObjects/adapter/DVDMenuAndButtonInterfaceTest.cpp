// The menu and button adapters on a real disc: the kinds of elements counted apart, deleting and
// moving elements that are not there, the texts of text objects joined, the default spec, menu
// thumbnails drawn down from a full-size render, the packing of a button's stream settings, the
// bounds of several buttons, and the rounding of measured button text.
#include "DataObjects/adapter/DVDButtonInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"

#include "CoreUtils/ImageUtils/QAVImageRep.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "DVDStandard/DVDStandard.h"
#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/KorrelUndoManager.h"
#include "DataObjects/Menus/DVDButton.h"
#include "DataObjects/Menus/DVDButtonArray.h"
#include "DataObjects/Menus/DVDMenu.h"
#include "Graphics/ImageRep.h"

#include "../../support/ScopedGuiApplication.h"
#include "../Menus/MenuTestSupport.h"
#include "../ModelTestSupport.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

struct MenuAdapterFixture : stream_test::StreamFixture {
    MenuAdapterFixture() : menus(*project), buttons(*project), ui(*project)
    {
        auto* folder = dynamic_cast<DVDMenuArray*>(disk->getDVDMenuArray());
        menu = dynamic_cast<DVDMenu*>(project->getObjectByID(ui.sendAddChild(folder->getID())));
        Platform::EndOfTurnQueue::instance().drain();
        undo->removeAllActions();
    }
    ScopedDefaults defaults{{{QStringLiteral("VEZIMenuMotionDuration"), QVariant()},
                             {QStringLiteral("DefaultMenuCanvasBGColor"), QVariant()},
                             {QStringLiteral("TransitionDefaultType"), QVariant()},
                             {QStringLiteral("TransitionDefaultDuration"), QVariant()}}};
    DVDMenuInterface menus;
    DVDButtonInterface buttons;
    MethodsFromInterfaceLayer ui;
    DVDMenu* menu = nullptr;
};

// Answers a fixed measure, as a text engine would for some text.
class FixedMeasure : public BITextHelper {
public:
    explicit FixedMeasure(QSizeF size) : m_size(size) {}
    QSizeF sizeFrom(const DVDStyledText&, const DVDResolutionSpec&) override { return m_size; }

private:
    QSizeF m_size;
};

// A renderer that makes a white still at the menu's size and says what it was asked.
class FakeStillRenderer : public DVDMenuInterface::StillRenderer {
public:
    void setMenu(DVDOID menu, DVDMessageClient&) override { menus.push_back(menu); }
    DVDMenuInterface::ImagePtr exportStillImage(uint8_t, bool singleField, uint64_t atTime) override
    {
        asked = {singleField, atTime};
        auto image = QAVImageRepExtensions::imageWithQAVImageRepByCreatingBitmapDataWithSize(QSizeF(720, 480));
        auto rep = QAVImageRepExtensions::qavImageRep(*image);
        std::memset(rep->bitmapData(), 0xFF, rep->bytesPerPlane());
        return image;
    }
    std::vector<DVDOID> menus;
    std::pair<bool, uint64_t> asked{false, 0};
};

TEST(DVDMenuInterface, ElementsAreCountedWithinTheirKind)
{
    MenuAdapterFixture f;
    const DVDOID menu = f.menu->getID();
    // [text, button, drop zone, button]
    const DVDOID text = f.menus.newMenuTextObject(menu, -1);
    const DVDOID first = f.menus.newMenuButton(menu, -1);
    const DVDOID zone = f.menus.newMenuDropZone(menu, -1);
    const DVDOID second = f.menus.newMenuButton(menu, -1);
    ASSERT_TRUE(isValidOID(text) && isValidOID(first) && isValidOID(zone) && isValidOID(second));
    EXPECT_EQ(f.menus.getNumMenuButtons(menu), 4u);
    EXPECT_EQ(f.menus.getNumMenuDVDButtons(menu), 2u);
    EXPECT_EQ(f.menus.getMenuDVDButtonID(menu, 1), second);
    EXPECT_EQ(f.menus.getMenuButtonID(menu, 3), second);
    EXPECT_EQ(f.menus.getMenuDVDButtonIndex(menu, second), 1);
    EXPECT_EQ(f.menus.getMenuTextObjectID(menu, 0), text);
    EXPECT_EQ(f.menus.getMenuDropZoneIndex(menu, zone), 0);
    EXPECT_EQ(f.menus.getMenuDropZoneIndex(menu, text), -1);
    // Without a menu: 0, not -1.
    EXPECT_EQ(f.menus.getMenuButtonIndex(0x5555, first), 0);
    EXPECT_EQ(f.menus.getParentMenuID(second), menu);
    EXPECT_EQ(f.menus.getParentMenuID(0x5555), ~DVDOID(0));
    // The per-language slots by number.
    auto picture = f.asset(DVDAsset::eASSETTYPE_PICTURE, DVDAsset::eASSETFORMAT_PICTURE_BMP, 0);
    f.menus.setMenuVideoAssetID(menu, picture->getID(), 3);
    EXPECT_EQ(f.ui.getSingleChoiceProperty(menu, QStringLiteral("Asset3")), picture->getID());
    EXPECT_EQ(f.menus.getMenuVideoAssetID(menu, 3), picture->getID());
    // New text objects look as the user's defaults say.
    const auto font = f.menus.getTextObjectDefaultFont(menu);
    ASSERT_TRUE(font.has_value());
    EXPECT_EQ(font->name, VEZIUserPreferences().getMenuTextDefaultFontName());
    EXPECT_FALSE(f.menus.getTextObjectDefaultColor(0x5555).has_value());
}

TEST(DVDMenuInterface, DeletingOrMovingWhatIsNotThereSendsNothing)
{
    MenuAdapterFixture f;
    const DVDOID menu = f.menu->getID();
    const DVDOID a = f.menus.newMenuButton(menu, -1);
    const DVDOID b = f.menus.newMenuButton(menu, -1);
    const DVDOID guide = f.menus.newMenuGuide(menu, -1);
    Platform::EndOfTurnQueue::instance().drain();
    f.undo->removeAllActions();

    // Another menu's button is not in this one.
    auto* folder = dynamic_cast<DVDMenuArray*>(f.disk->getDVDMenuArray());
    const DVDOID other = f.ui.sendAddChild(folder->getID());
    const DVDOID stranger = f.menus.newMenuButton(other, -1);
    Platform::EndOfTurnQueue::instance().drain();
    f.undo->removeAllActions();
    EXPECT_FALSE(f.menus.moveMenuButton(menu, 0, stranger));
    EXPECT_FALSE(f.menus.deleteMenuButton(0x7777777));
    EXPECT_FALSE(f.menus.deleteMenuGuide(a)); // a button is no guide
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_FALSE(f.undo->canUndo());
    EXPECT_EQ(f.menus.getNumMenuButtons(menu), 2u);
    EXPECT_EQ(f.menus.getNumMenuButtons(other), 1u);

    // What is there goes, undoably (one step for the three).
    const uint32_t frame = f.project->getUndoManager()->openUndoFrame();
    EXPECT_TRUE(f.menus.moveMenuButton(menu, 0, b));
    EXPECT_EQ(f.menus.getMenuButtonID(menu, 0), b);
    EXPECT_TRUE(f.menus.deleteMenuButton(a));
    EXPECT_TRUE(f.menus.deleteMenuGuide(guide));
    EXPECT_EQ(f.menus.getNumMenuButtons(menu), 1u);
    EXPECT_EQ(f.menus.getNumMenuGuides(menu), 0u);
    f.project->getUndoManager()->closeUndoFrame(frame);
    f.undoLastTurn();
    EXPECT_EQ(f.menus.getNumMenuButtons(menu), 2u);
    EXPECT_EQ(f.menus.getNumMenuGuides(menu), 1u);
}

TEST(DVDMenuInterface, TextsOfTextObjectsAreJoinedByLineFeeds)
{
    MenuAdapterFixture f;
    const DVDOID menu = f.menu->getID();
    const DVDOID a = f.menus.newMenuTextObject(menu, -1);
    const DVDOID button = f.menus.newMenuButton(menu, -1);
    const DVDOID empty = f.menus.newMenuTextObject(menu, -1);
    const DVDOID b = f.menus.newMenuTextObject(menu, -1);
    f.buttons.setButtonText(a, QStringLiteral("A"));
    f.buttons.setButtonText(button, QStringLiteral("not a text object"));
    f.buttons.setButtonText(empty, QString());
    f.buttons.setButtonText(b, QStringLiteral("B"));
    const auto joined = f.menus.stringFromTextObjectOidList({a, button, empty, b});
    ASSERT_TRUE(joined.has_value());
    EXPECT_EQ(joined->string(), QStringLiteral("A\nB"));
    EXPECT_FALSE(f.menus.stringFromTextObjectOidList({button}).has_value());
}

TEST(DVDMenuInterface, DefaultSpecFollowsTheDiscStandard)
{
    for (const bool ntsc : {true, false}) {
        MenuAdapterFixture f;
        f.disk->setNTSC(ntsc);
        AssertionCapture log;
        const DVDMenuSpecPtr spec = f.menus.getMenuSpec(0x5555);
        ASSERT_TRUE(spec);
        EXPECT_EQ(spec->width(), 720u);
        EXPECT_EQ(spec->height(), ntsc ? 480u : 576u);
        EXPECT_EQ(log.count(), 0);
        // A menu's own.
        EXPECT_TRUE(f.menus.getMenuSpec(f.menu->getID()));
    }
}

TEST(DVDMenuInterface, ThumbnailsAreDrawnDownFromAFullSizeRender)
{
    MenuAdapterFixture f;
    f.disk->setNTSC(true);
    const DVDOID menu = f.menu->getID();
    const DVDOID button = f.menus.newMenuButton(menu, -1);
    f.buttons.setButtonText(button, QStringLiteral("Play"));
    ASSERT_TRUE(f.menus.isRenderedButtonMenu(menu));
    auto renderer = std::make_shared<FakeStillRenderer>();
    const auto old = DVDMenuInterface::setStillRendererProvider([&](DVDMessageClient&) { return renderer; });

    const auto thumb = f.menus.getMenuThumbnail(menu, 0, 7, QSizeF(90, 60), false, false, true);
    ASSERT_TRUE(thumb);
    EXPECT_EQ(thumb->size(), QSizeF(90, 60));
    // The renderer was pointed at no menu first, then at this one, and asked for one field.
    EXPECT_EQ(renderer->menus, (std::vector<DVDOID>{0, menu}));
    EXPECT_EQ(renderer->asked, std::make_pair(true, uint64_t(7)));
    auto rep = QAVImageRepExtensions::qavImageRep(*thumb);
    ASSERT_TRUE(rep);
    EXPECT_EQ(rep->pixelSize(), QSizeF(90, 60));
    const uint8_t* centre = rep->bitmapData() + 30 * rep->bytesPerRow() + 45 * 4;
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(centre[i], 0xFF) << i;

    // Asked at the render size, the render is answered as made.
    const auto full = f.menus.getMenuThumbnail(menu, 0, 7, QSizeF(720, 480), false, false, true);
    ASSERT_TRUE(full);
    EXPECT_EQ(full->size(), QSizeF(720, 480));

    // Without a renderer: none.
    DVDMenuInterface::setStillRendererProvider(nullptr);
    AssertionCapture log;
    EXPECT_FALSE(f.menus.getMenuThumbnail(menu, 0, 7, QSizeF(90, 60), false, false, true));
    EXPECT_EQ(log.count(), 1);
    DVDMenuInterface::setStillRendererProvider(old);
}

TEST(DVDButtonInterface, StreamSettingsPackAndUnpack)
{
    MenuAdapterFixture f;
    const DVDOID b = f.menus.newMenuButton(f.menu->getID(), -1);
    // Audio stream 2 (stored 3), subtitle stream 1 (stored 2) shown, no angle.
    f.buttons.setSetAudioStreamTo(b, 3);
    f.buttons.setSetSubtitleStreamTo(b, 2);
    f.buttons.setSetSubtitleOnOff(b, true);
    f.buttons.setSetAngleTo(b, 0);
    EXPECT_EQ(f.buttons.getButtonSystemSetting(b), 0x60A1);
    EXPECT_EQ(f.buttons.getButtonSystemSetting32(b), 0xC182u);

    struct Case {
        const char* what;
        bool wide;
        uint32_t word;
    };
    for (const Case c : {Case{"16-bit", false, 0x60A1}, Case{"32-bit", true, 0xC182}}) {
        f.buttons.setButtonSystemSetting(b, 0);
        f.buttons.setSetSubtitleOnOff(b, false);
        if (c.wide)
            f.buttons.setButtonSystemSetting32(b, c.word);
        else
            f.buttons.setButtonSystemSetting(b, uint16_t(c.word));
        EXPECT_EQ(f.buttons.getSetAudioStreamTo(b), 3) << c.what;
        EXPECT_EQ(f.buttons.getSetSubtitleStreamTo(b), 2) << c.what;
        EXPECT_TRUE(f.buttons.getSetSubtitleOnOff(b)) << c.what;
        EXPECT_EQ(f.buttons.getSetAngleTo(b), 0) << c.what;
        EXPECT_EQ(f.buttons.getButtonSystemSetting32(b), 0xC182u) << c.what;
    }
    // Angles both ways: the 32-bit word's third byte.
    f.buttons.setButtonSystemSetting32(b, 0x820000);
    EXPECT_EQ(f.buttons.getSetAngleTo(b), 3);
    EXPECT_EQ(f.buttons.getButtonSystemSetting32(b), 0x820000u);

    // 0x8000: audio and subtitle unchanged (0), the display flag left alone, angle 1.
    f.buttons.setSetSubtitleOnOff(b, true);
    f.buttons.setButtonSystemSetting(b, 0x8000);
    EXPECT_EQ(f.buttons.getSetAudioStreamTo(b), 0);
    EXPECT_EQ(f.buttons.getSetSubtitleStreamTo(b), 0);
    EXPECT_TRUE(f.buttons.getSetSubtitleOnOff(b));
    EXPECT_EQ(f.buttons.getSetAngleTo(b), 1);

    // No button: 0 and no change; the layout place 255.
    EXPECT_EQ(f.buttons.getButtonSystemSetting(0x5555), 0);
    EXPECT_EQ(f.buttons.getButtonLayoutID(0x5555), 255);
    EXPECT_EQ(f.buttons.getButtonLayoutID(b), 0);
}

TEST(DVDButtonInterface, BoundingRectangleOfButtons)
{
    MenuAdapterFixture f;
    const DVDOID a = f.menus.newMenuButton(f.menu->getID(), -1);
    const DVDOID b = f.menus.newMenuButton(f.menu->getID(), -1);
    f.buttons.setButtonRect(a, QRectF(10, 20, 30, 40));
    f.buttons.setButtonRect(b, QRectF(100, 200, 50, 10));
    EXPECT_EQ(f.buttons.getBoundingRectOfButtons({}), QRectF());
    EXPECT_EQ(f.buttons.getBoundingRectOfButtons({a}), f.buttons.getButtonBounds(a));
    EXPECT_EQ(f.buttons.getBoundingRectOfButtons({a, b}), QRectF(10, 20, 140, 190));
    // An id that names nothing adds nothing.
    EXPECT_EQ(f.buttons.getBoundingRectOfButtons({a, 0x5555, b}), QRectF(10, 20, 140, 190));
}

TEST(DVDButtonInterface, MeasuredTextIsRoundedUpAndLimitedToTheFrame)
{
    ScopedGuiApplication app;
    const auto ntsc = DVDResolutionSpec::initWithWidth(720, 480, 30000.0 / 1001.0);
    const DVDStyledText text(QStringLiteral("Chapter 1"));
    struct Case {
        QSizeF measured;
        QSizeF expected;
    };
    for (const Case c : {Case{{100.3, 30.2}, {102, 31}}, Case{{0, 0}, {1, 0}}, Case{{640, 0}, {1, 0}},
                         Case{{200, 900}, {201, 480}}}) {
        auto old = BITextHelper::replaceSharedHelper(std::make_unique<FixedMeasure>(c.measured));
        EXPECT_EQ(DVDButtonInterface::calcTextSizeForString(&text, *ntsc), c.expected) << c.measured.width();
        BITextHelper::replaceSharedHelper(std::move(old));
    }
    EXPECT_EQ(DVDButtonInterface::calcTextSizeForString(nullptr, *ntsc), QSizeF(20, 20));

    // The real measurer: longer text is wider, more lines are taller, whole pixels.
    BITextHelper::replaceSharedHelper(nullptr);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(20);
    const QVariantMap attributes{{kDVDFontAttribute, font}};
    const DVDStyledText play(QStringLiteral("Play"), attributes);
    const QSizeF one = DVDButtonInterface::calcTextSizeForString(&play, *ntsc);
    const DVDStyledText longer(QStringLiteral("Play all chapters"), attributes);
    const DVDStyledText twoLines(QStringLiteral("Play\nall"), attributes);
    const QSizeF wide = DVDButtonInterface::calcTextSizeForString(&longer, *ntsc);
    const QSizeF tall = DVDButtonInterface::calcTextSizeForString(&twoLines, *ntsc);
    EXPECT_GT(one.width(), 20);
    EXPECT_GE(one.height(), 20);
    EXPECT_GT(wide.width(), one.width());
    EXPECT_GT(tall.height(), one.height() * 1.5);
    EXPECT_EQ(one.width(), std::trunc(one.width()));
}

} // namespace

// The theme, guide, shape, highlight-info and colour-info adapters: the values and undo frame of an
// applied theme or style, shared shapes imported twice (kept, re-imported, replaced), the
// highlight colours by colour set and pixel kind, and records left alone when nothing is read.
#include "DataObjects/adapter/DVDThemeInterface.h"

#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/KorrelUndoManager.h"
#include "DataObjects/Menus/DVDGuide.h"
#include "DataObjects/Menus/DVDMenu.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "DataObjects/adapter/DVDNotificationInterface.h"

#include "../../support/ScopedElementFolders.h"
#include "../../support/ScopedGuiApplication.h"
#include "../Menus/MenuTestSupport.h"
#include "../ModelTestSupport.h"

#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

namespace {

// A menu that keeps what the look messages brought and whether an undo frame was open then.
class RecordingMenu : public Tarnelobject {
public:
    static std::shared_ptr<RecordingMenu> make(DVDProject* project, Tarnelobject* parent)
    {
        auto m = std::make_shared<RecordingMenu>();
        if (!m->init(project, QStringLiteral("Menu"), parent, true, true))
            return nullptr;
        return m;
    }
    int32_t getClassID() const override { return eDVDMenu_CLASSID; }
    bool handleDirectMessages(DVDMessage* m) override
    {
        if (m->getMessageType() != 3200 && m->getMessageType() != 3201)
            return Tarnelobject::handleDirectMessages(m);
        Received r;
        r.type = m->getMessageType();
        uint16_t i = 0;
        if (r.type == 3201)
            r.styleType = m->getUInt32Value(i++);
        r.dictionary = m->getNSDictionaryValue(i++);
        r.policy = m->getUInt32Value(i++);
        r.addNew = m->getBoolValue(i++);
        r.deleteOld = m->getBoolValue(i++);
        r.inFrame = getProject()->getUndoManager()->isInFrame();
        received.push_back(r);
        return true;
    }
    struct Received {
        int32_t type = 0;
        uint32_t styleType = 0;
        QVariantMap dictionary;
        uint32_t policy = 0;
        bool addNew = false, deleteOld = false, inFrame = false;
    };
    std::vector<Received> received;
};

struct ThemeFixture : stream_test::StreamFixture {
    ThemeFixture() : looks(*project)
    {
        menu = RecordingMenu::make(project.get(), disk);
        disk->createAndAddChildProperty(menu);
        Platform::EndOfTurnQueue::instance().drain();
        undo->removeAllActions();
    }
    DVDThemeInterface looks;
    std::shared_ptr<RecordingMenu> menu;
};

TEST(DVDThemeInterface, ThemesAndStylesTravelAsOneMessageInOneUndoFrame)
{
    ThemeFixture f;
    const QVariantMap dictionary{{QStringLiteral("Name"), QStringLiteral("Sky")}};
    const QAVThemePtr theme = QAVTheme::createTempQAVThemeWithDictionary(dictionary);
    ASSERT_TRUE(theme);
    // The complex change begins inside the frame.
    bool frameOpenAtNotification = false;
    DVDNotificationInterface notes(*f.project);
    Platform::ObserverGroup fObservers(&f);
    notes.addObserverForComplexChangeNotification(fObservers, [&](const Platform::Notification&) {
        frameOpenAtNotification = f.project->getUndoManager()->isInFrame();
    });

    const DVDOID menu = f.menu->getID();
    f.looks.applyTheme(menu, *theme, true);
    f.looks.applyTheme(menu, *theme, false);
    f.looks.applyTheme(menu, *theme);
    f.looks.applyThemeAddNonMatching(menu, *theme, true);
    struct Expected {
        uint32_t policy;
        bool addNew, deleteOld;
    };
    const std::vector<Expected> expected{{1, true, true}, {2, true, false}, {2, true, false}, {1, true, false}};
    ASSERT_EQ(f.menu->received.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const auto& r = f.menu->received[i];
        EXPECT_EQ(r.type, 3200) << i;
        EXPECT_EQ(r.dictionary, theme->getDictionary()) << i;
        EXPECT_EQ(r.policy, expected[i].policy) << i;
        EXPECT_EQ(r.addNew, expected[i].addNew) << i;
        EXPECT_EQ(r.deleteOld, expected[i].deleteOld) << i;
        EXPECT_TRUE(r.inFrame) << i;
    }
    EXPECT_TRUE(frameOpenAtNotification);
    EXPECT_FALSE(f.project->getUndoManager()->isInFrame());

    // A style: its type first.
    const QAVStylePtr style = QAVStyle::createQAVStyleWithDictionary(QVariantMap(), kQAVStyleButton);
    ASSERT_TRUE(style);
    f.looks.applyStyle(menu, *style, true);
    ASSERT_EQ(f.menu->received.size(), 5u);
    EXPECT_EQ(f.menu->received.back().type, 3201);
    EXPECT_EQ(f.menu->received.back().styleType, uint32_t(kQAVStyleButton));
    EXPECT_EQ(f.menu->received.back().policy, 1u);
    fObservers.clear();
    notes.removeObserverForComplexChangeNotification(fObservers);
}

TEST(DVDThemeInterface, SharedShapesImportedTwice)
{
    ScopedGuiApplication app;
    ScopedElementFolders folders;
    ThemeFixture f;
    const QString file = f.dir.filePath(QStringLiteral("Star.png"));
    const auto writeShape = [&](QColor colour) {
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(colour);
        ASSERT_TRUE(image.save(file));
    };
    writeShape(Qt::red);
    std::vector<DVDOID> updated;
    Platform::ObserverGroup fObservers(&f);
    f.looks.addObserverForShapeUpdated(fObservers, [&](const Platform::Notification& n) {
        updated.push_back(n.userInfo.value(DVD_OID_Key).toULongLong());
    });

    const DVDOID first = f.looks.importShape(file, true);
    ASSERT_TRUE(isValidOID(first));
    const QString shared = f.looks.getAssetFileName(first);
    EXPECT_NE(shared, file);
    EXPECT_TRUE(QFile::exists(shared));
    // Again without replace: nothing imported.
    EXPECT_EQ(f.looks.importShape(file, true), 0u);
    // With replace and the same contents: imported, no update.
    const DVDOID same = f.looks.importShape(file, true, true);
    EXPECT_TRUE(isValidOID(same));
    EXPECT_TRUE(updated.empty());
    // Changed contents: the shared file is replaced and users hear of it.
    writeShape(Qt::blue);
    const DVDOID changed = f.looks.importShape(file, true, true);
    ASSERT_TRUE(isValidOID(changed));
    EXPECT_EQ(updated, std::vector<DVDOID>{changed});
    EXPECT_EQ(QImage(shared).pixelColor(8, 8), QColor(Qt::blue));
    // A file that cannot be read keeps the shared shape as it was.
    EXPECT_EQ(f.looks.importShape(f.dir.filePath(QStringLiteral("missing/Star.png")), true, true), ~DVDOID(0));
    EXPECT_EQ(QImage(shared).pixelColor(8, 8), QColor(Qt::blue));

    // Not undoable; deleting goes as one child message.
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_FALSE(f.undo->canUndo());
    const DVDOID folder = f.looks.getParentID(changed);
    const uint32_t before = f.looks.getNumChildren(folder);
    EXPECT_TRUE(f.looks.deleteShape(changed));
    EXPECT_EQ(f.looks.getNumChildren(folder), before - 1);
    // The shared file went to the user's trash, made on the way (the data folder did not exist).
    EXPECT_FALSE(QFile::exists(shared));
    EXPECT_TRUE(QFile::exists(folders.home.filePath(QStringLiteral("user/Trash/files/Star.png"))));
    f.looks.removeObserverForShapeUpdated(fObservers);
}

TEST(DVDThemeInterface, HighlightColoursByColourSetAndPixelKind)
{
    stream_test::StreamFixture f;
    MethodsFromInterfaceLayer ui(*f.project);
    ScopedDefaults defaults{{{QStringLiteral("VEZIMenuMotionDuration"), QVariant()}}};
    auto* menus = dynamic_cast<DVDMenuArray*>(f.disk->getDVDMenuArray());
    auto* menu = dynamic_cast<DVDMenu*>(f.project->getObjectByID(ui.sendAddChild(menus->getID())));
    ASSERT_NE(menu, nullptr);
    DVDThemeInterface looks(*f.project);
    const DVDOID highlight = DVDMenuInterface(*f.project).getMenuHighlightInfoID(menu->getID());
    ASSERT_TRUE(isValidOID(highlight));

    // Colour set 3 is set 1's action colours.
    std::vector<uint8_t> before;
    for (int32_t set = 0; set < 6; ++set)
        before.push_back(looks.getHighlightColorIndex(highlight, set, kPartPattern));
    const uint8_t colour = uint8_t((before[3] + 5) % 16);
    looks.setHighlightColorIndex(highlight, 3, kPartPattern, colour);
    looks.setHighlightContrastIndex(highlight, 3, kPartEmphasis2, 12);
    for (int32_t set = 0; set < 6; ++set)
        EXPECT_EQ(looks.getHighlightColorIndex(highlight, set, kPartPattern), set == 3 ? colour : before[set]) << set;
    EXPECT_EQ(looks.getHighlightContrastIndex(highlight, 3, kPartEmphasis2), 12);
    EXPECT_EQ(looks.getHighlightColorIndex(highlight, 3, 4), 0);
    BColorSet set{};
    ASSERT_EQ(looks.getHighlightColorSet(highlight, 1, &set), &set);
    EXPECT_EQ(DVDColorInfoGet(set.action, DVDColorInfoField::PatternColor), colour);
    EXPECT_EQ(DVDColorInfoGet(set.action, DVDColorInfoField::Emphasis2Contrast), 12u);
    const DVDOID record = looks.getColorInfoID(highlight, 3);
    BColorInfo info = 0;
    ASSERT_EQ(looks.getColorInfo(record, &info), &info);
    EXPECT_EQ(info, set.action);

    // Nothing read: records left as they were.
    BColorSet untouched{0x1234, 0x5678};
    looks.getHighlightColorSet(highlight, 3, &untouched);
    EXPECT_EQ(untouched.selection, 0x1234u);
    EXPECT_EQ(untouched.action, 0x5678u);
    BColorInfo kept = 0xABCD;
    EXPECT_EQ(looks.getColorInfo(0x5555, &kept), nullptr);
    EXPECT_EQ(looks.getHighlightColorInfo(0x5555, 0, &kept), nullptr);
    EXPECT_EQ(kept, 0xABCDu);

    // Looks: a button describes its button style, a menu its whole theme and its menu-wide kinds,
    // nothing for the wrong kind.
    const DVDOID button = DVDMenuInterface(*f.project).newMenuButton(menu->getID(), -1);
    EXPECT_TRUE(looks.getStyle(button, kQAVStyleButton));
    EXPECT_FALSE(looks.getStyle(button, kQAVStyleDropZone));
    EXPECT_FALSE(looks.getStyle(button, kQAVStyleMenu));
    const QAVThemePtr menuStyle = looks.getTheme(menu->getID(), kQAVStyleMenu);
    ASSERT_TRUE(menuStyle);
    EXPECT_EQ(menuStyle->getDictionary().value(QStringLiteral("Type")).toString(), QStringLiteral("Style"));
    EXPECT_FALSE(looks.getTheme(menu->getID(), kQAVStyleDropZone));
    const QAVThemePtr whole = looks.getTheme(menu->getID());
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->getDictionary().value(QStringLiteral("Type")).toString(), QStringLiteral("Theme"));
    EXPECT_FALSE(looks.getTheme(button));
    EXPECT_FALSE(looks.getTheme(0x5555));

    // Guides by id.
    const DVDOID guide = DVDMenuInterface(*f.project).newMenuGuide(menu->getID(), -1);
    looks.setGuideType(guide, 1);
    looks.setGuideOffet(guide, 240);
    EXPECT_EQ(looks.getGuideType(guide), 1);
    EXPECT_FLOAT_EQ(looks.getGuideOffet(guide), 240.0f);
    EXPECT_EQ(looks.getGuideType(highlight), 0);
}

} // namespace

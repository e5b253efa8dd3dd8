#include "DVDUI/DVDChoiceListMenu.h"
#include "DVDUI/DVDPopupButton.h"
#include "DataObjects/DVDChoiceList.h"
#include "DataObjects/DVDChoiceProperty.h"
#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/KorrelUndoManager.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "UITestSupport.h"

#include "../../DataObjects/DataObjectTestSupport.h"

#include <QMenu>
#include <gtest/gtest.h>

namespace {

constexpr uint32_t kTextPosition = 354; // "TextPosition"
constexpr uint32_t kAspectRatio = 6;    // "AspectRatio"

// A two-level list: Black, a separator, White, and the node Grays with Light and Dark.
class TreeChoiceList : public DVDChoiceList {
public:
    struct Entry {
        QString name;
        uint64_t value = 0;
        bool separator = false;
        std::shared_ptr<TreeChoiceList> sub;
    };
    explicit TreeChoiceList(std::vector<Entry> entries) : m_entries(std::move(entries))
    {
        for (const Entry& e : m_entries) {
            if (e.sub)
                for (const Entry& s : e.sub->m_entries)
                    m_flat.push_back({s.name, s.value, {e.name, s.name}});
            else if (!e.separator)
                m_flat.push_back({e.name, e.value, {e.name}});
        }
    }
    static std::shared_ptr<TreeChoiceList> colours()
    {
        auto grays = std::make_shared<TreeChoiceList>(std::vector<Entry>{{"Light", 10}, {"Dark", 11}});
        return std::make_shared<TreeChoiceList>(
            std::vector<Entry>{{"Black", 1}, {"-", 0, true}, {"White", 2}, {"Grays", 0, false, grays}});
    }

    uint32_t getNumItems() const override { return uint32_t(m_flat.size()); }
    QString getItemName(uint32_t i) const override { return i < m_flat.size() ? m_flat[i].name : QString(); }
    uint64_t getItemValue(uint32_t i) const override { return i < m_flat.size() ? m_flat[i].value : 0; }
    QStringList getPathAtPosH(uint32_t i) const override { return i < m_flat.size() ? m_flat[i].path : QStringList(); }
    uint32_t getNumItemsH() const override { return uint32_t(m_entries.size()); }
    bool isSeparatorH(uint32_t i) const override { return m_entries[i].separator; }
    bool isHierarchItem(uint32_t i) const override { return m_entries[i].sub != nullptr; }
    std::shared_ptr<DVDChoiceList> getSubChoiceList(uint32_t i) const override { return m_entries[i].sub; }
    QString getItemNameH(uint32_t i) const override { return m_entries[i].name; }
    uint64_t getItemValueH(uint32_t i) const override { return m_entries[i].value; }
    bool isValidH(uint32_t) const override { return true; }

private:
    struct Flat {
        QString name;
        uint64_t value;
        QStringList path;
    };
    std::vector<Entry> m_entries;
    std::vector<Flat> m_flat;
};

// The titles of a menu's items ("-" for a separator, "Grays>" for a submenu).
QStringList titles(const QMenu* menu)
{
    QStringList out;
    for (QAction* a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->menu() ? a->text() + QLatin1Char('>') : a->text());
    return out;
}

QAction* itemTitled(const QMenu* menu, const QString& title)
{
    for (QAction* a : menu->actions()) {
        if (a->text() == title && !a->menu())
            return a;
        if (a->menu())
            if (QAction* inner = itemTitled(a->menu(), title))
                return inner;
    }
    return nullptr;
}

struct ColourItem {
    explicit ColourItem(ProjectFixture& f) : item(f.addItem("Button"))
    {
        item->addSingleChoiceInspPropertyNr(kTextPosition, 0, TreeChoiceList::colours());
        item->addUIntegerInspPropertyNr(kAspectRatio, 0);
        Platform::EndOfTurnQueue::instance().drain();
    }
    DVDSingleChoiceProperty* property() const
    {
        return dynamic_cast<DVDSingleChoiceProperty*>(MethodsFromInterfaceLayer(*item->getProject()).getPropertyByPersname(item->getID(), "TextPosition"));
    }
    std::shared_ptr<TestItem> item;
};

TEST(DVDPopupButton, FollowsChangesThroughTheAdapterAndUndo)
{
    auto project = DVDProject::createProject();
    auto disk = TestItem::makeFolder(project.get(), "Disc");
    project->setDVDDisk(disk);
    auto item = TestItem::make(project.get(), "Button", disk.get());
    disk->createAndAddChildProperty(item);
    item->addSingleChoiceInspPropertyNr(kTextPosition, 0, TreeChoiceList::colours());
    KorrelUndoManager* undo = project->getUndoManager()->getKorrelUndoManager();
    undo->removeAllActions();
    Platform::EndOfTurnQueue::instance().drain();

    {
        DVDPopupButton button;
        button.setParentID(item->getID(), kTextPosition, project.get());
        EXPECT_EQ(button.title(), "Black");
        EXPECT_EQ(button.itemValue(), 1u);

        MethodsFromInterfaceLayer(*project).setSingleChoiceProperty(item->getID(), "TextPosition", 10);
        EXPECT_EQ(button.title(), "Light");
        Platform::EndOfTurnQueue::instance().drain(); // closes the turn's undo group
        ASSERT_TRUE(undo->canUndo());
        undo->undo();
        EXPECT_EQ(button.itemValue(), 1u);
        EXPECT_EQ(button.title(), "Black");
        undo->redo();
        EXPECT_EQ(button.title(), "Light");
    }
    // The button stopped observing when it went away: a change now reaches nobody.
    MethodsFromInterfaceLayer(*project).setSingleChoiceProperty(item->getID(), "TextPosition", 2);
    Platform::EndOfTurnQueue::instance().drain();
}

TEST(DVDPopupButton, MenuLeavesOutSeparatorsAndExcludedValuesAndWritesChoices)
{
    ProjectFixture f;
    ColourItem colours(f);
    DVDPopupButton button;
    int actions = 0;
    button.setAction([&](DVDPopupButton*) { ++actions; });
    button.setParentID(colours.item->getID(), kTextPosition, f.project.get());

    button.refreshMenu();
    ASSERT_TRUE(button.menu());
    EXPECT_EQ(titles(button.menu()), (QStringList{"Black", "White", "Grays>"}));
    EXPECT_TRUE(itemTitled(button.menu(), "Black")->isChecked());
    EXPECT_EQ(button.selectedItem(), itemTitled(button.menu(), "Black"));

    button.excludeItemValue(2);
    button.excludeItemValue(11);
    EXPECT_EQ(button.title(), "Black"); // excluding changes no title
    button.refreshMenu();
    EXPECT_EQ(titles(button.menu()), (QStringList{"Black", "Grays>"}));
    EXPECT_EQ(titles(button.menu()->actions()[1]->menu()), QStringList{"Light"});

    // Choosing writes the value by one set-property message, then the button's title follows.
    f.recorder->seen.clear();
    itemTitled(button.menu(), "Light")->trigger();
    EXPECT_EQ(f.recorder->count(eMESSAGE_CHANGE_PROPERTY_BY_PERSNAME), 1u);
    EXPECT_EQ(colours.property()->getSelectedItemValue(), 10u);
    EXPECT_EQ(button.title(), "Light");

    // A value inside a submenu keeps the list's order: it is checked in its submenu, and the submenu's
    // item is marked (checked, in bold) at the top level.
    button.clearExcludedValues();
    button.refreshMenu();
    EXPECT_EQ(titles(button.menu()), (QStringList{"Black", "White", "Grays>"}));
    QAction* grays = button.menu()->actions()[2];
    EXPECT_TRUE(grays->isChecked() && grays->font().bold()) << "the submenu holding the value is marked";
    EXPECT_FALSE(button.menu()->actions()[0]->isChecked() || button.menu()->actions()[1]->isChecked());
    ASSERT_NE(grays->menu(), nullptr);
    EXPECT_EQ(titles(grays->menu()), (QStringList{"Light", "Dark"}));
    EXPECT_TRUE(grays->menu()->actions()[0]->isChecked());
    EXPECT_FALSE(grays->menu()->actions()[1]->isChecked());
    EXPECT_EQ(button.selectedItem(), grays->menu()->actions()[0]);
    EXPECT_EQ(button.title(), "Light");

    // Choosing the value already set sends no message, but the action still runs.
    f.recorder->seen.clear();
    auto* again = new DVDChoiceListMenu(colours.item->getID(), f.project.get(), colours.property(),
                                        [&](QAction*) { ++actions; });
    itemTitled(again, "Light")->trigger();
    EXPECT_EQ(f.recorder->count(eMESSAGE_CHANGE_PROPERTY_BY_PERSNAME), 0u);
    EXPECT_EQ(actions, 1);
    delete again;
}

TEST(DVDPopupButton, IgnoresOtherPropertiesRebindingAndDisabledPresses)
{
    ProjectFixture f;
    ColourItem colours(f);
    DVDPopupButton button;
    button.setParentID(colours.item->getID(), kTextPosition, f.project.get());
    EXPECT_EQ(button.title(), "Black");

    // A silent change (no message) shows only when the button refreshes.
    ASSERT_TRUE(colours.property()->setSelectedValue(2));
    MethodsFromInterfaceLayer(*f.project).setUInt32Property(colours.item->getID(), "AspectRatio", 3);
    EXPECT_EQ(button.title(), "Black"); // another property's message
    button.setParentID(colours.item->getID(), kTextPosition, f.project.get());
    EXPECT_EQ(button.title(), "Black"); // the same binding does nothing
    MethodsFromInterfaceLayer(*f.project).setSingleChoiceProperty(colours.item->getID(), "TextPosition", 1);
    EXPECT_EQ(button.title(), "Black");
    MethodsFromInterfaceLayer(*f.project).setSingleChoiceProperty(colours.item->getID(), "TextPosition", 2);
    EXPECT_EQ(button.title(), "White");

    button.setEnabled(false);
    button.refreshMenu();
    EXPECT_EQ(button.menu(), nullptr);
    button.setEnabled(true);
    button.setParentID(0, kTextPosition, f.project.get());
    EXPECT_EQ(button.title(), "");
    button.refreshMenu();
    EXPECT_EQ(button.menu(), nullptr);
    EXPECT_EQ(button.itemValue(), 0u);
}

} // namespace

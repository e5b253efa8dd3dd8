// General registers: cell ids, partitioning and names, usage, lists 60/61 and the saved form.
#include "ChoiceListTestSupport.h"
#include "DataObjects/DVDRegister.h"
#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/KorrelUndoManager.h"
#include "Runtime/NotificationCenter.h"
#include "Runtime/PropertyList.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A disc with a register set of eight registers, as the disc makes it.
struct RegisterDisc : ChoiceDiscFixture {
    RegisterDisc()
    {
        set = add(disk.get(), eDVDRegisterSet_CLASSID, "Registers");
        for (int r = 0; r < 8; ++r)
            set->createAndAddChildProperty(DVDRegister::create(project.get(), QStringLiteral("Register%1").arg(r), set));
        Platform::EndOfTurnQueue::instance().drain();
        project->getUndoManager()->getKorrelUndoManager()->removeAllActions();
    }
    DVDRegister* reg(uint32_t r) const { return static_cast<DVDRegister*>(set->getChildObj(r)); }
    QStringList cellNames(uint32_t r) const
    {
        QStringList names;
        for (uint32_t c = 0; c < reg(r)->getNumChildren(); ++c)
            names << reg(r)->getChildObj(c)->getName();
        return names;
    }
    Tarnelobject* set = nullptr;
};

QString d(uint32_t reg, uint32_t cell)
{
    return DVDRegister::defaultCellName(reg, cell);
}

} // namespace

TEST(DVDRegister, NewRegistersAreUndividedAndNamedByNumber)
{
    RegisterDisc f;
    for (uint32_t r = 0; r < 8; ++r) {
        DVDRegister* reg = f.reg(r);
        EXPECT_EQ(reg->getRegisterNr(), r);
        EXPECT_EQ(reg->cellWidth(), 16u);
        ASSERT_EQ(reg->getNumChildren(), 1u);
        EXPECT_EQ(f.cellNames(r), QStringList({QStringLiteral("GPRM %1").arg(r)}));
        EXPECT_EQ(reg->cellAtIndex(0)->getRegisterCellID(), 0x100000u | (r << 8));
        EXPECT_EQ(reg->cellAtIndex(1), nullptr);
        EXPECT_EQ(f.project->getRegisterCellOID(r, 0), reg->cellAtIndex(0)->getID());
    }
    EXPECT_EQ(f.project->getRegisterCellOID(8, 0), 0u);
    EXPECT_NE(d(3, 1), DVDRegister::gprmName(3));
    EXPECT_TRUE(d(3, 1).contains('3') && d(3, 4).contains('4'));
}

TEST(DVDRegister, CellIdsForEveryWidth)
{
    RegisterDisc f;
    const struct {
        uint32_t width;
        std::vector<uint32_t> ids;
    } cases[] = {
        {16, {0x100300}},
        {8, {0x080300, 0x080308}},
        {4, {0x040300, 0x040304, 0x040308, 0x04030C}},
        {2, {0x020300, 0x020302, 0x020304, 0x020306, 0x020308, 0x02030A, 0x02030C, 0x02030E}},
        {1, {0x010300, 0x010301, 0x010302, 0x010303, 0x010304, 0x010305, 0x010306, 0x010307, 0x010308, 0x010309,
             0x01030A, 0x01030B, 0x01030C, 0x01030D, 0x01030E, 0x01030F}},
    };
    DVDRegister* reg = f.reg(3);
    for (const auto& c : cases) {
        ASSERT_TRUE(reg->setRegisterCellWidth(c.width)) << c.width;
        ASSERT_EQ(reg->cellCount(), c.ids.size());
        ASSERT_EQ(reg->getNumChildren(), c.ids.size());
        for (uint32_t n = 0; n < c.ids.size(); ++n) {
            const DVDRegisterCell* cell = reg->cellAtIndex(n);
            EXPECT_EQ(cell->getRegisterCellID(), c.ids[n]);
            EXPECT_EQ(reg->cellIDForCellNumber(n), c.ids[n]);
            EXPECT_EQ(cell->getRegisterCellWidth(), c.width);
            EXPECT_EQ(cell->getRegisterNr(), 3u);
            EXPECT_EQ(cell->getRegisterCellPos(), n * c.width);
            EXPECT_EQ(cell->getCellNr(), n);
            EXPECT_EQ(cell->getCellID(), c.ids[n]); // through the adapter
            EXPECT_TRUE(DVDIsValidRegisterCellID(c.ids[n]));
        }
    }
    for (uint32_t bad : {0x030300u, 0x100800u, 0x100310u, 0x01100300u})
        EXPECT_FALSE(DVDIsValidRegisterCellID(bad)) << std::hex << bad;
}

TEST(DVDRegister, WidthChangesKeepNames)
{
    RegisterDisc f;
    DVDRegister* reg = f.reg(3);
    int posted = 0;
    auto& center = Platform::NotificationCenter::defaultCenter();
    auto token =
        center.addObserver(nullptr, DVDRegisterCellWidthDidChangeNotification,
                           static_cast<const DVDMessageClient*>(reg), [&](const Platform::Notification&) { ++posted; });
    // The current width: yes, nothing posted; an impossible width: no.
    EXPECT_TRUE(reg->setRegisterCellWidth(16));
    EXPECT_FALSE(reg->setRegisterCellWidth(3));
    EXPECT_EQ(posted, 0);

    ASSERT_TRUE(reg->setRegisterCellWidth(4));
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(f.cellNames(3), QStringList({d(3, 1), d(3, 2), d(3, 3), d(3, 4)}));
    // Back to 16 with the default first name: "GPRM 3" again.
    ASSERT_TRUE(reg->setRegisterCellWidth(16));
    EXPECT_EQ(f.cellNames(3), QStringList({"GPRM 3"}));

    // 2 cells to 4 keeps both names and adds defaults; 4 to 2 keeps the first two.
    ASSERT_TRUE(reg->setRegisterCellWidth(8));
    reg->cellAtIndex(0)->setCellName("Flags");
    reg->cellAtIndex(1)->setCellName("Counter");
    ASSERT_TRUE(reg->setRegisterCellWidth(4));
    EXPECT_EQ(f.cellNames(3), QStringList({"Flags", "Counter", d(3, 3), d(3, 4)}));
    ASSERT_TRUE(reg->setRegisterCellWidth(8));
    EXPECT_EQ(f.cellNames(3), QStringList({"Flags", "Counter"}));
    // An author's first name survives every width.
    ASSERT_TRUE(reg->setRegisterCellWidth(16));
    EXPECT_EQ(f.cellNames(3), QStringList({"Flags"}));
    token.reset();
    EXPECT_EQ(posted, 6);
}

TEST(DVDRegister, UndoOfAWidthChangeRestoresTheCells)
{
    RegisterDisc f;
    DVDRegister* reg = f.reg(5);
    KorrelUndoManager* korrel = f.project->getUndoManager()->getKorrelUndoManager();
    ASSERT_TRUE(reg->setRegisterCellWidth(2));
    Platform::EndOfTurnQueue::instance().drain();
    ASSERT_EQ(reg->getNumChildren(), 8u);
    ASSERT_TRUE(korrel->canUndo());
    korrel->undo();
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(reg->cellWidth(), 16u);
    EXPECT_EQ(f.cellNames(5), QStringList({"GPRM 5"}));
    korrel->redo();
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(reg->getNumChildren(), 8u);
    EXPECT_EQ(reg->cellAtIndex(7)->getRegisterCellID(), 0x02050Eu);
}

TEST(DVDRegister, GenericChildEditsAreRefused)
{
    RegisterDisc f;
    DVDRegister* reg = f.reg(1);
    auto stray = std::make_shared<DVDRegisterCell>();
    stray->init(f.project.get(), "Stray", nullptr);
    EXPECT_EQ(reg->createChild(nullptr), nullptr);
    EXPECT_EQ(reg->appendChild(stray), 0xFFFFFFFFu);
    EXPECT_EQ(reg->insertChild(stray, 0), 0xFFFFFFFFu);
    EXPECT_FALSE(reg->moveChildFrom(0, 0));
    EXPECT_FALSE(reg->removeChildAtPos(0));
    auto del = DVDMessage::createDVDMessage(211, 0, reg->getID());
    del->appendUInt32Value(0);
    f.project->getDataDispatcher()->sendMessage(del.get());
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(reg->getNumChildren(), 1u);
}

TEST(DVDRegister, UsageBlocksWidthChangesAndIsObserved)
{
    RegisterDisc f;
    DVDRegister* reg = f.reg(0);
    DVDRegisterCell* cell = reg->cellAtIndex(0);
    int inUseCalls = 0;
    int usagePosts = 0;
    cell->addValueObserver(&inUseCalls, "isInUse", [&](Tarnelobject&, const QString&, bool prior) {
        if (!prior)
            ++inUseCalls;
    });
    auto& center = Platform::NotificationCenter::defaultCenter();
    auto token = center.addObserver(nullptr, DVDRegisterCellUsageDidChangeNotification,
                                    static_cast<const DVDMessageClient*>(cell),
                                    [&](const Platform::Notification&) { ++usagePosts; });
    const int a = 0, b = 0;
    cell->addObjectToUsageList(&a);
    cell->addObjectToUsageList(&b);
    EXPECT_TRUE(cell->isInUse() && cell->isUsed() && reg->isRegisterInUse());
    EXPECT_EQ(inUseCalls, 1);
    EXPECT_FALSE(reg->setRegisterCellWidth(4));
    EXPECT_EQ(reg->getNumChildren(), 1u);
    cell->removeObjectFromUsageList(&a);
    EXPECT_TRUE(cell->isInUse());
    cell->removeObjectFromUsageList(&b);
    EXPECT_FALSE(cell->isInUse());
    EXPECT_EQ(inUseCalls, 2);
    EXPECT_EQ(usagePosts, 4);
    token.reset();
    cell->removeValueObservers(&inUseCalls);
    EXPECT_TRUE(reg->setRegisterCellWidth(4));
}

TEST(DVDRegister, NamesAreUniqueOverAllRegisters)
{
    RegisterDisc f;
    DVDRegisterCell* cell = f.reg(4)->cellAtIndex(0);
    EXPECT_TRUE(f.reg(4)->validateName("GPRM 4", cell)); // its own name
    EXPECT_FALSE(f.reg(4)->validateName("GPRM 1", cell));
    EXPECT_TRUE(f.reg(4)->validateName("Score", cell));
    cell->setCellName("GPRM 1");
    EXPECT_NE(cell->getName(), "GPRM 1");
    cell->setCellName("Score");
    EXPECT_EQ(cell->getCellName(), "Score");
}

TEST(DVDRegister, RegisterListsOfTheProject)
{
    RegisterDisc f;
    ASSERT_TRUE(f.reg(2)->setRegisterCellWidth(4));
    const auto all = f.project->getChoiceList(60);
    const auto undivided = f.project->getChoiceList(61);
    ASSERT_EQ(all->getNumItems(), 11u);
    ASSERT_EQ(undivided->getNumItems(), 7u);
    const DVDRegisterCell* cell = f.reg(2)->cellAtIndex(1);
    EXPECT_EQ(all->getItemValue(3), cell->getID());
    EXPECT_EQ(all->getItemName(3), cell->getName());
    EXPECT_EQ(all->getPName(3), QStringLiteral("RegisterCell \"%1\"").arg(cell->getName()));
    EXPECT_EQ(undivided->getItemName(2), "GPRM 3");
    EXPECT_EQ(all->getItemValue(11), 0u);
    EXPECT_TRUE(all->getItemName(11).isNull());
    DVDRegisterCellCL cells(f.reg(2));
    EXPECT_EQ(cells.getNumItems(), 4u);
    EXPECT_EQ(cells.getItemValue(1), cell->getID());
    EXPECT_EQ(DVDFormatNumbers("%d-%s-%d%%-%d", {1, 2}), "1-%s-2%-");
}

TEST(DVDRegister, SavedFormHoldsTheCellsInOrder)
{
    RegisterDisc f;
    DVDRegister* reg = f.reg(6);
    ASSERT_TRUE(reg->setRegisterCellWidth(4));
    reg->cellAtIndex(2)->setCellName("Lives");
    QVariantMap saved;
    ASSERT_TRUE(reg->saveToDictionary(saved));
    EXPECT_FALSE(saved.contains("Sub"));
    const QVariantList cells = saved.value("SubArr").toList();
    ASSERT_EQ(cells.size(), 4);
    EXPECT_EQ(cells[2].toMap().value("Name").toString(), "Lives");
    EXPECT_EQ(cells[2].toMap().value("Class").toString(), "RegisterCell");

    // Read by an independent tool.
    QTemporaryDir dir;
    const QString path = dir.filePath("register.plist");
    ASSERT_TRUE(Platform::writePropertyListFile(saved, path, Platform::PropertyListFormat::Binary));
    const QString plistutil = QStandardPaths::findExecutable("plistutil");
    if (!plistutil.isEmpty()) {
        QProcess tool;
        tool.start(plistutil, {"-i", path, "-f", "xml"});
        ASSERT_TRUE(tool.waitForFinished(10000));
        const QString xml = QString::fromUtf8(tool.readAllStandardOutput());
        EXPECT_TRUE(xml.contains("<key>SubArr</key>")) << xml.toStdString();
        EXPECT_TRUE(xml.contains("<string>Lives</string>"));
        EXPECT_TRUE(xml.contains("<key>RegisterCellWidth</key>"));
    }

    // A fresh register reads it back: width first, then the cells in order.
    RegisterDisc g;
    g.project->setLoading(true);
    EXPECT_TRUE(g.reg(6)->loadFromDictionary(saved));
    g.project->setLoading(false);
    EXPECT_EQ(g.reg(6)->cellWidth(), 4u);
    EXPECT_EQ(g.cellNames(6), f.cellNames(6));
    EXPECT_EQ(g.reg(6)->cellAtIndex(3)->getRegisterCellID(), 0x04060Cu);

    // Older files keyed the cells by name; a stored id never moves a cell.
    QVariantMap older = g.reg(1)->saveToDictionary();
    older.remove("SubArr");
    older["Sub"] = QVariantMap{{"GPRM 1", cells[2]}};
    g.project->setLoading(true);
    EXPECT_FALSE(g.reg(1)->loadFromDictionary(older)); // the other id is reported
    g.project->setLoading(false);
    EXPECT_EQ(g.cellNames(1), QStringList({"Lives"}));
    EXPECT_EQ(g.reg(1)->cellAtIndex(0)->getRegisterCellID(), 0x100100u);
}

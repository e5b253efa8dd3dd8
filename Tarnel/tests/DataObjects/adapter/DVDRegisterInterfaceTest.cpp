// Registers and cells through the adapter on a real disc: cell ids decoded, generic names, and the
// partitioning reset, saved as an XML property list (checked with plistutil and xmllint), and
// loaded with each of its statuses.
#include "DataObjects/adapter/DVDRegisterInterface.h"

#include "DataObjects/DVDRegister.h"
#include "DataObjects/Scripts/DVDRegisterSet.h"
#include "DataObjects/Scripts/DVDScript.h"
#include "DataObjects/Scripts/DVDScriptCommand.h"

#include "../ModelTestSupport.h"
#include "../PlistutilSupport.h"
#include "../TitleSets/TitleSetTestSupport.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct RegisterFixture : TitleSetFixture {
    RegisterFixture() : regs(*project) {}
    DVDRegister* reg(uint32_t n) const
    {
        return dynamic_cast<DVDRegisterSet*>(disk->getDVDRegisterSet())->getRegister(n);
    }
    // The names of every register's cells, register by register.
    std::vector<std::vector<QString>> names() const
    {
        std::vector<std::vector<QString>> all;
        for (uint32_t r = 0; r < regs.getNumOfRegisters(); ++r) {
            all.emplace_back();
            for (uint32_t c = 0; c < regs.getNumOfRegistersCells(r); ++c)
                all.back().push_back(regs.getRegisterCellName_OID(regs.getOIDofRegisterCell(r, c)));
        }
        return all;
    }
    bool write(const QString& path, const QByteArray& bytes) const
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }
    // A partitioning file with the given cell counts per register.
    QString fileWithCounts(std::initializer_list<int> counts)
    {
        QVariantList registers;
        int r = 0;
        for (int count : counts) {
            QVariantList cells;
            for (int c = 0; c < count; ++c)
                cells.append(QStringLiteral("R%1C%2").arg(r).arg(c));
            registers.append(QVariant(cells));
            ++r;
        }
        const QString path = dir.filePath(QStringLiteral("counts%1.plist").arg(++files));
        EXPECT_TRUE(Platform::writePropertyListFile(QVariantMap{{"Version", 1.0}, {"Registers", registers}}, path,
                                                    Platform::PropertyListFormat::XML));
        return path;
    }

    DVDRegisterInterface regs;
    QTemporaryDir dir;
    int files = 0;
};

TEST(DVDRegisterInterface, CellIdsDecode)
{
    const struct {
        uint32_t id, reg, pos, bits, cell;
        int reports;
    } cases[] = {
        {0x100500, 5, 0, 16, 0, 0},
        {0x040308, 3, 8, 4, 2, 0},
        {0x010007, 0, 7, 1, 7, 0},
        {0x020103, 1, 3, 2, 1, 1}, // uneven position: reported, quotient answered
        {0x000204, 2, 4, 0, 0, 1}, // no width: reported, 0
    };
    for (const auto& c : cases) {
        AssertionCapture log;
        EXPECT_EQ(DVDRegisterInterface::getRegisterCellRegNr_cellID(c.id), c.reg) << std::hex << c.id;
        EXPECT_EQ(DVDRegisterInterface::getRegisterCellCellPos_cellID(c.id), c.pos) << std::hex << c.id;
        EXPECT_EQ(DVDRegisterInterface::getRegisterCellCellBits_cellID(c.id), c.bits) << std::hex << c.id;
        EXPECT_EQ(DVDRegisterInterface::getRegisterCellCellNr_cellID(c.id), c.cell) << std::hex << c.id;
        EXPECT_EQ(log.count(), c.reports) << std::hex << c.id;
    }
}

TEST(DVDRegisterInterface, RegistersCellsAndGenericNames)
{
    RegisterFixture f;
    ASSERT_EQ(f.regs.getNumOfRegisters(), 8u);
    EXPECT_EQ(f.regs.getGenericCellName_OID(f.regs.getOIDofRegisterCell(2, 0)), "GPRM 2");
    ASSERT_TRUE(f.reg(2)->setRegisterCellWidth(4));
    ASSERT_EQ(f.regs.getNumOfRegistersCells(2), 4u);
    for (uint32_t c = 0; c < 4; ++c) {
        const DVDOID cell = f.regs.getOIDofRegisterCell(2, c);
        EXPECT_EQ(f.regs.getGenericCellName_OID(cell), QStringLiteral("GPRM 2-%1").arg(c + 1));
        const uint32_t id = f.regs.getCellID(2, c);
        EXPECT_EQ(id, 0x040200u | (c * 4));
        EXPECT_EQ(f.regs.getOIDofRegisterCell(id), cell);
        EXPECT_EQ(f.regs.getRegisterCellCellNr_OID(cell), c);
        EXPECT_EQ(f.regs.getRegisterCellCellPos_OID(cell), c * 4);
        EXPECT_EQ(f.regs.getRegisterCellCellBits_OID(cell), 4u);
        EXPECT_EQ(f.regs.getRegisterCellRegNr_OID(cell), 2u);
    }
    const DVDOID third = f.regs.getOIDofRegisterCell(2, 2);
    f.regs.setRegisterCellName_OID(third, "Flags");
    EXPECT_EQ(f.regs.getRegisterCellName_cellID(0x040208), "Flags");
    EXPECT_EQ(f.regs.getOIDOfRegisterWithNumber(2), f.reg(2)->getID());
    EXPECT_TRUE(f.regs.canPartitionRegisterWithNumber(3));
    EXPECT_FALSE(f.regs.isRegisterCellUsed_OID(third));
    // Not a cell: nothing, after a report.
    AssertionCapture log;
    EXPECT_EQ(f.regs.getRegisterCellID_OID(f.reg(2)->getID()), 0u);
    EXPECT_EQ(log.count(), 1);
}

TEST(DVDRegisterInterface, PartitioningSavedCheckedByOutsideToolsAndReadBack)
{
    RegisterFixture f;
    ASSERT_TRUE(f.reg(0)->setRegisterCellWidth(8));
    ASSERT_TRUE(f.reg(3)->setRegisterCellWidth(1));
    ASSERT_TRUE(f.reg(5)->setRegisterCellWidth(4));
    f.regs.setRegisterCellName_OID(f.regs.getOIDofRegisterCell(0, 1), "Score");
    f.regs.setRegisterCellName_OID(f.regs.getOIDofRegisterCell(5, 3), "Lives");
    const auto saved = f.names();

    const QString path = f.dir.filePath("Partitioning.plist");
    ASSERT_EQ(f.regs.exportRegisterPartitioningToPath(path), DVDRegisterInterface::kPartitionDone);
    // xmllint: well-formed XML; plistutil: the dictionary as written.
    EXPECT_EQ(QProcess::execute("xmllint", {"--noout", path}), 0);
    const QVariantMap plist = plistutilRead(path).toMap();
    EXPECT_DOUBLE_EQ(plist.value("Version").toDouble(), 1.0);
    const QVariantList registers = plist.value("Registers").toList();
    ASSERT_EQ(registers.size(), 8);
    EXPECT_EQ(registers.at(0).toList().size(), 2);
    EXPECT_EQ(registers.at(0).toList().at(1).toString(), "Score");
    EXPECT_EQ(registers.at(3).toList().size(), 16);
    EXPECT_EQ(registers.at(5).toList().at(3).toString(), "Lives");
    EXPECT_EQ(registers.at(7).toList().size(), 1);

    // Back to whole registers, then read back: the same widths and names.
    ASSERT_EQ(f.regs.resetRegisterPartitioning(), DVDRegisterInterface::kPartitionDone);
    EXPECT_EQ(f.regs.getNumOfRegistersCells(3), 1u);
    ASSERT_EQ(f.regs.importRegisterPartitioningFromPath(path), DVDRegisterInterface::kPartitionDone);
    EXPECT_EQ(f.names(), saved);
    EXPECT_EQ(f.reg(3)->getRegisterCellSize(), 1u);

    // A folder that cannot be made (a file stands in its place): 2.
    const QString blocker = f.dir.filePath("blocker");
    ASSERT_TRUE(f.write(blocker, "x"));
    EXPECT_EQ(f.regs.exportRegisterPartitioningToPath(blocker + "/Partitioning.plist"),
              DVDRegisterInterface::kPartitionUnreadable);
}

TEST(DVDRegisterInterface, ImportStatuses)
{
    RegisterFixture f;
    // 2: not there, not a property list, not a dictionary.
    EXPECT_EQ(f.regs.importRegisterPartitioningFromPath(f.dir.filePath("none.plist")), 2);
    const QString garbage = f.dir.filePath("garbage.plist");
    ASSERT_TRUE(f.write(garbage, "this is no property list"));
    EXPECT_EQ(f.regs.importRegisterPartitioningFromPath(garbage), 2);
    const QString array = f.dir.filePath("array.plist");
    ASSERT_TRUE(Platform::writePropertyListFile(QVariantList{1, 2}, array, Platform::PropertyListFormat::XML));
    EXPECT_EQ(f.regs.importRegisterPartitioningFromPath(array), 2);

    // 3: fewer registers than the disc has (a missing list counts as empty).
    EXPECT_EQ(f.regs.importRegisterPartitioningFromPath(f.fileWithCounts({1, 1, 1, 1, 1, 1, 1})), 3);
    const QString noList = f.dir.filePath("nolist.plist");
    ASSERT_TRUE(Platform::writePropertyListFile(QVariantMap{{"Version", 1.0}}, noList, Platform::PropertyListFormat::XML));
    EXPECT_EQ(f.regs.importRegisterPartitioningFromPath(noList), 3);
    EXPECT_EQ(f.regs.getNumOfRegistersCells(0), 1u);

    // 4: an entry that is no list of names stops the import at once.
    const QString notAList = f.dir.filePath("notalist.plist");
    QVariantList entries(8, QVariant(QVariantList{QStringLiteral("A")}));
    entries[0] = QStringLiteral("GPRM 0");
    ASSERT_TRUE(Platform::writePropertyListFile(QVariantMap{{"Version", 1.0}, {"Registers", entries}}, notAList,
                                                Platform::PropertyListFormat::XML));
    EXPECT_EQ(f.regs.importRegisterPartitioningFromPath(notAList), 4);
    // 4: the third entry lists three names; the first two registers were already changed.
    EXPECT_EQ(f.regs.importRegisterPartitioningFromPath(f.fileWithCounts({2, 4, 3, 1, 1, 1, 1, 1})), 4);
    EXPECT_EQ(f.regs.getNumOfRegistersCells(0), 2u);
    EXPECT_EQ(f.regs.getNumOfRegistersCells(1), 4u);
    EXPECT_EQ(f.regs.getNumOfRegistersCells(2), 1u);
    EXPECT_EQ(f.regs.getRegisterCellName_OID(f.regs.getOIDofRegisterCell(1, 3)), "R1C3");

    // 5: register 1 is in use by a command, so it keeps its four cells; the rest follow the file.
    DVDScriptCommand* command = f.newScript()->newCommandWithIndex(-1);
    ASSERT_TRUE(command);
    ASSERT_TRUE(command->setType(DVDScriptCommand::kSetGPRM));
    ASSERT_TRUE(command->setArg1WithValue(f.project->getObjectByID(f.regs.getOIDofRegisterCell(1, 2))));
    // An immediate second operand, so the command holds no other register.
    ASSERT_TRUE(command->setArg2Type(DVDScriptCommand::kArgImmediate));
    Platform::EndOfTurnQueue::instance().drain();
    ASSERT_TRUE(f.regs.isRegisterCellUsed_OID(f.regs.getOIDofRegisterCell(1, 2)));
    EXPECT_EQ(f.regs.importRegisterPartitioningFromPath(f.fileWithCounts({8, 2, 16, 1, 1, 1, 1, 1})), 5);
    int32_t count = -1, first = -1;
    DVDRegisterInterface::getInUseCount(&count, &first);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(f.regs.getNumOfRegistersCells(0), 8u);
    EXPECT_EQ(f.regs.getNumOfRegistersCells(1), 4u);
    EXPECT_EQ(f.regs.getNumOfRegistersCells(2), 16u);
    // Reset skips it the same way; either pointer may be left out.
    EXPECT_EQ(f.regs.resetRegisterPartitioning(), 5);
    DVDRegisterInterface::getInUseCount(nullptr, &first);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(f.regs.getNumOfRegistersCells(0), 1u);
    EXPECT_EQ(f.regs.getNumOfRegistersCells(1), 4u);
}

} // namespace

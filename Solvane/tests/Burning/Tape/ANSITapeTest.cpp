// Tape labels: the 80-byte VOL1, HDR1/HDR2 and EOF1/EOF2 as built here, compared with tables
// written out by hand, and a tape read back through the reading side.
#include "Burning/Tape/CANSITape.h"
#include "Support/LException.h"

#include "TapeTestSupport.h"

#include <gtest/gtest.h>

using namespace TapeTest;

namespace {

struct LabelDate {
    LabelDate(int year, int month) { CANSITape::SetLabelDate(year, month); }
    ~LabelDate() { CANSITape::SetLabelDate(0, 0); }
};

} // namespace

TEST(ANSITape, LabelsByteForByte)
{
    LabelDate date(2007, 3);
    MemoryTape tape;
    CANSITape labels(tape);
    labels.WriteTapeBegin("REEL01", "VANTARO");
    std::string name = PStr("CONTROL.DAT");
    labels.WriteFileBegin(U(name), 32864, 2054, true);
    labels.WriteFileEnd();
    labels.WriteTapeEnd();
    ASSERT_EQ(tape.Shape(), "LLLLL");

    const std::string vol1 = "VOL1" "REEL01" + Sp(27) + "VANTARO" + Sp(7) + Sp(28) + "4";
    //                       id     file id (17)            set      sec    seq    gen    ver  date     expiry
    const std::string hdr1 = "HDR1" "CONTROL.DAT" + Sp(6) + "DVD   " + Sp(4) + "0001" "0001" "01" "070003" + Sp(6) +
                             " " "000000" + Sp(20);
    const std::string hdr2 = "HDR2" "F" "32864" "02054" + Sp(35) + "00" + Sp(28);
    for (const std::string* label : {&vol1, &hdr1, &hdr2})
        ASSERT_EQ(label->size(), 80u);
    EXPECT_EQ(tape.items[0].bytes, vol1);
    EXPECT_EQ(tape.items[1].bytes, hdr1);
    EXPECT_EQ(tape.items[2].bytes, hdr2);
    EXPECT_EQ(tape.items[3].bytes, "EOF1" + hdr1.substr(4));
    EXPECT_EQ(tape.items[4].bytes, "EOF2" + hdr2.substr(4));
}

TEST(ANSITape, FieldsAreCutToTheirWidth)
{
    LabelDate date(2026, 12);
    struct Case {
        const char* what;
        std::string name;
        long block, record;
        bool fixed;
        std::string fileID, hdr2Numbers;
    } cases[] = {
        {"20-character name keeps 17", "ABCDEFGHIJKLMNOPQRST", 128, 128, true, "ABCDEFGHIJKLMNOPQ", "F0012800128"},
        {"six-digit block keeps the low five", "IMAGE.DAT", 123456, 2048, true, "IMAGE.DAT        ", "F2345602048"},
        {"variable records", "DDPID", 1024, 16, false, "DDPID            ", "V0102400016"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryTape tape;
        CANSITape labels(tape);
        labels.WriteTapeBegin("R", "O");
        std::string name = PStr(c.name);
        labels.WriteFileBegin(U(name), c.block, c.record, c.fixed);
        labels.WriteFileEnd();
        ASSERT_EQ(tape.items.size(), 5u);
        EXPECT_EQ(tape.items[1].bytes.substr(4, 17), c.fileID);
        EXPECT_EQ(tape.items[3].bytes.substr(4, 17), c.fileID) << "EOF1 repeats HDR1";
        EXPECT_EQ(tape.items[1].bytes.substr(41, 6), "260012");
        EXPECT_EQ(tape.items[2].bytes.substr(4, 11), c.hdr2Numbers);
    }
}

TEST(ANSITape, FileSequenceNumbersCountFromOnePerTape)
{
    MemoryTape tape;
    CANSITape labels(tape);
    std::string name = PStr("F");
    std::vector<std::string> numbers;
    for (int tapeNumber = 0; tapeNumber < 2; ++tapeNumber) {
        labels.WriteTapeBegin("R", "O");
        for (int file = 0; file < 3; ++file) {
            labels.WriteFileBegin(U(name), 80, 80, true);
            numbers.push_back(tape.items[tape.items.size() - 2].bytes.substr(31, 4)); // HDR1
        }
    }
    EXPECT_EQ(numbers, (std::vector<std::string>{"0001", "0002", "0003", "0001", "0002", "0003"}));
}

TEST(ANSITape, ATapeWrittenHereReadsBackEqual)
{
    MemoryTape tape;
    CANSITape writer(tape);
    writer.WriteTapeBegin("REEL7", "OWNER ID");
    struct File {
        std::string name;
        long block, record;
        bool fixed;
    } files[] = {{"DDVID.DAT", 128, 128, true}, {"VOBTBL.DAT", 1024, 16, false}, {"IMAGE.DAT", 32768, 2048, true}};
    for (const File& f : files) {
        std::string name = PStr(f.name);
        writer.WriteFileBegin(U(name), f.block, f.record, f.fixed);
        tape.WriteFilemark(false);
        std::string data(100, 'x');
        tape.WriteBlocks(long(data.size()), data.data(), 1);
        tape.WriteFilemark(false);
        writer.WriteFileEnd();
        tape.WriteFilemark(false);
    }
    writer.WriteTapeEnd();

    CANSITape reader(tape);
    std::string volume, owner;
    reader.ReadTapeBegin(volume, owner);
    EXPECT_EQ(volume, "REEL7");
    EXPECT_EQ(owner, "OWNER ID");
    for (size_t i = 0; i < std::size(files); ++i) {
        std::string name;
        long number = 0, block = 0, record = 0;
        bool fixed = !files[i].fixed;
        reader.ReadFileBegin(name, number, block, record, fixed);
        EXPECT_EQ(name, files[i].name);
        EXPECT_EQ(number, long(i + 1));
        EXPECT_EQ(reader.GetFileCounter(), i + 1);
        EXPECT_EQ(block, files[i].block);
        EXPECT_EQ(record, files[i].record);
        EXPECT_EQ(fixed, files[i].fixed);
        tape.ReadFilemark(); // to the data
        tape.ReadFilemark(); // past it
        reader.ReadFileEnd();
        tape.ReadFilemark();
    }
    EXPECT_EQ(tape.blockSizes.front(), 80) << "labels are read as fixed 80-byte blocks";
}

TEST(ANSITape, WrongLabelsAreRefused)
{
    auto tapeWith = [](std::vector<std::string> labels) {
        auto tape = std::make_unique<MemoryTape>();
        for (std::string& l : labels) {
            l.resize(80, ' ');
            tape->items.push_back({'L', l});
        }
        return tape;
    };
    std::string volume, owner, name;
    long number, block, record;
    bool fixed;
    {
        auto tape = tapeWith({"HDR1"});
        CANSITape reader(*tape);
        EXPECT_EQ(ErrorOf([&] { reader.ReadTapeBegin(volume, owner); }), kBadTapeLabelErr);
    }
    struct Case {
        const char* what;
        std::vector<std::string> labels;
    } cases[] = {
        {"other file set", {"HDR1" + Sp(17) + "CD    ", "HDR2"}},
        {"HDR2 missing", {"HDR1" + Sp(17) + "DVD   ", "EOF2"}},
        {"tape mark where a label belongs", {"HDR1" + Sp(17) + "DVD   "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto tape = tapeWith(c.labels);
        if (c.labels.size() == 1)
            tape->items.push_back({'M', {}});
        CANSITape reader(*tape);
        EXPECT_EQ(ErrorOf([&] { reader.ReadFileBegin(name, number, block, record, fixed); }), kBadTapeLabelErr);
    }
    auto tape = tapeWith({"EOF1", "HDR2"});
    CANSITape reader(*tape);
    EXPECT_EQ(ErrorOf([&] { reader.ReadFileEnd(); }), kBadTapeLabelErr);
}

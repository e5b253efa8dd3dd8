// The text data of the video manager: pointer blocks and addresses, language units, the 16-bit
// limits, web-link records, and the text data a project gives.
#include "Compiler/CTxtDtMg.h"
#include "CompilerTestSupport.h"
#include "IfoTestSupport.h"

#include <string>

using namespace CompilerTest;
using IfoTest::be16;
using IfoTest::be32;
using IfoTest::bytes;
using IfoTest::slice;
using IfoTest::written;

TEST(TextData, DiscItemsPointerBlock)
{
    CTxtDtLu unit;
    CTxtDtTitleUnit& disc = unit.DiscUnit();
    ASSERT_EQ(disc.AddTextUnit(1, 0x30, "Disc"), 0u);
    ASSERT_EQ(disc.AddTextUnit(0x2E, 0x30, "Tag"), 0u);
    ASSERT_EQ(disc.AddTextUnit(0x2E, 0xE0, "Link"), 0u);
    ASSERT_EQ(unit.PreCompile(), 0u);
    const std::vector<uint8_t> d = written(unit);
    ASSERT_EQ(d.size(), 208u + 24 + 5 + 4 + 5);
    EXPECT_EQ(be16(d, 2), d.size() - 1);
    EXPECT_EQ(be16(d, 4), 0xD0);
    EXPECT_EQ(be16(d, 6), 0) << "no titles";
    EXPECT_EQ(be16(d, 204), 6) << "group headers count as pointers";
    // Text addresses count from byte 204: the texts start at 208 + 24.
    EXPECT_EQ(slice(d, 208, 24), bytes({0x01, 0, 0, 0, 0x30, 0, 0, 28, 0x2E, 0, 0, 0, 0x30, 0, 0, 33, 0x2E, 0, 0, 0,
                                        0xE0, 0, 0, 37}));
    EXPECT_EQ(std::string(d.begin() + 232, d.end()), std::string("Disc\tTag\tLink\t"));
}

TEST(TextData, GroupHeadersAndTitleOffsets)
{
    struct Item {
        uint8_t category, code;
        bool header;
    };
    const std::vector<Item> items = {
        {2, 0x30, true},     // first of its unit
        {4, 0x30, true},     // another category
        {4, 0x31, true},     // after a name-range code
        {0x2E, 0xE0, true},  // another category
        {0x2E, 0xE0, false}, // same category, the one before is no name
        {0x2E, 0x38, false},
        {0x2E, 0x30, false},
        {0x2E, 0xE0, true},  // after 0x30
    };
    CTxtDtLu unit;
    unit.SetNumTitles(3);
    CTxtDtTitleUnit* first = unit.TitleUnit(0);
    for (const Item& item : items)
        first->AddTextUnit(item.category, item.code, "x");
    unit.TitleUnit(2)->AddTextUnit(2, 0x30, "");
    ASSERT_EQ(unit.PreCompile(), 0u);
    uint32_t pointerBytes = 0;
    for (uint16_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(first->TextUnit(i)->mGroupHeader, items[i].header) << i;
        pointerBytes += items[i].header ? 8 : 4;
    }
    const std::vector<uint8_t> d = written(unit);
    EXPECT_EQ(be16(d, 6), 208);
    EXPECT_EQ(be16(d, 8), 208 + pointerBytes) << "an empty title unit has its offset and no bytes";
    EXPECT_EQ(be16(d, 10), 208 + pointerBytes);
    EXPECT_EQ(be16(d, 12), 0) << "titles past the count";
    EXPECT_EQ(be16(d, 204), 5 + 8 + 2);
    EXPECT_EQ(d.size(), 208u + pointerBytes + 8 + 8 * 2 + 1);
    EXPECT_EQ(d.back(), 0x09) << "an empty text still ends with its tab";
}

TEST(TextData, ManagerAndLanguageUnits)
{
    CTxtDtMg empty;
    EXPECT_EQ(empty.Size(), 0u) << "no language units: no table";

    CTxtDtMg mg;
    ASSERT_EQ(mg.SetNumLUs(2), 0u);
    mg.SetLUCode(0, 'e', 'n');
    mg.SetCharSet(0, 1);
    mg.SetLUCode(1, 'f', 'r');
    mg.SetCharSet(1, 1);
    mg.SetLUCode(2, 'x', 'x'); // past the count: nothing
    mg.LanguageUnit(0)->DiscUnit().AddTextUnit(1, 0x30, "Disc");
    mg.LanguageUnit(1)->DiscUnit().AddTextUnit(1, 0x30, "Disque");
    ASSERT_EQ(mg.PreCompile(), 0u);
    EXPECT_EQ(mg.Size(), 2048u);
    const std::vector<uint8_t> d = written(mg);
    ASSERT_EQ(d.size(), 2048u);
    const uint32_t first = 208 + 8 + 5, second = 208 + 8 + 7;
    EXPECT_EQ(slice(d, 0, 16), bytes({'V', 'N', 'T', 'R', '_', 'D', 'A', 'T', 'A', 0, 0, 0, 0, 0, 0, 2}));
    EXPECT_EQ(be32(d, 16), 36 + first + second - 1);
    EXPECT_EQ(slice(d, 20, 8), bytes({'e', 'n', 0, 1, 0, 0, 0, 36}));
    EXPECT_EQ(slice(d, 28, 4), bytes({'f', 'r', 0, 1}));
    EXPECT_EQ(be32(d, 32), 36 + first);
    EXPECT_EQ(be16(d, 36 + 2), first - 1);
    EXPECT_EQ(be16(d, 36 + first + 2), second - 1);
}

TEST(TextData, SixteenBitLimitsAreRefused)
{
    CTxtDtTitleUnit unit;
    EXPECT_EQ(unit.AddTextUnit(4, 0x30, std::string(1023, 'a')), 0u);
    EXPECT_EQ(unit.AddTextUnit(4, 0x30, std::string(1024, 'a')), CTxtDtTitleUnit::kTextTooLong);
    EXPECT_EQ(unit.GetNumTextUnits(), 1) << "the long text is not added";

    // 64 items of 1023 bytes: a unit of more than 64 KiB.
    CTxtDtMg mg;
    mg.SetNumLUs(1);
    CTxtDtLu& lu = *mg.LanguageUnit(0);
    lu.SetNumTitles(1);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(lu.TitleUnit(0)->AddTextUnit(4, 0x30, std::string(1023, 'b')), 0u);
    EXPECT_EQ(lu.PreCompile(), CTxtDtLu::kUnitTooLarge);
    EXPECT_EQ(mg.PreCompile(), CTxtDtLu::kUnitTooLarge);
    uint32_t status = 0;
    const std::vector<uint8_t> d = written(lu, &status);
    EXPECT_EQ(status, CTxtDtLu::kUnitTooLarge);
    EXPECT_TRUE(d.empty()) << "nothing of a unit with wrapped addresses is written";
    EXPECT_TRUE(written(mg, &status).empty()) << "nor of the table that holds it";
    EXPECT_EQ(status, CTxtDtLu::kUnitTooLarge);

    // Just below the limit the unit is written, its last text at a 16-bit address.
    CTxtDtLu fits;
    fits.SetNumTitles(1);
    for (int i = 0; i < 63; ++i)
        fits.TitleUnit(0)->AddTextUnit(4, 0x30, std::string(1023, 'c'));
    const uint32_t size = 208 + 8 * 63 + 1024 * 63;
    fits.TitleUnit(0)->AddTextUnit(4, 0x30, std::string(0xFFFF - size - 8 - 1, 'd'));
    ASSERT_EQ(fits.PreCompile(), 0u);
    const std::vector<uint8_t> e = written(fits);
    ASSERT_EQ(e.size(), 0xFFFFu);
    EXPECT_EQ(be16(e, 2), 0xFFFE);
    EXPECT_EQ(e.back(), 0x09);
}

namespace {

class TextDataProject : public LogFixture {
protected:
    // Numbers the project in a controller and fills its text data.
    uint32_t setup(CTxtDtMg& mg)
    {
        QDir().mkpath(folder.path() + QStringLiteral("/out"));
        controller = std::make_unique<CCompileController>(&project, folder.path() + QStringLiteral("/out"), nullptr,
                                                          0, 0);
        if (const uint32_t result = controller->PreCompile())
            return result;
        return controller->SetupDVDTextData(mg);
    }
    static std::vector<std::string> texts(CTxtDtTitleUnit* unit)
    {
        std::vector<std::string> out;
        for (uint16_t i = 0; unit && i < unit->GetNumTextUnits(); ++i) {
            const CTxtDtTextUnit* item = unit->TextUnit(i);
            out.push_back(QString::asprintf("%02X %02X ", item->mCategory, item->mCode).toStdString() +
                          (item->Text() ? *item->Text() : std::string("(none)")));
        }
        return out;
    }
    void link(DVDOID oid, const QString& url) { project.accessLinks[oid] = {true, url}; }

    QTemporaryDir folder;
    DVDCompileProjectInMemory project;
    std::unique_ptr<CCompileController> controller;
};

} // namespace

TEST_F(TextDataProject, WebLinkRecords)
{
    project.addTitleSet({addTrack(project, 1)});
    controller = std::make_unique<CCompileController>(&project, folder.path(), nullptr, 0, 0);
    CTxtDtTitleUnit unit;
    const std::string url = "http://example.org/a";
    ASSERT_EQ(url.size(), 20u);
    controller->AddLintrelItemURL(&unit, url.c_str(), false, 3, 1, 2);
    controller->AddLintrelItemURL(&unit, url.c_str(), false, 3, 1, 0);
    controller->AddLintrelItemURL(&unit, "u", true, 1, 5, 0);
    controller->AddLintrelItemURL(&unit, "u", true, 2, 5, 0);
    controller->AddLintrelItemURL(&unit, "u", false, 1, 0, 1); // no title number: nothing
    controller->AddLintrelItemURL(&unit, nullptr, false, 1, 1, 1);
    EXPECT_EQ(texts(&unit), (std::vector<std::string>{
                                "2E E0 VNTR000200030300010020020" + url,
                                "2E E0 VNTR000200030300010000020" + url,
                                "2E E0 VNTR000200010010050000001u",
                                "2E E0 VNTR000200020110050000001u",
                            }));
}

TEST_F(TextDataProject, EnglishDiscHoldsEverythingInOneUnit)
{
    project.diskName = QStringLiteral("MY_DISC");
    const DVDOID track = addTrack(project, 2, 1, 27027000ull * 5, QStringLiteral("Caf\u00e9 \u2603"));
    const std::vector<DVDOID> markers = project.object(track)->markers;
    addStory(project, track, {markers[1]}, QStringLiteral("Second half"));
    const std::vector<DVDOID> menus = addMenus(project, 1);
    project.addTitleSet({track}, menus);
    link(markers[1], QStringLiteral("http://example.org/c2"));
    project.accessLinks[markers[0]] = {false, QStringLiteral("http://example.org/off")};
    link(track, QStringLiteral("http://example.org/t"));
    link(menus[0], QStringLiteral("http://example.org/m"));

    CTxtDtMg mg;
    ASSERT_EQ(setup(mg), 0u);
    ASSERT_EQ(mg.GetNumLUs(), 1);
    const std::string menuPGC = QString::asprintf("%03u", controller->Mapper().GetVTSMenuPGC(0) + 1).toStdString();
    CTxtDtLu* lu = mg.LanguageUnit(0);
    EXPECT_EQ(texts(&lu->DiscUnit()), (std::vector<std::string>{
                                          "01 30 MY_DISC",
                                          "2E 30 Kolvar0300MenuGPRM03ITag   0",
                                          "2E E0 VNTR000200010100010020021http://example.org/c2",
                                          "2E E0 VNTR000200010100010000020http://example.org/t",
                                          "2E E0 VNTR00020001001" + menuPGC + "0000020http://example.org/m",
                                      }));
    ASSERT_EQ(lu->GetNumTitles(), 2);
    EXPECT_EQ(texts(lu->TitleUnit(0)),
              (std::vector<std::string>{"02 30 Caf\xe9 ?", "04 30 Marker 1.1", "04 30 Marker 2.1"}));
    EXPECT_EQ(texts(lu->TitleUnit(1)), (std::vector<std::string>{"02 30 Second half", "04 30 Marker 2.1"}));

    ASSERT_EQ(mg.PreCompile(), 0u);
    const std::vector<uint8_t> d = written(mg);
    EXPECT_EQ(slice(d, 20, 4), bytes({'e', 'n', 0, 1}));
}

TEST_F(TextDataProject, OtherLanguageGetsTheNamesInASecondUnit)
{
    struct Row {
        uint16_t textLanguage, defaultLanguage;
        char first, second;
    };
    for (const Row row : {Row{0x6672, 0x656E, 'f', 'r'}, Row{0, 0x6465, 'd', 'e'}}) {
        DVDCompileProjectInMemory fresh;
        project = fresh;
        project.textDataLanguage = row.textLanguage;
        project.defaultLanguage = row.defaultLanguage;
        const DVDOID track = addTrack(project, 1);
        project.addTitleSet({track});
        link(project.object(track)->markers[0], QStringLiteral("http://example.org/1"));
        CTxtDtMg mg;
        ASSERT_EQ(setup(mg), 0u);
        ASSERT_EQ(mg.GetNumLUs(), 2);
        CTxtDtLu* english = mg.LanguageUnit(0);
        CTxtDtLu* other = mg.LanguageUnit(1);
        EXPECT_EQ(english->DiscUnit().GetNumTextUnits(), 3) << "name, tag and the web link";
        ASSERT_EQ(english->GetNumTitles(), 1);
        EXPECT_EQ(english->TitleUnit(0)->GetNumTextUnits(), 0);
        EXPECT_EQ(texts(&other->DiscUnit()), (std::vector<std::string>{"01 30 UNTITLED_DISC"}));
        EXPECT_EQ(texts(other->TitleUnit(0)), (std::vector<std::string>{"02 30 Movie", "04 30 Marker 1.1"}));
        ASSERT_EQ(mg.PreCompile(), 0u);
        const std::vector<uint8_t> d = written(mg);
        EXPECT_EQ(slice(d, 28, 4), bytes({row.first, row.second, 0, 1}));
    }
}

TEST_F(TextDataProject, OverlongItemsAndUnitsStopTheBuildByName)
{
    const DVDOID track = addTrack(project, 2);
    project.addTitleSet({track});
    link(project.object(track)->markers[1], QStringLiteral("http://example.org/") + QString(1000, QLatin1Char('x')));
    CTxtDtMg mg;
    EXPECT_EQ(setup(mg), CCompileController::COMP_GENERAL_ERR);
    bool named = false;
    for (const LogLine& line : log->lines())
        named = named || (line.text.contains(QStringLiteral("\"Marker 2.1\"")) &&
                          line.text.contains(QStringLiteral("1023")));
    EXPECT_TRUE(named);

    // Seventy chapter names of 1000 characters fill more than 64 KiB.
    log->clear();
    DVDCompileProjectInMemory big;
    project = big;
    project.diskName = QStringLiteral("BIG_DISC");
    const DVDOID longTrack = addTrack(project, 70);
    for (const DVDOID marker : project.object(longTrack)->markers)
        project.object(marker)->name = QString(1000, QLatin1Char('n'));
    project.addTitleSet({longTrack});
    CTxtDtMg large;
    EXPECT_EQ(setup(large), CCompileController::COMP_GENERAL_ERR);
    named = false;
    for (const LogLine& line : log->lines())
        named = named || (line.text.contains(QStringLiteral("\"BIG_DISC\"")) && line.text.contains(QStringLiteral("64 KiB")));
    EXPECT_TRUE(named);
}

// The HD DVD text data from a project: the DVD-Video fill with the HD web-link items, over the HD
// mapper.
#include "Compiler/CompilerTestSupport.h"

#include "HDCompiler/CHDDVDMapper.h"
#include "HDCompiler/CHDTxtDtMg.h"

using namespace CompilerTest;

namespace {

std::vector<std::string> chdTexts(CTxtDtTitleUnit* unit)
{
    std::vector<std::string> out;
    for (uint16_t i = 0; unit && i < unit->GetNumTextUnits(); ++i) {
        const CTxtDtTextUnit* item = unit->TextUnit(i);
        out.push_back(QString::asprintf("%02X %02X ", item->mCategory, item->mCode).toStdString() +
                      (item->Text() ? *item->Text() : std::string("(none)")));
    }
    return out;
}

struct Refusals {
    std::vector<std::string> seen;
    TextDataFill::Refuse callback()
    {
        return [this](const char* key, const QString& name) {
            seen.push_back(std::string(key) + " " + name.toStdString());
            return uint32_t(0xC1030002u);
        };
    }
};

} // namespace

TEST(HDTextData, FillFromAProject)
{
    DVDCompileProjectInMemory project;
    project.diskName = QStringLiteral("MY_DISC");
    const DVDOID track = addTrack(project, 2, 1, 27027000ull * 5, QStringLiteral("Caf\u00e9 \u2603"));
    const std::vector<DVDOID> markers = project.object(track)->markers;
    addStory(project, track, {markers[1]}, QStringLiteral("Second half"));
    const std::vector<DVDOID> menus = addMenus(project, 1);
    project.addTitleSet({track}, menus);
    project.accessLinks[markers[1]] = {true, QStringLiteral("http://example.org/c2")};
    project.accessLinks[markers[0]] = {false, QStringLiteral("http://example.org/off")};
    project.accessLinks[track] = {true, QStringLiteral("http://example.org/t")};
    project.accessLinks[menus[0]] = {true, QStringLiteral("http://example.org/m")};
    CHDDVDMapper mapper;
    ASSERT_EQ(mapper.BuildMap(&project, 1, 0), 0u);

    CHDTxtDtMg text;
    Refusals refusals;
    ASSERT_EQ(text.SetupDVDTextData(project, mapper, refusals.callback()), 0u);
    EXPECT_TRUE(refusals.seen.empty());
    ASSERT_EQ(text.GetNumLUs(), 1);
    CTxtDtLu* lu = text.LanguageUnit(0);
    const std::string menuPGC = QString::asprintf("%05u", mapper.GetVTSMenuPGC(0) + 1).toStdString();
    EXPECT_EQ(chdTexts(&lu->DiscUnit()), (std::vector<std::string>{
                                             "01 30 MY_DISC",
                                             "2E 30 Kolvar0300MenuGPRM03ITag   0",
                                             "2E E0 VYLK00030000010000010020021http://example.org/c2",
                                             "2E E0 VYLK00030000010000010000020http://example.org/t",
                                             "2E E0 VYLK00030000011" + menuPGC + "0000020http://example.org/m",
                                         }));
    ASSERT_EQ(lu->GetNumTitles(), 2);
    EXPECT_EQ(chdTexts(lu->TitleUnit(0)),
              (std::vector<std::string>{"02 30 Caf\xe9 ?", "04 30 Marker 1.1", "04 30 Marker 2.1"}));
    EXPECT_EQ(chdTexts(lu->TitleUnit(1)), (std::vector<std::string>{"02 30 Second half", "04 30 Marker 2.1"}));
    ASSERT_EQ(text.PreCompile(), 0u);

    // Another language: the names go into a second unit; an over-long link stops the fill by name.
    DVDCompileProjectInMemory french;
    french.textDataLanguage = 0x6672;
    const DVDOID frenchTrack = addTrack(french, 2);
    french.addTitleSet({frenchTrack});
    french.accessLinks[french.object(frenchTrack)->markers[1]] =
        {true, QStringLiteral("http://example.org/") + QString(1000, QLatin1Char('x'))};
    CHDDVDMapper frenchMapper;
    ASSERT_EQ(frenchMapper.BuildMap(&french, 1, 0), 0u);
    CHDTxtDtMg refused;
    EXPECT_EQ(refused.SetupDVDTextData(french, frenchMapper, refusals.callback()), 0xC1030002u);
    EXPECT_EQ(refusals.seen, (std::vector<std::string>{"Text_Data_Item_Too_Long Marker 2.1"}));
    french.accessLinks.clear();
    CHDTxtDtMg two;
    ASSERT_EQ(two.SetupDVDTextData(french, frenchMapper, refusals.callback()), 0u);
    ASSERT_EQ(two.GetNumLUs(), 2);
    EXPECT_EQ(two.LanguageUnit(0)->TitleUnit(0)->GetNumTextUnits(), 0);
    EXPECT_EQ(chdTexts(two.LanguageUnit(1)->TitleUnit(0)),
              (std::vector<std::string>{"02 30 Movie", "04 30 Marker 1.1", "04 30 Marker 2.1"}));
}

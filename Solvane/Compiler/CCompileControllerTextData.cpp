// The disc's text data: names per language for players that show them, and the web links of
// chapters, tracks and menus. Texts become 8-bit here, and only here: characters outside Latin-1 turn
// into '?'.
#include "Compiler/CCompileController.h"

#include "Compiler/CTxtDtMg.h"
#include "Compiler/DVDCompileProject.h"
#include "Compiler/DVDInterThreadMessenger.h"
#include "DataObjects/DVDConstantStrings.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/Bundle.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr uint16_t kEnglish = 0x656E; // 'e', 'n'
constexpr uint8_t kCharSetLatin1 = 1;

std::string textDataBytes(const QString& text)
{
    const QByteArray bytes = text.toLatin1();
    return std::string(bytes.constData(), size_t(bytes.size()));
}

} // namespace

uint32_t CCompileController::AddLintrelItemURL(CTxtDtTitleUnit* unit, const char* url, bool isMenu, unsigned short a,
                                               unsigned short b, unsigned short c)
{
    if (!unit || !url || b == 0)
        return 0;
    const size_t length = std::strlen(url);
    const unsigned second = isMenu ? (a >= 2 ? 1u : 0u) : unsigned(a);
    const char* const format = "000200%02d%02d%d%03d%03d%04d%s";
    const int needed = std::snprintf(nullptr, 0, format, unsigned(a), second, isMenu ? 1 : 0, unsigned(b), unsigned(c),
                                     unsigned(length), url);
    if (needed < 0)
        return COMP_GENERAL_ERR;
    std::vector<char> record(size_t(needed) + 1);
    std::snprintf(record.data(), record.size(), format, unsigned(a), second, isMenu ? 1 : 0, unsigned(b), unsigned(c),
                  unsigned(length), url);
    return unit->AddTextUnit(CTxtDtTextUnit::kCategoryTag, CTxtDtTextUnit::kCodeLink,
                             std::string(CTxtDtMg::kTag) + record.data());
}

uint32_t CCompileController::RefuseTextData(const char* key, const QString& name)
{
    const QString format = Platform::Bundle::named(QStringLiteral("Solvane"))
                               .localizedString(QString::fromLatin1(key), QStringLiteral(""),
                                                QStringLiteral("CompilerNonLegacyErrors"));
    const Platform::FormatArgList args{Platform::FormatArg(name)};
    DVDInterThreadMessenger::SendMessageStringForProject(mProject, format, &args, eCompilerErrorMessage);
    SetSupplementalErrorString(name);
    return COMP_GENERAL_ERR;
}

uint32_t CCompileController::SetupDVDTextData(CTxtDtMg& txtDtMg)
{
    // An item the 16-bit text addresses cannot carry stops the build, naming what holds it.
    const auto add = [this](CTxtDtTitleUnit& unit, uint8_t category, uint8_t code, const QString& text,
                            const QString& owner) -> uint32_t {
        const uint32_t result = unit.AddTextUnit(category, code, textDataBytes(text));
        if (result == CTxtDtTitleUnit::kTextTooLong)
            return RefuseTextData("Text_Data_Item_Too_Long", owner);
        return 0;
    };
    const auto addLink = [this](CTxtDtTitleUnit& unit, const QString& url, bool isMenu, uint16_t a, uint16_t b,
                                uint16_t c, const QString& owner) -> uint32_t {
        const std::string bytes = textDataBytes(url);
        if (AddLintrelItemURL(&unit, bytes.c_str(), isMenu, a, b, c) == CTxtDtTitleUnit::kTextTooLong)
            return RefuseTextData("Text_Data_Item_Too_Long", owner);
        return 0;
    };

    uint16_t language = mProject->getDiskTextDataLanguage();
    if (language == 0)
        language = mProject->getProjectDefaultLanguageCode();
    const bool english = language == kEnglish;
    const QString diskName = mProject->getDiskName();
    const uint32_t numTitles = std::min<uint32_t>(mDVDMapper.GetNumTitles(), CTxtDtLu::kMaxTitles);

    if (const uint32_t result = txtDtMg.SetNumLUs(english ? 1 : 2))
        return result;
    CTxtDtLu* first = txtDtMg.LanguageUnit(0);
    if (!first) {
        TSLog(QStringLiteral("VEZI_Compiler"), 0, QStringLiteral("text data: no language unit"));
        return 0;
    }
    txtDtMg.SetLUCode(0, 'e', 'n');
    txtDtMg.SetCharSet(0, kCharSetLatin1);
    CTxtDtTitleUnit& disc = first->DiscUnit();
    if (const uint32_t result = add(disc, CTxtDtTextUnit::kCategoryDisc, CTxtDtTextUnit::kCodeName, diskName, diskName))
        return result;
    char tag[64];
    std::snprintf(tag, sizeof(tag), "%s%s%02d%s%4x", "Kolvar0300", "MenuGPRM", 3, "ITag", 0u);
    if (const uint32_t result = add(disc, CTxtDtTextUnit::kCategoryTag, CTxtDtTextUnit::kCodeName,
                                    QString::fromLatin1(tag), diskName))
        return result;
    first->SetNumTitles(uint8_t(numTitles));

    // A title's title set, playlist (0 the track itself) and track (0 for none).
    const auto titleTrack = [this](uint32_t t, int16_t& vts, uint16_t& playlist) -> DVDOID {
        playlist = 0;
        vts = mDVDMapper.GetVTSIndex(uint16_t(t), &playlist);
        return vts < 0 ? 0 : mDVDMapper.GetTrackIDForVTS(uint8_t(vts));
    };

    // Web links of chapters and whole tracks, then of menus.
    for (uint32_t t = 0; t < numTitles; ++t) {
        int16_t vts = -1;
        uint16_t playlist = 0;
        const DVDOID track = titleTrack(t, vts, playlist);
        if (playlist != 0 || track == 0)
            continue;
        const std::vector<DVDOID> cells = mProject->getTrackCellMarkerArray(track);
        if (cells.empty())
            TSLog(QStringLiteral("VEZI_Compiler"), 0, QStringLiteral("text data: a track without cell markers"));
        const int16_t chapters = mDVDMapper.GetNumChaptersInTitle(uint16_t(t));
        for (int16_t c = 0; c < chapters && !cells.empty(); ++c) {
            const uint16_t cell = mDVDMapper.GetCellFromChapterIndex(uint16_t(t), uint16_t(c));
            const DVDOID marker = cell < cells.size() ? cells[cell] : 0;
            if (!marker || mProject->getClassID(marker) != eDVDMarker_CLASSID || !mProject->getMarkerAccessEnabled(marker))
                continue;
            const QString url = mProject->getMarkerAccessURL(marker);
            if (!url.isEmpty())
                if (const uint32_t result = addLink(disc, url, false, uint16_t(vts + 1), 1, uint16_t(c + 1),
                                                    mProject->getMarkerName(marker)))
                    return result;
        }
        if (mProject->getClassID(track) == eDVDTrack_CLASSID && mProject->getTrackAccessEnabled(track)) {
            const QString url = mProject->getTrackAccessURL(track);
            if (!url.isEmpty())
                if (const uint32_t result =
                        addLink(disc, url, false, uint16_t(vts + 1), 1, 0, mProject->getTrackName(track)))
                    return result;
        }
    }
    for (uint32_t m = 0; m < mDVDMapper.GetNumMenus(); ++m) {
        const DVDOID menu = mDVDMapper.GetSortedMenuID(m);
        if (mProject->getClassID(menu) != eDVDMenu_CLASSID || !mProject->getMenuAccessEnabled(menu))
            continue;
        const QString url = mProject->getMenuAccessURL(menu);
        if (!url.isEmpty())
            if (const uint32_t result = addLink(disc, url, true, uint16_t(mDVDMapper.GetMenuVTSNum(m) + 1),
                                                uint16_t(mDVDMapper.GetVTSMenuPGC(m) + 1), 0, mProject->getMenuName(menu)))
                return result;
    }

    // The names go into the unit of the text language.
    CTxtDtLu* names = first;
    if (!english) {
        names = txtDtMg.LanguageUnit(1);
        if (!names) {
            TSLog(QStringLiteral("VEZI_Compiler"), 0, QStringLiteral("text data: no language unit"));
            return 0;
        }
        txtDtMg.SetLUCode(1, char(language >> 8), char(language & 0xFF));
        txtDtMg.SetCharSet(1, kCharSetLatin1);
        if (const uint32_t result = add(names->DiscUnit(), CTxtDtTextUnit::kCategoryDisc, CTxtDtTextUnit::kCodeName,
                                        diskName, diskName))
            return result;
        names->SetNumTitles(uint8_t(numTitles));
    }
    for (uint32_t t = 0; t < numTitles; ++t) {
        int16_t vts = -1;
        uint16_t playlist = 0;
        const DVDOID track = titleTrack(t, vts, playlist);
        if (track == 0)
            continue;
        CTxtDtTitleUnit* unit = names->TitleUnit(uint8_t(t));
        if (!unit) {
            TSLog(QStringLiteral("VEZI_Compiler"), 0, QStringLiteral("text data: a title without its title unit"));
            continue;
        }
        const DVDOID story = playlist > 0 ? mProject->getTrackStoryID(track, playlist - 1u) : 0;
        const QString titleName = story ? mProject->getStoryName(story) : mProject->getTrackName(track);
        if (const uint32_t result =
                add(*unit, CTxtDtTextUnit::kCategoryTitle, CTxtDtTextUnit::kCodeName, titleName, titleName))
            return result;
        const std::vector<DVDOID> cells = story ? std::vector<DVDOID>() : mProject->getTrackCellMarkerArray(track);
        const int16_t chapters = mDVDMapper.GetNumChaptersInTitle(uint16_t(t));
        for (int16_t c = 0; c < chapters; ++c) {
            DVDOID marker = 0;
            if (story) {
                marker = mProject->getEntryMarkerRef(mProject->getStoryEntryID(story, uint32_t(c)));
            } else {
                const uint16_t cell = mDVDMapper.GetCellFromChapterIndex(uint16_t(t), uint16_t(c));
                marker = cell < cells.size() ? cells[cell] : 0;
            }
            const QString chapterName = mProject->getMarkerName(marker);
            if (const uint32_t result = add(*unit, CTxtDtTextUnit::kCategoryChapter, CTxtDtTextUnit::kCodeName,
                                            chapterName, chapterName))
                return result;
        }
    }

    // Each language unit's texts are addressed with 16 bits: a unit of 64 KiB is refused, not wrapped.
    if (txtDtMg.PreCompile() == CTxtDtLu::kUnitTooLarge)
        return RefuseTextData("Text_Data_Too_Large", diskName);
    return 0;
}

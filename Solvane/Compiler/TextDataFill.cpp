#include "Compiler/TextDataFill.h"

#include "Compiler/CDVDCompileMessenger.h"
#include "Compiler/CDVDMapper.h"
#include "Compiler/DVDInterThreadMessenger.h"
#include "Runtime/Bundle.h"
#include "Compiler/DVDCompileProject.h"
#include "DataObjects/DVDConstantStrings.h"
#include "NorvSupport/ToolSupport/TSDebug.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr uint16_t kTextDataFillEnglish = 0x656E; // 'e', 'n'
constexpr uint8_t kTextDataFillLatin1 = 1;

std::string textDataFillBytes(const QString& text)
{
    const QByteArray bytes = text.toLatin1();
    return std::string(bytes.constData(), size_t(bytes.size()));
}

} // namespace

uint32_t TextDataFill::Fill(CTxtDtMg& txtDtMg, const DVDCompileProject& project, const CDVDMapper& mapper,
                           const AddLink& addLink, const Refuse& refuse, MenuOrder menuOrder)
{
    // An item the 16-bit text addresses cannot carry stops the build, naming what holds it.
    const auto add = [&refuse](CTxtDtTitleUnit& unit, uint8_t category, uint8_t code, const QString& text,
                               const QString& owner) -> uint32_t {
        const uint32_t result = unit.AddTextUnit(category, code, textDataFillBytes(text));
        if (result == CTxtDtTitleUnit::kTextTooLong)
            return refuse("Text_Data_Item_Too_Long", owner);
        return 0;
    };
    const auto link = [&refuse, &addLink](CTxtDtTitleUnit& unit, const QString& url, bool isMenu, uint16_t vts,
                                          uint16_t number, uint16_t chapter, const QString& owner) -> uint32_t {
        if (addLink(unit, textDataFillBytes(url), isMenu, vts, number, chapter) == CTxtDtTitleUnit::kTextTooLong)
            return refuse("Text_Data_Item_Too_Long", owner);
        return 0;
    };

    uint16_t language = project.getDiskTextDataLanguage();
    if (language == 0)
        language = project.getProjectDefaultLanguageCode();
    const bool english = language == kTextDataFillEnglish;
    const QString diskName = project.getDiskName();
    const uint32_t numTitles = std::min<uint32_t>(mapper.GetNumTitles(), CTxtDtLu::kMaxTitles);

    if (const uint32_t result = txtDtMg.SetNumLUs(english ? 1 : 2))
        return result;
    CTxtDtLu* first = txtDtMg.LanguageUnit(0);
    if (!first) {
        TSLog(QStringLiteral("VEZI_Compiler"), 0, QStringLiteral("text data: no language unit"));
        return 0;
    }
    txtDtMg.SetLUCode(0, 'e', 'n');
    txtDtMg.SetCharSet(0, kTextDataFillLatin1);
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
    const auto titleTrack = [&mapper](uint32_t t, int16_t& vts, uint16_t& playlist) -> DVDOID {
        playlist = 0;
        vts = mapper.GetVTSIndex(uint16_t(t), &playlist);
        return vts < 0 ? 0 : mapper.GetTrackIDForVTS(uint8_t(vts));
    };

    // Web links of chapters and whole tracks, then of menus.
    for (uint32_t t = 0; t < numTitles; ++t) {
        int16_t vts = -1;
        uint16_t playlist = 0;
        const DVDOID track = titleTrack(t, vts, playlist);
        if (playlist != 0 || track == 0)
            continue;
        const std::vector<DVDOID> cells = project.getTrackCellMarkerArray(track);
        if (cells.empty())
            TSLog(QStringLiteral("VEZI_Compiler"), 0, QStringLiteral("text data: a track without cell markers"));
        const int16_t chapters = mapper.GetNumChaptersInTitle(uint16_t(t));
        for (int16_t c = 0; c < chapters && !cells.empty(); ++c) {
            const uint16_t cell = mapper.GetCellFromChapterIndex(uint16_t(t), uint16_t(c));
            const DVDOID marker = cell < cells.size() ? cells[cell] : 0;
            if (!marker || project.getClassID(marker) != eDVDMarker_CLASSID || !project.getMarkerAccessEnabled(marker))
                continue;
            const QString url = project.getMarkerAccessURL(marker);
            if (!url.isEmpty())
                if (const uint32_t result = link(disc, url, false, uint16_t(vts + 1), 1, uint16_t(c + 1),
                                                    project.getMarkerName(marker)))
                    return result;
        }
        if (project.getClassID(track) == eDVDTrack_CLASSID && project.getTrackAccessEnabled(track)) {
            const QString url = project.getTrackAccessURL(track);
            if (!url.isEmpty())
                if (const uint32_t result =
                        link(disc, url, false, uint16_t(vts + 1), 1, 0, project.getTrackName(track)))
                    return result;
        }
    }
    const uint32_t numMenus = menuOrder == MenuOrder::kSortedMenus ? mapper.GetNumMenus() : project.getNumDiskMenus();
    for (uint32_t i = 0; i < numMenus; ++i) {
        DVDOID menu = 0;
        int32_t m = int32_t(i);
        if (menuOrder == MenuOrder::kSortedMenus) {
            menu = mapper.GetSortedMenuID(i);
        } else {
            menu = project.getDiskMenuID(i);
            m = mapper.GetSortedMenuIndex(menu);
        }
        if (m < 0 || project.getClassID(menu) != eDVDMenu_CLASSID || !project.getMenuAccessEnabled(menu))
            continue;
        const QString url = project.getMenuAccessURL(menu);
        if (!url.isEmpty())
            if (const uint32_t result = link(disc, url, true, uint16_t(mapper.GetMenuVTSNum(m) + 1),
                                                uint16_t(mapper.GetVTSMenuPGC(m) + 1), 0, project.getMenuName(menu)))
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
        txtDtMg.SetCharSet(1, kTextDataFillLatin1);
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
        const DVDOID story = playlist > 0 ? project.getTrackStoryID(track, playlist - 1u) : 0;
        const QString titleName = story ? project.getStoryName(story) : project.getTrackName(track);
        if (const uint32_t result =
                add(*unit, CTxtDtTextUnit::kCategoryTitle, CTxtDtTextUnit::kCodeName, titleName, titleName))
            return result;
        const std::vector<DVDOID> cells = story ? std::vector<DVDOID>() : project.getTrackCellMarkerArray(track);
        const int16_t chapters = mapper.GetNumChaptersInTitle(uint16_t(t));
        for (int16_t c = 0; c < chapters; ++c) {
            DVDOID marker = 0;
            if (story) {
                marker = project.getEntryMarkerRef(project.getStoryEntryID(story, uint32_t(c)));
            } else {
                const uint16_t cell = mapper.GetCellFromChapterIndex(uint16_t(t), uint16_t(c));
                marker = cell < cells.size() ? cells[cell] : 0;
            }
            const QString chapterName = project.getMarkerName(marker);
            if (const uint32_t result = add(*unit, CTxtDtTextUnit::kCategoryChapter, CTxtDtTextUnit::kCodeName,
                                            chapterName, chapterName))
                return result;
        }
    }

    // Each language unit's texts are addressed with 16 bits: a unit of 64 KiB is refused, not wrapped.
    if (txtDtMg.PreCompile() == CTxtDtLu::kUnitTooLarge)
        return refuse("Text_Data_Too_Large", diskName);
    return 0;
}

TextDataFill::Refuse TextDataFill::LogRefusal(CDVDCompileMessenger& messenger, DVDCompileProject* project)
{
    return [&messenger, project](const char* key, const QString& name) -> uint32_t {
        const QString format = Platform::Bundle::named(QStringLiteral("Solvane"))
                                   .localizedString(QString::fromLatin1(key), QStringLiteral(""),
                                                    QStringLiteral("CompilerNonLegacyErrors"));
        const Platform::FormatArgList args{Platform::FormatArg(name)};
        DVDInterThreadMessenger::SendMessageStringForProject(project, format, &args, eCompilerErrorMessage);
        messenger.SetSupplementalErrorString(name);
        return 0xC1030002u; // COMP_GENERAL_ERR
    };
}

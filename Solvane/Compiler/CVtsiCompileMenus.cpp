// The menu side of a title set's compile: the menu attributes, the subpicture, audio, angle and
// chapter menus as the player's menu keys find them, the title-key routers of the root menu and,
// for a title set without menus, the one-cell placeholder menu.
#include "Compiler/CVtsi.h"

#include "Compiler/CDVDCompileMessenger.h"
#include "Compiler/CDVDMapper.h"
#include "Compiler/DVDCompileProject.h"
#include "DVDStandard/DVDContentProfiles.h"

#include <algorithm>
#include <vector>

namespace {

constexpr uint32_t kCVtsiCompileMenusPrecondition = 0xC1030006u; // COMP_INTERNAL_ERR
// Key pairs a title-key router PGC tests.
constexpr uint16_t kKeysPerRouter = 25;
// The pair that ends the list of a title set's key pairs.
constexpr uint16_t kKeyListEnd = 100;

// The language units of a title set whose menus nothing has compiled: one per disc language, each
// with the mapper's menu PGCs (at least the one the placeholder menu needs).
void SizeMenuUnits(CVtsmPgciUT& units, const DVDCompileProject* client, const CDVDMapper* mapper, uint32_t vts)
{
    const uint16_t languages = uint16_t(std::max<uint32_t>(client->getNumDiskLanguages(), 1));
    const uint16_t pgcs = uint16_t(std::max<uint32_t>(mapper->GetNumVTSMPGCs(vts), 1));
    const uint32_t root = mapper->GetRootMenuPGC(vts);
    units.SetNumLUs(languages);
    for (uint16_t lu = 0; lu < languages; ++lu) {
        if (const uint16_t code = client->getLanguageCode(client->getDiskLanguageID(lu)))
            units.SetLUCode(lu, uint8_t(code >> 8), uint8_t(code & 0xFF));
        units.SetNumPGCs(lu, pgcs, uint16_t(root < pgcs ? root : 0), 0);
    }
}

} // namespace

uint32_t CVtsi::CompileVTSM(DVDCompileProject* client, unsigned long vtsIndex, CDVDMapper* mapper)
{
    if (!client || !mapper || vtsIndex >= CDVDMapper::kMaxVTS)
        return kCVtsiCompileMenusPrecondition;
    const uint32_t vts = uint32_t(vtsIndex);
    const bool placeholder = mapper->GetNumVTSMenus(vts) == 0;
    if (placeholder && mVtsmPgciUT.GetNumLUs() == 0)
        SizeMenuUnits(mVtsmPgciUT, client, mapper, vts);

    // 1-3. Menu attributes, other menu sources, key routers.
    mHasMenu = true;
    const std::shared_ptr<DVDMenuSpec> spec = client->videoTitleSetMenuSpec(client->videoTitleSetAtIndex(vts));
    mVtsiMat.SetVTSMAudioVideoAttributes(spec.get(), mMenuVOBAudio);
    if (mTransitionAudio && !(spec && spec->audioSpec())) {
        mVtsiMat.SetVTSMNumAudioTracks(1);
        mVtsiMat.SetVTSMAudioAttributes(mTransitionAudio.get());
    }
    const uint32_t sources = InstallOtherMenuSources(client, vtsIndex, mapper);
    const uint32_t routers = InstallKeyRouters(client, vtsIndex, mapper);

    // 4. The placeholder menu of a title set without menus.
    if (placeholder) {
        const DVDOID track = mapper->GetTrackIDForVTS(uint8_t(vts));
        PGC_SP_PLTSET_STRUCT palette;
        TranslatePalette(client, track ? client->getTrackColorPaletteID(track) : 0, palette);
        SetupPlaceholderMenu(!client->isNTSC(), palette);
    }
    return sources ? sources : routers;
}

bool CVtsi::AddMenuTransitionAudio(const std::shared_ptr<DVDAudioSpec>& audio, const DVDMenuSpec* menus)
{
    if (!audio)
        return true;
    const DVDAudioSpec* domain = menus && menus->audioSpec() ? menus->audioSpec().get() : mTransitionAudio.get();
    if (!domain) {
        mTransitionAudio = audio;
        return true;
    }
    uint8_t attr[8] = {};
    IfoAttributes::AudioFromSpec(attr, *domain, IfoAttributes::kNoLanguage);
    return IfoAttributes::SameAudioType(*audio, attr);
}

uint32_t CVtsi::InstallOtherMenuSources(DVDCompileProject* client, unsigned long vtsIndex, CDVDMapper* mapper)
{
    if (!client || !mapper)
        return kCVtsiCompileMenusPrecondition;
    using Exists = bool (CDVDMapper::*)(uint32_t) const;
    using PGC = uint32_t (CDVDMapper::*)(uint32_t) const;
    using Target = bool (CDVDMapper::*)(uint16_t, uint16_t*, uint16_t&, uint16_t&, uint16_t&, uint16_t&) const;
    struct MenuSource {
        Exists exists;
        PGC pgc;
        Target target;
        uint8_t menuType;
        uint8_t existenceFlag;
    };
    static const MenuSource kSources[] = {
        {&CDVDMapper::IsSubtitleMenu, &CDVDMapper::GetSubtitleMenuPGC, &CDVDMapper::GetSubtitleMenuTarget, 4, 0x40},
        {&CDVDMapper::IsAudioMenu, &CDVDMapper::GetAudioMenuPGC, &CDVDMapper::GetAudioMenuTarget, 5, 0x20},
        {&CDVDMapper::IsAngleMenu, &CDVDMapper::GetAngleMenuPGC, &CDVDMapper::GetAngleMenuTarget, 6, 0x10},
        {&CDVDMapper::IsChapterMenu, &CDVDMapper::GetChapterMenuPGC, &CDVDMapper::GetChapterMenuTarget, 7, 0x08},
    };
    const uint32_t vts = uint32_t(vtsIndex);
    for (uint16_t lu = 0; lu < mVtsmPgciUT.GetNumLUs(); ++lu) {
        CVtsmLu* unit = mVtsmPgciUT.GetLU(lu);
        uint8_t* unitPointer = mVtsmPgciUT.SearchPointer(lu);
        if (!unit || !unitPointer)
            continue;
        for (const MenuSource& source : kSources) {
            if (!(mapper->*source.exists)(vts))
                continue;
            const uint16_t index = uint16_t((mapper->*source.pgc)(vts));
            uint8_t* pointer = unit->SearchPointer(index);
            CPGCI* pgc = unit->GetPGCI(index);
            if (!pointer || !pgc)
                continue;
            pointer[0] = uint8_t(0x80 | source.menuType);
            unitPointer[3] = uint8_t(unitPointer[3] | source.existenceFlag);
            uint16_t relay = 0, kind = 0, number = 0, element = 0, other = 0;
            if ((mapper->*source.target)(uint16_t(vts), &relay, kind, number, element, other))
                pgc->InstallVTSPreCommandJump(-1, kind, number, element, other, relay, 0);
        }
    }
    return 0;
}

uint32_t CVtsi::InstallKeyRouters(DVDCompileProject* client, unsigned long vtsIndex, CDVDMapper* mapper)
{
    if (!client || !mapper)
        return kCVtsiCompileMenusPrecondition;
    const uint16_t vts = uint16_t(vtsIndex);
    uint32_t total = 0;
    mapper->GetMovieKeyPGCs(vts, &total, nullptr, nullptr);
    std::vector<uint16_t> playlists(size_t(total) + 1, 0), keys(size_t(total) + 1, 0);
    const uint16_t numRouters = uint16_t(mapper->GetMovieKeyPGCs(vts, &total, playlists.data(), keys.data()));
    playlists[total] = kKeyListEnd;
    keys[total] = kKeyListEnd;

    // Every listed key needs its target; the mapper's lists never name one without, so a missing one
    // is a fault of the project's connections and ends the build by the track's name.
    struct KeyJump {
        uint16_t kind = 0, number = 0, element = 0, relay = 0;
    };
    std::vector<KeyJump> jumps(total);
    for (uint32_t pair = 0; pair < total; ++pair) {
        KeyJump& jump = jumps[pair];
        uint16_t other = 0;
        const uint16_t title = mapper->GetTitleIndex(vts, playlists[pair]);
        if (!mapper->GetTitleKeyTarget(title, keys[pair], jump.kind, jump.number, jump.element, other)) {
            if (mMessenger) {
                mMessenger->SetSupplementalErrorString(client->getTrackName(mapper->GetTrackIDForVTS(uint8_t(vts))));
                mMessenger->SetSupplementalErrorString2(QString());
                mMessenger->SendMessageCode(COMP_CONNECTION_ERR, eCompilerErrorMessage);
            }
            return COMP_CONNECTION_ERR;
        }
        mapper->TranslateCrossVTSMTarget(vts, jump.relay, jump.kind, jump.number, jump.element, other);
    }

    const uint32_t root = mapper->GetRootMenuPGC(vts);
    const uint32_t menuRouter = mapper->GetVTSNumMenuRouterPGCs(vts) ? mapper->GetVTSMenuRouterPGC(vts, 0) : 0;
    const uint32_t cmdSeqRouter = mapper->GetVTSNumCmdSeqRouterPGCs(vts) ? mapper->GetVTSCmdSeqRouterPGC(vts, 0) : 0;
    for (uint16_t lu = 0; lu < mVtsmPgciUT.GetNumLUs(); ++lu) {
        for (uint16_t i = 0; i < numRouters; ++i) {
            CPGCI* pgc = mVtsmPgciUT.GetPGCI(lu, uint16_t(root + i));
            if (!pgc)
                continue;
            const uint32_t first = uint32_t(i) * kKeysPerRouter;
            const uint16_t count = uint16_t(first < total ? std::min<uint32_t>(total - first, kKeysPerRouter) : 0);
            pgc->InstallKeyRouter(count, playlists.data() + first, keys.data() + first);
            if (i == 0) {
                pgc->InstallVTSMRootKeyCmds(menuRouter, cmdSeqRouter, mapper->GetVTSFPSetupPGC(vts));
                pgc->InstallRootKeyRouter(numRouters, root, kKeysPerRouter, playlists.data(), keys.data());
            }
            for (uint16_t n = 0; n < count; ++n) {
                const KeyJump& jump = jumps[first + n];
                if (const uint32_t status =
                        pgc->InstallInlineVTSMKeyJump(n, jump.kind, jump.number, jump.element, jump.relay))
                    return status;
            }
        }
    }
    return 0;
}

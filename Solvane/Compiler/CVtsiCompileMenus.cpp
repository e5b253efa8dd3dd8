// The menu side of a title set's compile: the menu attributes, the subpicture, audio, angle and
// chapter menus as the player's menu keys find them, the title-key routers of the root menu and,
// for a title set without menus, the one-cell placeholder menu.
#include "Compiler/CVtsi.h"

#include "Compiler/TitleSetCompile.h"

#include "Compiler/CDVDCompileMessenger.h"
#include "Compiler/CDVDMapper.h"
#include "Compiler/DVDCompileProject.h"
#include "DVDStandard/DVDContentProfiles.h"

#include <algorithm>
#include <vector>

namespace {

constexpr uint32_t kCVtsiCompileMenusPrecondition = 0xC1030006u; // COMP_INTERNAL_ERR

} // namespace

uint32_t CVtsi::CompileVTSM(DVDCompileProject* client, unsigned long vtsIndex, CDVDMapper* mapper)
{
    if (!client || !mapper || vtsIndex >= CDVDMapper::kMaxVTS)
        return kCVtsiCompileMenusPrecondition;
    const uint32_t vts = uint32_t(vtsIndex);
    const bool placeholder = mapper->GetNumVTSMenus(vts) == 0;
    if (placeholder && mVtsmPgciUT.GetNumLUs() == 0)
        TitleSetCompile::SizeMenuUnits(mVtsmPgciUT, client, mapper, vts);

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
    // The DVD-Video pointer holds the entry flag and the menu type in its first byte.
    TitleSetCompile::InstallOtherMenuSources(mapper, mVtsmPgciUT, uint32_t(vtsIndex),
                                             [](uint8_t* pointer, uint8_t type) { pointer[0] = uint8_t(0x80 | type); });
    return 0;
}

uint32_t CVtsi::InstallKeyRouters(DVDCompileProject* client, unsigned long vtsIndex, CDVDMapper* mapper)
{
    if (!client || !mapper)
        return kCVtsiCompileMenusPrecondition;
    return TitleSetCompile::InstallKeyRouters(client, mapper, mVtsmPgciUT, uint16_t(vtsIndex), mMessenger);
}

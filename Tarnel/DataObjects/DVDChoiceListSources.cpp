#include "DataObjects/DVDChoiceListSources.h"

#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/DVDHierarchicalChoiceList.h"
#include "DataObjects/DVDMarkerChoiceLists.h"
#include "DataObjects/Tarnelobject.h"
#include "Graphics/LayeredPicture.h"

namespace {
// Default list numbers of the lists that objects keep (numbers of one object's own lists).
constexpr uint32_t kChapterMarkerListNr = 10007;
constexpr uint32_t kChapterMarkersOnlyListNr = 10008;
constexpr uint32_t kMenuBackgroundLayerListNr = 10004;
constexpr uint32_t kMenuOverlayLayerListNr = 10005;

template <typename List, typename... Args>
const std::shared_ptr<List>& keep(std::shared_ptr<List>& slot, uint32_t listNr, Args&&... args)
{
    if (!slot) {
        slot = std::make_shared<List>(std::forward<Args>(args)...);
        if (listNr != DVDChoiceList::kNoListNumber)
            slot->setDefaultListNr(listNr);
    }
    return slot;
}
} // namespace

// ---- DVDTrackP ----

DVDTrackP::~DVDTrackP() = default;

std::shared_ptr<DVDMarkerCL> DVDTrackP::getMarkerCL(bool chapterMarkersOnly)
{
    return keep(m_markerCL[chapterMarkersOnly], chapterMarkersOnly ? kChapterMarkerListNr : DVDChoiceList::kNoListNumber,
                this, chapterMarkersOnly);
}

std::shared_ptr<DVDSingleTrackHCL> DVDTrackP::getMarkerHCL(bool chapterMarkersOnly)
{
    return keep(m_markerHCL[chapterMarkersOnly], DVDChoiceList::kNoListNumber, this, chapterMarkersOnly);
}

std::shared_ptr<DVDChapterMarkerCL> DVDTrackP::getChapterMarkersOnlyCL()
{
    return keep(m_chapterMarkersOnlyCL, kChapterMarkersOnlyListNr, this);
}

// ---- DVDStoryP ----

DVDStoryP::~DVDStoryP() = default;

std::shared_ptr<DVDStoryEntriesCL> DVDStoryP::getStoryEntryCL()
{
    return keep(m_entryCL, DVDChoiceList::kNoListNumber, getStoryEntryFolder());
}

std::shared_ptr<DVDSingleStoryHCL> DVDStoryP::getStoryEntryHCL()
{
    return keep(m_entryHCL, DVDChoiceList::kNoListNumber, this);
}

// ---- DVDMenuP ----

DVDMenuP::~DVDMenuP() = default;

std::shared_ptr<DVDSingleMenuHCL> DVDMenuP::getSingleMenuHCL()
{
    return keep(m_singleMenuHCL, DVDChoiceList::kNoListNumber, this);
}

std::shared_ptr<DVDMenuActualLayerCL> DVDMenuP::getActualLayerCL()
{
    const Tarnelobject* menu = DVDObjectOfRole(this);
    return keep(m_actualLayerCL, kMenuBackgroundLayerListNr, menu ? menu->getProject() : nullptr, this);
}

std::shared_ptr<DVDMenuOverlayCL> DVDMenuP::getOverlayLayerCL()
{
    const Tarnelobject* menu = DVDObjectOfRole(this);
    return keep(m_overlayLayerCL, kMenuOverlayLayerListNr, menu ? menu->getProject() : nullptr, this);
}

// ---- Assets ----

int32_t DVDAssetTypeOfObject(const Tarnelobject* object)
{
    if (!object)
        return 0;
    if (const auto* asset = dynamic_cast<const DVDAssetP*>(object))
        return asset->getAssetType();
    switch (object->getClassID()) {
    case eDVDVideoAsset_CLASSID: return kDVDAssetTypeVideo;
    case eDVDAudioAsset_CLASSID: return kDVDAssetTypeAudio;
    case eDVDPictureAsset_CLASSID: return kDVDAssetTypePicture;
    case eDVDPatchAsset_CLASSID: return kDVDAssetTypePatch;
    case eDVDSubtitleAsset_CLASSID: return kDVDAssetTypeSubtitle;
    case eDVDAssetFolder_CLASSID: return kDVDAssetTypeFolder;
    default: return 0;
    }
}

// ---- Layered pictures ----

DVDLayeredPictureP::~DVDLayeredPictureP() = default;

std::shared_ptr<DVDLayerCL> DVDLayeredPictureP::getLayerChoiceList()
{
    return keep(m_layerCL, DVDChoiceList::kNoListNumber, this);
}


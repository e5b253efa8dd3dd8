// The menu's trackers that act when a menu gets its first background: a layered picture shows all
// its layers, and the background gives the menu its resolution (high-definition discs) and aspect
// ratio (video backgrounds).
#include "DataObjects/Menus/DVDMenu.h"

#include "DVDStandard/DVDResolutionNames.h"
#include "DVDStandard/DVDStandard.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDChoiceList.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDModelAssert.h"
#include "DataObjects/DVDPictureAsset.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDProperty.h"
#include "DataObjects/DVDVideoAsset.h"
#include "DataObjects/Tools/DVDBitset.h"

namespace {
const char* const kDVDMenuTrackersSource = "DataObjects/DVDPropertyTracker_ResolutionFromAsset";
// MPEG-2 aspect_ratio_information of a video asset.
constexpr int32_t kVideoAspect4x3 = 2;
constexpr int32_t kVideoAspect16x9 = 3;

bool isBackgroundSlot(const DVDProperty* property)
{
    const int32_t nr = property ? property->getPropertyNameNumber() : 0;
    return property && property->getPropertyType() == PROPERTYTYPE_SINGLECHOICE && nr >= DVDMenu::kFirstAssetNr &&
           nr < DVDMenu::kFirstAssetNr + DVDMenu::kMaxLanguages;
}
} // namespace

DVDMenu* DVDPropertyTracker_InitialBackgroundAsset::menu() const
{
    return dynamic_cast<DVDMenu*>(object());
}

void DVDPropertyTracker_InitialBackgroundAsset::propertyWillChange(DVDProperty* property)
{
    if (isBackgroundSlot(property))
        _initialNumberOfBackgroundAssets = menu() ? menu()->numberOfBackgroundAssets() : 0;
}

void DVDPropertyTracker_InitialBackgroundAsset::propertyDidChange(DVDProperty* property)
{
    DVDMenu* m = menu();
    if (!isBackgroundSlot(property) || !m || m->_ignoreBackgroundAssetChanges() || _initialNumberOfBackgroundAssets != 0)
        return;
    const DVDOID id = property->currentValueForMessage().toULongLong();
    auto* asset = isValidOID(id) && project() ? dynamic_cast<DVDAsset*>(project()->getObjectByID(id)) : nullptr;
    if (asset)
        initialBackgroundAssetAdded(asset);
}

void DVDPropertyTracker_EnableBackgroundLayers::initialBackgroundAssetAdded(DVDAsset* asset)
{
    (void)asset;
    DVDMenu* m = menu();
    if (!m || !m->isLayeredMenu())
        return;
    std::shared_ptr<DVDBitset> layers = m->getSelectedBackgroundLayers();
    const auto list = m->getBackgroundLayerList();
    if (!layers || !list)
        return;
    for (uint32_t i = 0; i < list->getNumItems(); ++i)
        layers->set(i, true);
    m->setSelectedBackgroundLayersWithValue(layers);
}

DVDResolutionSpecPtr DVDPropertyTracker_ResolutionFromAsset::_resolutionSpec(DVDAsset* asset) const
{
    if (const auto* video = dynamic_cast<const DVDVideoAsset*>(asset))
        return video->getResolutionSpec();
    if (const auto* picture = dynamic_cast<const DVDPictureAsset*>(asset))
        return picture->getResolutionSpec();
    DVDModelAssertText("[asset isVideo] || [asset isPicture]", kDVDMenuTrackersSource);
    return nullptr;
}

QString DVDPropertyTracker_ResolutionFromAsset::_bestResolutionFor(DVDAsset* asset) const
{
    const DVDResolutionSpecPtr own = _resolutionSpec(asset);
    const auto* disk = project() ? project()->getDisk() : nullptr;
    const DVDStandard* standard = disk ? disk->getDVDStandard() : nullptr;
    if (!own || !standard)
        return QString();
    const DVDStandard* sd = DVDStandardVersion1::sharedInstance(disk->isNTSC());
    const DVDResolutionSpecPtr d1 = sd ? sd->resolutionSpecDefault() : nullptr;
    const DVDResolutionSpecPtr use = !d1 || (own->width() >= d1->width() && own->height() >= d1->height()) ? own : d1;
    const QString best = standard->validResolutionNearestWidth(use->width(), use->height(), use->frameRate());
    return best == DVDResolutionInvalid ? QString() : best;
}

void DVDPropertyTracker_ResolutionFromAsset::initialBackgroundAssetAdded(DVDAsset* asset)
{
    if (project() && project()->isApplyingTemplate())
        return;
    DVDMenu* m = menu();
    if (!m) {
        DVDModelAssertText("[object isKindOfClass:[DVDMenu class]]", kDVDMenuTrackersSource);
        return;
    }
    const auto* disk = project() ? project()->getDisk() : nullptr;
    if (disk && disk->getDVDStandardVersion() == 2) {
        const QString best = _bestResolutionFor(asset);
        if (!best.isEmpty() && best != m->getResolution())
            m->setResolution(best);
    }
    if (const auto* video = dynamic_cast<const DVDVideoAsset*>(asset)) {
        const int32_t a = video->getVideoAspectRatio();
        const int32_t b = m->getAspectRatio() == 0 ? 0 : 1;
        if (a == kVideoAspect4x3 && b != 0)
            m->setAspectRatio(0);
        else if (a == kVideoAspect16x9 && b == 0)
            m->setAspectRatio(1);
    }
}

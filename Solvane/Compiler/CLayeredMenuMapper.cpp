#include "Compiler/CLayeredMenuMapper.h"

#include "Compiler/DVDCompileProject.h"
#include "DataObjects/Tools/DVDBitset.h"
#include "NorvSupport/ToolSupport/TSDebug.h"

#include <algorithm>

namespace {

bool SameLayers(const std::shared_ptr<DVDBitset>& a, const std::shared_ptr<DVDBitset>& b)
{
    return a->isEqual(b.get());
}

// A missing set is an empty one.
std::shared_ptr<DVDBitset> OrEmpty(std::shared_ptr<DVDBitset> set)
{
    return set ? std::move(set) : DVDBitset::createDVDBitset();
}

} // namespace

CLayeredMenuMapper::CLayeredMenuMapper(DVDCompileProject* dataObjects, DVDOID menuID)
    : mDataObjects(dataObjects), mMenuID(menuID)
{
    TSAssert(mDataObjects && "mDataObjects");
    TSAssert(mMenuID && "mMenuID");
    Init();
    GenerateMetaData();
}

CLayeredMenuMapper::~CLayeredMenuMapper() = default;

void CLayeredMenuMapper::Init()
{
    ReleaseImageData();
    mButtonCells.fill({0, 0});
    mNumCells = 0;
    mNeedsNormalCell = false;
    const uint32_t buttons = mDataObjects && mMenuID ? mDataObjects->getNumMenuDVDButtons(mMenuID) : 0;
    mNumButtons = uint8_t(std::min(buttons, kMaxButtons));
}

DVDOID CLayeredMenuMapper::ButtonID(unsigned char button) const
{
    return mDataObjects && button < mNumButtons ? mDataObjects->getMenuDVDButtonID(mMenuID, button) : 0;
}

std::shared_ptr<DVDBitset> CLayeredMenuMapper::GetNormalStateLayerInfo(unsigned char button) const
{
    const DVDOID id = ButtonID(button);
    return OrEmpty(id ? mDataObjects->getSelectedButtonLayersInNormalMode(id) : nullptr);
}

std::shared_ptr<DVDBitset> CLayeredMenuMapper::GetSelectionStateLayerInfo(unsigned char button) const
{
    const DVDOID id = ButtonID(button);
    return OrEmpty(id ? mDataObjects->getSelectedButtonLayersInSelectedMode(id) : nullptr);
}

std::shared_ptr<DVDBitset> CLayeredMenuMapper::GetActionStateLayerInfo(unsigned char button) const
{
    const DVDOID id = ButtonID(button);
    return OrEmpty(id ? mDataObjects->getSelectedButtonLayersInActivatedMode(id) : nullptr);
}

bool CLayeredMenuMapper::IsSelectionDifferentFromNormal(unsigned char button) const
{
    return !SameLayers(GetSelectionStateLayerInfo(button), GetNormalStateLayerInfo(button));
}

bool CLayeredMenuMapper::NeedsNormalCell() const
{
    if (mNumButtons == 0)
        return true;
    for (uint8_t i = 0; i < mNumButtons; ++i)
        if (!IsSelectionDifferentFromNormal(i))
            return true;
    return false;
}

uint32_t CLayeredMenuMapper::GenerateMetaData()
{
    mNeedsNormalCell = NeedsNormalCell();
    uint32_t n = mNeedsNormalCell ? 1 : 0;
    for (uint8_t i = 0; i < mNumButtons; ++i) {
        const auto normal = GetNormalStateLayerInfo(i);
        const auto selected = GetSelectionStateLayerInfo(i);
        const auto activated = GetActionStateLayerInfo(i);
        const bool selectedIsNormal = SameLayers(selected, normal);
        const uint8_t selection = selectedIsNormal ? 0 : uint8_t(n++);
        uint8_t action = 0;
        if (SameLayers(selected, activated))
            action = selection;
        else if (selectedIsNormal && SameLayers(activated, normal))
            action = 0;
        else
            action = uint8_t(n++);
        mButtonCells[i] = {action, selection};
    }
    mNumCells = uint8_t(std::clamp<uint32_t>(n, 1, kMaxCells));
    return 0;
}

uint64_t CLayeredMenuMapper::GetCellLength() const
{
    return mDataObjects && !mDataObjects->isNTSC() ? kPALCellLength : kNTSCCellLength;
}

int32_t CLayeredMenuMapper::GetActionButtonNumByCell(unsigned char cell) const
{
    for (uint8_t i = 0; i < mNumButtons; ++i)
        if (mButtonCells[i].first == cell)
            return i;
    return -1;
}

int32_t CLayeredMenuMapper::GetSelectionButtonNumByCell(unsigned char cell) const
{
    for (uint8_t i = 0; i < mNumButtons; ++i)
        if (mButtonCells[i].second == cell)
            return i;
    return -1;
}

bool CLayeredMenuMapper::IsPureActionStateCell(unsigned char cell) const
{
    const int32_t button = GetActionButtonNumByCell(cell);
    return button >= 0 && mButtonCells[size_t(button)].second != cell;
}

void CLayeredMenuMapper::ReleaseImageData()
{
    for (auto& image : mImages)
        image.reset();
    mImagesValid = false;
}

uint32_t CLayeredMenuMapper::GenerateImageData(unsigned char languageIndex, unsigned char force)
{
    if (!force && mImagesValid && mImageLanguage == languageIndex)
        return 0;
    ReleaseImageData();
    if (mNeedsNormalCell)
        mImages[0] = GenerateNormalImage(languageIndex);
    for (uint8_t i = 0; i < mNumButtons; ++i) {
        const auto [action, selection] = mButtonCells[i];
        if (!mImages[selection])
            mImages[selection] = GenerateSelectionImage(i, languageIndex);
        if (!mImages[action])
            mImages[action] = GenerateActionImage(i, languageIndex);
    }
    mImagesValid = true;
    mImageLanguage = languageIndex;
    return 0;
}

std::shared_ptr<DVDBitset> CLayeredMenuMapper::CombinedLayers(int32_t shown, const DVDBitset* shownLayers) const
{
    const std::shared_ptr<DVDBitset> background = mDataObjects->getSelectedBackgroundLayers(mMenuID);
    std::shared_ptr<DVDBitset> combined = background ? background->clone() : nullptr;
    TSAssert(combined && "combinedBitSet");
    if (!combined)
        combined = DVDBitset::createDVDBitset();
    for (uint8_t i = 0; i < mNumButtons; ++i) {
        if (int32_t(i) == shown && shownLayers)
            combined->opOr(shownLayers);
        else
            combined->opOr(GetNormalStateLayerInfo(i).get());
    }
    return combined;
}

std::shared_ptr<Platform::Image> CLayeredMenuMapper::GenerateNormalImage(unsigned char languageIndex)
{
    return GetLayeredImage(CombinedLayers(-1, nullptr).get(), languageIndex);
}

std::shared_ptr<Platform::Image> CLayeredMenuMapper::GenerateSelectionImage(unsigned char button,
                                                                            unsigned char languageIndex)
{
    const auto layers = GetSelectionStateLayerInfo(button);
    return GetLayeredImage(CombinedLayers(button, layers.get()).get(), languageIndex);
}

std::shared_ptr<Platform::Image> CLayeredMenuMapper::GenerateActionImage(unsigned char button,
                                                                         unsigned char languageIndex)
{
    const auto layers = GetActionStateLayerInfo(button);
    return GetLayeredImage(CombinedLayers(button, layers.get()).get(), languageIndex);
}

std::shared_ptr<Platform::Image> CLayeredMenuMapper::GetLayeredImage(const DVDBitset* layers,
                                                                     unsigned char languageIndex)
{
    if (!mDataObjects || !layers)
        return nullptr;
    const DVDOID picture = mDataObjects->getMenuVideoAssetID(mMenuID, languageIndex);
    if (!picture)
        return nullptr;
    int32_t width = 0, height = 0;
    double rate = 0;
    mDataObjects->getMenuSpec(mMenuID, width, height, rate);
    return mDataObjects->getLayeredPictureScaleImage(mMenuID, picture, *layers, width, height,
                                                     mDataObjects->getMenuDefaultBackgroundColor(), false,
                                                     mDataObjects->getMenuAspectRatio(mMenuID) != 0);
}

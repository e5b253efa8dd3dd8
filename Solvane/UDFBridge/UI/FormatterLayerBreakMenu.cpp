// The layer-break pop-up of the formatter document: the candidates of the settings record grouped
// by track (and HD flag) in submenus, enabled when the break fits the medium, and the choice kept
// in the record as its selected layer-break tag.
#include "UDFBridge/UI/FormatterDocument.h"

#include "NorvSupport/ToolSupport/TSDebug.h"
#include "UDFBridge/UDFBuilder.h"
#include "UDFBuilder/Formatter/CLayerbreakArray.h"
#include "UDFBuilder/Formatter/CUDFDVDFormatter.h"

#include <algorithm>

namespace {

// Tags of the pop-up's own items.
constexpr int kShownChoiceTag = -4;
constexpr int kSeparatorTag = -3;
constexpr int kDefaultMarkerTag = -2;
constexpr int kNoEntryTag = -1;

LayerBreakMenuItem separatorItem()
{
    LayerBreakMenuItem item;
    item.tag = kSeparatorTag;
    item.separator = true;
    return item;
}

} // namespace

void FormatterDocument::resetLayerBreakPopUp()
{
    // What the window's interface file holds: two items that both mean no entry chosen.
    mDualLayerBrkPtButton.items.clear();
    for (int tag : {kNoEntryTag, 0}) {
        LayerBreakMenuItem item;
        item.title = tag == kNoEntryTag ? QStringLiteral("Automatic") : QStringLiteral("None");
        item.tag = tag;
        item.action = LayerBreakMenuItem::Action::SelectLayerBrkPoint;
        mDualLayerBrkPtButton.items.push_back(item);
    }
    mDualLayerBrkPtButton.selectedIndex = 0;
}

uint32_t FormatterDocument::layerBreakEntrySector(size_t index) const
{
    const CLayerbreakArray& list = *mFormatterRecord->layerbreakArray();
    const tLayerbreakRecord& entry = list.GetRecord(index);
    if (entry.kind == -1 && mSHOW_DVDROM_FILE_LAYER_BREAKS)
        return entry.block;
    // Title-set candidates resolve through the volume this document's formatter laid out, if any.
    return list.GetRealSector(index, mUDFFormatter ? mUDFFormatter->GetVOBLayout().get() : nullptr);
}

QString FormatterDocument::layerBreakChoiceTitle(size_t index) const
{
    const tLayerbreakRecord& entry = mFormatterRecord->layerbreakArray()->GetRecord(index);
    const bool fileForm = entry.kind == -1 && mSHOW_DVDROM_FILE_LAYER_BREAKS;
    return entry.trackName + (fileForm ? QStringLiteral("/") : QStringLiteral("::")) + entry.name;
}

void FormatterDocument::removeShownLayerBreakChoice()
{
    auto& items = mDualLayerBrkPtButton.items;
    size_t leading = 0;
    while (leading < items.size() && items[leading].tag < kDefaultMarkerTag)
        ++leading;
    items.erase(items.begin(), items.begin() + long(leading));
    mDualLayerBrkPtButton.selectedIndex = items.empty() ? -1 : std::max(0, mDualLayerBrkPtButton.selectedIndex - int(leading));
}

void FormatterDocument::showLayerBreakChoice(const QString& title, int tag)
{
    LayerBreakMenuItem item;
    item.title = title;
    item.tag = tag;
    item.action = LayerBreakMenuItem::Action::SelectLayerBrkPoint;
    auto& items = mDualLayerBrkPtButton.items;
    items.insert(items.begin(), separatorItem());
    items.insert(items.begin(), item);
    mDualLayerBrkPtButton.selectedIndex = 0;
}

void FormatterDocument::_deleteLayerBreakMenuEntries()
{
    mCurrentLayerbreakChoice = nullptr;
    _layerBreakMenuArray.clear();
}

LayerBreakMenuItem* FormatterDocument::_findLayerBreakSubmenuItemWithTag(int tag)
{
    for (auto& submenu : _layerBreakMenuArray)
        for (LayerBreakMenuItem& item : submenu->items)
            if (item.tag == tag)
                return &item;
    return nullptr;
}

void FormatterDocument::displayLayerBreakMenu()
{
    TSAssert(mDoUI);
    FormatterDocumentRecord& r = *mFormatterRecord;
    if (mDualLayerBrkPtButton.indexOfItemWithTag(kNoEntryTag) < 0)
        resetLayerBreakPopUp();

    if (!mDoOnlyFormat) {
        // Build and format: the project's own marker, when the disc names one.
        if (_defaultMarkerString.isEmpty())
            return;
        removeShownLayerBreakChoice();
        showLayerBreakChoice(_defaultMarkerString, kDefaultMarkerTag);
        r.setSelectedLayerbreakTag(kDefaultMarkerTag);
        return;
    }

    CLayerbreakArray& list = *r.layerbreakArray();
    if (mUDFFormatter) {
        list.ClearDVDROMLayerbreakRecordsOnly();
        if (auto* entries = mUDFFormatter->Get_DVDROM_LayerBreak_Array())
            for (const auto& e : *entries)
                list.AddLayerbreakEntry(e.kind, QString::fromStdString(e.path), e.sector, QString::fromStdString(e.name),
                                        e.isDefault, e.isHD);
    }

    // Only the fixed items and the default marker stay.
    auto& items = mDualLayerBrkPtButton.items;
    items.erase(std::remove_if(items.begin(), items.end(),
                               [](const LayerBreakMenuItem& item) {
                                   return item.tag != kDefaultMarkerTag && item.tag != kNoEntryTag && item.tag != 0;
                               }),
                items.end());
    _deleteLayerBreakMenuEntries();
    mDualLayerBrkPtButton.selectedIndex = items.empty() ? -1 : 0;

    LayerBreakSubmenu* current = nullptr;
    const tLayerbreakRecord* previous = nullptr;
    for (size_t j = 0; j < list.size(); ++j) {
        const tLayerbreakRecord& entry = list.GetRecord(j);
        if (entry.kind == -1 && !mSHOW_DVDROM_FILE_LAYER_BREAKS)
            continue;
        if (!current || entry.trackName != previous->trackName || entry.isHD != previous->isHD) {
            _layerBreakMenuArray.push_back(std::make_unique<LayerBreakSubmenu>());
            current = _layerBreakMenuArray.back().get();
            current->title = QStringLiteral("LayerBreakSubmenu");
            LayerBreakMenuItem track;
            track.title = entry.trackName;
            track.tag = int(j) + 1;
            track.submenu = int(_layerBreakMenuArray.size()) - 1;
            items.push_back(track);
        }
        previous = &entry;
        LayerBreakMenuItem item;
        item.title = entry.name;
        item.tag = int(j) + 1;
        item.action = LayerBreakMenuItem::Action::SelectLayerBreak;
        item.enabled = isInLayerbreakRange(layerBreakEntrySector(j));
        current->items.push_back(item);
    }

    const int selected = r.selectedLayerbreakTag();
    if (selected > 0) {
        mCurrentLayerbreakChoice = _findLayerBreakSubmenuItemWithTag(selected);
        if (mCurrentLayerbreakChoice) {
            mCurrentLayerbreakChoice->checked = true;
            showLayerBreakChoice(layerBreakChoiceTitle(size_t(selected - 1)), kShownChoiceTag);
        }
    }
}

void FormatterDocument::updateLayerBreakMenu()
{
    if (!mDoOnlyFormat)
        return;
    for (auto& submenu : _layerBreakMenuArray)
        for (LayerBreakMenuItem& item : submenu->items)
            item.enabled = isInLayerbreakRange(layerBreakEntrySector(size_t(item.tag - 1)));
    const int selected = mFormatterRecord->selectedLayerbreakTag();
    if (selected > 0) {
        const LayerBreakMenuItem* chosen = _findLayerBreakSubmenuItemWithTag(selected);
        if (chosen && !chosen->enabled) {
            const int index = mDualLayerBrkPtButton.indexOfItemWithTag(kNoEntryTag);
            if (index >= 0) {
                const LayerBreakMenuItem item = mDualLayerBrkPtButton.items[size_t(index)];
                doSelectLayerBrkPoint(item);
            }
        }
    }
}

void FormatterDocument::doSelectLayerBreak(LayerBreakMenuItem* item)
{
    if (!item)
        return;
    if (mCurrentLayerbreakChoice)
        mCurrentLayerbreakChoice->checked = false;
    item->checked = true;
    mCurrentLayerbreakChoice = item;
    removeShownLayerBreakChoice();
    showLayerBreakChoice(layerBreakChoiceTitle(size_t(item->tag - 1)), kShownChoiceTag);
    mFormatterRecord->setSelectedLayerbreakTag(item->tag);
}

void FormatterDocument::doSelectLayerBrkPoint(const LayerBreakMenuItem& item)
{
    FormatterDocumentRecord& r = *mFormatterRecord;
    if (item.tag == kShownChoiceTag)
        return; // the shown choice stands for the record's tag, which stays
    if (item.tag == kNoEntryTag || item.tag == 0) {
        removeShownLayerBreakChoice();
        if (mCurrentLayerbreakChoice)
            mCurrentLayerbreakChoice->checked = false;
        mCurrentLayerbreakChoice = nullptr;
        r.setSelectedLayerbreakTag(kNoEntryTag);
        const int index = mDualLayerBrkPtButton.indexOfItemWithTag(item.tag);
        if (index >= 0)
            mDualLayerBrkPtButton.selectedIndex = index;
        return;
    }
    r.setSelectedLayerbreakTag(item.tag);
}

bool FormatterDocument::isInLayerbreakRange(uint32_t sector)
{
    if (!mUDFFormatter)
        return true;
    const FormatterDocumentRecord& r = *mFormatterRecord;
    if (r.discDirection() == FourCC("OTP ")) {
        uint32_t low = 0, high = 0;
        mUDFFormatter->GetLayerSwitchRange(low, high);
        return low <= sector && sector < high;
    }
    return layerBreakFits(sector, mUDFFormatter->GetDiscBlockCount(), r.discMedia(), r.discSize());
}

bool FormatterDocument::layerBreakFits(uint32_t sector, uint32_t total, uint32_t media, uint32_t size)
{
    const bool hd = media == FourCC("15_G") || media == FourCC("30_G") || media == FourCC("4.5G") ||
                    media == FourCC("9.4G");
    const bool small = size == FourCC("8CM ");
    const uint32_t capacity = hd ? (small ? 2294912u : 7324192u) : (small ? 649414u : 2084960u);
    // A break past the image's end fits nowhere.
    return sector <= capacity && sector <= total && total - sector <= capacity;
}

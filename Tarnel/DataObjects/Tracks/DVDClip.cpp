#include "DataObjects/Tracks/DVDClip.h"

#include "CoreUtils/ToolSupport/DVDTimecode.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDAudioAsset.h"
#include "DataObjects/DVDChoiceList.h"
#include "DataObjects/DVDChoiceListSources.h"
#include "DataObjects/DVDChoiceProperty.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDMessageDispatcher.h"
#include "DataObjects/DVDModelAssert.h"
#include "DataObjects/Menus/DVDFixedChildren.h"
#include "DataObjects/Menus/DVDMenuTransition.h"
#include "DataObjects/DVDModelTexts.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDProperty.h"
#include "DataObjects/DVDVideoAsset.h"
#include "DataObjects/Tools/DVDBitset.h"
#include "DataObjects/Tracks/DVDClipArray.h"
#include "DataObjects/Tracks/DVDClipAssetStrategy.h"
#include "DataObjects/Tracks/DVDClipRoles.h"
#include "DataObjects/Tracks/DVDMarkerArray.h"
#include "DataObjects/Tracks/DVDSubtitleInfo.h"
#include "DataObjects/Tracks/DVDTrackUndoFrame.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"

#include <algorithm>

const QString QAVAssociatedAssetWasModifiedNotification = QStringLiteral("QAVAssociatedAssetWasModifiedNotification");

namespace {
const char* const kDVDClipSource = "DVDClip";
constexpr uint64_t kAllOnes = ~uint64_t(0);
constexpr int32_t kSelectedStateNr = 116;
constexpr int32_t kAssetDurationNr = 66;
constexpr int32_t kOrgFileSizeNr = 532;
constexpr int32_t kOrgFileModDateNr = 533;

uint64_t saturatingAdd(uint64_t a, uint64_t b)
{
    return b > kAllOnes - a ? kAllOnes : a + b;
}

// Ancestors that clips are shown in.
DVDClipTrackP* trackRoleAbove(const Tarnelobject* o)
{
    for (const Tarnelobject* p = o ? o->getParent() : nullptr; p; p = p->getParent())
        if (auto* role = dynamic_cast<DVDClipTrackP*>(const_cast<Tarnelobject*>(p)))
            return role;
    return nullptr;
}
} // namespace

DVDClip::DVDClip() = default;

DVDClip::~DVDClip() = default;

// ---- Creation ----

bool DVDClip::init(DVDProject* project, const QString& name, Tarnelobject* parent, bool nameEditable, DVDOID assetID,
                   int32_t list, uint64_t timePosition, uint64_t duration)
{
    if (!Tarnelobject::init(project, name, parent, nameEditable, true))
        return false;
    disableBroadcastMessagesRecursive(false);
    m_clipType = 0;
    addDynSCInspPropertyNr(kAssetNr, assetID, getChoiceList(list));
    for (auto [nr, value] : {std::pair<int32_t, uint64_t>{kClipPositionNr, timePosition}, {kClipLengthNr, duration},
                             {kClipOffsetNr, 0}}) {
        const uint32_t index = addULIntegerInspPropertyNr(nr, value);
        if (DVDProperty* p = getProperty(kInspectList, index))
            p->setIsCoalescAble(true);
    }
    addULIntegerInspPropertyNr(kClipHoldLengthNr, 0);
    addMultiChoiceInspPropertyNr(kClipAttributeNr, DVDBitset::createDVDBitsetWithBits(1u << kClipNormalBit),
                                 getChoiceList(66));
    addDynSCInspPropertyNr(kClipIsFabricatedNr, 0, getChoiceList(0));
    initMembers();
    enableBroadcastMessagesRecursive(false);
    recalcSize();
    recalcDuration();
    return true;
}

uint64_t DVDClip::durationOfAsset(DVDProject* project, DVDOID assetID)
{
    // The asset is found through the project before the clip exists.
    uint64_t duration = 0;
    if (project && assetID)
        if (auto* asset = dynamic_cast<Tarnelobject*>(project->getObjectPtr(assetID)))
            duration = asset->getDuration();
    return duration ? duration : 1;
}

bool DVDClip::initEmpty(DVDProject* project, const QString& name, Tarnelobject* parent, bool nameEditable)
{
    return init(project, name, parent, nameEditable, 0, 1, 0, 1);
}

void DVDClip::initMembers()
{
    m_ActualAssetPropertyID = findPropertyByNameNr(kInspectList, kAssetNr);
    m_TimePositionPropID = findPropertyByNameNr(kInspectList, kClipPositionNr);
    m_OffsetPropID = findPropertyByNameNr(kInspectList, kClipOffsetNr);
    m_DurationPropID = findPropertyByNameNr(kInspectList, kClipLengthNr);
}

void DVDClip::initWithCoder(Platform::SequentialUnarchiver& coder)
{
    Tarnelobject::initWithCoder(coder);
    initMembers();
}

// ---- Values ----

uint64_t DVDClip::valueByIndex(uint32_t index) const
{
    const DVDProperty* p = getProperty(kInspectList, index);
    return p ? p->currentValueForMessage().toULongLong() : 0;
}

uint64_t DVDClip::getClipTimePosition() const
{
    return valueByIndex(m_TimePositionPropID);
}

uint64_t DVDClip::getClipOffset() const
{
    return valueByIndex(m_OffsetPropID);
}

uint64_t DVDClip::getClipDuration() const
{
    return valueByIndex(m_DurationPropID);
}

bool DVDClip::setValueByIndex(uint32_t index, uint64_t value)
{
    DVDProperty* p = getProperty(kInspectList, index);
    if (!p)
        return false;
    auto m = DVDMessage::createDVDMessage(eMESSAGE_CHANGE_PROPERTY_BY_ID, getID(), getID());
    m->appendUInt32Value(index);
    m->appendUInt64Value(value);
    return changeProperty(p, m.get());
}

bool DVDClip::setClipTimePosition(uint64_t value)
{
    return setValueByIndex(m_TimePositionPropID, value);
}

bool DVDClip::setClipOffset(uint64_t value)
{
    return setValueByIndex(m_OffsetPropID, value);
}

bool DVDClip::setClipDuration(uint64_t value)
{
    return setValueByIndex(m_DurationPropID, value);
}

DVDOID DVDClip::getActualAsset() const
{
    if (m_ActualAssetPropertyID == kNotFound)
        return 0;
    return valueByIndex(m_ActualAssetPropertyID);
}

DVDAsset* DVDClip::getAssetObject() const
{
    const DVDOID id = getActualAsset();
    if (!isValidOID(id) || !getProject())
        return nullptr;
    return dynamic_cast<DVDAsset*>(getProject()->getObjectPtr(id));
}

uint64_t DVDClip::getAssetDuration(DVDOID assetID) const
{
    if (!isValidOID(assetID) || !getProject())
        return 0;
    auto* o = dynamic_cast<Tarnelobject*>(getProject()->getObjectPtr(assetID));
    return o ? o->getDuration() : 0;
}

int32_t DVDClip::getAssetType(DVDOID assetID) const
{
    if (!isValidOID(assetID) || !getProject())
        return 0;
    const auto* asset = dynamic_cast<const DVDAssetP*>(getProject()->getObjectPtr(assetID));
    return asset ? asset->getAssetType() : 0;
}

int32_t DVDClip::getClipType()
{
    if (m_clipType == 0)
        m_clipType = _getClipType();
    return m_clipType;
}

uint64_t DVDClip::getClipMaxDuration() const
{
    const DVDOID id = getActualAsset();
    if (!isValidOID(id))
        return kAllOnes;
    return getAssetDuration(id);
}

void DVDClip::recalcSize_recalcParent(bool) {}

void DVDClip::recalcDuration_recalcParent(bool recalcParent)
{
    setDuration(getClipDuration(), false);
    if (getObjectStatus() < kStatusDetached || !recalcParent)
        return;
    // The folder's duration follows its clips' (it tells the stream in turn), so that a saved
    // folder never keeps a length from before an edit.
    if (DVDClipArray* folder = getClipFolder())
        folder->recalcDuration();
    else if (Tarnelobject* stream = getStream())
        stream->recalcDuration();
}

// ---- Surroundings ----

DVDClipArray* DVDClip::getClipFolder() const
{
    return dynamic_cast<DVDClipArray*>(getParent());
}

Tarnelobject* DVDClip::getStream() const
{
    return getParent() ? getParent()->getParent() : nullptr;
}

DVDClipTrackP* DVDClip::getTrackRole() const
{
    return trackRoleAbove(this);
}

Tarnelobject* DVDClip::getParentMarker() const
{
    const auto* track = dynamic_cast<const DVDTrackP*>(getTrackRole());
    const auto* markers = track ? dynamic_cast<const DVDMarkerArray*>(track->getMarkerFolder()) : nullptr;
    if (!markers || markers->getNumChildren() == 0)
        return nullptr;
    const int32_t i = markers->getMarkerIndexAtTime(getClipTimePosition(), DVDMarkerArray::kAtOrBefore);
    DVDModelAssert(i >= 0, kDVDClipSource);
    return i >= 0 ? markers->getChildObj(uint32_t(i)) : nullptr;
}

int32_t DVDClip::getType() const
{
    const Tarnelobject* stream = getStream();
    if (!stream)
        return 0;
    switch (stream->getClassID()) {
    case eDVDAudioStream_CLASSID:
    case eDVDMenuAudioStream_CLASSID:
        return 1;
    case eDVDSubtitleStream_CLASSID:
        return 2;
    default:
        return 0;
    }
}

bool DVDClip::isInMainVideoStream() const
{
    const DVDClipArray* folder = getClipFolder();
    return folder && folder->_getStreamType() == 1;
}

// ---- Interface layer ----

void DVDClip::setDurationForInterface(uint64_t d)
{
    d = std::max(d, minDurationForMedia());
    // Video ends on a GOP boundary.
    if (const DVDAsset* asset = getAssetObject(); asset && asset->getClassID() == DVDVideoAsset::kClassID)
        getGOPAdjustedSCRWithTime(&d, 0, false);
    trimEndWithNewEnd(saturatingAdd(getClipTimePosition(), d));
    if (isInMainVideoStream())
        if (DVDClipTrackP* track = getTrackRole())
            track->revalidateTrackMarkers(getClipTimePosition());
}

void DVDClip::setEndTime(uint64_t end)
{
    // The end moves, the media stays anchored at the start.
    trimEndWithNewEnd(end, true);
}

bool DVDClip::setAsset(const DVDAsset* asset)
{
    MethodsFromInterfaceLayer ui(*this);
    return ui.setUInt64Property(getID(), QStringLiteral("Asset"), asset ? asset->getID() : 0);
}

uint64_t DVDClip::getAssetDuration() const
{
    const DVDOID id = getActualAsset();
    if (!isValidOID(id))
        return 0;
    const uint64_t assetDuration = getAssetDuration(id);
    const uint64_t offset = getClipOffset();
    if (offset >= assetDuration)
        return 0;
    return std::min(getClipDuration(), assetDuration - offset);
}

uint64_t DVDClip::getExpansionDuration() const
{
    const uint64_t covered = getAssetDuration();
    const uint64_t d = getClipDuration();
    return d > covered ? d - covered : 0;
}

uint64_t DVDClip::getSizeForInterface()
{
    const DVDClipTrackP* track = getTrackRole();
    const bool hd = track && track->isHDTrack();
    if (getType() == 2)
        return hd ? 30000 : 10000;
    DVDAsset* asset = getAssetObject();
    const int32_t kind = asset ? asset->getAssetType() : 0;
    if (asset && (kind == DVDAsset::eASSETTYPE_VIDEO || kind == DVDAsset::eASSETTYPE_AUDIO)) {
        const uint64_t assetDuration = getAssetDuration(asset->getID());
        if (!assetDuration)
            return 0;
        return uint64_t(double(getClipDuration()) / double(assetDuration) * double(asset->getSize()));
    }
    return hd ? 307200 : 153600;
}

uint64_t DVDClip::minDurationForMedia() const
{
    if (!getID())
        return 0;
    const DVDClipTrackP* track = getTrackRole();
    if (!track) {
        DVDModelAssertText("clip without track", kDVDClipSource);
        return 0;
    }
    uint64_t m;
    switch (getAssetType(getActualAsset())) {
    case DVDAsset::eASSETTYPE_VIDEO:
        m = track->minDurationForVideoClip();
        break;
    case DVDAsset::eASSETTYPE_PICTURE:
        // Long enough for the transition that plays over the still.
        m = track->minDurationForVideoClip() + _minTransitionDurationForClip();
        break;
    default:
        m = track->getFrameSize();
        break;
    }
    DVDModelAssert(m != 0, kDVDClipSource);
    return m;
}

uint64_t DVDClip::maxDurationForMedia() const
{
    const DVDClipTrackP* track = getTrackRole();
    if (!getID() || !track)
        return 0;
    const DVDOID id = getActualAsset();
    if (!isValidOID(id))
        return track->getPrimaryStreamLength();
    switch (getAssetType(id)) {
    case DVDAsset::eASSETTYPE_VIDEO:
    case DVDAsset::eASSETTYPE_AUDIO:
        return getAssetDuration(id);
    case DVDAsset::eASSETTYPE_PICTURE: {
        // At most four hours: the timecode 4:00:00:00 in the track's timecode format.
        return DVDTimecode(track->getTrackTimeCodeFormat(), 4, 0, 0, 0).getSCR();
    }
    default:
        return 0;
    }
}

// ---- Edit requests ----

bool DVDClip::sendEdit(int32_t type, const std::function<void(DVDMessage&)>& fill)
{
    auto m = DVDMessage::createDVDMessage(type, getID(), getID());
    fill(*m);
    DVDProject* project = getProject();
    if (!project || !project->getDataDispatcher())
        return handleDirectMessages(m.get());
    return project->getDataDispatcher()->sendMessage(m.get());
}

bool DVDClip::trimStartWithNewStart(uint64_t start, bool preserveOffset)
{
    return sendEdit(eMESSAGE_CLIP_TRIM_START, [&](DVDMessage& m) {
        m.appendBoolValue(preserveOffset);
        m.appendSInt64Value(int64_t(std::min<uint64_t>(start, uint64_t(INT64_MAX))));
    });
}

bool DVDClip::trimStartWithNewStart(uint64_t start)
{
    return sendEdit(eMESSAGE_CLIP_TRIM_START, [&](DVDMessage& m) {
        m.appendSInt64Value(int64_t(std::min<uint64_t>(start, uint64_t(INT64_MAX))));
    });
}

bool DVDClip::trimEndWithNewEnd(uint64_t end, bool preserveOffset)
{
    end = std::max(end, saturatingAdd(getClipTimePosition(), minDurationForMedia()));
    return sendEdit(eMESSAGE_CLIP_TRIM_END, [&](DVDMessage& m) {
        m.appendBoolValue(preserveOffset);
        m.appendUInt64Value(end);
    });
}

bool DVDClip::panWithNewOffset(uint64_t offset)
{
    return sendEdit(eMESSAGE_CLIP_PAN, [&](DVDMessage& m) { m.appendUInt64Value(offset); });
}

bool DVDClip::setAllValuesWithNewStart(uint64_t start, uint64_t offset, uint64_t duration)
{
    return sendEdit(eMESSAGE_CLIP_SET_ALL, [&](DVDMessage& m) {
        m.appendUInt64Value(start);
        m.appendUInt64Value(offset);
        m.appendUInt64Value(duration);
    });
}

bool DVDClip::moveWithHotSpot(uint64_t hotSpot, uint64_t hotSpotOffset)
{
    const uint64_t oldStart = getClipTimePosition();
    const bool ok = sendEdit(eMESSAGE_CLIP_MOVE, [&](DVDMessage& m) {
        m.appendUInt64Value(hotSpot);
        m.appendUInt64Value(hotSpotOffset);
    });
    if (isInMainVideoStream())
        if (DVDClipTrackP* track = getTrackRole())
            track->revalidateTrackMarkers(std::min(oldStart, getClipTimePosition()));
    return ok;
}

// ---- Validation queries ----

DVDRangeListPtr DVDClip::rangeListAndIndex(uint32_t* index) const
{
    DVDClipArray* folder = getClipFolder();
    if (!folder || getObjectStatus() < kStatusDetached)
        return nullptr;
    DVDRangeListPtr list = folder->getRangeList();
    if (!list)
        return nullptr;
    const uint32_t pos = list->findRange_Nearest(getClipTimePosition());
    if (pos >= list->numRanges() || list->oidOfNthRange(pos) != getID()) {
        DVDModelAssertText("[rangelist oidOfNthRange:pos] == m_oid", kDVDClipSource);
        // The cache lost step with the clips: rebuild it once and look again.
        folder->invalidateClipCache();
        list = folder->getRangeList();
        const uint32_t again = list ? list->findRange_Nearest(getClipTimePosition()) : kNotFound;
        if (!list || again >= list->numRanges() || list->oidOfNthRange(again) != getID())
            return nullptr;
        *index = again;
        return list;
    }
    *index = pos;
    return list;
}

DVDRangeListPtr DVDClip::highlightList() const
{
    if (getClassID() != eDVDSubtitleClip_CLASSID)
        return nullptr;
    const DVDClipTrackP* track = getTrackRole();
    return track ? track->getHighlightRangeList() : nullptr;
}

uint64_t DVDClip::validate_resizeStartWithTo(uint64_t start)
{
    uint32_t i = 0;
    DVDRangeListPtr list = rangeListAndIndex(&i);
    return list ? list->validate_resizeStart(i, start, highlightList().get()) : start;
}

uint64_t DVDClip::validate_resizeEndWithTo(uint64_t end)
{
    uint32_t i = 0;
    DVDRangeListPtr list = rangeListAndIndex(&i);
    return list ? list->validate_resizeEnd(i, end, highlightList().get()) : end;
}

uint64_t DVDClip::validate_resizeDurationWithTo(uint64_t duration)
{
    uint32_t i = 0;
    DVDRangeListPtr list = rangeListAndIndex(&i);
    return list ? list->validate_resizeDuration(i, duration, highlightList().get()) : duration;
}

bool DVDClip::validate_moveWithHotspotOffset(uint64_t hotspotOffset, uint64_t to, uint64_t* newStart,
                                             uint64_t* newDuration)
{
    uint32_t i = 0;
    DVDRangeListPtr list = rangeListAndIndex(&i);
    return list && list->validate_move(i, hotspotOffset, to, newStart, newDuration, highlightList().get());
}

bool DVDClip::validate_setValuesWithStart(uint64_t start, uint64_t duration, uint64_t* newStart,
                                          uint64_t* newDuration)
{
    uint32_t i = 0;
    DVDRangeListPtr list = rangeListAndIndex(&i);
    return list && list->validate_setValues(i, start, duration, newStart, newDuration, highlightList().get());
}

bool DVDClip::validateAsDrop(uint64_t* start, uint64_t* duration) const
{
    DVDClipArray* folder = getClipFolder();
    if (!folder)
        return true; // nothing to collide with
    DVDRangeListPtr list = folder->getRangeList();
    if (!list)
        return true;
    return list->validate_dropAsset(*start, *duration, 0, start, duration, highlightList().get());
}

uint64_t DVDClip::snapToGrid(uint64_t t) const
{
    const uint64_t g = getClipGrid();
    if (g <= 1 || t % g == 0)
        return t;
    const uint64_t r = saturatingAdd(t, g / 2);
    return r == kAllOnes ? t : (r / g) * g;
}

bool DVDClip::refuse(const char* key)
{
    DVDRecordModelError(key);
    return false;
}

// ---- The validated edits ----

bool DVDClip::validated_trimClipStart(uint64_t s, bool preserveOffset)
{
    const uint64_t p = getClipTimePosition(), o = getClipOffset(), d = getClipDuration();
    const uint64_t m = getClipMaxDuration();
    s = snapToGrid(s);
    uint32_t index = 0;
    DVDRangeListPtr list = rangeListAndIndex(&index);
    if (list)
        s = list->validate_resizeStart(index, s, highlightList().get());
    if (s == p)
        return true;
    uint64_t newOffset = o;
    uint64_t newDuration;
    if (!preserveOffset) {
        // The media stays where it is in time: the start cannot go before its first frame.
        if (s < p && p - s > o) {
            s = p - o;
            newOffset = 0;
        } else {
            newOffset = s >= p ? o + (s - p) : o - (p - s);
        }
    }
    const uint64_t end = saturatingAdd(p, d);
    if (s >= end)
        return refuse("ClipEditRefused");
    newDuration = end - s;
    if (preserveOffset && m != kAllOnes) {
        const uint64_t room = m > o ? m - o : 0;
        if (newDuration > room) {
            newDuration = room;
            s = end - room;
        }
    }
    if (!list) {
        uint64_t start = s, duration = newDuration;
        if (!validateAsDrop(&start, &duration))
            return refuse("ClipEditRefused");
        s = start;
        newDuration = duration;
    }
    if (s == p)
        return true;
    if (newDuration == 0)
        return refuse("ClipEditRefused");
    if (s >= p) {
        setClipDuration(newDuration);
        if (!preserveOffset)
            setClipOffset(newOffset);
        setClipTimePosition(s);
    } else {
        setClipTimePosition(s);
        if (!preserveOffset)
            setClipOffset(newOffset);
        setClipDuration(newDuration);
    }
    return true;
}

bool DVDClip::validated_trimClipEnd(uint64_t e, bool preserveOffset)
{
    const uint64_t p = getClipTimePosition(), o = getClipOffset(), d = getClipDuration();
    const uint64_t m = getClipMaxDuration();
    e = snapToGrid(e);
    uint32_t index = 0;
    DVDRangeListPtr list = rangeListAndIndex(&index);
    if (list && !isInMainVideoStream())
        e = list->validate_resizeEnd(index, e, highlightList().get());
    if (e == saturatingAdd(p, d))
        return true;
    if (e <= p)
        return refuse("ClipEditRefused");
    if (preserveOffset) {
        // The media stays anchored at the start.
        uint64_t newDuration = e - p;
        if (m != kAllOnes)
            newDuration = std::min(newDuration, m > o ? m - o : 0);
        if (!list) {
            uint64_t start = p;
            if (!validateAsDrop(&start, &newDuration) || start != p)
                return refuse("ClipEditRefused");
        }
        if (newDuration == 0)
            return refuse("ClipEditRefused");
        setClipDuration(newDuration);
        return true;
    }
    // The media stays anchored at the end: the offset follows the end.
    const uint64_t x = saturatingAdd(saturatingAdd(o, d), p);
    uint64_t newOffset, newEnd;
    if (x < e) {
        newOffset = 0;
        newEnd = x;
    } else {
        newOffset = x - e;
        newEnd = e;
    }
    if (newEnd <= p)
        return refuse("ClipEditRefused");
    uint64_t newDuration = newEnd - p;
    if (!list) {
        uint64_t start = p;
        if (!validateAsDrop(&start, &newDuration) || start != p)
            return refuse("ClipEditRefused");
    }
    if (newDuration <= d) {
        setClipDuration(newDuration);
        setClipOffset(newOffset);
    } else {
        setClipOffset(newOffset);
        setClipDuration(newDuration);
    }
    return true;
}

bool DVDClip::validated_panClip(uint64_t offset)
{
    offset = snapToGrid(offset);
    const uint64_t m = getClipMaxDuration();
    const uint64_t d = getClipDuration();
    if (m != kAllOnes)
        offset = std::min(offset, m > d ? m - d : 0);
    setClipOffset(offset);
    return true;
}

bool DVDClip::validated_moveClip(uint64_t h, uint64_t k)
{
    const uint64_t d = getClipDuration();
    k = std::min(k, h);
    const uint64_t g = getClipGrid();
    if (g > 1 && (h - k) % g != 0) {
        const uint64_t s = snapToGrid(h - k);
        if (s > h) {
            h = snapToGrid(h);
            k = 0;
        } else {
            k = h - s;
        }
    }
    uint64_t newStart = h - k, newDuration = d;
    uint32_t index = 0;
    if (DVDRangeListPtr list = rangeListAndIndex(&index)) {
        if (!list->validate_move(index, k, h, &newStart, &newDuration, highlightList().get()))
            return refuse("ClipEditRefused");
    } else if (!validateAsDrop(&newStart, &newDuration)) {
        return refuse("ClipEditRefused");
    }
    return applyPlacement(newStart, newDuration, std::nullopt);
}

bool DVDClip::applyPlacement(uint64_t newStart, uint64_t newDuration, std::optional<uint64_t> offset)
{
    if (newDuration == 0)
        return refuse("ClipEditRefused");
    const uint64_t p = getClipTimePosition(), d = getClipDuration();
    // A clip that shrinks does so before it moves, one that grows after: it never passes over a
    // neighbour on the way.
    if (newDuration < d) {
        setClipDuration(newDuration);
        if (offset)
            setClipOffset(*offset);
        if (newStart != p)
            setClipTimePosition(newStart);
    } else {
        if (newStart != p)
            setClipTimePosition(newStart);
        if (offset)
            setClipOffset(*offset);
        if (newDuration != d)
            setClipDuration(newDuration);
    }
    return true;
}

bool DVDClip::validated_setAllClipValues(uint64_t s, uint64_t offset, uint64_t duration)
{
    s = snapToGrid(s);
    duration = snapToGrid(duration);
    // The offset is part of the request: keep the media inside the asset.
    offset = snapToGrid(offset);
    const uint64_t m = getClipMaxDuration();
    if (m != kAllOnes && (offset > m || duration > m - offset))
        return refuse("ClipEditRefused");
    uint64_t newStart = s, newDuration = duration;
    uint32_t index = 0;
    if (DVDRangeListPtr list = rangeListAndIndex(&index)) {
        if (!list->validate_setValues(index, s, duration, &newStart, &newDuration, highlightList().get()))
            return refuse("ClipEditRefused");
    } else if (!validateAsDrop(&newStart, &newDuration)) {
        return refuse("ClipEditRefused");
    }
    return applyPlacement(newStart, newDuration, offset);
}

void DVDClip::appendValues(DVDMessage* m) const
{
    m->appendUInt64Value(getClipTimePosition());
    m->appendUInt64Value(getClipOffset());
    m->appendUInt64Value(getClipDuration());
}

bool DVDClip::handleDirectMessages(DVDMessage* m)
{
    if (!m)
        return false;
    const int32_t type = m->getMessageType();
    auto typeAt = [m](uint16_t i) { return i < m->getCountValues() ? m->getValueType(i) : 0; };
    auto u64 = [&](uint16_t i) { return typeAt(i) == eDATATYPE_UINT64; };
    // An edit changes start, offset and length one message at a time, and the stream moves the
    // neighbours after each: all of it is one undo step.
    std::optional<DVDTrackUndoFrame> editFrame;
    if (type == eMESSAGE_CLIP_SET_ALL || type == eMESSAGE_CLIP_TRIM_START || type == eMESSAGE_CLIP_TRIM_END ||
        type == eMESSAGE_CLIP_PAN || type == eMESSAGE_CLIP_MOVE)
        editFrame.emplace(*this);
    switch (type) {
    case eMESSAGE_CLIP_SET_ALL:
        if (m->getCountValues() < 3 || !u64(0) || !u64(1) || !u64(2))
            return true;
        validated_setAllClipValues(m->getUInt64Value(0), m->getUInt64Value(1), m->getUInt64Value(2));
        break;
    case eMESSAGE_CLIP_TRIM_START:
    case eMESSAGE_CLIP_TRIM_END: {
        bool preserve = getClassID() == eDVDSubtitleClip_CLASSID;
        uint16_t at = 0;
        if (typeAt(0) == eDATATYPE_BOOLEAN) {
            preserve = m->getBoolValue(0);
            at = 1;
        }
        uint64_t t;
        if (type == eMESSAGE_CLIP_TRIM_START && typeAt(at) == eDATATYPE_SINT64) {
            const int64_t v = m->getSInt64Value(at);
            t = v < 0 ? 0 : uint64_t(v);
        } else if (type == eMESSAGE_CLIP_TRIM_START && u64(at)) {
            t = m->getUInt64Value(at);
        } else if (type == eMESSAGE_CLIP_TRIM_END && u64(at)) {
            t = m->getUInt64Value(at);
        } else {
            return true;
        }
        if (type == eMESSAGE_CLIP_TRIM_START && isInMainVideoStream()) {
            // The main video butts its clips: a later start shortens the clip at its end.
            const uint64_t p = getClipTimePosition(), d = getClipDuration();
            const uint64_t end = saturatingAdd(p, d);
            uint64_t newEnd = end;
            if (t >= p)
                newEnd = t - p >= end ? 0 : end - (t - p);
            else
                newEnd = saturatingAdd(end, p - t);
            validated_trimClipEnd(newEnd, preserve);
        } else if (type == eMESSAGE_CLIP_TRIM_START) {
            validated_trimClipStart(t, preserve);
        } else {
            validated_trimClipEnd(t, preserve);
        }
        break;
    }
    case eMESSAGE_CLIP_PAN:
        if (!u64(0))
            return true;
        validated_panClip(m->getUInt64Value(0));
        break;
    case eMESSAGE_CLIP_MOVE:
        if (!u64(0) || !u64(1))
            return true;
        validated_moveClip(m->getUInt64Value(0), m->getUInt64Value(1));
        break;
    default:
        return Tarnelobject::handleDirectMessages(m);
    }
    appendValues(m);
    return true;
}

// ---- Property changes ----

bool DVDClip::changeProperty(DVDProperty* property, DVDMessage* message)
{
    DVDProject* project = getProject();
    DVDClipArray* folder = getClipFolder();
    if (project && project->isDuplicating()) {
        const bool changed = Tarnelobject::changeProperty(property, message);
        if (folder)
            folder->invalidateClipCache();
        return changed;
    }
    const bool quiet = project && project->isUndoingRedoingOrLoading() && !project->isImportingProject();
    const uint32_t index = property ? property->getPropertyID() : kNotFound;
    // The base may replace the property object it changes (a new asset link): read what is needed of
    // it before.
    const int32_t nameNumber = property ? property->getPropertyNameNumber() : -1;
    const bool isAsset = index == m_ActualAssetPropertyID;
    if (isAsset)
        unobserveAsset();
    const bool changed = Tarnelobject::changeProperty(property, message);
    if (isAsset)
        observeAsset();
    if (!changed)
        return false;
    const bool inTree = getObjectStatus() >= kStatusDetached;
    if (index == m_TimePositionPropID) {
        if (!folder)
            return true;
        if (quiet) {
            folder->invalidateClipCache();
            return true;
        }
        const int32_t pos = folder->updateClipPosition(getID());
        DVDRangeList* list = folder->cachedRangeList();
        if (!inTree || !list)
            return true;
        if (pos < 0 || uint32_t(pos) >= list->numRanges() || list->oidOfNthRange(uint32_t(pos)) != getID() ||
            list->changeStart(uint32_t(pos), getClipTimePosition()) != getID())
            folder->invalidateClipCache();
    } else if (index == m_DurationPropID) {
        if (folder) {
            if (quiet) {
                folder->invalidateClipCache();
            } else {
                folder->updateTimePositionsWithChildID(getID());
                DVDRangeList* list = folder->cachedRangeList();
                if (inTree && list) {
                    const uint32_t pos = list->findRange_Nearest(getClipTimePosition());
                    if (pos >= list->numRanges() || list->oidOfNthRange(pos) != getID() ||
                        list->changeDuration(pos, getClipDuration()) != getID())
                        folder->invalidateClipCache();
                }
            }
        }
        if (!project || !project->isLoading()) {
            recalcSize();
            recalcDuration();
        }
    } else if (nameNumber == kSelectedStateNr) {
        if (folder) {
            DVDRangeList* list = folder->cachedRangeList();
            if (quiet) {
                folder->invalidateClipCache();
            } else if (inTree && list) {
                const uint32_t pos = list->findRange_Nearest(getClipTimePosition());
                if (pos >= list->numRanges() || list->oidOfNthRange(pos) != getID())
                    folder->invalidateClipCache();
                else
                    list->setSelection(pos, isSelected());
            }
        }
    }
    return true;
}

// ---- The asset ----

void DVDClip::observeAsset()
{
    const DVDOID asset = getActualAsset();
    if (m_observing || asset == 0 || !getProject() || getObjectStatus() != kStatusAttached)
        return;
    MethodsFromInterfaceLayer ui(*this);
    if (isValidOID(asset))
        ui.addDVDObserver(
            m_assetObservers,
            [this](const Platform::Notification& n) {
                handleAssetPropertyChanged(n.userInfo.value(QStringLiteral("DVDMessage")).value<DVDMessagePtr>().get());
            },
            eMESSAGE_PROPERTY_CHANGED, asset);
    ui.addDVDObserver(
        m_assetObservers,
        [this](const Platform::Notification& n) {
            handleAssetValidityChanged(n.userInfo.value(QStringLiteral("DVDMessage")).value<DVDMessagePtr>().get());
        },
        eMESSAGE_VALIDITY_CHANGED, asset);
    m_observing = true;
    m_observedAsset = asset;
    m_assetDurationSeen = isValidOID(asset) ? getAssetDuration(asset) : 0;
}

void DVDClip::unobserveAsset()
{
    if (!m_observing)
        return;
    m_assetObservers.clear();
    m_observing = false;
    m_observedAsset = 0;
}

void DVDClip::handleAssetPropertyChanged(const DVDMessage* m)
{
    if (!m)
        return;
    const int32_t nr = m->getPropertyNameNr();
    if (nr != kAssetDurationNr && nr != kOrgFileSizeNr && nr != kOrgFileModDateNr)
        return;
    if (auto strategy = DVDClipAssetStrategy::strategyForClip(this))
        strategy->handleAssetChanged();
    m_assetDurationSeen = getAssetDuration(getActualAsset());
    Platform::NotificationCenter::defaultCenter().postNotification(QAVAssociatedAssetWasModifiedNotification, this);
}

void DVDClip::handleAssetValidityChanged(const DVDMessage* m)
{
    if (!m || m->getCountValues() < 1 || m->getValueType(0) != eDATATYPE_BOOLEAN)
        return;
    if (m->getMessageSource() != getActualAsset()) {
        DVDModelAssertText("validity message from another source than the clip's asset", kDVDClipSource);
        return;
    }
    setLocalValid(m->getBoolValue(0));
    if (auto strategy = DVDClipAssetStrategy::strategyForClip(this))
        strategy->handleAssetValidityChanged();
}

void DVDClip::_postAttach(Tarnelobject* parent)
{
    Tarnelobject::_postAttach(parent);
    observeAsset();
}

void DVDClip::_preDetach(Tarnelobject* parent)
{
    unobserveAsset();
    Tarnelobject::_preDetach(parent);
}

bool DVDClip::postProcess()
{
    const bool ok = Tarnelobject::postProcess();
    observeAsset();
    if (auto strategy = DVDClipAssetStrategy::strategyForClip(this))
        strategy->handleAssetInit();
    return ok;
}

void DVDClip::deleteRecursive()
{
    unobserveAsset();
    Tarnelobject::deleteRecursive();
}

void DVDClip::unRegister()
{
    unobserveAsset();
    Tarnelobject::unRegister();
}

// ---- Audio clips ----

bool DVDAudioClip::init(DVDProject* project, const QString& name, Tarnelobject* parent, DVDOID assetID,
                        uint64_t timePosition, uint64_t duration)
{
    return DVDClip::init(project, name, parent, true, assetID, 43, timePosition,
                         duration ? duration : durationOfAsset(project, assetID));
}

int32_t DVDAudioClip::_getClipType()
{
    const DVDAsset* asset = getAssetObject();
    if (!asset)
        return eCLIPTYPE_NONE;
    switch (asset->getAssetFormat()) {
    case DVDAsset::eASSETFORMAT_AUDIO_AC3:
    case DVDAsset::eASSETFORMAT_AUDIO_DTS:
    case DVDAsset::eASSETFORMAT_AUDIO_SDDS:
        return eCLIPTYPE_COMPRESSED_AUDIO;
    case DVDAsset::eASSETFORMAT_AUDIO_PCM:
    case DVDAsset::eASSETFORMAT_AUDIO_VIMO:
    case DVDAsset::eASSETFORMAT_VIDEOAUDIO_VIMO:
        return eCLIPTYPE_PCM_AUDIO;
    case DVDAsset::eASSETFORMAT_AUDIO_MPEG1L2:
    case DVDAsset::eASSETFORMAT_AUDIO_MPEG2:
        return eCLIPTYPE_MPEG_AUDIO;
    default:
        return eCLIPTYPE_NONE;
    }
}

uint64_t DVDAudioClip::getClipGrid() const
{
    if (const auto* audio = dynamic_cast<const DVDAudioAsset*>(getAssetObject()))
        return audio->getAudioDurationPerFrame();
    const DVDClipArray* folder = getClipFolder();
    return folder ? folder->getFrameSize() : 1;
}

void DVDAudioClip::recalcSize_recalcParent(bool recalcParent)
{
    const DVDOID id = getActualAsset();
    if (id == 0 || id == kAllOnes)
        return;
    const auto* audio = dynamic_cast<const DVDAudioAsset*>(getAssetObject());
    if (!audio)
        return;
    // bits per second × (27 MHz ticks) ÷ (27,000,000 × 8), in 128-bit so long clips cannot wrap.
    const unsigned __int128 bits = (unsigned __int128)audio->getAudioBitRate() * getClipDuration();
    setSize(uint64_t(bits / 216000000u), recalcParent);
}

// ---- Video clips ----

bool DVDVideoClip::init(DVDProject* project, const QString& name, Tarnelobject* parent, DVDOID assetID,
                        uint64_t timePosition, uint64_t duration)
{
    if (!DVDClip::init(project, name, parent, true, assetID, 46, timePosition,
                       duration ? duration : durationOfAsset(project, assetID)))
        return false;
    // The mode list names the owner: a slideshow (51) or a track (52, also without owner).
    bool inSlideshow = false;
    for (const Tarnelobject* p = parent; p; p = p->getParent())
        if (p->getClassID() == eDVDSlideShow_CLASSID || p->getClassID() == eDVDTrack_CLASSID) {
            inSlideshow = p->getClassID() == eDVDSlideShow_CLASSID;
            break;
        }
    disableBroadcastMessagesRecursive(false);
    // The mode and the clip's own transition, which plays over the clip's end into the next one.
    const bool made = DVDTransition::addTransitionTo<DVDSlideTransition>(*this, inSlideshow ? 51 : 52,
                                                                         kSameAsParentTransition) != nullptr;
    enableBroadcastMessagesRecursive(false);
    if (!made)
        return false;
    // A still of the default slide length leaves room for its track's transition.
    if (getAssetType(assetID) == DVDAsset::eASSETTYPE_PICTURE && project) {
        const int32_t seconds = VEZIUserPreferences().getSlideLength();
        const uint64_t perSecond = project->getDisk() && !project->getDisk()->isNTSC() ? 27000000 : 27027000;
        const uint64_t slideLength = uint64_t(seconds > 0 ? seconds : 5) * perSecond;
        Tarnelobject* owner = transitionOwner();
        if (owner && getClipDuration() == slideLength && DVDTransitionModeOf(*owner) != DVDTransition::kModeOff)
            if (const Tarnelobject* transition = DVDFixedChildNamed<DVDTransition>(*owner, QStringLiteral("Transition")))
                adjustTransitionDuration(transition->getID(), slideLength, nullptr);
    }
    observeTransitionChanges();
    return true;
}

uint64_t DVDVideoClip::getTransitionMode() const
{
    const uint32_t index = findPropertyByNameNr(kInspectList, kTransitionModeNr);
    const DVDProperty* p = index == kNotFound ? nullptr : getProperty(kInspectList, index);
    return p ? p->currentValueForMessage().toULongLong() : kSameAsParentTransition;
}

uint64_t DVDVideoClip::getClipMaxDuration() const
{
    const DVDOID id = getActualAsset();
    if (!isValidOID(id) || getAssetType(id) != DVDAsset::eASSETTYPE_VIDEO)
        return kAllOnes;
    return getAssetDuration(id);
}

void DVDVideoClip::recalcSize_recalcParent(bool recalcParent)
{
    const DVDAsset* asset = getAssetObject();
    if (!asset || !isValidOID(getActualAsset()))
        return;
    const int32_t f = asset->getAssetFormat();
    uint64_t size = 0;
    if (f >= DVDAsset::eASSETFORMAT_VIDEO_MPEG1 && f <= DVDAsset::eASSETFORMAT_VIDEO_VIMO_H264) {
        const auto* video = dynamic_cast<const DVDVideoAsset*>(asset);
        // bits per second × ticks ÷ (27,000,000 × 8), in 128-bit so long clips cannot wrap.
        const unsigned __int128 bits = (unsigned __int128)(video ? video->getVideoBitRate() : 0) * getClipDuration();
        size = uint64_t(bits / 216000000u);
    } else {
        const DVDClipTrackP* track = getTrackRole();
        size = track && track->isHDTrack() ? kStillSizeHD : kStillSizeSD;
        for (uint32_t i = 0; i < getNumChildren(); ++i)
            if (const Tarnelobject* child = getChildObj(i); child && child->getName() == QStringLiteral("Transition"))
                size += child->getSize();
    }
    setSize(size, recalcParent);
}

bool DVDVideoClip::handleVideoStandardChange()
{
    if (getAssetType(getActualAsset()) != DVDAsset::eASSETTYPE_PICTURE)
        return true;
    DVDResolutionSpecPtr spec;
    if (const DVDClipTrackP* track = getTrackRole())
        spec = track->getResolutionSpec();
    if (!spec && getProject() && getProject()->getDisk())
        spec = getProject()->getDisk()->getDefaultResolutionSpec();
    const uint64_t frame = spec ? spec->dvdTimePerFrame() : 0;
    DVDModelAssert(frame != 0, kDVDClipSource);
    if (frame == 0) {
        // Without a frame time the duration cannot be re-timed; it stays as it is.
        DVDRecordModelError("NoFrameTimeForStandardChangeError");
        return false;
    }
    const uint64_t frames = (getClipDuration() + frame / 2) / frame;
    return setClipDuration(std::max<uint64_t>(frames, 1) * frame);
}

int32_t DVDVideoClip::_getClipType()
{
    const DVDAsset* asset = getAssetObject();
    if (!asset)
        return eCLIPTYPE_NONE;
    const int32_t f = asset->getAssetFormat();
    if (f == DVDAsset::eASSETFORMAT_VIDEO_MPEG1 || f == DVDAsset::eASSETFORMAT_VIDEO_MPEG2)
        return eCLIPTYPE_MPEG_VIDEO;
    if ((f >= DVDAsset::eASSETFORMAT_VIDEO_VIMO && f <= DVDAsset::eASSETFORMAT_VIDEO_VIMO_H264) ||
        f == DVDAsset::eASSETFORMAT_VIDEOAUDIO_VIMO)
        return eCLIPTYPE_MOVIE_VIDEO;
    if (f >= DVDAsset::eASSETFORMAT_PICTURE_PSD && f <= DVDAsset::eASSETFORMAT_PICTURE_VIMO)
        return eCLIPTYPE_STILL;
    return eCLIPTYPE_NONE;
}

uint64_t DVDVideoClip::getClipGrid() const
{
    const DVDClipArray* folder = getClipFolder();
    return folder ? folder->getFrameSize() : 1;
}

// ---- Subtitle clips ----

// A subtitle holds the property objects of the subtitle made before it for the values the two hold
// alike (most of a clip's are its defaults), shared until one of them changes
// (Tarnelobject::shareProperty checks kind, value, bounds and names). An import makes its subtitles
// one after the other before it adds them to their folder, so the one made last is the neighbour.
// Not while a project is read: every value read would give the clip its own copy again.
static void shareAlikeWithTheLastSubtitle(Tarnelobject& clip)
{
    // The model belongs to the main thread.
    static std::weak_ptr<DVDMessageClient> lastMade;
    const auto last = std::dynamic_pointer_cast<Tarnelobject>(lastMade.lock());
    lastMade = clip.weak_from_this();
    const DVDProject* project = clip.getProject();
    if (!last || last.get() == &clip || !project || project->isLoading() || last->getProject() != project ||
        last->getClassID() != clip.getClassID())
        return;
    const auto& mine = clip.getInspectProperties();
    const auto& theirs = last->getInspectProperties();
    if (!mine || !theirs)
        return;
    for (uint32_t i = 0; i < mine->count() && i < theirs->count(); ++i)
        if (const auto& p = theirs->getItem(i))
            clip.shareProperty(Tarnelobject::kInspectList, i, p);
}

bool DVDSubtitleClip::init(DVDProject* project, const QString& name, Tarnelobject* parent)
{
    return init(project, name, parent, 0, 0, 1);
}

bool DVDSubtitleClip::init(DVDProject* project, const QString& name, Tarnelobject* parent, DVDOID assetID,
                           uint64_t timePosition, uint64_t duration)
{
    if (!DVDClip::init(project, name, parent, false, assetID, 44, timePosition, duration ? duration : 1) ||
        !createSubtitleInfo())
        return false;
    // A subtitle is complete now and its lists rarely grow again; a script's thousands of them
    // would otherwise each keep the room their lists grew into.
    fitListsToContents(true);
    shareAlikeWithTheLastSubtitle(*this);
    return true;
}

bool DVDSubtitleClip::createSubtitleInfo()
{
    disableBroadcastMessagesRecursive(false);
    auto info = DVDSubtitleInfo::createSubtitleInfo(getProject(), QStringLiteral("SubtitleClipInfo"), this);
    const bool ok = info && createAndAddChildProperty(info) != kNotFound;
    enableBroadcastMessagesRecursive(false);
    return ok;
}

DVDSubtitleInfo* DVDSubtitleClip::getSubtitleProp() const
{
    const uint32_t pos = findChildByName(QStringLiteral("SubtitleClipInfo"));
    return pos == kNotFound ? nullptr : dynamic_cast<DVDSubtitleInfo*>(getChildObj(pos));
}

void DVDSubtitleClip::initWithCoder(Platform::SequentialUnarchiver& coder)
{
    DVDClip::initWithCoder(coder);
}

int32_t DVDSubtitleClip::_getClipType()
{
    const DVDSubtitleInfo* info = getSubtitleProp();
    return info && info->hasGrahicAsset() ? eCLIPTYPE_SUBTITLE_GRAPHIC : eCLIPTYPE_SUBTITLE_TEXT;
}

uint64_t DVDSubtitleClip::getClipGrid() const
{
    const DVDClipArray* folder = getClipFolder();
    return folder ? folder->getFrameSize() : 1;
}

void DVDSubtitleClip::recalcSize_recalcParent(bool recalcParent)
{
    setSize(kSubtitleClipSize, recalcParent);
}

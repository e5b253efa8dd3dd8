#include "DataObjects/Tracks/DVDClipArray.h"

#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDModelAssert.h"
#include "DataObjects/DVDModelTexts.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/Tracks/DVDClip.h"
#include "DataObjects/Tracks/DVDClipRoles.h"

namespace {
const char* const kDVDClipArraySource = "DVDClipArray";

template <class Clip>
std::shared_ptr<Tarnelobject> makeClip(DVDProject* project, const char* nameKey, Tarnelobject* parent, DVDOID asset,
                                       uint64_t start, uint64_t duration)
{
    auto clip = std::make_shared<Clip>();
    return clip->init(project, DVDObjectNameText(nameKey), parent, asset, start, duration) ? clip : nullptr;
}
} // namespace

std::shared_ptr<DVDClipArray> DVDClipArray::createClipFolder(DVDProject* project, const QString& name,
                                                             Tarnelobject* parent)
{
    auto folder = std::make_shared<DVDClipArray>();
    return folder->init(project, name, parent) ? folder : nullptr;
}

bool DVDClipArray::init(DVDProject* project, const QString& name, Tarnelobject* parent)
{
    m_AllowClipPositionUpdate = true;
    m_LocalRangeList.reset();
    return TarnelobjectArray::init(project, name, parent, eDVDClip_CLASSID,
                                   Tarnelobject::getClassNameOfClassWithID(eDVDClip_CLASSID), false, true);
}

DVDClipArray::~DVDClipArray() = default;

bool DVDClipArray::quietProject() const
{
    const DVDProject* p = getProject();
    return p && p->isUndoingRedoingOrLoading();
}

// ---- Surroundings ----

DVDClipTrackP* DVDClipArray::getTrack() const
{
    for (Tarnelobject* p = getParent(); p; p = p->getParent())
        if (auto* track = dynamic_cast<DVDClipTrackP*>(p))
            return track;
    return nullptr;
}

uint64_t DVDClipArray::getFrameSize() const
{
    const DVDClipTrackP* track = getTrack();
    return track ? track->getFrameSize() : 0;
}

uint64_t DVDClipArray::getClipGrid() const
{
    if (const DVDClip* first = clipAt(0))
        return first->getClipGrid();
    return getFrameSize();
}

int32_t DVDClipArray::_getStreamType() const
{
    const Tarnelobject* stream = getParent();
    if (!stream)
        return 0;
    switch (stream->getClassID()) {
    case eDVDVideoStream_CLASSID:
        return stream->getParent() && stream->getParent()->getChildObj(0) == stream ? 1 : 2;
    case eDVDAudioStream_CLASSID:
    case eDVDMenuAudioStream_CLASSID:
        return 3;
    case eDVDSubtitleStream_CLASSID:
        return 4;
    default:
        return 0;
    }
}

// ---- The range cache ----

DVDRangeListPtr DVDClipArray::_createRangeList()
{
    const uint32_t n = getNumChildren();
    auto list = DVDRangeList::createDVDRangeList(n, _getStreamType());
    const bool validate = !quietProject();
    for (uint32_t i = 0; i < n; ++i) {
        DVDClip* clip = clipAt(i);
        if (!clip)
            continue;
        list->addRange(clip->getID(), clip->getClipTimePosition(), clip->getClipDuration(), clip->getClipType(),
                       clip->isSelected(), validate);
    }
    list->setGrid(getClipGrid());
    return list;
}

DVDRangeListPtr DVDClipArray::getRangeList()
{
    if (!m_LocalRangeList)
        m_LocalRangeList = _createRangeList();
    return m_LocalRangeList;
}

void DVDClipArray::insertIntoCache(uint32_t index, DVDClip& clip)
{
    DVDRangeList& list = *m_LocalRangeList;
    const uint64_t start = clip.getClipTimePosition(), duration = clip.getClipDuration();
    const uint32_t n = list.numRanges();
    const bool validate = !quietProject();
    if (validate) {
        // A clip that overlaps a neighbour (or is empty) cannot be mirrored: the cache is rebuilt
        // from the clips when it is next needed.
        const bool fits = duration != 0 && duration <= kRangeNoTime - start &&
                          (index == 0 || index > n || start >= list.endOfNthRange(index - 1)) &&
                          (index >= n ? start >= (n ? list.listMaximum() : 0)
                                      : start + duration <= list.startposOfNthRange(index) &&
                                            start < list.startposOfNthRange(index));
        if (!fits) {
            invalidateClipCache();
            return;
        }
    }
    list.insertRange(index, clip.getID(), start, duration, clip.getClipType(), clip.isSelected(), validate);
    if (list.numRanges() != n + 1 || list.oidOfNthRange(std::min(index, n)) != clip.getID())
        invalidateClipCache();
}

void DVDClipArray::setCacheGrid()
{
    if (m_LocalRangeList)
        m_LocalRangeList->setGrid(getClipGrid());
}

// ---- Children ----

DVDClip* DVDClipArray::clipAt(uint32_t index) const
{
    return dynamic_cast<DVDClip*>(getChildObj(index));
}

std::shared_ptr<Tarnelobject> DVDClipArray::createChild(DVDMessage* m)
{
    DVDOID asset = 0;
    uint64_t start = 0, duration = 0;
    auto value = [m](uint16_t i, uint64_t& out) {
        if (m && i < m->getCountValues() && m->getValueType(i) == eDATATYPE_UINT64)
            out = m->getUInt64Value(i);
    };
    value(0, asset);
    value(1, start);
    value(2, duration);
    int32_t kind = 0;
    if (asset) {
        DVDMessageClient* o = getProject() ? getProject()->getObjectPtr(asset) : nullptr;
        // An id that names nothing is no asset of any kind the streams take.
        const auto* a = dynamic_cast<const DVDAssetP*>(o);
        kind = a ? a->getAssetType() : -1;
    }
    const Tarnelobject* stream = getParent();
    const int32_t streamClass = stream ? stream->getClassID() : 0;
    DVDProject* p = getProject();
    switch (streamClass) {
    case eDVDAudioStream_CLASSID:
    case eDVDMenuAudioStream_CLASSID:
        if (kind == 0 || kind == DVDAsset::eASSETTYPE_AUDIO)
            return makeClip<DVDAudioClip>(p, "DefaultAudioClipName", this, asset, start, duration);
        break;
    case eDVDVideoStream_CLASSID:
        if (kind == 0 || kind == DVDAsset::eASSETTYPE_VIDEO || kind == DVDAsset::eASSETTYPE_PICTURE)
            return makeClip<DVDVideoClip>(p, "DefaultVideoClipName", this, asset, start, duration);
        break;
    case eDVDSubtitleStream_CLASSID:
        if (kind == 0 || kind == DVDAsset::eASSETTYPE_SUBTITLE)
            return makeClip<DVDSubtitleClip>(p, "DefaultSubtitleClipName", this, asset, start, duration);
        break;
    default:
        break;
    }
    return nullptr;
}

uint32_t DVDClipArray::addCreatedClip(const std::shared_ptr<Tarnelobject>& clip)
{
    auto* c = dynamic_cast<DVDClip*>(clip.get());
    if (!c)
        return kNotFound;
    // Placed by its start: it keeps the start it was made with.
    m_insertingByStart = true;
    const uint32_t pos = insertCreatedChild(clip, findInsertPosAtTime(c->getClipTimePosition(), 0, getNumChildren()));
    m_insertingByStart = false;
    return pos;
}

bool DVDClipArray::handleDirectMessages(DVDMessage* m)
{
    if (!m)
        return false;
    const int32_t type = m->getMessageType();
    if (type == eMESSAGE_ADD_CLIP || type == kNewSlideshowClipMessage || type == kNewSlideshowAudioClipMessage) {
        auto clip = createChild(m);
        DVDOID id = ~DVDOID(0);
        if (clip && addCreatedClip(clip) != kNotFound)
            id = clip->getID();
        m->appendUInt64Value(id);
        return true;
    }
    if (type == eMESSAGE_ADD_CREATED_CHILD) {
        // A made clip goes in at its place by start, as new clips do.
        Tarnelobject* child = m->getCountValues() > 0 && m->getValueType(0) == eDATATYPE_UINT64 && getProject()
                                  ? getProject()->getObjectByID(m->getUInt64Value(0))
                                  : nullptr;
        if (dynamic_cast<DVDClip*>(child))
            m->appendUInt32Value(addCreatedClip(std::static_pointer_cast<Tarnelobject>(child->shared_from_this())));
        else if (child)
            return TarnelobjectArray::handleDirectMessages(m);
        return true;
    }
    // Structural requests of the base folder (including the undo of moves, deletions and
    // insertions) change the order: the cache is rebuilt on its next use.
    const bool handled = TarnelobjectArray::handleDirectMessages(m);
    if (type >= 200 && type < 230)
        invalidateClipCache();
    return handled;
}

uint32_t DVDClipArray::createAndAddChildPropertyAtPos(uint32_t pos, const std::shared_ptr<Tarnelobject>& child,
                                                      QPointF offset)
{
    auto* clip = dynamic_cast<DVDClip*>(child.get());
    if (!clip) {
        DVDModelAssertText("child && [child isKindOfClass:[DVDClip class]]", kDVDClipArraySource);
        return kNotFound;
    }
    const uint32_t n = getNumChildren();
    const uint32_t at = pos > n ? n : pos;
    if (at == n && n > 0 && !m_insertingByStart && !quietProject()) {
        // An appended clip (a duplicate, a pasted copy) goes after the last clip, never under it.
        const uint64_t lastEnd = getClipTimePosition(n - 1) + getClipDuration(n - 1);
        if (clip->getClipTimePosition() < lastEnd)
            clip->setClipTimePosition(lastEnd);
    }
    if (m_LocalRangeList) {
        if (m_LocalRangeList->numRanges() == n) {
            insertIntoCache(at, *clip);
        } else {
            invalidateClipCache();
        }
    }
    const uint32_t result = TarnelobjectArray::createAndAddChildPropertyAtPos(pos, child, offset);
    if (result == kNotFound)
        invalidateClipCache();
    const DVDProject* p = getProject();
    if (!p || !p->isLoading())
        setCacheGrid();
    if (result != kNotFound && p && (!p->isLoading() || p->isImportingProject()) && !p->isImportingIntoProject())
        updateTimePositionsWithChildIndex(result);
    return result;
}

std::shared_ptr<Tarnelobject> DVDClipArray::takeOutChildAtPos(uint32_t pos)
{
    const DVDOID removed = m_LocalRangeList && pos < getNumChildren() ? getChildObj(pos)->getID() : 0;
    auto child = TarnelobjectArray::takeOutChildAtPos(pos);
    if (pos < getNumChildren())
        updateTimePositionsWithChildIndex(pos);
    if (child && m_LocalRangeList) {
        setCacheGrid();
        if (pos < m_LocalRangeList->numRanges() && m_LocalRangeList->oidOfNthRange(pos) == removed)
            m_LocalRangeList->removeRange(pos);
        else
            invalidateClipCache();
        if (Tarnelobject* stream = getParent()) {
            stream->recalcDuration();
            stream->recalcSize();
        }
    }
    return child;
}

bool DVDClipArray::moveClipFrom(uint32_t from, uint32_t to)
{
    if (!TarnelobjectArray::moveChildFrom(from, to))
        return false;
    updateTimePositionsWithChildIndex(std::min(from, to));
    DVDClip* clip = clipAt(to);
    if (!m_LocalRangeList || !clip || from >= m_LocalRangeList->numRanges() ||
        m_LocalRangeList->oidOfNthRange(from) != clip->getID()) {
        invalidateClipCache();
        return true;
    }
    m_LocalRangeList->removeRange(from);
    insertIntoCache(to, *clip);
    return true;
}

void DVDClipArray::recalcDuration_recalcParent(bool recalcParent)
{
    TarnelobjectArray::recalcDuration_recalcParent(recalcParent);
    if (Tarnelobject* stream = getParent(); stream && recalcParent)
        stream->recalcDuration();
}

// ---- Order ----

uint64_t DVDClipArray::getClipTimePosition(uint32_t index) const
{
    const DVDClip* c = clipAt(index);
    return c ? c->getClipTimePosition() : 0;
}

uint64_t DVDClipArray::getClipOffset(uint32_t index) const
{
    const DVDClip* c = clipAt(index);
    return c ? c->getClipOffset() : 0;
}

uint64_t DVDClipArray::getClipDuration(uint32_t index) const
{
    const DVDClip* c = clipAt(index);
    return c ? c->getClipDuration() : 0;
}

uint32_t DVDClipArray::findInsertPosAtTime(uint64_t t, uint32_t b, uint32_t e) const
{
    // Clips added in time order go after the last: one look instead of a search.
    if (b < e && getClipTimePosition(e - 1) < t)
        return e;
    while (b < e) {
        const uint32_t m = b + (e - b) / 2;
        const uint64_t start = getClipTimePosition(m);
        if (start == t)
            return m;
        if (start < t)
            b = m + 1;
        else
            e = m;
    }
    return b;
}

int32_t DVDClipArray::updateClipPosition(DVDOID clipID)
{
    if (clipID == 0 || !m_AllowClipPositionUpdate)
        return -1;
    const uint32_t d = findChildByOID(clipID);
    const uint32_t n = getNumChildren();
    if (d == kNotFound || d >= n)
        return -1;
    const uint64_t t = getClipTimePosition(d);
    uint32_t target = d;
    if (d + 1 == n) {
        target = findInsertPosAtTime(t, 0, d);
    } else if (d == 0) {
        const uint32_t r = findInsertPosAtTime(t, 1, n);
        target = r <= 1 ? 0 : r - 1;
    } else {
        const uint64_t before = getClipTimePosition(d - 1), after = getClipTimePosition(d + 1);
        if (before < t && t < after) {
            target = d;
        } else if (before < t && t >= after) {
            const uint32_t r = findInsertPosAtTime(t, d + 1, n);
            target = r - 1;
        } else {
            target = findInsertPosAtTime(t, 0, d - 1);
        }
    }
    if (target != d)
        moveClipFrom(d, target);
    updateTimePositionsWithChildIndex(std::min(target, d));
    return int32_t(target);
}

int32_t DVDClipArray::getClipIndexAtTime(uint64_t t, int32_t mode) const
{
    const uint32_t n = getNumChildren();
    if (n == 0)
        return -1;
    const uint32_t i = findInsertPosAtTime(t, 0, n);
    const bool startsAt = i < n && getClipTimePosition(i) == t;
    switch (mode) {
    case kInsertionIndex:
        return int32_t(i);
    case kClipCovering:
        if (startsAt)
            return int32_t(i);
        if (i > 0 && getClipTimePosition(i - 1) <= t && t < getClipTimePosition(i - 1) + getClipDuration(i - 1))
            return int32_t(i - 1);
        return -1;
    case kClipStartingAt:
        return startsAt ? int32_t(i) : -1;
    case kClipBefore:
        if (i > 0 && getClipTimePosition(i - 1) + getClipDuration(i - 1) < t)
            return int32_t(i - 1);
        return -1;
    default:
        return -1;
    }
}

int32_t DVDClipArray::getClipIndexAtTime(uint64_t t, DVDOID excluded) const
{
    const int32_t i = getClipIndexAtTime(t, kClipCovering);
    if (i <= 0)
        return -1;
    const DVDClip* c = clipAt(uint32_t(i));
    if (!c || c->getID() != excluded)
        return -1;
    const uint64_t start = getClipTimePosition(uint32_t(i - 1));
    const uint64_t end = start + getClipDuration(uint32_t(i - 1));
    return start <= t && t <= end ? i - 1 : i;
}

void DVDClipArray::updateTimePositionsWithChildID(DVDOID clipID)
{
    const uint32_t pos = findChildByOID(clipID);
    if (pos != kNotFound)
        updateTimePositionsWithChildIndex(pos);
}

void DVDClipArray::updateTimePositionsWithChildIndex(uint32_t index)
{
    if (!m_AllowClipPositionUpdate)
        return;
    if (auto* stream = dynamic_cast<DVDClipStreamP*>(getParent()))
        stream->updateTimePositions(index);
}

bool DVDClipArray::setClipTimePosition(uint32_t index, uint64_t time)
{
    const DVDClip* c = clipAt(index);
    auto m = DVDMessage::createDVDMessage(eMESSAGE_CHANGE_PROPERTY_BY_PERSNAME, getID(), c ? c->getID() : 0);
    m->appendNSStringValue(QStringLiteral("ClipPosition"));
    m->appendUInt64Value(time);
    return c && sendMessage(m.get());
}

bool DVDClipArray::setClipDurationAtIndex(uint32_t index, uint64_t duration)
{
    const DVDClip* c = clipAt(index);
    auto m = DVDMessage::createDVDMessage(eMESSAGE_CHANGE_PROPERTY_BY_PERSNAME, getID(), c ? c->getID() : 0);
    m->appendNSStringValue(QStringLiteral("ClipLength"));
    m->appendUInt64Value(duration);
    return c && sendMessage(m.get());
}

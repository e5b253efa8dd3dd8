#include "DataObjects/Tracks/DVDMarkerArray.h"

#include "DataObjects/DVDCachedChoiceList.h"
#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDModelAssert.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/Tools/DVDBitset.h"
#include "DataObjects/Tracks/DVDMarker.h"
#include "DataObjects/adapter/DVDClipStreamInterfacePrivate.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"

#include <limits>

namespace {
const char* const kDVDMarkerArraySource = "DataObjects/DVDMarkerArray";
// Folder messages (add, delete, move, undo of those ...) change the order of the children.
constexpr int32_t kFirstFolderMessage = 200;
constexpr int32_t kLastFolderMessage = 229;
} // namespace

std::shared_ptr<DVDMarkerArray> DVDMarkerArray::createMarkerFolder(DVDProject* project, const QString& name,
                                                                   Tarnelobject* parent, bool defaultMarker)
{
    auto f = std::make_shared<DVDMarkerArray>();
    return f->init(project, name, parent, defaultMarker) ? f : nullptr;
}

bool DVDMarkerArray::init(DVDProject* project, const QString& name, Tarnelobject* parent, bool defaultMarker)
{
    if (!TarnelobjectArray::init(project, name, parent, eDVDMarker_CLASSID,
                                 Tarnelobject::getClassNameOfClassWithID(eDVDMarker_CLASSID), false, true))
        return false;
    if (defaultMarker)
        addChild(nullptr);
    return true;
}

void DVDMarkerArray::initWithCoder(Platform::SequentialUnarchiver& coder)
{
    TarnelobjectArray::initWithCoder(coder);
    m_SortingEnabled = true;
    m_NumChapterMarker = -1;
    m_ChapterMarker.clear();
    m_HighLightRangeList.reset();
}

std::shared_ptr<Tarnelobject> DVDMarkerArray::createChild(DVDMessage* request)
{
    uint64_t time = 0;
    uint32_t type = DVDMarker::kChapterAndCell;
    if (request && request->getCountValues() > 0 && request->getValueType(0) == eDATATYPE_UINT64)
        time = request->getUInt64Value(0);
    if (request && request->getCountValues() > 1 && request->getValueType(1) == eDATATYPE_BITSET)
        if (auto bits = request->getBitsetValue(1))
            type = bits->get32BitValue();
    return DVDMarker::createMarker(getProject(), QString(), this, time, type);
}

DVDMarker* DVDMarkerArray::markerAt(uint32_t index) const
{
    return index < getNumChildren() ? dynamic_cast<DVDMarker*>(getChildObj(index)) : nullptr;
}

uint64_t DVDMarkerArray::getMarkerTimePosition(uint32_t index) const
{
    const DVDMarker* m = markerAt(index);
    return m ? m->getTimePosition() : 0;
}

bool DVDMarkerArray::setMarkerTimePosition(uint32_t index, uint64_t time)
{
    DVDMarker* m = markerAt(index);
    if (!m)
        return false;
    return MethodsFromInterfaceLayer(*this).setUInt64Property(m->getID(), QStringLiteral("TimePosition"), time);
}

// ---- Insertion and removal ----

uint32_t DVDMarkerArray::createAndAddChildPropertyAtPos(uint32_t pos, const std::shared_ptr<Tarnelobject>& child,
                                                        QPointF offset)
{
    auto* marker = dynamic_cast<DVDMarker*>(child.get());
    DVDModelAssert(marker || !child, kDVDMarkerArraySource);
    // Undo puts a marker back where it was; an append finds the marker's place.
    if (marker && m_SortingEnabled && pos >= getNumChildren())
        pos = findInsertPos(marker->getTimePosition(), 0, getNumChildren());
    dropCaches();
    const uint32_t at = TarnelobjectArray::createAndAddChildPropertyAtPos(pos, child, offset);
    if (marker && at != kNotFound) {
        // Where it went is known: no search of the folder for it.
        if (markerAt(at) == marker)
            recalcDurationOfMarkerAt(at);
        else
            recalcDurationOfMarker(marker->getID());
        // The subtitle clips follow the highlight spans the new marker opens or cuts.
        if (DVDProject* project = DVDSubtitleUpkeepProject(*this))
            DVDClipStreamInterfacePrivate(*project)._checkSubTitleHighLight_MarkerAdded(marker->getID(),
                                                                                        getParent()->getID());
    }
    return at;
}

std::shared_ptr<Tarnelobject> DVDMarkerArray::takeOutChildAtPos(uint32_t pos)
{
    auto out = TarnelobjectArray::takeOutChildAtPos(pos);
    dropCaches();
    if (out && pos > 0)
        if (const DVDMarker* before = markerAt(pos - 1))
            recalcDurationOfMarker(before->getID());
    // The span before the deleted marker now reaches the next one.
    const auto* marker = dynamic_cast<const DVDMarker*>(out.get());
    if (DVDProject* project = marker ? DVDSubtitleUpkeepProject(*this) : nullptr)
        DVDClipStreamInterfacePrivate(*project)._checkSubTitleHighLight_MarkerDeleted(pos, getParent()->getID(),
                                                                                      marker->getTimePosition());
    return out;
}

void DVDMarkerArray::childChanged(int32_t classID)
{
    dropCaches();
    TarnelobjectArray::childChanged(classID);
}

bool DVDMarkerArray::moveMarkerFrom(uint32_t from, uint32_t to)
{
    const DVDMarker* moved = markerAt(from);
    if (!moved || !moveChildFrom(from, to))
        return false;
    dropCaches();
    recalcDurationOfMarker(moved->getID());
    return true;
}

bool DVDMarkerArray::handleDirectMessages(DVDMessage* message)
{
    const bool handled = TarnelobjectArray::handleDirectMessages(message);
    if (message && message->getMessageType() >= kFirstFolderMessage && message->getMessageType() <= kLastFolderMessage) {
        dropCaches();
        // A replayed move (undo, redo) changes neighbours without telling them: every marker's
        // duration is the distance to its successor again.
        for (uint32_t i = 0; i < getNumChildren(); ++i)
            if (const DVDMarker* m = markerAt(i))
                recalcDurationOfMarker(m->getID());
    }
    return handled;
}

void DVDMarkerArray::dropCaches()
{
    resetChapterMarkerChache();
    invalidateRangeListCache();
    triggerTargets();
}

void DVDMarkerArray::triggerTargets()
{
    if (getProject())
        getProject()->triggerTargetChange(isParentSlideshow() ? kTargetChangeSlideshowMarkers
                                                              : kTargetChangeTrackMarkers);
}

bool DVDMarkerArray::isParentSlideshow() const
{
    const Tarnelobject* parent = getParent();
    return parent && parent->getClassID() == eDVDSlideShow_CLASSID;
}

// ---- Searches ----

uint32_t DVDMarkerArray::findInsertPos(uint64_t time, uint32_t start, uint32_t end) const
{
    while (start < end) {
        const uint32_t m = start + (end - start) / 2;
        const uint64_t t = getMarkerTimePosition(m);
        if (t == time)
            return m;
        if (t < time)
            start = m + 1;
        else
            end = m;
    }
    return start;
}

int32_t DVDMarkerArray::getMarkerIndexAtTime(uint64_t time, int32_t searchAttrib) const
{
    const uint32_t n = getNumChildren();
    if (n == 0)
        return -1;
    const uint32_t i = findInsertPos(time, 0, n);
    const bool exact = i < n && getMarkerTimePosition(i) == time;
    const int32_t before = i == 0 ? -1 : int32_t(i) - 1;
    switch (searchAttrib) {
    case kNearest: {
        if (i >= n)
            return int32_t(n) - 1;
        const uint64_t toNext = getMarkerTimePosition(i) - time;
        // Before the first marker the distance back is that to time 0.
        const uint64_t toPrevious = time - (i == 0 ? 0 : getMarkerTimePosition(i - 1));
        return toNext <= toPrevious ? int32_t(i) : before;
    }
    case kAfter: {
        const uint32_t next = exact ? i + 1 : i;
        return next < n ? int32_t(next) : -1;
    }
    case kAtOrBefore:
        return exact ? int32_t(i) : before;
    case kBefore:
        return before;
    default:
        return -1;
    }
}

int32_t DVDMarkerArray::getIndexOfMarkerWithType(uint32_t mask, uint64_t time, int32_t direction) const
{
    const int32_t i = getMarkerIndexAtTime(time, direction);
    if (i < 0 || mask == 0)
        return i;
    auto matches = [&](int32_t k) {
        const DVDMarker* m = markerAt(uint32_t(k));
        return m && (m->typeBits() & mask) == mask;
    };
    switch (direction) {
    case kAfter:
        for (int32_t k = i; k < int32_t(getNumChildren()); ++k)
            if (matches(k))
                return k;
        return -1;
    case kAtOrBefore:
        return matches(i) ? i : -1;
    case kBefore:
        for (int32_t k = i; k >= 0; --k)
            if (matches(k))
                return k;
        return -1;
    default:
        DVDModelAssertText("unsupported search direction", kDVDMarkerArraySource);
        return -1;
    }
}

// ---- Order and durations ----

QString DVDMarkerArray::reasonToLeaveOutLoadedChild(const Tarnelobject& child) const
{
    const auto* marker = dynamic_cast<const DVDMarker*>(&child);
    if (marker && marker->getTimePosition() > uint64_t(std::numeric_limits<int64_t>::max()))
        return QStringLiteral("its time is negative (%1)").arg(int64_t(marker->getTimePosition()));
    return {};
}

void DVDMarkerArray::sortMarkerArray(DVDOID oid)
{
    if (!oid || !m_SortingEnabled)
        return;
    const uint32_t n = getNumChildren();
    const uint32_t d = findChildByOID(oid);
    if (d == kNotFound || n < 2)
        return;
    const uint64_t v = getMarkerTimePosition(d);
    uint32_t found;
    if (d == n - 1) {
        found = findInsertPos(v, 0, d);
    } else if (d > 0) {
        if (v <= getMarkerTimePosition(d - 1))
            found = findInsertPos(v, 0, d);
        else if (v <= getMarkerTimePosition(d + 1))
            return;
        else
            found = findInsertPos(v, d + 1, n);
    } else {
        found = findInsertPos(v, 1, n);
        // Past the end counts as time 0, so a marker moved past all others does move.
        if (v < (found < n ? getMarkerTimePosition(found) : 0))
            return;
    }
    const uint32_t f = found > d ? found - 1 : found;
    if (f == d)
        return;
    if (!moveChildFrom(d, f))
        return;
    dropCaches();
    for (uint32_t k : {d, f})
        if (const DVDMarker* m = markerAt(k))
            recalcDurationOfMarker(m->getID());
}

void DVDMarkerArray::recalcDurationOfMarker(DVDOID oid)
{
    if (oid)
        recalcDurationOfMarkerAt(findChildByOID(oid));
}

void DVDMarkerArray::recalcDurationOfMarkerAt(uint32_t d)
{
    DVDMarker* marker = markerAt(d);
    if (!marker)
        return;
    const uint64_t v = marker->getTimePosition();
    if (d > 0)
        if (DVDMarker* previous = markerAt(d - 1)) {
            const uint64_t t = previous->getTimePosition();
            previous->setDuration(v >= t ? v - t : 0, false);
        }
    const DVDMarker* next = markerAt(d + 1);
    const uint64_t nextTime = next ? next->getTimePosition() : v;
    marker->setDuration(nextTime >= v ? nextTime - v : 0, false);
    recalcDuration_recalcParent(true);
}

void DVDMarkerArray::recalcDuration_recalcParent(bool recalcParent)
{
    // With fewer than two markers the folder keeps the duration it had.
    const uint32_t n = getNumChildren();
    if (n < 2)
        return;
    const uint64_t last = getMarkerTimePosition(n - 1);
    if (last != getDuration())
        setDuration(last, recalcParent);
}

// ---- Chapters ----

uint32_t DVDMarkerArray::numOfChapterMarker() const
{
    if (m_NumChapterMarker >= 0 && size_t(m_NumChapterMarker) == m_ChapterMarker.size())
        return uint32_t(m_NumChapterMarker);
    m_ChapterMarker.clear();
    for (uint32_t i = 0; i < getNumChildren(); ++i)
        if (const DVDMarker* m = markerAt(i); m && m->isChapter())
            m_ChapterMarker.push_back(m->getID());
    m_NumChapterMarker = int32_t(m_ChapterMarker.size());
    return uint32_t(m_NumChapterMarker);
}

Tarnelobject* DVDMarkerArray::getNthChapterMarker(uint32_t n) const
{
    if (n >= numOfChapterMarker())
        return nullptr;
    return getChildObjByOID(m_ChapterMarker[n]);
}

int32_t DVDMarkerArray::chapterIndexOfMarker(const Tarnelobject* marker) const
{
    if (!marker)
        return -1;
    const uint32_t n = numOfChapterMarker();
    for (uint32_t i = 0; i < n; ++i)
        if (m_ChapterMarker[i] == marker->getID())
            return int32_t(i);
    return -1;
}

void DVDMarkerArray::resetChapterMarkerChache()
{
    m_NumChapterMarker = -1;
    m_ChapterMarker.clear();
}

// ---- Highlight ranges ----

DVDRangeListPtr DVDMarkerArray::getRangeList()
{
    if (!m_HighLightRangeList)
        m_HighLightRangeList = _createRangeList(false);
    return m_HighLightRangeList;
}

DVDRangeListPtr DVDMarkerArray::getRangeList(bool allMarkers)
{
    const DVDRangeListPtr source = allMarkers ? getRangeListForAllMarkers() : getRangeList();
    return DVDRangeList::createDVDRangeListWithDVDRangeList(source.get());
}

DVDRangeListPtr DVDMarkerArray::_createRangeList(bool allMarkers) const
{
    const uint32_t n = getNumChildren();
    auto list = DVDRangeList::createDVDRangeList(std::max<uint32_t>(n, 1), 0);
    const bool validate = !(getProject() && getProject()->isUndoingRedoingOrLoading());
    for (uint32_t k = 1; k < n; ++k) {
        const DVDMarker* p = markerAt(k - 1);
        const DVDMarker* q = markerAt(k);
        if (!p || !q)
            continue;
        if (p->isCell() && (allMarkers || p->isButtonHighlight())) {
            const uint64_t start = p->getTimePosition(), end = q->getTimePosition();
            DVDModelAssert(end >= start, kDVDMarkerArraySource);
            list->addRange(p->getID(), start, end >= start ? end - start : 0, 0, false, validate);
        }
    }
    const DVDMarker* last = n ? markerAt(n - 1) : nullptr;
    if (!allMarkers && last && last->isButtonHighlight() && last->getTimePosition() < kHighlightEnd)
        list->addRange(last->getID(), last->getTimePosition(), kHighlightEnd - last->getTimePosition(), 0, false,
                       validate);
    return list;
}

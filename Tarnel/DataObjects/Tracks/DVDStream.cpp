#include "DataObjects/Tracks/DVDStream.h"

#include "CoreUtils/VEZIUserPreferences.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDAudioAsset.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDChoiceList.h"
#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDModelAssert.h"
#include "DataObjects/DVDModelTexts.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDProjectChoiceLists.h"
#include "DataObjects/DVDVideoAsset.h"
#include "DataObjects/Tools/DVDBitset.h"
#include "DataObjects/Tracks/DVDClip.h"
#include "DataObjects/Tracks/DVDClipArray.h"
#include "DataObjects/Tracks/DVDStreamLegality.h"
#include "DataObjects/Tracks/DVDTrack.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "DVDStandard/DVDStandard.h"

#include <algorithm>

namespace {
const char* const kDVDStreamSource = "DataObjects/DVDStream";
const QString kClipFolderName = QStringLiteral("StreamClipFolder");
constexpr int32_t kLanguageList = 10;
constexpr int32_t kStreamAttributeList = 67;
constexpr uint64_t kSameAsParent = 0xFFFFFF08;

template <class T>
std::shared_ptr<T> made(const std::shared_ptr<T>& object, bool ok)
{
    return ok ? object : nullptr;
}
} // namespace

// ---- Creation ----

std::shared_ptr<DVDStream> DVDStream::createStream(DVDProject* project, const QString& name, Tarnelobject* parent)
{
    auto s = std::make_shared<DVDStream>();
    return made(s, s->init(project, name, parent));
}

bool DVDStream::init(DVDProject* project, const QString& name, Tarnelobject* parent)
{
    if (!Tarnelobject::init(project, name, parent, true, true))
        return false;
    disableBroadcastMessagesRecursive(false);
    auto folder = DVDClipArray::createClipFolder(project, kClipFolderName, this);
    if (!folder) {
        enableBroadcastMessagesRecursive(false);
        return false;
    }
    m_ClipFolderChildID = createAndAddChildProperty(folder);
    folder->setClipPositionUpdateAllowed(true);
    // The preference is a signed code; it is widened with its sign.
    const auto language = int64_t(int32_t(VEZIUserPreferences().getStreamDefaultLanguageCode()));
    addDynSCInspPropertyNr(kLanguageNr, uint64_t(language), getChoiceList(kLanguageList));
    addMultiChoiceInspPropertyNr(kStreamAttributeNr, DVDBitset::createDVDBitsetWithBits(1u << kNormalBit),
                                 getChoiceList(kStreamAttributeList));
    addUIntegerInspPropertyNr(kLabelNr, 0);
    enableBroadcastMessagesRecursive(false);
    return true;
}

QString DVDStream::getBaseName() const
{
    return DVDObjectNameText("DefaultStreamName");
}

void DVDStream::initWithCoder(Platform::SequentialUnarchiver& coder)
{
    disableBroadcastMessagesRecursive(false);
    Tarnelobject::initWithCoder(coder);
    m_ClipFolderChildID = kNotFound;
    for (uint32_t i = 0; i < getNumChildren(); ++i)
        if (Tarnelobject* child = getChildObj(i); child && child->getName() == kClipFolderName)
            m_ClipFolderChildID = i;
    enableBroadcastMessagesRecursive(false);
}

int32_t DVDStream::getType() const
{
    if (dynamic_cast<const DVDAudioStream*>(this))
        return eST_AudioStream;
    if (getClassID() == eDVDSubtitleStream_CLASSID)
        return eST_SubtitleStream;
    return eST_VideoStream;
}

MethodsFromInterfaceLayer DVDStream::adapter() const
{
    return MethodsFromInterfaceLayer(*const_cast<DVDStream*>(this));
}

// ---- Properties ----

uint32_t DVDStream::getLabel() const
{
    return adapter().getUInt32Property(getID(), QStringLiteral("Label"));
}

bool DVDStream::setLabel(uint32_t label)
{
    return adapter().setUInt32Property(getID(), QStringLiteral("Label"), label);
}

uint16_t DVDStream::getLanguage() const
{
    return uint16_t(adapter().getSingleChoiceProperty(getID(), QStringLiteral("Language")) & 0xFFFF);
}

bool DVDStream::setLanguage(uint16_t code)
{
    // Only a language the list holds can be saved: any other code is refused here, never dropped
    // by the save; an older code is its language's entry.
    const uint32_t listed = DVDListLanguageCode(code);
    if (listed == kNoListLanguage)
        return false;
    return adapter().setSingleChoiceProperty(getID(), QStringLiteral("Language"), uint64_t(listed));
}

std::shared_ptr<DVDBitset> DVDStream::getAttributes() const
{
    auto bits = adapter().getMultiChoiceProperty(getID(), QStringLiteral("StreamAttribute"));
    DVDModelAssert(bits, kDVDStreamSource);
    return bits;
}

bool DVDStream::setAttributes(const std::shared_ptr<DVDBitset>& bits)
{
    return bits && adapter().setMultiChoiceProperty(getID(), QStringLiteral("StreamAttribute"), bits);
}

bool DVDStream::attributeBit(uint32_t bit) const
{
    auto bits = getAttributes();
    return bits && bits->get(bit);
}

bool DVDStream::setAttributeBit(uint32_t bit, bool on)
{
    auto bits = getAttributes();
    if (!bits)
        return false;
    bits->set(bit, on);
    return setAttributes(bits);
}

uint32_t DVDStream::decodeValue(const char* name) const
{
    return adapter().getUInt32Property(getID(), QString::fromLatin1(name)) & 0xFF;
}

bool DVDStream::setDecodeValue(const char* name, uint32_t value)
{
    return adapter().setUInt32Property(getID(), QString::fromLatin1(name), value & 0xFF);
}

// ---- Clips ----

DVDClipArray* DVDStream::getClipFolder() const
{
    return m_ClipFolderChildID == kNotFound ? nullptr : dynamic_cast<DVDClipArray*>(getChildObj(m_ClipFolderChildID));
}

uint32_t DVDStream::numberOfClips() const
{
    const DVDClipArray* f = getClipFolder();
    return f ? f->getNumChildren() : 0;
}

DVDClip* DVDStream::getClip(uint32_t index) const
{
    const DVDClipArray* f = getClipFolder();
    return f ? f->clipAt(index) : nullptr;
}

int32_t DVDStream::getClipIndex(const DVDClip* clip) const
{
    for (uint32_t i = 0, n = numberOfClips(); i < n; ++i)
        if (getClip(i) == clip)
            return int32_t(i);
    return -1;
}

int32_t DVDStream::getClipIndexAtTime(uint64_t time, int32_t searchAttrib) const
{
    const DVDClipArray* f = getClipFolder();
    return f ? f->getClipIndexAtTime(time, searchAttrib) : -1;
}

DVDClip* DVDStream::getClipAtTime(uint64_t time) const
{
    if (!getID())
        return nullptr;
    const int32_t i = getClipIndexAtTime(time, DVDClipArray::kClipCovering);
    return i < 0 ? nullptr : getClip(uint32_t(i));
}

DVDAsset* DVDStream::getFirstClipAsset() const
{
    const DVDClip* c = getClip(0);
    return c ? c->getAssetObject() : nullptr;
}

Tarnelobject* DVDStream::getParentTrack() const
{
    for (Tarnelobject* p = getParent(); p; p = p->getParent())
        if (p->getClassID() == eDVDTrack_CLASSID || p->getClassID() == eDVDSlideShow_CLASSID)
            return p;
    return nullptr;
}

bool DVDStream::setClipPositionUpdateAllowed(bool allowed)
{
    DVDClipArray* f = getClipFolder();
    if (!f)
        return false;
    f->setClipPositionUpdateAllowed(allowed);
    return true;
}

void DVDStream::withoutPositionUpdates(const std::function<void(DVDClipArray&)>& moves)
{
    DVDClipArray* f = getClipFolder();
    if (!f)
        return;
    const bool was = f->isClipPositionUpdateAllowed();
    f->setClipPositionUpdateAllowed(false);
    moves(*f);
    f->setClipPositionUpdateAllowed(was);
}

// ---- Derived values ----

uint64_t DVDStream::getLength() const
{
    const uint32_t n = numberOfClips();
    const DVDClip* last = n ? getClip(n - 1) : nullptr;
    return last ? last->getStartTime() + last->getDurationForInterface() : 0;
}

void DVDStream::recalcDuration_recalcParent(bool recalcParent)
{
    const DVDClipArray* f = getClipFolder();
    const uint32_t n = f ? f->getNumChildren() : 0;
    const uint64_t end = n ? f->getClipTimePosition(n - 1) + f->getClipDuration(n - 1) : 0;
    if (end != getDuration())
        setDuration(end, recalcParent);
}

void DVDStream::recalcSize_recalcParent(bool recalcParent)
{
    const DVDClipArray* f = getClipFolder();
    const uint64_t size = f ? f->getSize() : 0;
    if (size != getSize())
        setSize(size, recalcParent);
}

uint64_t DVDStream::getSizeForInterface() const
{
    uint64_t sum = 0;
    for (uint32_t i = 0, n = numberOfClips(); i < n; ++i)
        if (DVDClip* c = getClip(i))
            sum += c->getSizeForInterface();
    return sum;
}

int32_t DVDStream::getContinuityInRangeWithAt(uint64_t start, uint64_t duration) const
{
    const uint32_t n = numberOfClips();
    const uint64_t end = start + duration;
    if (n == 0 || end == 0)
        return kNoContent;
    bool covering = false;
    uint64_t previousEnd = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const DVDClip* c = getClip(i);
        if (!c)
            continue;
        const uint64_t s = c->getStartTime(), e = s + c->getDurationForInterface();
        if (!covering) {
            if (e <= start)
                continue;
            if (s > start)
                return s < end ? kGap : kNoContent;
            covering = true;
        } else if (s > previousEnd) {
            return kGap;
        } else if (s < previousEnd) {
            return kOverlap;
        }
        previousEnd = e;
        if (e >= end)
            break;
    }
    return covering ? kContinuous : kNoContent;
}

uint64_t DVDStream::getShortestStillClipDurationWithOnlySameAsParent(bool onlySameAsParent) const
{
    uint64_t shortest = kNoStill;
    for (uint32_t i = 0, n = numberOfClips(); i < n; ++i) {
        DVDClip* c = getClip(i);
        if (!c || c->getAssetType(c->getActualAsset()) != DVDAsset::eASSETTYPE_PICTURE)
            continue;
        if (onlySameAsParent) {
            const auto* v = dynamic_cast<const DVDVideoClip*>(c);
            if (!v || v->getTransitionMode() != kSameAsParent)
                continue;
        }
        shortest = std::min(shortest, c->getDurationForInterface());
    }
    return shortest;
}

int32_t DVDStream::getTapeToAbsSCR(uint64_t* time) const
{
    if (!time)
        return kGeneralError;
    const uint32_t n = numberOfClips();
    if (n == 0)
        return 0;
    uint64_t t = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const DVDClip* c = getClip(i);
        if (!c)
            continue;
        if (auto* video = dynamic_cast<DVDVideoAsset*>(c->getAssetObject()))
            t = video->getVideoStartTimeCode() + c->getAssetOffset();
        const uint64_t d = c->getDurationForInterface();
        if (*time >= t && *time - t < d) {
            *time = *time - t + c->getStartTime();
            return 0;
        }
        t += d;
    }
    return kGeneralError;
}

bool DVDStream::isReadyForMpegExport() const
{
    if (getType() != eST_VideoStream)
        return false;
    for (uint32_t i = 0, n = numberOfClips(); i < n; ++i) {
        const DVDAsset* a = getClip(i) ? getClip(i)->getAssetObject() : nullptr;
        if (!a)
            continue;
        if (a->getAssetType() == DVDAsset::eASSETTYPE_PICTURE)
            return false;
        if (DVDAsset::isVimoVideoOnlyAssetFormat(a->getAssetFormat()) && !a->getAssetIsEncoded())
            return false;
    }
    return true;
}

// ---- Keeping clips in place ----

void DVDStream::buttTimePositions(uint32_t index)
{
    const uint32_t n = numberOfClips();
    DVDModelAssert(index < n, kDVDStreamSource);
    if (index >= n)
        return;
    withoutPositionUpdates([&](DVDClipArray& f) {
        uint32_t first = index == 0 ? 0 : index - 1;
        if (index == 0 && f.getClipTimePosition(0) != 0)
            f.setClipTimePosition(0, 0);
        for (uint32_t k = first; k + 1 < n; ++k) {
            const uint64_t end = f.getClipTimePosition(k) + f.getClipDuration(k);
            if (f.getClipTimePosition(k + 1) != end)
                f.setClipTimePosition(k + 1, end);
        }
    });
}

void DVDStream::updateTimePositionsToFitChild(uint32_t index)
{
    const uint32_t n = numberOfClips();
    DVDModelAssert(index < n, kDVDStreamSource);
    if (index >= n)
        return;
    withoutPositionUpdates([&](DVDClipArray& f) {
        const uint64_t end = f.getClipTimePosition(index) + f.getClipDuration(index);
        if (index + 1 >= n || f.getClipTimePosition(index + 1) >= end)
            return;
        const uint64_t shift = end - f.getClipTimePosition(index + 1);
        // From the last clip down, so that no move passes over a clip not yet moved.
        for (uint32_t k = n - 1; k > index; --k)
            f.setClipTimePosition(k, f.getClipTimePosition(k) + shift);
    });
}

// ---- Kinds ----

std::shared_ptr<DVDVideoStream> DVDVideoStream::createVideoStream(DVDProject* project, const QString& name,
                                                                  Tarnelobject* parent)
{
    auto s = std::make_shared<DVDVideoStream>();
    return made(s, s->init(project, name, parent));
}

QString DVDVideoStream::getBaseName() const
{
    return DVDObjectNameText("DefaultVideoStreamName");
}

bool DVDVideoStream::isMainAngle() const
{
    const Tarnelobject* folder = getParent();
    return folder && folder->getNumChildren() > 0 && folder->getChildObj(0) == this;
}

void DVDVideoStream::updateTimePositions(uint32_t index)
{
    const DVDClipArray* f = getClipFolder();
    if (!f || !f->isClipPositionUpdateAllowed() || index >= f->getNumChildren())
        return;
    if (isMainAngle())
        buttTimePositions(index);
    else
        updateTimePositionsToFitChild(index);
    recalcDuration();
}

DVDAsset* DVDVideoStream::firstVideoAsset() const
{
    for (uint32_t i = 0, n = numberOfClips(); i < n; ++i) {
        const DVDClip* c = getClip(i);
        DVDModelAssert(c, kDVDStreamSource);
        if (c)
            if (auto* video = dynamic_cast<DVDVideoAsset*>(c->getAssetObject()))
                return video;
    }
    return nullptr;
}

void DVDVideoStream::handleVideoStandardChange()
{
    for (uint32_t i = 0, n = numberOfClips(); i < n; ++i)
        if (auto* c = dynamic_cast<DVDVideoClip*>(getClip(i)))
            c->handleVideoStandardChange();
}

std::shared_ptr<DVDAudioStream> DVDAudioStream::createAudioStream(DVDProject* project, const QString& name,
                                                                  Tarnelobject* parent)
{
    auto s = std::make_shared<DVDAudioStream>();
    return made(s, s->init(project, name, parent));
}

QString DVDAudioStream::getBaseName() const
{
    return DVDObjectNameText("DefaultAudioStreamName");
}

void DVDAudioStream::updateTimePositions(uint32_t index)
{
    const DVDClipArray* f = getClipFolder();
    if (!f || !f->isClipPositionUpdateAllowed() || index >= f->getNumChildren())
        return;
    const Tarnelobject* folder = getParent();
    const bool first = folder && folder->getNumChildren() > 0 && folder->getChildObj(0) == this;
    const auto* slideshow = dynamic_cast<const DVDSlideshowAudioModeP*>(getParentTrack());
    if (first && slideshow && slideshow->getSlideshowAudioMode() != 3)
        buttTimePositions(index);
    recalcDuration();
}

void DVDAudioStream::updateSlideshowAudioClipsFromIndex(uint32_t index, int64_t offset)
{
    const uint32_t n = numberOfClips();
    DVDModelAssert(index < n, kDVDStreamSource);
    if (index + 1 >= n)
        return;
    withoutPositionUpdates([&](DVDClipArray& f) {
        for (uint32_t k = index + 1; k < n; ++k)
            f.setClipTimePosition(k, uint64_t(int64_t(f.getClipTimePosition(k)) + offset));
    });
}

std::shared_ptr<DVDMenuAudioStream> DVDMenuAudioStream::createMenuAudioStream(DVDProject* project,
                                                                              const QString& name,
                                                                              Tarnelobject* parent)
{
    auto s = std::make_shared<DVDMenuAudioStream>();
    return made(s, s->init(project, name, parent));
}

void DVDMenuAudioStream::updateTimePositions(uint32_t index)
{
    const DVDClipArray* f = getClipFolder();
    if (!f || !f->isClipPositionUpdateAllowed() || index >= f->getNumChildren())
        return;
    buttTimePositions(index);
    recalcDuration();
}

void DVDMenuAudioStream::recalcDuration_recalcParent(bool recalcParent)
{
    DVDStream::recalcDuration_recalcParent(recalcParent);
    // The menu's audio folder learns the length even when this stream's did not change.
    if (Tarnelobject* folder = getParent())
        folder->recalcDuration_recalcParent(recalcParent);
}

std::shared_ptr<DVDSubtitleStream> DVDSubtitleStream::createSubtitleStream(DVDProject* project, const QString& name,
                                                                           Tarnelobject* parent, uint32_t initval)
{
    auto s = std::make_shared<DVDSubtitleStream>();
    return made(s, s->init(project, name, parent, initval));
}

bool DVDSubtitleStream::init(DVDProject* project, const QString& name, Tarnelobject* parent)
{
    return init(project, name, parent, 0);
}

bool DVDSubtitleStream::init(DVDProject* project, const QString& name, Tarnelobject* parent, uint32_t initval)
{
    if (!DVDStream::init(project, name, parent))
        return false;
    disableBroadcastMessagesRecursive(false);
    for (int32_t nr : {kDecode4x3Nr, kDecode16x9LBNr, kDecode16x9PSNr, kDecodeWideNr})
        addUIntegerInspPropertyNr(nr, initval);
    enableBroadcastMessagesRecursive(false);
    return true;
}

QString DVDSubtitleStream::getBaseName() const
{
    return DVDObjectNameText("DefaultSubtitleStreamName");
}

// ---- Folders ----

std::shared_ptr<DVDStreamArray> DVDStreamArray::createStreamFolder(DVDProject* project, const QString& name,
                                                                   Tarnelobject* parent)
{
    auto f = std::make_shared<DVDStreamArray>();
    return made(f, f->init(project, name, parent));
}

bool DVDStreamArray::init(DVDProject* project, const QString& name, Tarnelobject* parent)
{
    return initWithChildType(project, name, parent, eDVDStream_CLASSID);
}

bool DVDStreamArray::initWithChildType(DVDProject* project, const QString& name, Tarnelobject* parent,
                                       int32_t childClassID)
{
    return TarnelobjectArray::init(project, name, parent, uint32_t(childClassID),
                                   Tarnelobject::getClassNameOfClassWithID(childClassID), false, true);
}

std::shared_ptr<DVDStream> DVDStreamArray::makeStream()
{
    return DVDStream::createStream(getProject(), DVDObjectNameText("DefaultStreamName"), this);
}

std::shared_ptr<Tarnelobject> DVDStreamArray::createChild(DVDMessage* request)
{
    (void)request;
    // A new stream past the title's limit is refused with the reason; a project being read, an undo
    // and a copy keep what they hold, and the build names the track that holds too many.
    const DVDProject* project = getProject();
    const StreamLimit limit = streamLimit();
    const bool replaying = !project || project->isLoadingOrImporting() || project->isUndoingOrRedoing() ||
                           project->isDuplicating();
    if (limit.count && !replaying && getNumChildren() >= limit.count) {
        DVDRecordModelError(limit.errorKey, QString::number(limit.count));
        return nullptr;
    }
    return makeStream();
}

DVDStream* DVDStreamArray::streamAt(uint32_t index) const
{
    return index < getNumChildren() ? dynamic_cast<DVDStream*>(getChildObj(index)) : nullptr;
}

void DVDStreamArray::recalcDuration_recalcParent(bool recalcParent)
{
    uint64_t longest = 0;
    for (uint32_t i = 0; i < getNumChildren(); ++i)
        if (const Tarnelobject* s = getChildObj(i))
            longest = std::max(longest, s->getDuration());
    if (longest != getDuration())
        setDuration(longest, recalcParent);
}

void DVDStreamArray::invalidateAllClipCache()
{
    for (uint32_t i = 0; i < getNumChildren(); ++i)
        if (DVDStream* s = streamAt(i); s && s->getClipFolder())
            s->getClipFolder()->invalidateClipCache();
}

std::shared_ptr<DVDVideoStreamArray> DVDVideoStreamArray::createVideoStreamFolder(DVDProject* project,
                                                                                  const QString& name,
                                                                                  Tarnelobject* parent)
{
    auto f = std::make_shared<DVDVideoStreamArray>();
    return made(f, f->init(project, name, parent));
}

DVDStreamArray::StreamLimit DVDVideoStreamArray::streamLimit() const
{
    return {DVDStandard::kMaxAngleCount, "MaxNumberAngles"};
}

std::shared_ptr<DVDStream> DVDVideoStreamArray::makeStream()
{
    return DVDVideoStream::createVideoStream(getProject(), DVDObjectNameText("DefaultVideoStreamName"), this);
}

void DVDVideoStreamArray::handleVideoStandardChange()
{
    for (uint32_t i = 0; i < getNumChildren(); ++i)
        if (auto* s = dynamic_cast<DVDVideoStream*>(getChildObj(i)))
            s->handleVideoStandardChange();
}

std::shared_ptr<DVDAudioStreamArray> DVDAudioStreamArray::createAudioStreamFolder(DVDProject* project,
                                                                                  const QString& name,
                                                                                  Tarnelobject* parent)
{
    auto f = std::make_shared<DVDAudioStreamArray>();
    return made(f, f->init(project, name, parent));
}

DVDStreamArray::StreamLimit DVDAudioStreamArray::streamLimit() const
{
    return {DVDStandard::kMaxAudioStreamCount, "MaxNumberAudioStreams"};
}

std::shared_ptr<DVDStream> DVDAudioStreamArray::makeStream()
{
    return DVDAudioStream::createAudioStream(getProject(), DVDObjectNameText("DefaultAudioStreamName"), this);
}

std::shared_ptr<DVDSubtitleStreamArray> DVDSubtitleStreamArray::createSubtitleStreamFolder(DVDProject* project,
                                                                                           const QString& name,
                                                                                           Tarnelobject* parent)
{
    auto f = std::make_shared<DVDSubtitleStreamArray>();
    return made(f, f->init(project, name, parent));
}

DVDStreamArray::StreamLimit DVDSubtitleStreamArray::streamLimit() const
{
    return {DVDStandard::kMaxSubtitleStreamCount, "MaxNumberSubtitleStreams"};
}

std::shared_ptr<DVDStream> DVDSubtitleStreamArray::makeStream()
{
    return DVDSubtitleStream::createSubtitleStream(getProject(), DVDObjectNameText("DefaultSubtitleStreamName"), this,
                                                   getNumChildren() + 1);
}

// ---- Asset legality ----

DVDStream* DVDStream::mainAngleOfTrack() const
{
    const Tarnelobject* track = getParentTrack();
    for (uint32_t i = 0, n = track ? track->getNumChildren() : 0; i < n; ++i)
        if (auto* folder = dynamic_cast<DVDVideoStreamArray*>(track->getChildObj(i)))
            return folder->streamAt(0);
    return nullptr;
}

namespace {
bool refuseWith(const char* key)
{
    if (!key)
        return true;
    DVDRecordModelError(key);
    return false;
}
} // namespace

bool DVDStream::checkIfVideoAssetIsLegalForWithAsset(DVDAsset* asset, uint64_t time)
{
    (void)time;
    DVDModelAssert(getType() == eST_VideoStream, kDVDStreamSource);
    if (!getID())
        return false;
    const DVDVideoLegalityFacts facts = DVDStreamLegality::videoFactsOf(asset);
    DVDVideoLegalityFacts reference;
    const DVDStream* main = mainAngleOfTrack();
    const bool hasReference = main && main->numberOfClips() > 0;
    if (hasReference)
        reference = DVDStreamLegality::videoFactsOf(main->getFirstClipAsset());
    const DVDDisk* disk = getProject() ? getProject()->getDisk() : nullptr;
    const bool ntsc = disk ? disk->isNTSC() : true;
    return refuseWith(DVDStreamLegality::videoRefusal(facts, hasReference ? &reference : nullptr, ntsc));
}

bool DVDStream::checkIfAudioAssetIsLegalForWithAsset(DVDAsset* asset, uint64_t time, const DVDClip* ignoring)
{
    (void)time;
    DVDModelAssert(!asset || dynamic_cast<DVDAudioAsset*>(asset), kDVDStreamSource);
    DVDModelAssert(getType() == eST_AudioStream, kDVDStreamSource);
    const DVDAudioLegalityFacts facts = DVDStreamLegality::audioFactsOf(asset);
    const uint32_t n = numberOfClips();
    const DVDClip* referenceClip = n ? getClip(0) : nullptr;
    if (referenceClip && ignoring && referenceClip == ignoring) {
        // The first clip is about to be replaced: the second one decides.
        if (n == 1)
            return refuseWith(DVDStreamLegality::audioRefusal(facts, nullptr));
        referenceClip = getClip(1);
    }
    if (!referenceClip)
        return refuseWith(DVDStreamLegality::audioRefusal(facts, nullptr));
    DVDAudioLegalityFacts reference = DVDStreamLegality::audioFactsOf(referenceClip->getAssetObject());
    reference.hasValidID = referenceClip->getAssetObject() != nullptr;
    return refuseWith(DVDStreamLegality::audioRefusal(facts, &reference));
}

// ---- Creating, deleting and moving clips ----

DVDClip* DVDStream::newClipAtWithAsset(const DVDAsset* asset, uint64_t time, uint64_t duration)
{
    DVDClipArray* folder = getClipFolder();
    if (!folder || !getProject())
        return nullptr;
    auto m = DVDMessage::createDVDMessage(eMESSAGE_ADD_CLIP, getID(), folder->getID());
    m->appendUInt64Value(asset ? asset->getID() : 0);
    m->appendUInt64Value(time);
    if (duration)
        m->appendUInt64Value(duration);
    sendMessage(m.get());
    // The folder appends the new clip's id (all ones when it made none).
    const uint16_t idIndex = duration ? 3 : 2;
    if (m->getCountValues() <= idIndex || m->getValueType(idIndex) != eDATATYPE_UINT64)
        return nullptr;
    const DVDOID id = m->getUInt64Value(idIndex);
    if (id == 0 || id == ~DVDOID(0))
        return nullptr;
    auto* clip = dynamic_cast<DVDClip*>(getProject()->getObjectPtr(id));
    DVDModelAssert(clip, kDVDStreamSource);
    if (clip && getClassID() == eDVDSubtitleStream_CLASSID) {
        // A new subtitle takes the user's (or the track's) look and fits the button highlights.
        const uint64_t length = duration ? duration : defaultSubtitleLength();
        _setSubtitleClipDefaults(clip, length);
        _adaptToHighLight(clip, time, length);
    }
    if (clip && getClassID() == eDVDVideoStream_CLASSID && mainAngleOfTrack() == this)
        _validateTrackElementsWithClip(clip, time);
    return clip;
}

void DVDStream::_validateTrackElementsWithClip(const DVDClip* clip, uint64_t time)
{
    const DVDClipArray* folder = getClipFolder();
    DVDClipTrackP* track = folder ? folder->getTrack() : nullptr;
    if (!clip || !track)
        return;
    // The main angle moved what follows: the track checks its markers after the clip.
    track->revalidateTrackMarkers(time);
    // A track that takes its resolution and aspect from the new clip although it already held
    // others tells the author so; the clip stays.
    auto* owner = dynamic_cast<DVDTrack*>(track);
    if (owner && owner->canChangeTrackResolutionAndAspectRatioWithClip(clip) &&
        owner->setTrackResolutionAndAspectRatioWithClip(clip) && numberOfClips() > 1)
        DVDRecordModelError("TrackResolutionChanging");
}

DVDClip* DVDStream::newClipAtWithAsset(const DVDAsset* asset, uint64_t time)
{
    return newClipAtWithAsset(asset, time, 0);
}

DVDClip* DVDStream::newClipAtWithAsset(const DVDAsset* asset, int32_t index)
{
    const uint32_t n = numberOfClips();
    uint64_t time = 0;
    if (index != 0 && n != 0) {
        if (index < 0 || uint32_t(index) >= n) {
            const DVDClip* last = getClip(n - 1);
            DVDModelAssert(last, kDVDStreamSource);
            time = last ? last->getEndTime() : 0;
        } else if (const DVDClip* c = getClip(uint32_t(index))) {
            time = c->getStartTime();
        }
    }
    return newClipAtWithAsset(asset, time, 0);
}

bool DVDStream::deleteClipWithClipIndex(uint32_t index)
{
    DVDClipArray* folder = getClipFolder();
    const DVDClip* clip = getClip(index);
    if (!folder || !clip)
        return false;
    const uint64_t start = clip->getStartTime();
    MethodsFromInterfaceLayer ui(*this);
    if (!ui.sendDeleteChild(folder->getID(), index))
        return false;
    if (getClassID() == eDVDVideoStream_CLASSID && mainAngleOfTrack() == this)
        if (DVDClipTrackP* track = folder->getTrack())
            track->revalidateTrackMarkers(start);
    return true;
}

bool DVDStream::deleteClip(const DVDClip* clip)
{
    const int32_t index = getClipIndex(clip);
    return index >= 0 && deleteClipWithClipIndex(uint32_t(index));
}

bool DVDStream::deleteAllClips()
{
    for (uint32_t n = numberOfClips(); n > 0; --n)
        if (!deleteClipWithClipIndex(n - 1))
            return false;
    return true;
}

void DVDStream::moveAudioClipsAfterTime(uint64_t time, int64_t amount)
{
    DVDModelAssert(getType() == eST_AudioStream, kDVDStreamSource);
    DVDModelAssert(amount != 0, kDVDStreamSource);
    if (amount == 0)
        return;
    int32_t k = getClipIndexAtTime(time, DVDClipArray::kClipCovering);
    if (k < 0 || getClip(uint32_t(k))->getStartTime() < time)
        k = getClipIndexAtTime(time, DVDClipArray::kInsertionIndex);
    if (k < 0)
        return;
    // Last first, so that no clip passes over one not moved yet.
    for (int32_t i = int32_t(numberOfClips()) - 1; i >= k; --i)
        if (DVDClip* c = getClip(uint32_t(i)))
            c->moveWithNewStart(uint64_t(std::max<int64_t>(0, int64_t(c->getStartTime()) + amount)));
}

// ---- Edit validation ----

namespace {
// The asset time t snapped to the nearest GOP start (the asset's end counts with includeEnd).
uint64_t snappedInAsset(DVDAsset* asset, uint64_t t, bool includeEnd)
{
    if (auto* video = dynamic_cast<DVDVideoAsset*>(asset); video && asset->getAssetType() == DVDAsset::eASSETTYPE_VIDEO)
        video->adjustSCRToGOP(&t, 0, false, includeEnd);
    return t;
}
} // namespace

uint64_t DVDStream::validate_resizeStartWithPos(uint32_t position, int64_t start)
{
    DVDClipArray* folder = getClipFolder();
    if (!folder)
        return uint64_t(std::max<int64_t>(start, 0));
    DVDRangeListPtr list = folder->getRangeList();
    const int32_t type = folder->_getStreamType();
    if (start < 0 && type != 1)
        start = 0;
    if (type == 4)
        return list->validate_resizeStart(position, uint64_t(std::max<int64_t>(start, 0)));
    const DVDClip* clip = getClip(position);
    if (!clip)
        return list->validate_resizeStart(position, uint64_t(std::max<int64_t>(start, 0)));
    const int64_t s = int64_t(clip->getStartTime()), o = int64_t(clip->getAssetOffset());
    int64_t r = start;
    if (DVDAsset* asset = clip->getAssetObject(); dynamic_cast<DVDVideoAsset*>(asset))
        r = int64_t(snappedInAsset(asset, uint64_t(std::max<int64_t>(r - s + o, 0)), false)) + s - o;
    // Nothing before the asset's first picture.
    if (r < s && s - r > o)
        r = s - o;
    if (type == 1) {
        // The main angle's clips lie end to end: an earlier start makes the clip longer.
        const int64_t d = int64_t(clip->getDurationForInterface());
        const int64_t wanted = std::max(s + d + (s - r), s);
        const int64_t e = int64_t(list->validate_resizeEnd(position, uint64_t(wanted)));
        return uint64_t(std::max<int64_t>(s + d + s - e, 0));
    }
    return list->validate_resizeStart(position, uint64_t(std::max<int64_t>(r, 0)));
}

uint64_t DVDStream::validate_resizeEndWithPos(uint32_t position, uint64_t end)
{
    DVDClipArray* folder = getClipFolder();
    if (!folder)
        return end;
    DVDRangeListPtr list = folder->getRangeList();
    const DVDClip* clip = getClip(position);
    if (folder->_getStreamType() == 4 || !clip)
        return list->validate_resizeEnd(position, end);
    const uint64_t s = clip->getStartTime(), o = clip->getAssetOffset();
    DVDAsset* asset = clip->getAssetObject();
    if (asset && asset->getAssetType() == DVDAsset::eASSETTYPE_VIDEO && end >= s)
        end = snappedInAsset(asset, end - s + o, true) + s - o;
    if (asset && asset->getAssetType() != DVDAsset::eASSETTYPE_PICTURE) {
        const uint64_t assetEnd = s + (asset->getDuration() > o ? asset->getDuration() - o : 0);
        end = std::min(end, assetEnd);
    }
    return list->validate_resizeEnd(position, end);
}

bool DVDStream::validate_addClipWithUsingAsset(DVDAsset* asset, uint64_t insertPoint, uint64_t maxDuration,
                                               uint64_t* newStart, uint64_t* newDuration)
{
    DVDClipArray* folder = getClipFolder();
    if (!folder)
        return false;
    DVDRangeListPtr list = folder->getRangeList();
    const int32_t type = folder->_getStreamType();
    const uint64_t grid = list->grid();
    if (type == 3 && numberOfClips() == 0)
        if (const auto* audio = dynamic_cast<const DVDAudioAsset*>(asset); audio && audio->getAudioDurationPerFrame())
            list->setGrid(audio->getAudioDurationPerFrame());
    if (maxDuration == 0 && asset)
        maxDuration = asset->getDuration();
    const DVDClipTrackP* track = folder->getTrack();
    DVDRangeListPtr highlight = type == 4 && track ? track->getHighlightRangeList() : nullptr;
    uint64_t start = insertPoint, duration = maxDuration;
    if (!list->validate_addClip(insertPoint, maxDuration, &start, &duration, highlight.get())) {
        list->setGrid(grid);
        return false;
    }
    if (type == 4 && highlight)
        highlight->adjustIfInHighLight(start, duration, &start, &duration, true);
    if (newStart)
        *newStart = start;
    if (newDuration)
        *newDuration = duration;
    return type != 4 || list->findRange(start) >= 0xFFFFFFF0u;
}

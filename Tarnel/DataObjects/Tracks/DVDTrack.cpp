#include "DataObjects/Tracks/DVDTrack.h"
#include "DataObjects/DVDChoiceListNumbers.h"

#include "CoreUtils/VEZIUserPreferences.h"
#include "DVDStandard/DVDContentProfiles.h"
#include "DVDStandard/DVDResolutionNames.h"
#include "DVDStandard/DVDStandard.h"
#include "DataObjects/DVDChoiceList.h"
#include "DataObjects/DVDChoiceProperty.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDModelAssert.h"
#include "DataObjects/DVDModelTexts.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDProperty.h"
#include "DataObjects/DVDResolutionCL.h"
#include "DataObjects/Scripts/DVDGPRMTrackers.h"
#include "DataObjects/Scripts/DVDScript.h"
#include "DataObjects/TitleSets/DVDTitleSetTrackers.h"
#include "DataObjects/TitleSets/DVDVideoTitleSet.h"
#include "DataObjects/DVDTypedFolder.h"
#include "DataObjects/DVDViewInfo.h"
#include "DataObjects/Menus/DVDColorRecords.h"
#include "DataObjects/Menus/DVDMenuTransition.h"
#include "DataObjects/Tools/DVDBitset.h"
#include "DataObjects/Tracks/DVDClip.h"
#include "DataObjects/Tracks/DVDClipArray.h"
#include "DataObjects/Tracks/DVDMarker.h"
#include "DataObjects/Tracks/DVDMarkerArray.h"
#include "DataObjects/Tracks/DVDStory.h"
#include "DataObjects/Tracks/DVDTrackArray.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "Runtime/NotificationCenter.h"
#include "Runtime/SequentialArchive.h"

#include <algorithm>

namespace {
const char* const kDVDTrackSource = "DataObjects/DVDTrack";
const QString kPaletteName = QStringLiteral("ColorPalette");
const QString kViewInfoName = QStringLiteral("ViewInfo");
const QString kTransitionName = QStringLiteral("Transition");
const QString kCompatibilityKey = QStringLiteral("DVDExtVideoTitleSetCompatibilityString");

// Project lists.
constexpr int32_t kMacrovisionSameAsDiscList = 16;
constexpr int32_t kSameAsDiscTargetList = 38;
constexpr int32_t kTransitionOnOffList = 50;
constexpr int32_t kSameAsSlideshowModeList = 51;
constexpr int32_t kSameAsTrackModeList = 52;
constexpr int32_t kCompatibilityList = 72;
constexpr int32_t kSlideshowAudioModeList = 88;

constexpr int32_t kSearchCovering = 2;
constexpr int32_t kNameNr = 0;
constexpr uint32_t kAudioModeClipPerSlide = 3;
// Display mode by aspect-ratio code and back.
constexpr int32_t kDisplayModeOfAspect[4] = {0, 2, 1, 3};
constexpr int32_t kAspectOfDisplayMode[4] = {0, 2, 1, 3};
} // namespace

const QString DVDTrack::kSlideshowWillBeConvertedNotification = QStringLiteral("DVDSlideshowWillBeConvertedNotification");
const QString DVDTrack::kVideoFolderName = QStringLiteral("VideoStreamArray");
const QString DVDTrack::kAudioFolderName = QStringLiteral("AudioStreamArray");
const QString DVDTrack::kSubtitleFolderName = QStringLiteral("SubtitleStream");
const QString DVDTrack::kMarkerFolderName = QStringLiteral("MarkerArray");
const QString DVDTrack::kStoryFolderName = QStringLiteral("StoryArray");

// ---- Creation ----

namespace {
std::shared_ptr<DVDTrack> makeTrack(DVDProject* project, const QString& name, Tarnelobject* parent, bool defMarker,
                                    bool slideshow)
{
    auto t = std::make_shared<DVDTrack>();
    return t->init(project, name, parent, defMarker, slideshow) ? t : nullptr;
}
} // namespace

std::shared_ptr<DVDTrack> DVDTrack::createTrack(DVDProject* project, const QString& name, Tarnelobject* parent)
{
    return makeTrack(project, name, parent, true, false);
}

std::shared_ptr<DVDTrack> DVDTrack::createTrackNoDefMarker(DVDProject* project, const QString& name,
                                                           Tarnelobject* parent)
{
    return makeTrack(project, name, parent, false, false);
}

std::shared_ptr<DVDTrack> DVDTrack::createSlideshowTrack(DVDProject* project, const QString& name,
                                                         Tarnelobject* parent)
{
    return makeTrack(project, name, parent, false, true);
}

bool DVDTrack::init(DVDProject* project, const QString& name, Tarnelobject* parent, bool defMarker, bool isSlideshow)
{
    mIsSlideshow = isSlideshow;
    if (!Tarnelobject::init(project, name, parent, true, true))
        return false;
    disableBroadcastMessagesRecursive(false);
    auto cl = [this](int32_t nr) { return getChoiceList(nr); };
    addDynSCInspPropertyNr(kTransitionModeNr, 0, cl(kTransitionOnOffList)); // "TransitionMode"

    // Made in this order (their ids follow it), entered in child-list order.
    auto video = DVDVideoStreamArray::createVideoStreamFolder(project, kVideoFolderName, this);
    auto audio = DVDAudioStreamArray::createAudioStreamFolder(project, kAudioFolderName, this);
    auto subtitles = DVDSubtitleStreamArray::createSubtitleStreamFolder(project, kSubtitleFolderName, this);
    auto markers = DVDMarkerArray::createMarkerFolder(project, kMarkerFolderName, this, defMarker);
    auto stories = DVDStoryArray::createStoryFolder(project, kStoryFolderName, this);
    auto palette = DVDColorPalette::createColorPalette(project, kPaletteName, this);
    if (palette)
        DVDColorDefaults::fillTrackPalette(*palette, VEZIUserPreferences());
    auto precondition = DVDPrecondition::createPrecondition(project, QStringLiteral("Precondition"), this);
    auto viewInfo = DVDViewInfo::createViewInfo(project, kViewInfoName, this);
    auto transition = DVDSlideTransition::createSlideTransition(project, kTransitionName, this);
    for (const std::shared_ptr<Tarnelobject>& child :
         std::initializer_list<std::shared_ptr<Tarnelobject>>{video, audio, markers, subtitles, stories, palette,
                                                               precondition, viewInfo, transition}) {
        DVDModelAssert(child, kDVDTrackSource);
        if (child)
            createAndAddChildProperty(child);
    }

    const DVDDisk* disk = project ? project->getDisk() : nullptr;
    const int32_t version = disk ? disk->getDVDStandardVersion() : 1;
    auto yesNo = [&](int32_t nr, uint64_t value) { addDynSCInspPropertyNr(nr, value, cl(kYesNoList)); };
    auto link = [&](int32_t nr, uint64_t value, int32_t list, int32_t type) {
        addConnectionInspPropertyNr(nr, value, cl(list), type);
    };
    link(108, 0, kScriptList, 2);                                                     // "PreScript"
    addMultiChoiceInspPropertyNr(160, DVDBitset::createDVDBitset(), cl(kUserOperationsList)); // "UserOperations"
    addDynSCInspPropertyNr(98, kSameAsDisc, cl(kMacrovisionSameAsDiscList));          // "MacrovisionLevel"
    addDynSCInspPropertyNr(63, 0, cl(kDisplayModeList));                              // "MenuDisplayMode"
    yesNo(463, 0);                                                                    // "WaitAfterPlayback"
    yesNo(464, 0);                                                                    // "InfiniteWaitAfterPlayback"
    addUIntegerInspPropertyNr(465, 1, 1, 254);                                        // "WaitAfterPlaybackTime"
    link(99, kSameAsDisc, kSameAsDiscTargetList, 1);                                  // "Menu"
    link(151, kSameAsDisc, kSameAsDiscTargetList, 3);                                 // "Angle"
    link(9, kSameAsDisc, kSameAsDiscTargetList, 3);                                   // "Audio"
    link(126, kSameAsDisc, kSameAsDiscTargetList, 3);                                 // "Subtitle"
    link(129, kSameAsDisc, kSameAsDiscTargetList, 3);                                 // "Chapter"
    addDynSCInspPropertyNr(371, kSameAsDisc, cl(kSameAsDiscTargetList));              // "Return"
    for (int32_t nr : {156, 65, 96, 113})                                             // "Navigation..."
        addDynSCInspPropertyNr(nr, 0, cl(kSameAsDiscTargetList));
    addDynSCInspPropertyNr(53, uint64_t(VEZIUserPreferences().getDefaultDisplayModeForStandardVersion(version)),
                           cl(kDisplayModeList));                                      // "DisplayMode"
    link(237, 0, kSameAsDiscTargetList, 3);                                           // "NextJump"
    link(238, 0, kSameAsDiscTargetList, 3);                                           // "PrevJump"
    link(83, 0, kTargetList, 1);                                                      // "JumpWhenFinished"
    addUIntegerInspPropertyNr(239, 0);                                                // "Line21Bits"
    yesNo(154, 0);                                                                    // "Line21TopFieldSwitch"
    yesNo(155, 0);                                                                    // "Line21BottomFieldSwitch"
    addStringInspPropertyNr(240, true, QString());                                    // "Line21File"
    yesNo(257, 0);                                                                    // "DisableNext"
    yesNo(258, 0);                                                                    // "DisablePrev"
    addStringInspPropertyNr(259, true, QString());                                    // "AccessURL"
    addStringInspPropertyNr(260, true, QString());                                    // "AccessName"
    yesNo(261, 0);                                                                    // "AccessEnabled"
    addUIntegerInspPropertyNr(272, 0);                                                // "RatingLevel"
    addMultiChoiceInspPropertyNr(36, DVDBitset::createDVDBitset(), cl(kCompatibilityList)); // "CompatibilityFlags"
    yesNo(153, 1);                                                                    // "PreconditionAppliesToStories"
    yesNo(kTrackIsSlideshowNr, isSlideshow ? 1 : 0);                                  // "TrackIsSlideshow"
    // The subtitles' mapping a new track starts with: the user's subtitle default, chroma (1) or grayscale (0).
    addSingleChoiceInspPropertyNr(369, VEZIUserPreferences().getTrackDefaultColorMapType() != 0 ? 1 : 0,
                                  cl(kOverlayEncodingList));                         // "OverlayEncoding"
    yesNo(506, 0);                                                                    // "SimpleColorMapping"
    addSingleChoiceInspPropertyNr(kSlideshowAudioModeNr, kAudioModeClipPerSlide, cl(kSlideshowAudioModeList));
    addDisplayConditionProperties();
    addULIntegerInspPropertyNr(527, 0); // "StreamOffset"
    const auto resolutions = std::dynamic_pointer_cast<DVDResolutionCL>(cl(kResolutionList));
    addDynSCInspPropertyNr(kResolutionNr, resolutions ? resolutions->getItemValue(resolutions->defaultIndex()) : 0,
                           cl(kResolutionList)); // "Resolution"
    const uint32_t cursor = addULIntegerInspPropertyNr(531, 0); // "PlayCursorPosition"
    if (DVDProperty* p = getProperty(kInspectList, cursor))
        p->setUndoable(false);
    yesNo(561, 0); // "VTSItemLocked"
    enableBroadcastMessagesRecursive(false);
    return true;
}

void DVDTrack::initMembers()
{
    const DVDProperty* flag = getPropertyByNameNr(kInspectList, kTrackIsSlideshowNr);
    if (flag)
        mIsSlideshow = getChoicePropertyValue(flag->getPropertyID()) == 1;
}

void DVDTrack::encodeWithCoder(Platform::SequentialArchiver& coder) const
{
    Tarnelobject::encodeWithCoder(coder);
    coder.encodeChar(mIsSlideshow ? 1 : 0);
}

void DVDTrack::initWithCoder(Platform::SequentialUnarchiver& coder)
{
    disableBroadcastMessagesRecursive(false);
    Tarnelobject::initWithCoder(coder);
    if (coder.versionForClassName(archiveClassName()) > 0)
        mIsSlideshow = coder.decodeChar() != 0;
    initMembers();
    enableBroadcastMessagesRecursive(false);
}

QString DVDTrack::getBaseName() const
{
    return DVDObjectNameText(mIsSlideshow ? "DefaultSlideshowName" : "DefaultTrackName");
}

bool DVDTrack::postProcess()
{
    const bool answer = Tarnelobject::postProcess();
    initMembers();
    _initPropertyChangeDelegates();
    updateTransitionModeChoiceList();
    registerTrackNotificationHandlers();
    if (DVDSlideTransition* transition = getTransition())
        transition->fixInvalidTransition();
    // The display condition was read after the track was attached: count its cell now.
    _releaseGPRMUsage();
    _lockGPRMUsage();
    return answer;
}

// ---- Title sets and register cells ----

void DVDTrack::_addToVTS()
{
    DVDVideoTitleSetArray::assignToVTS(this);
}

void DVDTrack::_removeFromVTS()
{
    DVDVideoTitleSetArray::dismissFromVTS(this);
}

void DVDTrack::_lockGPRMUsage()
{
    if (getProject())
        DVDPropertyTracker_GPRMUsage(this, getProject())._lockGPRMUsage();
}

void DVDTrack::_releaseGPRMUsage()
{
    if (getProject())
        DVDPropertyTracker_GPRMUsage(this, getProject())._releaseGPRMUsage();
}

void DVDTrack::_initPropertyChangeDelegates()
{
    if (mPropertyChangeDelegates)
        return;
    mPropertyChangeDelegates = std::make_unique<DVDPropertyChangeDelegates>();
    mPropertyChangeDelegates->addDelegate(std::make_shared<DVDPropertyTracker_Resolution>(this, getProject()));
    mPropertyChangeDelegates->addDelegate(std::make_shared<DVDPropertyTracker_GPRMUsage>(this, getProject()));
}

void DVDTrack::namesOfChildrenFollow()
{
    if (!getProject())
        return;
    for (uint32_t i = 0; i < getNumMarkers(); ++i)
        if (const DVDMarker* m = markerAtIndex(i))
            getProject()->targetNameChanged(m->getID());
    if (const DVDStoryArray* stories = getStories())
        for (uint32_t i = 0; i < stories->getNumChildren(); ++i)
            if (auto* s = dynamic_cast<DVDStory*>(stories->getChildObj(i)))
                s->namesOfChildrenFollow();
}

MethodsFromInterfaceLayer DVDTrack::adapter() const
{
    return MethodsFromInterfaceLayer(*const_cast<DVDTrack*>(this));
}

uint64_t DVDTrack::singleChoice(const char* pname) const
{
    return adapter().getSingleChoiceProperty(getID(), QString::fromLatin1(pname));
}

bool DVDTrack::setSingleChoice(const char* pname, uint64_t value)
{
    return adapter().setSingleChoiceProperty(getID(), QString::fromLatin1(pname), value);
}

// ---- Children ----

Tarnelobject* DVDTrack::childNamed(const QString& name) const
{
    return getChildObj(findChildByName(name));
}

DVDVideoStreamArray* DVDTrack::getVideoFolder() const
{
    return dynamic_cast<DVDVideoStreamArray*>(childNamed(kVideoFolderName));
}

DVDAudioStreamArray* DVDTrack::getAudioFolder() const
{
    return dynamic_cast<DVDAudioStreamArray*>(childNamed(kAudioFolderName));
}

DVDSubtitleStreamArray* DVDTrack::getSubtitleFolder() const
{
    return dynamic_cast<DVDSubtitleStreamArray*>(childNamed(kSubtitleFolderName));
}

std::array<DVDStreamArray*, 3> DVDTrack::streamFolders() const
{
    return {getVideoFolder(), getAudioFolder(), getSubtitleFolder()};
}

DVDMarkerArray* DVDTrack::getMarkers() const
{
    return dynamic_cast<DVDMarkerArray*>(childNamed(kMarkerFolderName));
}

DVDStoryArray* DVDTrack::getStories() const
{
    return dynamic_cast<DVDStoryArray*>(childNamed(kStoryFolderName));
}

DVDColorPalette* DVDTrack::getColorPalette() const
{
    return dynamic_cast<DVDColorPalette*>(childNamed(kPaletteName));
}

DVDSlideTransition* DVDTrack::getTransition() const
{
    return dynamic_cast<DVDSlideTransition*>(childNamed(kTransitionName));
}

Tarnelobject* DVDTrack::getMarkerFolder() const
{
    return getMarkers();
}

Tarnelobject* DVDTrack::getStoryFolder() const
{
    return getStories();
}

DVDMarker* DVDTrack::markerAtIndex(uint32_t index) const
{
    const DVDMarkerArray* markers = getMarkers();
    return markers ? markers->markerAt(index) : nullptr;
}

uint32_t DVDTrack::getNumMarkers() const
{
    const DVDMarkerArray* markers = getMarkers();
    return markers ? markers->getNumChildren() : 0;
}

uint32_t DVDTrack::getNumOfStories() const
{
    const DVDStoryArray* stories = getStories();
    return stories ? stories->getNumChildren() : 0;
}

DVDStream* DVDTrack::getFirstVideoStream() const
{
    const DVDStreamArray* f = getVideoFolder();
    return f ? f->streamAt(0) : nullptr;
}

DVDStream* DVDTrack::getFirstAudioStream() const
{
    const DVDStreamArray* f = getAudioFolder();
    return f ? f->streamAt(0) : nullptr;
}

// ---- Kind ----

bool DVDTrack::isSlideshow() const
{
    const DVDProperty* flag = getPropertyByNameNr(kInspectList, kTrackIsSlideshowNr);
    return flag && getChoicePropertyValue(flag->getPropertyID()) == 1;
}

int32_t DVDTrack::getSlideshowAudioMode() const
{
    const DVDProperty* mode = getPropertyByNameNr(kInspectList, kSlideshowAudioModeNr);
    return mode ? int32_t(getChoicePropertyValue(mode->getPropertyID())) : int32_t(kAudioModeClipPerSlide);
}

uint32_t DVDTrack::getNumSlideshowAudioClips() const
{
    const DVDStream* audio = getFirstAudioStream();
    uint32_t n = 0;
    for (uint32_t i = 0, count = audio ? audio->numberOfClips() : 0; i < count; ++i)
        if (const DVDClip* c = audio->getClip(i))
            if (const DVDProperty* p = c->getPropertyByNameNr(kInspectList, DVDClip::kClipIsFabricatedNr);
                !p || c->getChoicePropertyValue(p->getPropertyID()) == 0)
                ++n;
    return n;
}

void DVDTrack::convertSlideshowToTrack()
{
    if (!mIsSlideshow || !getProject())
        return;
    auto* from = dynamic_cast<TarnelobjectArray*>(getParent());
    auto* disk = dynamic_cast<DVDDisk*>(getParentOfType(eDVDDisk_CLASSID));
    auto* to = disk ? dynamic_cast<DVDTrackArray*>(disk->getDVDTrackArray()) : nullptr;
    if (!from || !to)
        return;
    // As a track its stories count towards the disc's titles; refused before anything changes.
    if (!DVDTrackArray::roomForTitles(this, getNumOfStories()))
        return;
    const auto self = std::static_pointer_cast<Tarnelobject>(shared_from_this());
    from->takeOutChild(this);
    setParent(to);
    setSingleChoice("TrackIsSlideshow", 0);
    if (DVDMarkerArray* markers = getMarkers(); markers && markers->getNumChildren() == 0)
        markers->addChild(nullptr);

    // The audio ends with the video.
    const DVDStream* video = getFirstVideoStream();
    DVDStream* audio = getFirstAudioStream();
    const uint64_t v = video ? video->getLength() : 0;
    if (audio && audio->numberOfClips() > 0) {
        const int32_t at = audio->getClipIndexAtTime(v, kSearchCovering);
        if (at >= 0)
            for (uint32_t k = audio->numberOfClips(); k-- > uint32_t(at) + 1;)
                audio->deleteClipWithClipIndex(k);
        const uint64_t length = audio->getLength();
        DVDClip* last = audio->numberOfClips() ? audio->getClip(audio->numberOfClips() - 1) : nullptr;
        if (last && length > v && last->getClipDuration() > length - v)
            last->setClipDuration(last->getClipDuration() - (length - v));
    }
    updateTransitionModeChoiceList();
    to->addCreatedChild(self);
}

// ---- Streams in use ----

namespace {
bool streamHasClips(const DVDStreamArray* folder, uint32_t index)
{
    const DVDStream* s = folder ? folder->streamAt(index) : nullptr;
    return s && s->numberOfClips() > 0;
}

uint32_t highestUsed(const DVDStreamArray* folder)
{
    for (uint32_t i = folder ? folder->getNumChildren() : 0; i-- > 0;)
        if (streamHasClips(folder, i))
            return i + 1;
    return 0;
}
} // namespace

bool DVDTrack::isAudioStreamSet(uint32_t index) const
{
    return streamHasClips(getAudioFolder(), index);
}

bool DVDTrack::isSubtitleStreamSet(uint32_t index) const
{
    return streamHasClips(getSubtitleFolder(), index);
}

bool DVDTrack::isAngleSet(uint32_t index) const
{
    return streamHasClips(getVideoFolder(), index);
}

uint32_t DVDTrack::getMaxAudioStream() const
{
    return highestUsed(getAudioFolder());
}

uint32_t DVDTrack::getMaxSubtitleStream() const
{
    return highestUsed(getSubtitleFolder());
}

uint32_t DVDTrack::getMaxAngle() const
{
    return highestUsed(getVideoFolder());
}

// ---- Markers ----

std::pair<uint64_t, uint64_t> DVDTrack::rangeOfMarker(uint32_t index) const
{
    const DVDMarker* m = markerAtIndex(index);
    DVDModelAssert(m, kDVDTrackSource);
    if (!m)
        return {0, 0};
    const DVDMarker* next = markerAtIndex(index + 1);
    const DVDStream* video = getFirstVideoStream();
    const uint64_t start = m->getTimePosition();
    const uint64_t end = next ? next->getTimePosition() : (video ? video->getDuration() : 0);
    return {start, end > start ? end - start : 0};
}

std::pair<uint64_t, uint64_t> DVDTrack::rangeOfChapter(uint32_t chapter) const
{
    const DVDMarkerArray* markers = getMarkers();
    const auto* m = markers ? dynamic_cast<const DVDMarker*>(markers->getNthChapterMarker(chapter)) : nullptr;
    DVDModelAssert(m, kDVDTrackSource);
    if (!m)
        return {0, 0};
    const auto* next = dynamic_cast<const DVDMarker*>(markers->getNthChapterMarker(chapter + 1));
    const DVDStream* video = getFirstVideoStream();
    const uint64_t start = m->getTimePosition();
    const uint64_t end = next ? next->getTimePosition() : (video ? video->getDuration() : 0);
    return {start, end > start ? end - start : 0};
}

uint64_t DVDTrack::durationIncludingMarkers() const
{
    const DVDMarkerArray* markers = getMarkers();
    return std::max(getDuration(), markers ? markers->getDuration() : 0);
}

// ---- Settings ----

bool DVDTrack::isLockedToVideoTitleSet() const
{
    return singleChoice("VTSItemLocked") == 1;
}

bool DVDTrack::setLockedToVideoTitleSet(bool on)
{
    return setSingleChoice("VTSItemLocked", on ? 1 : 0);
}

bool DVDTrack::getExtCompatibilityWithVideoTitleSet() const
{
    return adapter().getExtendedProperty(getID(), kCompatibilityKey, {}).value(kCompatibilityKey).toBool();
}

bool DVDTrack::setExtCompatibilityWithVideoTitleSet(bool on)
{
    return adapter().setExtendedProperty(getID(), kCompatibilityKey, {{kCompatibilityKey, on}}, true, false);
}

const DVDSingleChoiceProperty* DVDTrack::resolutionProperty() const
{
    const DVDProperty* p = getProperty(kInspectList, mResolutionPropertyIndex);
    if (!p || p->getPropertyNameNumber() != kResolutionNr) {
        mResolutionPropertyIndex = findPropertyByNameNr(kInspectList, kResolutionNr);
        p = getProperty(kInspectList, mResolutionPropertyIndex);
    }
    return dynamic_cast<const DVDSingleChoiceProperty*>(p);
}

QString DVDTrack::getResolution() const
{
    const DVDSingleChoiceProperty* p = resolutionProperty();
    return p ? p->getSelectedItemPName() : QString();
}

bool DVDTrack::setResolution(const QString& name)
{
    const auto* p = dynamic_cast<const DVDSingleChoiceProperty*>(getPropertyByNameNr(kInspectList, kResolutionNr));
    const auto list = p ? p->getChoiceList() : nullptr;
    for (uint32_t i = 0, n = list ? list->getNumItems() : 0; i < n; ++i)
        if (list->getPName(i).compare(name, Qt::CaseInsensitive) == 0)
            return setSingleChoice("Resolution", list->getItemValue(i));
    return false;
}

bool DVDTrack::setResolutionSpec(const DVDResolutionSpec* spec)
{
    const DVDStandard* s = standard();
    if (!spec || !s)
        return false;
    const QString name = s->validResolutionNearestWidth(spec->width(), spec->height(), spec->frameRate());
    if (name.isEmpty() || name == DVDResolutionInvalid)
        return false;
    return setResolution(name);
}

const DVDStandard* DVDTrack::standard() const
{
    const DVDDisk* disk = getProject() ? getProject()->getDisk() : nullptr;
    return disk ? disk->getDVDStandard() : nullptr;
}

DVDResolutionSpecPtr DVDTrack::getResolutionSpec() const
{
    const DVDStandard* s = standard();
    const DVDSingleChoiceProperty* p = resolutionProperty();
    if (!s || !p)
        return nullptr;
    const uint32_t selection = p->getSelectionIndex();
    const std::shared_ptr<DVDChoiceList>& list = p->getChoiceList();
    const std::lock_guard lock(mResolutionMemoLock);
    ResolutionMemo& m = mResolutionMemo;
    if (m.standard != s || m.list != list || m.selection != selection) {
        const QString name = p->getSelectedItemPName();
        m = {s, list, selection, name.isEmpty() ? nullptr : s->resolutionSpecWithResolution(name)};
    }
    return m.spec;
}

int32_t DVDTrack::getAspectRatio() const
{
    const uint64_t mode = singleChoice("DisplayMode");
    return mode < 4 ? kAspectOfDisplayMode[mode] : 0;
}

bool DVDTrack::setAspectRatio(int32_t code)
{
    if (code < 0 || code > 3)
        return false;
    // The standard may allow fewer buttons at the new aspect ratio than markers already carry.
    const DVDStandard* s = standard();
    const uint32_t allowed = s ? s->maxButtonCountForAspectRatio(code) : 0;
    if (allowed > 0)
        for (uint32_t i = 0; i < getNumMarkers(); ++i)
            if (const DVDMarker* m = markerAtIndex(i); m && m->getNumButtons() > allowed) {
                static const char* const kAspectNames[4] = {"4:3", "16:9Letterbox", "16:9PanScan",
                                                             "16:9PanScanLetterbox"};
                DVDRecordModelError("TooManyTrackButtons",
                                    QStringLiteral("%1 (%2)").arg(DVDErrorMessageText(kAspectNames[code])).arg(allowed));
                return false;
            }
    return setSingleChoice("DisplayMode", uint64_t(kDisplayModeOfAspect[code]));
}

bool DVDTrack::hasTransition(bool lookAtClips) const
{
    if (singleChoice("TransitionMode") != 0)
        return true;
    const DVDStream* video = lookAtClips ? getFirstVideoStream() : nullptr;
    for (uint32_t i = video ? video->numberOfClips() : 0; i-- > 0;)
        if (const auto* c = dynamic_cast<const DVDVideoClip*>(video->getClip(i)))
            if (const uint64_t mode = c->getTransitionMode(); mode != 0 && mode != kSameAsTrack)
                return true;
    return false;
}

bool DVDTrack::deleteChild(DVDOID folder, uint32_t index)
{
    auto m = DVDMessage::createDVDMessage(eMESSAGE_DELETE_CHILD, getID(), folder);
    m->appendUInt32Value(index);
    return sendMessage(m.get());
}

std::optional<DVDFileReferenceSet> DVDTrack::usedAndMissingAssetsSet() const
{
    DVDFileReferenceSet missing;
    if (!getUsedMissingAssets(&missing))
        return std::nullopt;
    return missing;
}

void DVDTrack::clipChacheCreated()
{
    if (auto* folder = dynamic_cast<DVDTrackArray*>(getParent()))
        folder->clipChacheCreated(this);
}

void DVDTrack::invalidateAllClipCache()
{
    for (DVDStreamArray* f : streamFolders())
        if (f)
            f->invalidateAllClipCache();
}

// ---- Clip role ----

uint64_t DVDTrack::getFrameSize() const
{
    DVDResolutionSpecPtr spec = getResolutionSpec();
    if (!spec) {
        const DVDDisk* disk = getProject() ? getProject()->getDisk() : nullptr;
        spec = disk ? disk->getDefaultResolutionSpec() : nullptr;
    }
    DVDModelAssert(spec, kDVDTrackSource);
    return spec ? spec->dvdTimePerFrame() : 0;
}

DVDRangeListPtr DVDTrack::getHighlightRangeList() const
{
    DVDMarkerArray* markers = getMarkers();
    return markers ? markers->getRangeList() : nullptr;
}

bool DVDTrack::isHDTrack() const
{
    const DVDResolutionSpecPtr spec = getResolutionSpec();
    return spec && spec->isHD();
}

uint64_t DVDTrack::minDurationForVideoClip() const
{
    DVDResolutionSpecPtr spec = getResolutionSpec();
    if (!spec) {
        const DVDDisk* disk = getProject() ? getProject()->getDisk() : nullptr;
        spec = disk ? disk->getDefaultResolutionSpec() : nullptr;
    }
    return spec ? spec->dvdMinVOBUTime() : 0;
}

uint64_t DVDTrack::getPrimaryStreamLength() const
{
    const DVDStream* video = getFirstVideoStream();
    return video ? video->getLength() : 0;
}

int32_t DVDTrack::getTrackOverlayEncoding() const
{
    const DVDProperty* p = getPropertyByNameNr(kInspectList, 369);
    return p ? int32_t(getChoicePropertyValue(p->getPropertyID())) : 0;
}

// ---- Derived values and changes ----

void DVDTrack::recalcDuration_recalcParent(bool recalcParent)
{
    uint64_t longest = 0;
    for (const DVDStreamArray* f : streamFolders())
        if (f)
            longest = std::max(longest, f->getDuration());
    if (longest != getDuration())
        setDuration(longest, recalcParent);
}

void DVDTrack::recalcSize_recalcParent(bool recalcParent)
{
    uint64_t sum = 0;
    for (const DVDStreamArray* f : streamFolders())
        if (f)
            sum += f->getSize();
    // Multiplexing adds about one part in 33.
    const uint64_t size = sum + sum / 33;
    if (size != getSize())
        setSize(size, recalcParent);
}

bool DVDTrack::changeProperty(DVDProperty* property, DVDMessage* message)
{
    if (mPropertyChangeDelegates)
        mPropertyChangeDelegates->propertyWillChange(property);
    const bool changed = Tarnelobject::changeProperty(property, message);
    if (changed && mPropertyChangeDelegates)
        mPropertyChangeDelegates->propertyDidChange(property);
    const int32_t nr = property ? property->getPropertyNameNumber() : -1;
    if (changed && nr == kNameNr)
        namesOfChildrenFollow();
    else if (nr == kTrackIsSlideshowNr)
        mIsSlideshow = getChoicePropertyValue(property->getPropertyID()) == 1;
    else if (nr == kTransitionModeNr || nr == kResolutionNr)
        recalcSize_recalcChildren(true);
    // A fitted or looped slideshow lays its slides or audio out again; undo, redo and loading bring
    // the layout back with the recorded changes.
    const DVDProject* project = getProject();
    if (changed && (nr == kSlideshowAudioModeNr || nr == kTransitionModeNr) && isSlideshow() && project &&
        !project->isUndoingRedoingOrLoading() && !project->isDuplicating()) {
        if (getAudioMode() == kFitToAudio)
            fitSlideshowVideoStreamToAudio();
        else if (getAudioMode() == kLoopAudio)
            layoutSlideshowAudioToLoop();
    }
    return changed;
}

bool DVDTrack::handleDirectMessages(DVDMessage* message)
{
    if (message && message->getMessageType() == kConvertSlideshowMessage && !message->isBroadcastMessage()) {
        Platform::NotificationCenter::defaultCenter().postNotification(
            kSlideshowWillBeConvertedNotification, static_cast<const DVDMessageClient*>(this));
        convertSlideshowToTrack();
        return true;
    }
    if (message && !message->isBroadcastMessage()) {
        switch (message->getMessageType()) {
        case kAddSlideMessage:
            return addSlideshowClip(message);
        case kDeleteSlidesMessage:
            return deleteSlideshowClipsWithMessage(message);
        case kMoveSlideMessage:
            return moveSlideshowClip(message);
        case kChangeSlideDurationsMessage:
            return changeSlideshowClipDuration(message);
        case kAssociateSlideAudioMessage:
            return associateSlideshowAudioClip(message);
        case kAddSlideshowAudioMessage:
            return addSlideshowAudioClip(message);
        case kDeleteSlideshowAudioMessage:
            return deleteSlideshowAudioClips(message);
        case kMoveSlideshowAudioMessage:
            return moveSlideshowAudioClip(message);
        default:
            break;
        }
    }
    return Tarnelobject::handleDirectMessages(message);
}

void DVDTrack::handleVideoStandardChange()
{
    if (DVDVideoStreamArray* video = getVideoFolder())
        video->handleVideoStandardChange();
    // A slideshow's markers follow its re-timed slides; a track's are snapped again.
    if (isSlideshow())
        updateMarkerPositions(0);
    else
        revalidateMarkersAfterTime(0);
}

void DVDTrack::updateTransitionModeChoiceList()
{
    const DVDStream* video = getFirstVideoStream();
    const auto list = getChoiceList(isSlideshow() ? kSameAsSlideshowModeList : kSameAsTrackModeList);
    for (uint32_t i = 0, n = video ? video->numberOfClips() : 0; i < n; ++i) {
        auto* clip = video->getClip(i);
        auto* mode = clip ? dynamic_cast<DVDDynSingleChoiceProperty*>(
                                clip->getPropertyByNameNr(kInspectList, kTransitionModeNr))
                          : nullptr;
        if (mode && mode->getSelectedItemValue() == kSameAsTrack && list && mode->getChoiceList() != list) {
            mode->setChoiceList(list, 0);
            mode->setSelectedValue(kSameAsTrack);
        }
    }
}

// The track's settings, targets, derived values, stories and extended properties as the editors,
// inspectors, simulator and compilers reach them. Reads and writes go through the adapter by the
// track's own id and persistent names, so each change is one typed message that undo and the
// observers see; only resolution and aspect ratio use the track's own setters.
#include "DataObjects/Tracks/DVDTrack.h"

#include "CoreUtils/VEZIColorInfo.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "CoreUtils/VEZIUserPreferencesServices.h"
#include "DVDStandard/DVDStandard.h"
#include "DVDStandard/DVDStreamAttributes.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDAudioAsset.h"
#include "DataObjects/DVDFileReference.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDModelAssert.h"
#include "DataObjects/DVDPictureAsset.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDStyledTextProperty.h"
#include "DataObjects/DVDVideoAsset.h"
#include "DataObjects/Tools/DVDBitset.h"
#include "DataObjects/Tracks/DVDClip.h"
#include "DataObjects/Tracks/DVDClipArray.h"
#include "DataObjects/Tracks/DVDMarker.h"
#include "DataObjects/Tracks/DVDMarkerArray.h"
#include "DataObjects/Tracks/DVDStory.h"
#include "DataObjects/Tracks/DVDTrackUndoFrame.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"

#include <QFont>

namespace {
const char* const kDVDTrackInterfaceLayerSource = "DataObjects/DVDTrackInterfaceLayer";

const QString kTextAttributes = QStringLiteral("DVDTrackExtSubtitleTextAttributes");
const QString kFontName = QStringLiteral("DVDTrackExtSubtitleFontName");
const QString kFontSize = QStringLiteral("DVDTrackExtSubtitleFontSize");
const QString kAlignment = QStringLiteral("DVDTrackExtSubtitleAlignment");
const QString kVertAlignment = QStringLiteral("DVDTrackExtSubtitleVertAlignment");
const QString kXOffset = QStringLiteral("DVDTrackExtSubtitleXOffset");
const QString kYOffset = QStringLiteral("DVDTrackExtSubtitleYOffset");
const QString kTimescaleType = QStringLiteral("DVDTrackExtTimescaleType");
const QString kNormalColors = QStringLiteral("DVDTrackExtSubtitleNormalColors");

constexpr uint32_t kLow32 = 0xFFFFFFFFu;

// A signed 32-bit choice is stored with 0 in the high word, so -253 becomes "Same as Disc".
uint64_t choiceOf(int32_t value)
{
    return uint64_t(uint32_t(value));
}

const char* const kMenuKeyNames[5] = {"Menu", "Angle", "Audio", "Chapter", "Subtitle"};
} // namespace

// ---- Plain settings ----

uint64_t DVDTrack::getSizeForInterface() const
{
    return adapter().getPropertySize(getID());
}

namespace {
Tarnelobject* objectWithID(const MethodsFromInterfaceLayer& ui, uint64_t id)
{
    // "Same as Disc" and the other pseudo-targets name no object.
    return id == 0 ? nullptr : ui.getDataObject(id);
}
} // namespace

Tarnelobject* DVDTrack::getEndTarget() const
{
    return objectWithID(adapter(), singleChoice("JumpWhenFinished"));
}

bool DVDTrack::setEndTarget(const Tarnelobject* target)
{
    return setSingleChoice("JumpWhenFinished", target ? target->getID() : 0);
}

uint64_t DVDTrack::getReturnTargetAsInteger() const
{
    return singleChoice("Return");
}

bool DVDTrack::setReturnTargetAsInteger(uint64_t target)
{
    return setSingleChoice("Return", target);
}

Tarnelobject* DVDTrack::getReturnTarget() const
{
    return objectWithID(adapter(), getReturnTargetAsInteger());
}

bool DVDTrack::setReturnTarget(const Tarnelobject* target)
{
    return setReturnTargetAsInteger(target ? target->getID() : 0);
}

int32_t DVDTrack::getMacrovisionLevel() const
{
    return int32_t(singleChoice("MacrovisionLevel") & kLow32);
}

bool DVDTrack::setMacrovisionLevel(int32_t level)
{
    return setSingleChoice("MacrovisionLevel", choiceOf(level));
}

QString DVDTrack::getAccessName() const
{
    return adapter().getNSStringProperty(getID(), QStringLiteral("AccessName"));
}

bool DVDTrack::setAccessName(const QString& name)
{
    return adapter().setNSStringProperty(getID(), QStringLiteral("AccessName"), name);
}

QString DVDTrack::getAccessURL() const
{
    return adapter().getNSStringProperty(getID(), QStringLiteral("AccessURL"));
}

bool DVDTrack::setAccessURLWithName(const QString& url)
{
    return adapter().setNSStringProperty(getID(), QStringLiteral("AccessURL"), url);
}

bool DVDTrack::getAccessEnabled() const
{
    return singleChoice("AccessEnabled") != 0;
}

bool DVDTrack::setAccessEnabledWithValue(bool on)
{
    return setSingleChoice("AccessEnabled", on ? 1 : 0);
}

std::shared_ptr<DVDBitset> DVDTrack::getUOPs() const
{
    auto bits = adapter().getMultiChoiceProperty(getID(), QStringLiteral("UserOperations"));
    DVDModelAssert(bits, kDVDTrackInterfaceLayerSource);
    return bits;
}

bool DVDTrack::setUOPs(const std::shared_ptr<DVDBitset>& uops)
{
    return adapter().setMultiChoiceProperty(getID(), QStringLiteral("UserOperations"), uops);
}

std::shared_ptr<DVDBitset> DVDTrack::getCompatibilityFlags() const
{
    auto bits = adapter().getMultiChoiceProperty(getID(), QStringLiteral("CompatibilityFlags"));
    DVDModelAssert(bits, kDVDTrackInterfaceLayerSource);
    return bits;
}

bool DVDTrack::setCompatibilityFlags(const std::shared_ptr<DVDBitset>& flags)
{
    return adapter().setMultiChoiceProperty(getID(), QStringLiteral("CompatibilityFlags"), flags);
}

int32_t DVDTrack::getMenuSpaceAspectRatio() const
{
    return int32_t(singleChoice("MenuDisplayMode") & kLow32);
}

bool DVDTrack::setMenuSpaceAspectRatio(int32_t mode)
{
    return setSingleChoice("MenuDisplayMode", choiceOf(mode));
}

uint64_t DVDTrack::getNextTargetAsInteger() const
{
    return singleChoice("NextJump");
}

bool DVDTrack::setNextTargetAsInteger(uint64_t target)
{
    return setSingleChoice("NextJump", target);
}

Tarnelobject* DVDTrack::getNextTarget() const
{
    return objectWithID(adapter(), getNextTargetAsInteger());
}

bool DVDTrack::setNextTarget(const Tarnelobject* target)
{
    return setNextTargetAsInteger(target ? target->getID() : 0);
}

uint64_t DVDTrack::getPrevTargetAsInteger() const
{
    return singleChoice("PrevJump");
}

bool DVDTrack::setPrevTargetAsInteger(uint64_t target)
{
    return setSingleChoice("PrevJump", target);
}

Tarnelobject* DVDTrack::getPrevTarget() const
{
    return objectWithID(adapter(), getPrevTargetAsInteger());
}

bool DVDTrack::setPrevTarget(const Tarnelobject* target)
{
    return setPrevTargetAsInteger(target ? target->getID() : 0);
}

bool DVDTrack::isSlideshowForInterface() const
{
    return singleChoice("TrackIsSlideshow") == 1;
}

bool DVDTrack::setTrackSlideshow(DVDOID track, bool on)
{
    return adapter().setSingleChoiceProperty(track, QStringLiteral("TrackIsSlideshow"), on ? 1 : 0);
}

bool DVDTrack::isPreConditionAppliedToStories() const
{
    return singleChoice("ApplyToStories") == 1;
}

bool DVDTrack::setPreConditionAppliedToStories(bool on)
{
    return setSingleChoice("ApplyToStories", on ? 1 : 0);
}

Tarnelobject* DVDTrack::getPreScriptTarget() const
{
    return objectWithID(adapter(), singleChoice("PreScript"));
}

bool DVDTrack::setPreScriptTarget(const Tarnelobject* script)
{
    return setSingleChoice("PreScript", script ? script->getID() : 0);
}

QString DVDTrack::getLine21File() const
{
    return adapter().getNSStringProperty(getID(), QStringLiteral("Line21File"));
}

bool DVDTrack::setLine21FileWithComment(const QString& path)
{
    const DVDTrackUndoFrame frame(*this);
    const bool sent = adapter().setNSStringProperty(getID(), QStringLiteral("Line21File"), path);
    // Captions need a field to travel in: the top one by default.
    if (!getLine21File().isEmpty()) {
        setLine21TopFieldSwitch(true);
        setLine21BottomFieldSwitch(false);
    }
    return sent;
}

bool DVDTrack::getLine21TopFieldSwitch() const
{
    return singleChoice("Line21TopFieldSwitch") == 1;
}

bool DVDTrack::setLine21TopFieldSwitch(bool on)
{
    return setSingleChoice("Line21TopFieldSwitch", on ? 1 : 0);
}

bool DVDTrack::getLine21BottomFieldSwitch() const
{
    return singleChoice("Line21BottomFieldSwitch") == 1;
}

bool DVDTrack::setLine21BottomFieldSwitch(bool on)
{
    return setSingleChoice("Line21BottomFieldSwitch", on ? 1 : 0);
}

Tarnelobject* DVDTrack::getColorPaletteForInterface() const
{
    return objectWithID(adapter(), adapter().getChildIDByPersname(getID(), QStringLiteral("ColorPalette")));
}

uint32_t DVDTrack::getRatingLevel() const
{
    return adapter().getUInt32Property(getID(), QStringLiteral("RatingLevel"));
}

bool DVDTrack::setRatingLevel(uint32_t level)
{
    return adapter().setUInt32Property(getID(), QStringLiteral("RatingLevel"), level);
}

int32_t DVDTrack::getOverlayEncoding() const
{
    return int32_t(singleChoice("OverlayEncoding") & kLow32);
}

bool DVDTrack::setOverlayEncoding(int32_t encoding)
{
    return setSingleChoice("OverlayEncoding", choiceOf(encoding));
}

bool DVDTrack::isSimpleColorMapping() const
{
    return singleChoice("SimpleColorMapping") == 1;
}

bool DVDTrack::setSimpleColorMappingWithEnable(bool on)
{
    return setSingleChoice("SimpleColorMapping", on ? 1 : 0);
}

uint64_t DVDTrack::getOffset() const
{
    return adapter().getUInt64Property(getID(), QStringLiteral("StreamOffset"));
}

bool DVDTrack::setOffset(uint64_t offset)
{
    return adapter().setUInt64Property(getID(), QStringLiteral("StreamOffset"), offset);
}

uint64_t DVDTrack::getPLayCursorPosition() const
{
    return adapter().getUInt64Property(getID(), QStringLiteral("PlayCursorPosition"));
}

bool DVDTrack::setPLayCursorPositionAtSCR(uint64_t time)
{
    return adapter().setUInt64Property(getID(), QStringLiteral("PlayCursorPosition"), time);
}

Tarnelobject* DVDTrack::getTransitionForInterface() const
{
    return objectWithID(adapter(), adapter().getChildIDByPersname(getID(), QStringLiteral("Transition")));
}

uint64_t DVDTrack::getTransitionMode() const
{
    return singleChoice("TransitionMode");
}

bool DVDTrack::setTransitionMode(uint64_t mode)
{
    return setSingleChoice("TransitionMode", mode);
}

int32_t DVDTrack::getDisplayMode() const
{
    return getPropertyByNameC(kInspectList, "DisplayMode") ? int32_t(singleChoice("DisplayMode") & kLow32) : 0;
}

bool DVDTrack::setDisplayMode(int32_t mode)
{
    return setSingleChoice("DisplayMode", choiceOf(mode));
}

// ---- Menu-key targets ----

uint64_t DVDTrack::getMenuKeyTargetAsInteger(MenuKeyTargetKind kind, bool ultimate) const
{
    if (kind < kMenuKey || kind > kSubtitleKey)
        return 0;
    const uint64_t stored = singleChoice(kMenuKeyNames[kind]);
    if (!ultimate || stored != kSameAsDisc)
        return stored;
    const DVDDiskInterface disc(*const_cast<DVDTrack*>(this));
    if (!disc.diskObj())
        return 0;
    switch (kind) {
    case kMenuKey:
        return disc.getDiskMenuTarget();
    case kAngleKey:
        return disc.getDiskAngleTarget();
    case kAudioKey:
        return disc.getDiskAudioTarget();
    case kChapterKey:
        return disc.getDiskChapterTarget();
    case kSubtitleKey:
        return disc.getDiskSubtitleTarget();
    }
    return 0;
}

Tarnelobject* DVDTrack::getMenuKeyTarget(MenuKeyTargetKind kind, bool ultimate) const
{
    return objectWithID(adapter(), getMenuKeyTargetAsInteger(kind, ultimate));
}

bool DVDTrack::setMenuKeyTargetAsInteger(MenuKeyTargetKind kind, uint64_t target)
{
    if (kind < kMenuKey || kind > kSubtitleKey)
        return false;
    return setSingleChoice(kMenuKeyNames[kind], target);
}

bool DVDTrack::setMenuKeyTarget(MenuKeyTargetKind kind, const Tarnelobject* target)
{
    return setMenuKeyTargetAsInteger(kind, target ? target->getID() : 0);
}

// ---- Derived settings ----

bool DVDTrack::isMacrovisionEnabled() const
{
    const uint64_t level = singleChoice("MacrovisionLevel");
    if (level != 0 && level != kSameAsDisc)
        return true;
    for (uint32_t i = 0; i < getNumMarkers(); ++i)
        if (const DVDMarker* m = markerAtIndex(i))
            if (const uint64_t own = m->getMacrovisionLevel(); own != 0 && own != kSameAsTrack)
                return true;
    return false;
}

int32_t DVDTrack::getTimeCodeFormat() const
{
    DVDResolutionSpecPtr spec = getResolutionSpec();
    if (!spec) {
        const DVDDisk* disk = getProject() ? getProject()->getDisk() : nullptr;
        spec = disk ? disk->getDefaultResolutionSpec() : nullptr;
    }
    DVDModelAssert(spec, kDVDTrackInterfaceLayerSource);
    const double rate = spec ? spec->frameRate() : 0.0;
    // Drop frame only when the first clip's video says so.
    const DVDClip* first = getFirstVideoClip();
    const auto* video = first ? dynamic_cast<const DVDVideoAsset*>(first->getAsset()) : nullptr;
    return timeCodeFormatForFrameRate(rate, video && DVDAsset::getDefaultTimecodeFormat(video->isNTSC()) == 1);
}

int32_t DVDTrack::timeCodeFormatForFrameRate(double rate, bool dropFrameFirstClip)
{
    // The resolution's own rule, except that a track has no format for 24000/1001.
    if (rate == kFrameRate_23976p || !DVDIsValidFrameRate(rate))
        return 11;
    const auto spec = DVDResolutionSpec::initWithWidth(720, 480, rate);
    const int32_t format = spec ? spec->timeCodeFormat() : 11;
    return format == 0 && dropFrameFirstClip ? 1 : format;
}

uint64_t DVDTrack::getTapeOffsetSCR() const
{
    const DVDClip* first = getFirstVideoClip();
    const DVDAsset* asset = first ? first->getAsset() : nullptr;
    if (!asset)
        return 0;
    if (const auto* video = dynamic_cast<const DVDVideoAsset*>(asset))
        return video->getVideoStartTimeCode() + first->getAssetOffset();
    return first->getAssetOffset();
}

int32_t DVDTrack::getTapeToAbsSCR(uint64_t* time) const
{
    const DVDStream* video = getFirstVideoStream();
    return video ? video->getTapeToAbsSCR(time) : kGeneralErr;
}

int32_t DVDTrack::getAbsToTapeSCR(uint64_t* time) const
{
    if (!time)
        return kGeneralErr;
    *time += getTapeOffsetSCR();
    return 0;
}

uint64_t DVDTrack::getRelativeStartSCR() const
{
    const uint64_t offset = getOffset();
    return offset != 0 ? offset : getTapeOffsetSCR();
}

// ---- Resolution and aspect ratio from a clip ----

namespace {
bool isStillPicture(const DVDAsset* asset)
{
    return asset && asset->getAssetType() == DVDAsset::eASSETTYPE_PICTURE;
}
} // namespace

bool DVDTrack::canChangeTrackResolutionAndAspectRatioWithClip(const DVDClip* clip) const
{
    const DVDStream* video = getFirstVideoStream();
    const uint32_t n = video ? video->numberOfClips() : 0;
    if (n == 0)
        return true;
    if (n == 1 && video->getClip(0) == clip)
        return true;
    bool motion = false;
    for (uint32_t i = 0; i < n && !motion; ++i)
        if (DVDClip* c = video->getClip(i)) {
            const int32_t type = c->getClipType();
            motion = type == eCLIPTYPE_MPEG_VIDEO || type == eCLIPTYPE_MOVIE_VIDEO;
        }
    if (!clip || n <= 1)
        return !motion;
    if (isStillPicture(clip->getAsset()))
        return false;
    return !motion;
}

bool DVDTrack::setTrackResolutionAndAspectRatioWithClip(const DVDClip* clip)
{
    const DVDTrackUndoFrame frame(*this);
    if (!clip || !canChangeTrackResolutionAndAspectRatioWithClip(clip))
        return false;
    const DVDAsset* asset = clip->getAsset();
    const DVDStandard* s = standard();
    DVDResolutionSpecPtr spec;
    const auto* video = dynamic_cast<const DVDVideoAsset*>(asset);
    if (video) {
        spec = video->getResolutionSpec();
    } else if (isStillPicture(asset)) {
        // A picture has no frame rate of its own: it takes the track's (or the disc's).
        DVDResolutionSpecPtr base = getResolutionSpec();
        if (!base) {
            const DVDDisk* disk = getProject() ? getProject()->getDisk() : nullptr;
            base = disk ? disk->getDefaultResolutionSpec() : nullptr;
        }
        if (base)
            spec = DVDResolutionSpec::initWithWidth(asset->getPictureWidth(), asset->getPictureHeight(),
                                                    base->frameRate());
        if (spec && s)
            spec = s->resolutionSpecWithD1LowerBounds(spec);
    } else {
        return false;
    }
    bool answer = false;
    const DVDResolutionSpecPtr current = getResolutionSpec();
    if (spec && s && !(current && spec->equals(current.get()))) {
        const QString name = s->resolutionWithResolutionSpec(spec.get());
        if (!name.isEmpty() && setResolution(name))
            answer = video != nullptr;
    }
    if (video) {
        const int32_t aspect = video->getVideoAspectRatio();
        if (aspect == 2 && getAspectRatio() != 0)
            setAspectRatio(0);
        else if (aspect == 3 && getAspectRatio() == 0)
            setAspectRatio(1);
    }
    return answer;
}

bool DVDTrack::hasOtherVideoAssetsBesides(const DVDAsset* asset) const
{
    const DVDOID other = asset ? asset->getID() : 0;
    for (uint32_t u = 0, n = getNumVideoStreamsWithOnlyUsed(true); u < n; ++u) {
        const DVDStream* s = getVideoStream(uint32_t(getVideoStreamByUsedIndex(u)));
        for (uint32_t i = 0, c = s ? s->numberOfClips() : 0; i < c; ++i) {
            const DVDClip* clip = s->getClip(i);
            const DVDOID id = clip ? clip->getActualAsset() : 0;
            if (isValidOID(id) && id != other && dynamic_cast<const DVDVideoAsset*>(clip->getAsset()))
                return true;
        }
    }
    return false;
}

bool DVDTrack::hasLine21Asset() const
{
    return getPropertyByNameC(kInspectList, "Line21File") && !getLine21File().isEmpty();
}

// ---- Stories ----

DVDStory* DVDTrack::getStory(uint32_t index) const
{
    const DVDStoryArray* stories = getStories();
    return stories && index < stories->getNumChildren() ? dynamic_cast<DVDStory*>(stories->getChildObj(index))
                                                         : nullptr;
}

int32_t DVDTrack::getStoryIndex(const Tarnelobject* story) const
{
    const Tarnelobject* folder = getStories();
    if (!folder || !story)
        return -1;
    const uint32_t at = adapter().getChildIndexByID(folder->getID(), story->getID());
    return at == ~uint32_t(0) ? -1 : int32_t(at);
}

DVDStory* DVDTrack::newStory()
{
    const Tarnelobject* folder = getStories();
    const DVDOID id = folder ? adapter().sendAddChild(folder->getID()) : 0;
    return id ? dynamic_cast<DVDStory*>(adapter().getDataObject(id)) : nullptr;
}

bool DVDTrack::deleteStory(const Tarnelobject* story)
{
    const int32_t at = getStoryIndex(story);
    return at >= 0 && adapter().sendDeleteChild(getStories()->getID(), uint32_t(at));
}

// ---- Extended properties ----

namespace {
QVariant extValue(const MethodsFromInterfaceLayer& ui, DVDOID id, const QString& name)
{
    return ui.getExtendedProperty(id, name, {}).value(name);
}
} // namespace

bool DVDTrack::setExtSubtitleTextAttributes(const QVariantMap& attributes)
{
    if (attributes.isEmpty())
        return false;
    const QFont font = attributes.value(kDVDFontAttribute).value<QFont>();
    const QVariantMap stored{{kFontName, font.family()},
                             {kFontSize, font.pointSizeF()},
                             {kAlignment, attributes.value(kDVDParagraphAlignmentAttribute, 0).toInt()}};
    return adapter().setExtendedProperty(getID(), kTextAttributes, stored, true, false);
}

QVariantMap DVDTrack::getExtSubtitleTextAttributes() const
{
    const QVariantMap stored = adapter().getExtendedProperty(getID(), kTextAttributes, {});
    if (stored.isEmpty())
        return {};
    QFont font(stored.value(kFontName).toString());
    const double size = stored.value(kFontSize).toDouble();
    if (size > 0)
        font.setPointSizeF(size);
    return {{kDVDFontAttribute, QVariant::fromValue(font)},
            {kDVDParagraphAlignmentAttribute, stored.value(kAlignment).toInt()}};
}

bool DVDTrack::setExtSubtitleVertAlignment(int32_t alignment)
{
    return adapter().setExtendedProperty(getID(), kVertAlignment, {{kVertAlignment, alignment}}, true, false);
}

int32_t DVDTrack::getExtSubtitleVertAlignment() const
{
    const QVariant v = extValue(adapter(), getID(), kVertAlignment);
    return v.isValid() ? v.toInt() : 3;
}

bool DVDTrack::setExtSubtitleXOffset(int16_t offset)
{
    return adapter().setExtendedProperty(getID(), kXOffset, {{kXOffset, int(offset)}}, true, false);
}

bool DVDTrack::getExtSubtitleXOffset(int16_t* offset) const
{
    const QVariant v = extValue(adapter(), getID(), kXOffset);
    if (!v.isValid() || !offset)
        return false;
    *offset = int16_t(v.toInt());
    return true;
}

bool DVDTrack::setExtSubtitleYOffset(int16_t offset)
{
    return adapter().setExtendedProperty(getID(), kYOffset, {{kYOffset, int(offset)}}, true, false);
}

bool DVDTrack::getExtSubtitleYOffset(int16_t* offset) const
{
    const QVariant v = extValue(adapter(), getID(), kYOffset);
    if (!v.isValid() || !offset)
        return false;
    *offset = int16_t(v.toInt());
    return true;
}

bool DVDTrack::setTimescaleType(int32_t type)
{
    return adapter().setExtendedProperty(getID(), kTimescaleType, {{kTimescaleType, type}}, true, false);
}

int32_t DVDTrack::getTimescaleType() const
{
    const QVariant v = extValue(adapter(), getID(), kTimescaleType);
    return v.isValid() ? v.toInt() : 0;
}

bool DVDTrack::setExtSubtitleNormalColorsWithColorInfo(const VEZIColorInfo* info)
{
    if (!info)
        return false;
    return adapter().setExtendedProperty(getID(), kNormalColors, {{kNormalColors, info->colorInfoArray()}}, true, false);
}

bool DVDTrack::getExtSubtitleNormalColorsWithColorInfo(VEZIColorInfo* info) const
{
    const QVariant v = extValue(adapter(), getID(), kNormalColors);
    // A stored value that is not a full record reads as nothing stored.
    if (!info || !v.isValid() || v.toList().size() < 8)
        return false;
    info->setColorInfoByArray(v.toList());
    return true;
}

// ---- Specs ----

DVDTrackSpecPtr DVDTrack::getTrackSpec() const
{
    const DVDStandard* s = standard();
    if (!s)
        return nullptr;
    // The aspect-ratio code of the display mode (1 pan-scan gives 2, 2 letterbox gives 1).
    const int32_t mode = getDisplayMode();
    const int32_t aspect = mode == 1 ? 2 : mode == 2 ? 1 : mode == 3 ? 3 : 0;
    return s->trackSpecWithResolution(getResolution(), aspect, getAudioSpecArray(), getVideoCodecSpec());
}

std::vector<std::shared_ptr<DVDAudioSpec>> DVDTrack::getAudioSpecArray() const
{
    std::vector<std::shared_ptr<DVDAudioSpec>> specs;
    for (uint32_t i = 0, n = getNumAudioStreamsWithOnlyUsed(false); i < n && i <= 0xFF; ++i)
        if (auto spec = getAudioSpec(uint8_t(i)))
            specs.push_back(std::move(spec));
    return specs;
}

std::shared_ptr<DVDAudioSpec> DVDTrack::getAudioSpec(uint8_t stream) const
{
    const auto* audio = dynamic_cast<const DVDAudioAsset*>(getFirstAudioAssetInStream(stream));
    return audio ? audio->getAudioSpec() : nullptr;
}

DVDVideoCodecSpecPtr DVDTrack::getVideoCodecSpec() const
{
    const DVDStream* video = getVideoStream(0);
    DVDModelAssert(video, kDVDTrackInterfaceLayerSource);
    for (uint32_t i = 0, n = video ? video->numberOfClips() : 0; i < n; ++i) {
        const auto* asset = dynamic_cast<const DVDVideoAsset*>(video->getClip(i)->getAsset());
        if (!asset)
            continue;
        const DVDVideoSpec* spec = asset->getVideoSpec();
        if (spec && spec->codecSpec())
            return spec->codecSpec();
        break;
    }
    // No video yet: the codec the user chose for the disc's standard version.
    const DVDDisk* disk = getProject() ? getProject()->getDisk() : nullptr;
    const auto preferred =
        VEZIUserPreferences().getDefaultVideoCodecSpecForStandardVersion(disk ? disk->getDVDStandardVersion() : 1);
    if (!preferred)
        return nullptr;
    switch (preferred->kind) {
    case VEZICodecKind::MPEG2SD:
        return DVDVideoCodecSpec::codecSpecWithClassName(QStringLiteral("MPEG2SDCodecSpec"));
    case VEZICodecKind::MPEG2HD:
        return DVDVideoCodecSpec::codecSpecWithClassName(QStringLiteral("MPEG2HDCodecSpec"));
    case VEZICodecKind::H264HD:
        return DVDVideoCodecSpec::codecSpecWithClassName(QStringLiteral("H264HDCodecSpec"));
    case VEZICodecKind::H264SD:
        return DVDVideoCodecSpec::codecSpecWithClassName(QStringLiteral("H264SDCodecSpec"));
    case VEZICodecKind::Base:
        break;
    }
    return DVDVideoCodecSpec::codecSpecWithClassName(QStringLiteral("DVDVideoCodecSpec"));
}

// ---- Status ----

bool DVDTrack::getUsedAssets(DVDFileReferenceSet* references) const
{
    const bool line21 = hasLine21Asset();
    if (line21 && references && getProject())
        references->insert(
            DVDFileReferenceForProperty::fileReferenceOnObject(getID(), QStringLiteral("Line21File"), getProject()));
    const bool others = Tarnelobject::getUsedAssets(references);
    return line21 || others;
}

void DVDTrack::updateLocalValidity()
{
    setLocalValid(!getUsedMissingAssets(nullptr));
}

#include "Utilities/QAVAdditionsObjects.h"

#include "CoreUtils/ToolSupport/DVDTimecode.h"
#include "DVDStandard/DVDStandard.h"
#include "DataObjects/DVDChoiceList.h"
#include "DataObjects/DVDChoiceProperty.h"
#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/DVDNumericProperty.h"
#include "DataObjects/DVDProperty.h"
#include "DataObjects/Tarnelobject.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/Tracks/DVDTrack.h"
#include "DataObjects/adapter/DVDClipInterface.h"
#include "DataObjects/adapter/DVDMarkerInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "DataObjects/adapter/DVDRegisterInterface.h"
#include "DataObjects/adapter/DVDScriptInterface.h"
#include "DataObjects/adapter/DVDSlideshowInterface.h"
#include "DataObjects/adapter/DVDStoryInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "Runtime/Bundle.h"
#include "Runtime/Format.h"
#include "Runtime/Log.h"
#include "Utilities/QAVAdditions.h"

#include <algorithm>

namespace {

QString projectOutline(const QString& key)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane"))
        .localizedString(key, QString(), QStringLiteral("ProjectOutline"));
}

// "%d %@" pairs of counts and their nouns.
QString countsText(const QString& format, std::initializer_list<std::pair<uint32_t, const char*>> counts)
{
    Platform::FormatArgList args;
    for (const auto& [count, noun] : counts) {
        args.push_back(Platform::FormatArg(int32_t(count)));
        args.push_back(Platform::FormatArg(QAVAdditions::localizedItemString(QString::fromLatin1(noun), count)));
    }
    return Platform::formatString(format, args);
}

DVDProperty* propertyNamed(VEZIProject& project, DVDOID oid, const QString& name)
{
    Tarnelobject* object = MethodsFromInterfaceLayer(project).getDataObject(oid);
    return object && !name.isEmpty() ? object->getPropertyByNameNS(Tarnelobject::kInspectList, name) : nullptr;
}

// The object id a single choice is set to: a number naming a model object, or the item value of
// the choice whose name matches a text ignoring case; 0 for anything else.
DVDOID choiceValueFor(VEZIProject& project, const DVDSingleChoiceProperty& property, const QVariant& value)
{
    if (value.typeId() == QMetaType::QString) {
        const std::shared_ptr<DVDChoiceList>& list = property.getChoiceList();
        if (!list)
            return 0;
        const QString text = value.toString();
        uint32_t index = list->findItemName(text, true);
        if (index == DVDChoiceList::POS_NOTFOUND)
            index = list->findPName(text, true);
        return index == DVDChoiceList::POS_NOTFOUND ? 0 : DVDOID(list->getItemValue(index));
    }
    bool ok = false;
    const DVDOID oid = value.toULongLong(&ok);
    if (!ok || !MethodsFromInterfaceLayer(project).getDataObject(oid))
        return 0;
    return oid;
}

QStringList sortedNames(QStringList names)
{
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return QAVAdditions::numericCaseInsensitiveCompare(a, b) < 0;
    });
    return names;
}

} // namespace

namespace QAVAdditions {

QString localizedItemString(const QString& key, qint64 count)
{
    return projectOutline(key + (count == 1 ? QStringLiteral("Singular") : QStringLiteral("Plural")));
}

QString toolTipForOID(VEZIProject& project, DVDOID oid)
{
    if (!isValidOID(oid) || !MethodsFromInterfaceLayer(project).getDataObject(oid))
        return QString();
    switch (MethodsFromInterfaceLayer(project).getClassID(oid)) {
    case eDVDTrack_CLASSID: {
        DVDTrackInterface tracks(project);
        return countsText(QStringLiteral("%d %@ %d %@ %d %@ %d %@"),
                          {{tracks.getNumTrackChapters(oid), "Chapter"},
                           {tracks.getNumTrackVideoStreams(oid, true), "VideoStream"},
                           {tracks.getNumTrackAudioStreams(oid, true), "AudioStream"},
                           {tracks.getNumTrackSubtitleStreams(oid, true), "SubpictureStream"}});
    }
    case eDVDSlideShow_CLASSID: {
        DVDSlideshowInterface slideshows(project);
        DVDTrackInterface tracks(project);
        const DVDOID slides = slideshows.getNumSlideShowVideoStreams(oid) ? slideshows.getSlideShowVideoStreamID(oid, 0) : 0;
        const uint32_t slideCount = isValidOID(slides) ? DVDStreamInterface(project).getNumStreamClips(slides) : 0;
        return countsText(QStringLiteral("%d %@ %d %@"),
                          {{slideCount, "Slide"}, {tracks.getNumTrackAudioStreams(oid, true), "AudioStream"}});
    }
    case eDVDScript_CLASSID:
        return countsText(QStringLiteral("%d %@"), {{DVDScriptInterface(project).getNumScriptCommands(oid), "ScriptCommand"}});
    case eDVDStory_CLASSID:
        return countsText(QStringLiteral("%d %@"), {{DVDStoryInterface(project).getNumStoryEntries(oid), "StoryEntry"}});
    case eDVDMenu_CLASSID: {
        DVDMenuInterface menus(project);
        const char* format = menus.isLayeredMenu(oid)  ? "LayeredMenuToolTip"
                             : menus.isMenuMotion(oid) ? "MotionMenuToolTip"
                                                       : "StillMenuToolTip";
        const uint32_t buttons = menus.getNumMenuButtons(oid);
        return Platform::formatString(projectOutline(QString::fromLatin1(format)),
                                              {Platform::FormatArg(int32_t(buttons)),
                                               Platform::FormatArg(localizedItemString(QStringLiteral("Button"), buttons))});
    }
    default:
        return QString();
    }
}

QStringList registerCellDisplayNames(VEZIProject& project)
{
    DVDRegisterInterface registers(project);
    QStringList names;
    for (uint32_t r = 0; r < registers.getNumOfRegisters(); ++r)
        for (uint32_t c = 0; c < registers.getNumOfRegistersCells(r); ++c)
            names << registers.getRegisterCellName_OID(registers.getOIDofRegisterCell(r, c));
    return sortedNames(names);
}

QStringList sixteenBitRegisterCellDisplayNames(VEZIProject& project)
{
    DVDRegisterInterface registers(project);
    QStringList names;
    for (uint32_t r = 0; r < registers.getNumOfRegisters(); ++r)
        if (registers.getNumOfRegistersCells(r) == 1)
            names << registers.getRegisterCellName_OID(registers.getOIDofRegisterCell(r, 0));
    return sortedNames(names);
}

bool canAddTrackStoryOrSlideshow(VEZIProject& project)
{
    const DVDDiskInterface disc(project);
    const DVDStandard* standard = disc.getDVDStandard();
    return standard && disc.getNumDiskTracksStoriesAndSlideshows() < standard->maxTrackStorySlideshowCount();
}

QVariant objectValue(VEZIProject& project, DVDOID oid, const QString& name)
{
    DVDProperty* property = propertyNamed(project, oid, name);
    if (!property)
        return QVariant();
    if (auto* p = dynamic_cast<DVDFloatProperty*>(property))
        return QVariant(p->getValue());
    if (auto* p = dynamic_cast<DVDSIntegerProperty*>(property))
        return QVariant(float(p->getValue()));
    if (auto* p = dynamic_cast<DVDUIntegerProperty*>(property))
        return QVariant(p->getValue());
    if (auto* p = dynamic_cast<DVDSLIntegerProperty*>(property))
        return QVariant(qlonglong(p->getValue()));
    if (auto* p = dynamic_cast<DVDULIntegerProperty*>(property))
        return QVariant(qulonglong(p->getValue()));
    if (auto* p = dynamic_cast<DVDSingleChoiceProperty*>(property)) {
        const DVDOID selected = p->getSelectedItemValue();
        if (isValidOID(selected) && MethodsFromInterfaceLayer(project).getDataObject(selected))
            return QVariant::fromValue<qulonglong>(selected);
        return QVariant();
    }
    return QVariant();
}

bool setObjectValue(VEZIProject& project, DVDOID oid, const QString& name, const QVariant& value)
{
    DVDProperty* property = propertyNamed(project, oid, name);
    if (!property || !value.isValid()) {
        if (!property)
            Platform::systemLog(QStringLiteral("setObjectValue: no property \"%1\" on the object %2").arg(name).arg(oid));
        return false;
    }
    MethodsFromInterfaceLayer ui(project);
    if (dynamic_cast<DVDFloatProperty*>(property))
        return ui.setFloatProperty(oid, name, value.toFloat());
    if (dynamic_cast<DVDSIntegerProperty*>(property))
        return ui.setSInt32Property(oid, name, value.toInt());
    if (dynamic_cast<DVDUIntegerProperty*>(property))
        return ui.setUInt32Property(oid, name, value.toUInt());
    if (dynamic_cast<DVDULIntegerProperty*>(property))
        return ui.setUInt64Property(oid, name, value.toULongLong());
    if (auto* p = dynamic_cast<DVDSingleChoiceProperty*>(property)) {
        const DVDOID chosen = choiceValueFor(project, *p, value);
        return isValidOID(chosen) && ui.setSingleChoiceProperty(oid, name, chosen);
    }
    return false;
}

bool validateObjectValue(VEZIProject& project, DVDOID oid, const QString& name, const QVariant& value)
{
    DVDProperty* property = propertyNamed(project, oid, name);
    if (auto* p = dynamic_cast<DVDSingleChoiceProperty*>(property))
        return isValidOID(choiceValueFor(project, *p, value));
    return true;
}

uint64_t endTimeForSteppingInFormat(uint64_t duration, int32_t timecodeFormat)
{
    const std::unique_ptr<DVDTimecode> timecode = DVDTimecode::createTimecode(timecodeFormat, duration);
    if (!timecode || timecode->getTotalFrames() < 1)
        return 0;
    timecode->subtractFromFrames(1);
    return timecode->getSCR();
}

uint64_t trackEndTimeForStepping(VEZIProject& project, DVDOID track)
{
    auto* object = dynamic_cast<DVDTrack*>(MethodsFromInterfaceLayer(project).getDataObject(track));
    if (!object || !object->isSlideshow())
        return ~uint64_t(0);
    DVDTrackInterface tracks(project);
    if (tracks.getNumTrackVideoStreams(track, false) == 0)
        return 0;
    const DVDOID stream = tracks.getTrackVideoStreamID(track, 0);
    DVDStreamInterface streams(project);
    const uint32_t clips = streams.getNumStreamClips(stream);
    return clips ? DVDClipInterface(project).getClipStartTime(streams.getStreamClipID(stream, clips - 1)) : 0;
}

uint64_t trackIncrementTime(VEZIProject& project, DVDOID track, uint64_t time, int amount, bool forward)
{
    auto* object = dynamic_cast<DVDTrack*>(MethodsFromInterfaceLayer(project).getDataObject(track));
    if (!object)
        return time;
    DVDTrackInterface tracks(project);
    const int32_t format = tracks.getTrackTimeCodeFormat(track);
    const uint64_t duration = object->getDuration();
    const bool slideshow = object->isSlideshow();

    if (amount == 3 || slideshow) {
        const int32_t index = object->getIndexOfMarkerWithType(slideshow ? 1u : 0u, time, forward ? 1 : -1);
        if (index >= 0) {
            const uint64_t position = DVDMarkerInterface(project).getMarkerPos(tracks.getTrackMarkerID(track, uint32_t(index)));
            if (position <= duration)
                return position;
        }
        return forward ? endTimeForSteppingInFormat(duration, format) : 0;
    }

    uint64_t next = time;
    switch (amount) {
    case 1:
        if (tracks.getNumTrackVideoStreams(track, false) > 0)
            DVDStreamInterface(project).getStreamGOPAdjustedSCR(tracks.getTrackVideoStreamID(track, 0), &next,
                                                                forward ? 1 : -1, true);
        break;
    case 2: {
        const uint64_t second = tracks.getDVDTimePerSecond();
        next = forward ? time + second : (time > second ? time - second : 0);
        break;
    }
    default: {
        const std::unique_ptr<DVDTimecode> timecode = DVDTimecode::createTimecode(format, time);
        if (!timecode)
            return time;
        if (forward) {
            timecode->addFromFrames(1);
        } else if (timecode->getTotalFrames() > 0) {
            timecode->subtractFromFrames(1);
        } else {
            return 0;
        }
        next = timecode->getSCR();
        break;
    }
    }
    return forward ? std::min(next, std::max(time, trackEndTimeForStepping(project, track))) : next;
}

uint64_t storyIncrementTime(VEZIProject& project, DVDOID story, uint64_t time, int amount, bool forward)
{
    DVDStoryInterface stories(project);
    if (amount == 3) {
        const uint32_t entries = stories.getNumStoryEntries(story);
        const DVDOID current = stories.getStoryEntry(story, time);
        if (entries == 0 || !isValidOID(current))
            return time;
        const int32_t index = stories.getStoryEntryIndex(story, current);
        const int32_t next = index + (forward ? 1 : -1);
        if (index < 0 || next < 0 || uint32_t(next) >= entries)
            return time;
        return stories.getEntryMarkerPosition(stories.getStoryEntryID(story, uint32_t(next)));
    }
    const DVDOID track = stories.getStoryParentTrack(story);
    if (!isValidOID(track))
        return time;
    const uint64_t stepped = trackIncrementTime(project, track, time, amount, forward);
    const uint64_t end = endTimeForSteppingInFormat(stories.getStoryLength(story),
                                                    DVDTrackInterface(project).getTrackTimeCodeFormat(track));
    return std::min(stepped, std::max(end, forward ? time : uint64_t(0)));
}

} // namespace QAVAdditions

#include "GraphView/TarnelobjectConnectionModule.h"

#include "DataObjects/DVDAssetHierarchicalChoiceLists.h"
#include "DataObjects/DVDCachedChoiceList.h"
#include "DataObjects/DVDChoiceList.h"
#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/DVDHierarchicalChoiceList.h"
#include "DataObjects/DVDMarkerChoiceLists.h"
#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDMessageHelper.h"
#include "DataObjects/DVDObjectChoiceLists.h"
#include "DataObjects/DVDObjectLinkProperty.h"
#include "DataObjects/Menus/DVDButton.h"
#include "DataObjects/Tracks/DVDClipArray.h"
#include "DataObjects/Tracks/DVDMarker.h"
#include "DataObjects/Tracks/DVDTrack.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDMarkerInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "DataObjects/adapter/DVDStoryInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "Runtime/Log.h"

#include <QStringList>

#include <iterator>

namespace ConnectionAnswers {

namespace {

// Message type of a property change, and the name number of "SelectedState".
constexpr int32_t kConnectionModulePropertyChanged = 4;
constexpr int32_t kConnectionModuleSelectedStateName = 116;
// The icon's theme element and part.
constexpr uint32_t kConnectionModuleIconElement = 2;
constexpr uint32_t kConnectionModuleIconPart = 20;
// Choice-list item icon codes of a slideshow and of a layered menu.
constexpr uint32_t kConnectionModuleSlideshowIcon = 12;
constexpr uint32_t kConnectionModuleLayeredMenuIcon = 14;

void connectionModuleOwnLinks(VEZIProject& project, DVDOID oid, std::vector<DVDConnectionProperty*>& links)
{
    const MethodsFromInterfaceLayer ui(project);
    const uint32_t count = ui.getNumProperties(oid);
    for (uint32_t i = 0; i < count; ++i) {
        DVDProperty* property = ui.getNthProperty(oid, i);
        if (property && isConnectionProperty(project, *property))
            links.push_back(static_cast<DVDConnectionProperty*>(property));
    }
}

void connectionModuleMenuLinks(VEZIProject& project, DVDOID menu, std::vector<DVDConnectionProperty*>& links)
{
    connectionModuleOwnLinks(project, menu, links);
    const DVDMenuInterface menus(project);
    const uint32_t buttons = menus.getNumMenuDVDButtons(menu);
    for (uint32_t b = 0; b < buttons; ++b)
        connectionModuleOwnLinks(project, menus.getMenuDVDButtonID(menu, b), links);
}

void connectionModuleTrackLinks(VEZIProject& project, DVDOID track, std::vector<DVDConnectionProperty*>& links)
{
    connectionModuleOwnLinks(project, track, links);
    const DVDTrackInterface tracks(project);
    const DVDMarkerInterface markers(project);
    const uint32_t count = tracks.getNumTrackMarkers(track);
    for (uint32_t m = 0; m < count; ++m) {
        const DVDOID marker = tracks.getTrackMarkerID(track, m);
        connectionModuleOwnLinks(project, marker, links);
        const uint32_t buttons = markers.getNumMarkerButtons(marker);
        for (uint32_t b = 0; b < buttons; ++b)
            connectionModuleOwnLinks(project, markers.getMarkerButtonID(marker, b), links);
    }
}

void connectionModuleStoryLinks(VEZIProject& project, DVDOID story, std::vector<DVDConnectionProperty*>& links)
{
    connectionModuleOwnLinks(project, story, links);
    const DVDStoryInterface stories(project);
    const uint32_t entries = stories.getNumStoryEntries(story);
    for (uint32_t e = 0; e < entries; ++e)
        connectionModuleOwnLinks(project, stories.getStoryEntryID(story, e), links);
}

void connectionModuleDiscLinks(VEZIProject& project, DVDOID disc, std::vector<DVDConnectionProperty*>& links)
{
    connectionModuleOwnLinks(project, disc, links);
    const DVDDiskInterface discs(project);
    for (uint32_t i = 0; i < discs.getNumDiskMenus(); ++i)
        connectionModuleMenuLinks(project, discs.getDiskMenuID(i), links);
    for (uint32_t i = 0; i < discs.getNumDiskSlideShows(); ++i)
        connectionModuleTrackLinks(project, discs.getDiskSlideShowID(i), links);
    const DVDTrackInterface tracks(project);
    const MethodsFromInterfaceLayer ui(project);
    for (uint32_t i = 0; i < discs.getNumDiskTracks(); ++i) {
        const DVDOID track = discs.getDiskTrackID(i);
        connectionModuleTrackLinks(project, track, links);
        const DVDOID folder = tracks.getStoryFolderID(track);
        const uint32_t stories = isValidOID(folder) ? ui.getNumChildren(folder) : 0;
        for (uint32_t s = 0; s < stories; ++s)
            connectionModuleStoryLinks(project, ui.getNthChildID(folder, s), links);
    }
}

int32_t connectionModuleClassOf(VEZIProject& project, DVDOID oid)
{
    const Tarnelobject* object = isValidOID(oid) ? project.getObjectByID(oid) : nullptr;
    return object ? object->getClassID() : -1;
}

DVDOID connectionModuleButtonHolder(VEZIProject& project, DVDOID button)
{
    const auto* object = dynamic_cast<const DVDButton*>(project.getObjectByID(button));
    const Tarnelobject* holder = object ? object->getButtonParentObject() : nullptr;
    return holder ? holder->getID() : 0;
}

DVDOID connectionModuleMarkerTrack(VEZIProject& project, DVDOID marker)
{
    const auto* object = dynamic_cast<const DVDMarker*>(project.getObjectByID(marker));
    const Tarnelobject* track = object ? object->getParentTrack() : nullptr;
    return track ? track->getID() : 0;
}

const DVDChoiceList& connectionModuleUnwrapped(const DVDChoiceList& list)
{
    const DVDChoiceList* inner = &list;
    while (const auto* cached = dynamic_cast<const DVDCachedChoiceList*>(inner)) {
        if (!cached->choiceList())
            break;
        inner = cached->choiceList().get();
    }
    return *inner;
}

// The names of class ids 0 to 60, in id order.
const char* const kConnectionModuleClassNames[] = {
    "Tarnelobject", "Disk", "Language", "Track", "SlideShow", "Script", "Asset", "Button", "Stream",
    "AudioStream", "VideoStream", "SubtitleStream", "Marker", "Story", "MarkerRef", "Clip", "AudioClip",
    "VideoClip", "SubtitleClip", "SubtitleInfo", "RegisterSet", "Register", "RegisterCell", "AudioAsset",
    "PictureAsset", "SubtitleAsset", "VideoAsset", "TarnelobjectArray", "LanguageArray", "TrackArray",
    "SlideShowArray", "MenuArray", "ScriptArray", "AssetArray", "ClipArray", "ButtonArray", "Menu",
    "StreamArray", "VideoStreamArray", "AudioStreamArray", "SubtitleStreamArray", "MarkerArray", "StoryArray",
    "StoryEntryArray", "ColorPalette", "HighlightInfo", "ColorInfo", "ColorSet", "Precondition", "StoryEntry",
    "ScriptCommandArray", "ScriptCommand", "Connection", "ConnectionArray", "GroupArray", "Group", "ViewInfo",
    "Shape", "GuideArray", "Guide", "PatchAsset"};

} // namespace

// ---- Every data object ----

std::vector<DVDConnectionProperty*> connectionProperties(VEZIProject& project, DVDOID oid)
{
    std::vector<DVDConnectionProperty*> links;
    switch (connectionModuleClassOf(project, oid)) {
    case -1:
        break;
    case eDVDDisk_CLASSID:
        connectionModuleDiscLinks(project, oid, links);
        break;
    case eDVDMenu_CLASSID:
        connectionModuleMenuLinks(project, oid, links);
        break;
    case eDVDTrack_CLASSID:
    case eDVDSlideShow_CLASSID:
        connectionModuleTrackLinks(project, oid, links);
        break;
    case eDVDStory_CLASSID:
        connectionModuleStoryLinks(project, oid, links);
        break;
    default:
        connectionModuleOwnLinks(project, oid, links);
        break;
    }
    return links;
}

DVDOID effectiveConnectionModuleSelection(VEZIProject& project, DVDOID oid)
{
    switch (connectionModuleClassOf(project, oid)) {
    case eDVDButton_CLASSID:
        return connectionModuleButtonHolder(project, oid);
    case eDVDMarker_CLASSID:
        return connectionModuleMarkerTrack(project, oid);
    case eDVDVideoClip_CLASSID: {
        const Tarnelobject* clip = project.getObjectByID(oid);
        const auto* folder = dynamic_cast<const DVDClipArray*>(clip->getParent());
        const auto* track = folder ? dynamic_cast<const DVDTrack*>(folder->getTrack()) : nullptr;
        return track ? track->getID() : 0;
    }
    default:
        return oid;
    }
}

bool isSuppressedChoiceListItemForObject(VEZIProject& project, DVDOID oid, ChoiceListAsker asker)
{
    switch (connectionModuleClassOf(project, oid)) {
    case eDVDMenu_CLASSID:
        return asker != ChoiceListAsker::Menu;
    case eDVDTrack_CLASSID:
    case eDVDSlideShow_CLASSID:
    case eDVDStory_CLASSID:
        return true;
    default:
        return false;
    }
}

QString propertyPath(VEZIProject& project, DVDOID oid)
{
    const MethodsFromInterfaceLayer ui(project);
    const int32_t cls = connectionModuleClassOf(project, oid);
    if (cls < 0)
        return {};
    const QString own = ui.getPropertyName(oid);
    DVDOID holder = 0;
    if (cls == eDVDButton_CLASSID)
        holder = connectionModuleButtonHolder(project, oid);
    else if (cls == eDVDMarker_CLASSID)
        holder = connectionModuleMarkerTrack(project, oid);
    if (isValidOID(holder))
        return propertyPath(project, holder) + QLatin1Char(':') + own;
    return own;
}

DVDProperty* propertyWithName(VEZIProject& project, DVDOID oid, const QString& name)
{
    const Tarnelobject* object = isValidOID(oid) ? project.getObjectByID(oid) : nullptr;
    return object ? object->getPropertyByNameNS(Tarnelobject::kInspectList, name) : nullptr;
}

QString stringForType(int32_t classID)
{
    constexpr int32_t count = int32_t(std::size(kConnectionModuleClassNames));
    if (classID < 0 || classID >= count)
        return QStringLiteral("?_CLASSID");
    const QString name = QLatin1String(kConnectionModuleClassNames[classID]);
    const bool plain = classID == eTarnelobject_CLASSID || classID == eTarnelobjectArray_CLASSID;
    return QStringLiteral("e") + (plain ? QString() : QStringLiteral("DVD")) + name + QStringLiteral("_CLASSID");
}

uint32_t iconAtom()
{
    return (kConnectionModuleIconPart << 16) | (kConnectionModuleIconElement << 8);
}

int iconImageIndex(VEZIProject& project, DVDOID oid)
{
    switch (connectionModuleClassOf(project, oid)) {
    case eDVDDisk_CLASSID:
        return 1;
    case eDVDMenu_CLASSID:
        return DVDMenuInterface(project).isLayeredMenu(oid) ? 18 : 3;
    case eDVDButton_CLASSID:
        return 19;
    case eDVDTrack_CLASSID:
        return 5;
    case eDVDSlideShow_CLASSID:
        return 25;
    case eDVDMarker_CLASSID:
        return connectionModuleClassOf(project, connectionModuleMarkerTrack(project, oid)) == eDVDSlideShow_CLASSID ? 8 : 21;
    case eDVDStory_CLASSID:
        return 6;
    case eDVDStoryEntry_CLASSID:
        return 26;
    case eDVDScript_CLASSID:
        return 10;
    default:
        return 0;
    }
}

// ---- Properties ----

bool isConnectionProperty(VEZIProject& project, const DVDProperty& property)
{
    const auto* link = dynamic_cast<const DVDConnectionProperty*>(&property);
    if (!link)
        return false;
    // A marker's jump is a link only while the marker is a chapter marker.
    if (const auto* marker = dynamic_cast<const DVDMarker*>(project.getObjectByID(property.getObjectID())))
        if (!marker->isChapter())
            return false;
    return link->getPropertyType() == PROPERTYTYPE_SINGLECHOICE && link->getChoiceList() &&
           link->getChoiceList()->isJumpList();
}

bool isSet(const DVDProperty& property)
{
    const auto* link = dynamic_cast<const DVDConnectionProperty*>(&property);
    return !link || link->getSelectionIndex() != 0;
}

uint64_t value(const DVDConnectionProperty& property)
{
    return property.getSelItemValue();
}

bool setValue(DVDConnectionProperty& property, uint64_t value)
{
    return property.setSelectedValue(value);
}

QString name(const DVDProperty& property)
{
    return property.getPropertyNameNS();
}

QString scopedNameInProject(const DVDProperty& property, VEZIProject& project)
{
    return propertyPath(project, property.getObjectID()) + QLatin1Char(':') + name(property);
}

QString stringValue(const DVDProperty& property)
{
    if (!isSet(property))
        return {};
    QString text = property.getNSStringValue();
    text.replace(QStringLiteral("::"), QStringLiteral(":"));
    return text;
}

void dumpProperties(const std::vector<DVDConnectionProperty*>& properties)
{
    for (const DVDConnectionProperty* property : properties)
        if (property)
            Platform::systemLog(property->archiveClassName() + QLatin1Char(' ') + property->getPropertyNameNS());
}

// ---- Model notifications ----

bool isSelectionEventNotification(const Platform::Notification& note)
{
    return DVDMessageHelper::getMessageTypeInNotification(note) == kConnectionModulePropertyChanged &&
           DVDMessageHelper::getPropertyNameNrInNotification(note) == kConnectionModuleSelectedStateName;
}

bool isSelectionEventMessage(const DVDMessage& message)
{
    if (message.getMessageType() != kConnectionModulePropertyChanged)
        return false;
    const auto property = message.getPropertyFromMessage();
    return property && property->getPropertyNameNumber() == kConnectionModuleSelectedStateName;
}

// ---- Choice lists ----

bool hasChildren(const DVDChoiceList& list)
{
    const DVDChoiceList& l = connectionModuleUnwrapped(list);
    if (dynamic_cast<const DVDCompChoiceList*>(&l) || dynamic_cast<const DVDMarkerCL*>(&l))
        return l.hasMoreItemsThan(1);
    if (dynamic_cast<const DVDTrackHCL*>(&l))
        return l.getNumItemsH() > 0;
    return l.hasMoreItemsThan(0);
}

bool isTarget(const DVDChoiceList& list)
{
    const DVDChoiceList& l = connectionModuleUnwrapped(list);
    return dynamic_cast<const DVDCompChoiceList*>(&l) || dynamic_cast<const DVDMarkerCL*>(&l) ||
           dynamic_cast<const DVDStoryEntriesCL*>(&l);
}

int iconImageIndex(const DVDChoiceList& list)
{
    const DVDChoiceList& l = connectionModuleUnwrapped(list);
    if (dynamic_cast<const DVDCompChoiceList*>(&l))
        return l.getNumItems() && l.getItemIcon(0) == kConnectionModuleLayeredMenuIcon ? 18 : 3;
    if (dynamic_cast<const DVDMarkerCL*>(&l))
        return l.getNumItems() && l.getItemIcon(0) == kConnectionModuleSlideshowIcon ? 25 : 5;
    if (dynamic_cast<const DVDTrackHCL*>(&l))
        return 7;
    if (dynamic_cast<const DVDMenuHCL*>(&l))
        return 2;
    if (dynamic_cast<const DVDTrackAndStoryHCL*>(&l))
        return 4;
    if (dynamic_cast<const DVDScriptCL*>(&l))
        return 9;
    if (dynamic_cast<const DVDStoryEntriesCL*>(&l))
        return 6;
    return 13;
}

bool isSuppressedChoiceListItem(const DVDChoiceList& list)
{
    return !(isTarget(list) || hasChildren(list));
}

void dumpChoiceList(const DVDChoiceList& list, VEZIProject& project, int level)
{
    if (level == 0) {
        Platform::systemLog(QStringLiteral("%1/%2").arg(list.getNumItems()).arg(list.getNumItemsH()));
        for (uint32_t i = 0; i < list.getNumItems(); ++i)
            Platform::systemLog(QStringLiteral("%1 %2 %3").arg(i).arg(list.getItemName(i)).arg(list.getItemValue(i)));
    }
    const QString indent(level * 4, QLatin1Char(' '));
    for (uint32_t i = 0; i < list.getNumItemsH(); ++i) {
        const auto sub = list.getSubChoiceList(i);
        const QString counts = sub ? QStringLiteral(" (%1/%2)").arg(sub->getNumItems()).arg(sub->getNumItemsH()) : QString();
        const uint64_t flat = list.getItemValue(i);
        const uint64_t hierarchical = list.getItemValueH(i);
        const Tarnelobject* object = isValidOID(hierarchical) ? project.getObjectByID(hierarchical) : nullptr;
        Platform::systemLog(QStringLiteral("%1%2 %3%4 %5 %6 %7 %8")
                                .arg(indent)
                                .arg(i)
                                .arg(list.getItemNameH(i), counts)
                                .arg(flat)
                                .arg(hierarchical, 0, 16)
                                .arg(object ? stringForType(object->getClassID()) : QStringLiteral("(null)"),
                                     list.isSeparatorH(i) ? QStringLiteral("isSeparatorH") : QString()));
        if (sub)
            dumpChoiceList(*sub, project, level + 1);
    }
}

} // namespace ConnectionAnswers

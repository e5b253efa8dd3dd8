// What the Connections tab and the graph view ask of the model about links: which links an object
// holds (its own, and those of what it gathers: a menu its buttons, a track its markers and their
// buttons, a story its entries, the disc everything but scripts), which object the tab lists for a
// selection, a link's scoped name ("Main:Intro:Play:Jump") and displayed value, whether a choice
// list entry is a target or hidden, and the icon that stands for an object or a list. Everything
// reads the model through the project's adapters; only setValue changes a link.
//
//   for (DVDConnectionProperty* link : ConnectionAnswers::connectionProperties(project, menuID))
//       qDebug() << ConnectionAnswers::scopedNameInProject(*link, project) << ConnectionAnswers::stringValue(*link);
//
// Main thread only.
#pragma once

#include "DataObjects/DVDObjectID.h"

#include <QString>
#include <cstdint>
#include <vector>

class DVDChoiceList;
class DVDConnectionProperty;
class DVDMessage;
class DVDProperty;
class VEZIProject;

namespace Platform {
struct Notification;
}

namespace ConnectionAnswers {

// Who asks whether a choice-list item is hidden: the target tree or the target pop-up menu.
enum class ChoiceListAsker { Tree, Menu };

// ---- Every data object (by id) ----
// The object's links in inspector order, then those of what it gathers (see above).
std::vector<DVDConnectionProperty*> connectionProperties(VEZIProject& project, DVDOID oid);
// The object the tab lists when oid is selected: a button's menu or marker, a marker's track, a
// video clip's track (0 when the clip's folder belongs to a menu), else the object itself.
DVDOID effectiveConnectionModuleSelection(VEZIProject& project, DVDOID oid);
// Every object can be chosen as a target.
inline bool isTarget(DVDOID) { return true; }
// Tracks and stories are hidden in the tree and the menu, menus in the tree only.
bool isSuppressedChoiceListItemForObject(VEZIProject& project, DVDOID oid, ChoiceListAsker asker);
// The object's name with its holders: "Track:Marker", "Menu:Button", "Track:Marker:Button";
// a null string for an object without a name.
QString propertyPath(VEZIProject& project, DVDOID oid);
// The inspector property of that display or persistent name; none.
DVDProperty* propertyWithName(VEZIProject& project, DVDOID oid, const QString& name);
// The debug name of a class id ("eDVDTrack_CLASSID"); "?_CLASSID" for an unknown one.
QString stringForType(int32_t classID);
// The icon: the interface theme's image set (element 2, part 20) at the object's index.
uint32_t iconAtom();
int iconImageIndex(VEZIProject& project, DVDOID oid);

// ---- Properties ----
// A single choice over a jump list; on a marker only when the marker is a chapter marker.
bool isConnectionProperty(VEZIProject& project, const DVDProperty& property);
// A link is set when its selection index is not 0; other properties always are.
bool isSet(const DVDProperty& property);
uint64_t value(const DVDConnectionProperty& property);
bool setValue(DVDConnectionProperty& property, uint64_t value);
QString name(const DVDProperty& property);
// The owner's path, ":", the property's name.
QString scopedNameInProject(const DVDProperty& property, VEZIProject& project);
// A null string when not set; else the value's text with every "::" made ":".
QString stringValue(const DVDProperty& property);
// Logs the class and name of each property (debugging).
void dumpProperties(const std::vector<DVDConnectionProperty*>& properties);

// ---- Model notifications ----
// A property change (type 4) of "SelectedState" (name number 116).
bool isSelectionEventNotification(const Platform::Notification& note);
bool isSelectionEventMessage(const DVDMessage& message);

// ---- Choice lists ----
bool hasChildren(const DVDChoiceList& list);
bool isTarget(const DVDChoiceList& list);
int iconImageIndex(const DVDChoiceList& list);
bool isSuppressedChoiceListItem(const DVDChoiceList& list);
// Logs the list, flat items then the hierarchy (debugging).
void dumpChoiceList(const DVDChoiceList& list, VEZIProject& project, int level = 0);

} // namespace ConnectionAnswers

// What the interface asks of any model object besides its display texts: its entry inside its
// parent, its title set and the set's reference to it, whether it is pinned to that set, a
// stream's last clip and whether it is its track's main video, the items of an id list, the name
// shown for an object in a binding, and where a consumer editing project keeps its movie. Main
// thread only.
//
//   QAVAdditions::setPinned(project, trackID, true);      // undoable, like any other change
//   QString path = ".../Holiday.CadmorProject";
//   QAVAdditions::getVimoreelPathFromCadmorPath(&path);   // ".../Holiday.mov" when it exists
#pragma once

#include "DataObjects/DVDObjectID.h"
#include "DataObjects/Tools/DVDIDList.h"

#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

class DVDChildProperty;
class DVDClip;
class DVDOIDReference;
class DVDStream;
class Tarnelobject;
class VEZIProject;

namespace QAVAdditions {

// The extension of a consumer editing project package.
extern const QString CadmorProjectExtension; // "CadmorProject"
// The creator code of that product's movie files.
constexpr uint32_t kCadmorMovieCreator = 0x43444D52; // 'CDMR'

// A new entry describing the object inside its parent (the parent's id, the object's name as
// property, persistent and child name, its id and class id); none without a parent.
std::shared_ptr<DVDChildProperty> childProperty(const Tarnelobject& object);

// The title set the project assigns the object to; 0 when none.
DVDOID videoTitleSet(VEZIProject& project, DVDOID oid);
// That set's reference to the object; none when the object has no set or no reference.
DVDOIDReference* oidReference(VEZIProject& project, DVDOID oid);

// Menus, tracks, slideshows and scripts can be pinned to their title set (an undoable change);
// other objects ignore it and are never pinned. A title set's reference stands for its object; a
// reference folder pins all its references and a title set its three folders. pinnedState: 1 all
// pinned, 0 none (or nothing to pin), -1 mixed.
void setPinned(VEZIProject& project, DVDOID oid, bool pinned);
bool isPinned(VEZIProject& project, DVDOID oid);
int pinnedState(VEZIProject& project, DVDOID oid);

// Objects have no transitions of their own unless their class says so.
bool hasTransition(const Tarnelobject& object);

// The stream's last clip; none without clips.
DVDClip* lastClip(const DVDStream& stream);
// A video stream that is the first of its track's video streams.
bool isPrimaryVideoStream(const DVDStream& stream);

// The list's items in list order.
template <class T>
std::vector<std::shared_ptr<T>> allObjects(const DVDIDList<T>& list)
{
    std::vector<std::shared_ptr<T>> items;
    items.reserve(list.count());
    for (uint32_t i = 0; i < list.count(); ++i)
        items.push_back(list.getItem(i));
    return items;
}

// A script command's value for a key before it is set: "Argument1" (when argument one is not
// divided into cells), "AudioGPRM", "AngleGPRM" and "SubtitleGPRM" must name one of the project's
// 16-bit register cells, else the value becomes "". Then the property's own check answers.
bool validateScriptCommandValue(VEZIProject& project, DVDOID command, const QString& key, QVariant* value);

// On success the path is replaced by the movie the consumer editing project at path uses.
bool getVimoreelPathFromCadmorPath(QString* path);

} // namespace QAVAdditions

// Shows a model object as its name; the reverse direction hands the value back unchanged.
class TarnelObjectTransformer {
public:
    static int transformedValueClass() { return QMetaType::QString; }
    static bool allowsReverseTransformation() { return true; }
    QVariant transformedValue(const Tarnelobject* object) const;
    QVariant reverseTransformedValue(const QVariant& value) const { return value; }
};

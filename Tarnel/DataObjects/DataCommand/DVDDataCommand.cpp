#include "DataObjects/DataCommand/DVDDataCommand.h"

#include "DiscStructure/DSLDisk.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDModelAssert.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/TitleSets/DVDVideoTitleSet.h"
#include "DataObjects/Tracks/DVDStory.h"
#include "DataObjects/Tracks/DVDTrack.h"
#include "DataObjects/adapter/DVDDiskInterface.h"

#include <algorithm>

const QString kNumberOfObjectsDeletedKey = QStringLiteral("NumberOfObjectsDeleted");
const QString kNumberOfObjectsMovedKey = QStringLiteral("NumberOfObjectsMoved");

namespace {
constexpr const char* kDVDDataCommandSource = "DVDDataCommand.cpp";

bool isTrack(const Tarnelobject* o)
{
    return o && (o->getClassID() == eDVDTrack_CLASSID || o->getClassID() == eDVDSlideShow_CLASSID);
}
bool isStory(const Tarnelobject* o) { return o && o->getClassID() == eDVDStory_CLASSID; }
bool isVTS(const Tarnelobject* o) { return o && o->getClassID() == eDVDVideoTitleSet_CLASSID; }
} // namespace

// ---- DVDDataCommand ----

Tarnelobject* DVDDataCommand::objectWithID(DVDOID oid) const
{
    return _project && isValidOID(oid) ? _project->getObjectByID(oid) : nullptr;
}

DVDVideoTitleSet* DVDDataCommand::vtsForObject(const Tarnelobject* object) const
{
    const DVDDisk* disk = _project ? _project->getDisk() : nullptr;
    const DSLDisk* layer = disk ? disk->getDVDSpecificationLayerDisk() : nullptr;
    if (layer)
        return layer->vtsForObject(object);
    const auto* folder = disk ? dynamic_cast<DVDVideoTitleSetArray*>(disk->getDVDVideoTitleSetArray()) : nullptr;
    return folder && object ? folder->videoTitleSetForObject(object) : nullptr;
}

// ---- DVDMacroDataCommand ----

DVDMacroDataCommand::~DVDMacroDataCommand()
{
    _commandArray.clear();
}

void DVDMacroDataCommand::addCommand(const std::shared_ptr<DVDDataCommand>& command)
{
    if (command && compatibleCommand(command.get()))
        _commandArray.push_back(command);
}

void DVDMacroDataCommand::removeCommandAtIndex(uint32_t index)
{
    DVDModelAssert(index < _commandArray.size(), kDVDDataCommandSource);
    if (index < _commandArray.size())
        _commandArray.erase(_commandArray.begin() + index);
}

DVDDataCommand* DVDMacroDataCommand::commandAtIndex(uint32_t index) const
{
    DVDModelAssert(index < _commandArray.size(), kDVDDataCommandSource);
    return index < _commandArray.size() ? _commandArray[index].get() : nullptr;
}

bool DVDMacroDataCommand::compatibleCommand(const DVDDataCommand*) const
{
    DVDModelAssertText("a macro of no kind accepts no command", kDVDDataCommandSource);
    return false;
}

// ---- DVDDeleteDataCommand ----

std::shared_ptr<DVDDeleteDataCommand> DVDDeleteDataCommand::createDeleteCommand(std::shared_ptr<DVDProject> project,
                                                                                DVDOID objectToDelete)
{
    return std::make_shared<DVDDeleteDataCommand>(std::move(project), objectToDelete);
}

bool DVDDeleteDataCommand::compatibleCommand(const DVDDataCommand* command) const
{
    return dynamic_cast<const DVDDeleteDataCommand*>(command) != nullptr;
}

std::optional<QVariantMap> DVDDeleteDataCommand::execute()
{
    if (_isSingleCommand()) {
        _executeSingleCommand();
        return std::nullopt;
    }
    return _executeMacroCommand();
}

void DVDDeleteDataCommand::_deleteItem(DVDOID oid)
{
    // Gone already (deleted with its title set or track earlier in the run): nothing to do.
    if (_project && objectWithID(oid))
        DVDDiskInterface(*_project).deleteItemWithOID(oid);
}

void DVDDeleteDataCommand::_executeSingleCommand()
{
    if (isValidOID(_objectToDeleteOID))
        _deleteItem(_objectToDeleteOID);
}

void DVDDeleteDataCommand::_buildMapTables()
{
    _vtsToChildArrayMap.clear();
    _trackToStoryArrayMap.clear();
    for (const auto& command : _commandArray) {
        const auto* sub = static_cast<const DVDDeleteDataCommand*>(command.get());
        const Tarnelobject* object = objectWithID(sub->objectToDelete());
        if (!object || isVTS(object))
            continue;
        if (isStory(object)) {
            const Tarnelobject* track = object->getParent() ? object->getParent()->getParent() : nullptr;
            if (isTrack(track))
                _trackToStoryArrayMap[track->getID()].push_back(object->getID());
            continue;
        }
        if (const DVDVideoTitleSet* vts = vtsForObject(object))
            _vtsToChildArrayMap[vts->getID()].push_back(object->getID());
    }
}

std::optional<QVariantMap> DVDDeleteDataCommand::_executeMacroCommand()
{
    if (_commandArray.empty())
        return std::nullopt;
    _buildMapTables();
    int32_t deleted = 0;
    for (const auto& command : _commandArray) {
        auto* sub = static_cast<DVDDeleteDataCommand*>(command.get());
        Tarnelobject* object = objectWithID(sub->objectToDelete());
        int32_t answer = DVDDeleteDataCommandDelegate::kDelete;
        if (isVTS(object))
            answer = _deleteVTS(static_cast<DVDVideoTitleSet*>(object));
        else if (isTrack(object))
            answer = _deleteTrack(object);
        else
            sub->_executeSingleCommand();
        if (answer == DVDDeleteDataCommandDelegate::kDelete)
            ++deleted;
        else if (answer == DVDDeleteDataCommandDelegate::kCancel)
            break;
    }
    return QVariantMap{{kNumberOfObjectsDeletedKey, deleted}};
}

int32_t DVDDeleteDataCommand::_deleteTrack(Tarnelobject* track)
{
    const auto* typed = dynamic_cast<const DVDTrack*>(track);
    const uint32_t stories = typed ? typed->getNumOfStories() : 0;
    const auto inRun = _trackToStoryArrayMap.find(track->getID());
    const size_t storiesInRun = inRun != _trackToStoryArrayMap.end() ? inRun->second.size() : 0;
    if (stories == 0 || (storiesInRun > 0 && storiesInRun >= stories)) {
        _deleteItem(track->getID());
        return DVDDeleteDataCommandDelegate::kDelete;
    }
    // Stories outside the run would go with the track: the author decides. Without anyone to
    // ask, nothing is deleted.
    const int32_t answer = _delegate ? _delegate->validateDeletion(track->getID()) : DVDDeleteDataCommandDelegate::kSkip;
    switch (answer) {
    case DVDDeleteDataCommandDelegate::kDelete:
        _deleteStoriesOfTrack(track);
        _deleteItem(track->getID());
        return answer;
    case DVDDeleteDataCommandDelegate::kCancel:
    case DVDDeleteDataCommandDelegate::kSkip:
        return answer;
    default:
        DVDModelAssertText("the delegate answered neither delete, cancel nor skip", kDVDDataCommandSource);
        return answer;
    }
}

void DVDDeleteDataCommand::_deleteStoriesOfTrack(Tarnelobject* track)
{
    auto* typed = dynamic_cast<DVDTrack*>(track);
    DVDModelAssert(typed, kDVDDataCommandSource);
    if (!typed)
        return;
    // Always the first story, as many times as there were stories.
    const uint32_t count = typed->getNumOfStories();
    for (uint32_t i = 0; i < count; ++i) {
        const Tarnelobject* stories = typed->getStories();
        const Tarnelobject* first = stories && stories->getNumChildren() ? stories->getChildObj(0) : nullptr;
        if (!first)
            break;
        _deleteItem(first->getID());
    }
}

int32_t DVDDeleteDataCommand::_deleteVTS(DVDVideoTitleSet* vts)
{
    const auto inRun = _vtsToChildArrayMap.find(vts->getID());
    const std::vector<DVDOID> runObjects = inRun != _vtsToChildArrayMap.end() ? inRun->second : std::vector<DVDOID>{};
    for (const Tarnelobject* item : vts->setOfAllItems())
        if (std::find(runObjects.begin(), runObjects.end(), item->getID()) == runObjects.end())
            return DVDDeleteDataCommandDelegate::kSkip; // it still holds items the run keeps
    const DVDOID vtsID = vts->getID();
    int32_t answer = DVDDeleteDataCommandDelegate::kDelete;
    for (DVDOID oid : runObjects) {
        Tarnelobject* object = objectWithID(oid);
        if (isTrack(object)) {
            answer = _deleteTrack(object);
            // A track the author kept stays in its title set, so the set stays as well.
            if (answer != DVDDeleteDataCommandDelegate::kDelete)
                return answer;
        } else {
            _deleteItem(oid);
        }
    }
    // An automatically created set may have gone with its last item.
    _deleteItem(vtsID);
    return answer;
}

// ---- DVDMoveDataCommand ----

std::shared_ptr<DVDMoveDataCommand> DVDMoveDataCommand::createMoveCommand(std::shared_ptr<DVDProject> project,
                                                                          DVDOID objectToMove, DVDOID targetVts,
                                                                          uint32_t targetIndex)
{
    return std::make_shared<DVDMoveDataCommand>(std::move(project), objectToMove, targetVts, targetIndex);
}

void DVDMoveDataCommand::setObjectToMove(DVDOID oid, DVDOID targetVts, uint32_t targetIndex)
{
    _objectToMoveOID = oid;
    _targetVtsOID = targetVts;
    _targetIndex = targetIndex;
}

bool DVDMoveDataCommand::compatibleCommand(const DVDDataCommand* command) const
{
    return dynamic_cast<const DVDMoveDataCommand*>(command) != nullptr;
}

std::optional<QVariantMap> DVDMoveDataCommand::execute()
{
    if (_isSingleCommand()) {
        _executeSingleCommand();
        return std::nullopt;
    }
    return _executeMacroCommand();
}

void DVDMoveDataCommand::_executeSingleCommand()
{
    if (!_objectToMoveOID || !_targetVtsOID)
        return;
    Tarnelobject* object = objectWithID(_objectToMoveOID);
    auto* target = dynamic_cast<DVDVideoTitleSet*>(objectWithID(_targetVtsOID));
    DVDVideoTitleSet* holding = vtsForObject(object);
    if (!object || !target || !holding)
        return;
    if (holding == target)
        target->userMoveItem(object, target, _targetIndex);
    else
        holding->userMoveItemAndLock(object, target, _targetIndex);
}

std::optional<QVariantMap> DVDMoveDataCommand::_executeMacroCommand()
{
    if (_commandArray.empty())
        return std::nullopt;
    // Where each object stood before anything moved.
    std::vector<DVDOID> firstHeld;
    for (const auto& command : _commandArray) {
        const auto* sub = static_cast<const DVDMoveDataCommand*>(command.get());
        const DVDVideoTitleSet* vts = vtsForObject(objectWithID(sub->objectToMove()));
        firstHeld.push_back(vts ? vts->getID() : 0);
    }
    int32_t moved = 0;
    for (size_t i = 0; i < _commandArray.size(); ++i) {
        const auto* sub = static_cast<const DVDMoveDataCommand*>(_commandArray[i].get());
        Tarnelobject* object = objectWithID(sub->objectToMove());
        auto* target = dynamic_cast<DVDVideoTitleSet*>(objectWithID(sub->targetVts()));
        DVDVideoTitleSet* holding = vtsForObject(object);
        if (!object || !target || !holding)
            continue; // nothing to move, or nowhere to move it
        if (firstHeld[i] != sub->targetVts()) {
            if (holding->userMoveItemAndLock(object, target, sub->targetIndex()))
                ++moved;
        } else {
            holding->userMoveItem(object, target, sub->targetIndex());
            ++moved;
        }
    }
    return QVariantMap{{kNumberOfObjectsMovedKey, moved}};
}

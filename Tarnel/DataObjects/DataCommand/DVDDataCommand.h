// Data commands: deletions and moves of project items that need more care than one message.
// Deleting a title set or a track can take other items with it, and the author may have to confirm
// it; moving items between title sets locks them into their new set. Commands of one kind are
// gathered in a macro command that runs them in one pass and reports how many objects it deleted
// or moved. The project and its title sets do the work by messages, so undo and notifications see
// every step; the caller announces a complex change first when the run should be one undo step.
//
//   auto run = DVDDeleteDataCommand::createDeleteCommand(project, 0);
//   for (DVDOID oid : selection)
//       run->addCommand(DVDDeleteDataCommand::createDeleteCommand(project, oid));
//   run->setDelegate(confirmation);
//   const auto result = run->execute(); // {"NumberOfObjectsDeleted": n}
#pragma once

#include "DataObjects/DVDObjectID.h"

#include <QString>
#include <QVariantMap>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class DVDProject;
class DVDVideoTitleSet;
class Tarnelobject;

extern const QString kNumberOfObjectsDeletedKey; // "NumberOfObjectsDeleted"
extern const QString kNumberOfObjectsMovedKey;   // "NumberOfObjectsMoved"

class DVDDataCommand {
public:
    explicit DVDDataCommand(std::shared_ptr<DVDProject> project) : _project(std::move(project)) {}
    virtual ~DVDDataCommand() = default;

    void setProject(std::shared_ptr<DVDProject> project) { _project = std::move(project); }
    DVDProject* project() const { return _project.get(); }
    // The base does nothing and answers none.
    virtual std::optional<QVariantMap> execute() { return std::nullopt; }

protected:
    Tarnelobject* objectWithID(DVDOID oid) const;
    DVDVideoTitleSet* vtsForObject(const Tarnelobject* object) const;

    std::shared_ptr<DVDProject> _project;
};

class DVDMacroDataCommand : public DVDDataCommand {
public:
    using DVDDataCommand::DVDDataCommand;
    ~DVDMacroDataCommand() override;

    // Added only when compatibleCommand answers true.
    void addCommand(const std::shared_ptr<DVDDataCommand>& command);
    // An index outside the array is a failed assertion: nothing changes, or none.
    void removeCommandAtIndex(uint32_t index);
    DVDDataCommand* commandAtIndex(uint32_t index) const;
    uint32_t numCommands() const { return uint32_t(_commandArray.size()); }
    const std::vector<std::shared_ptr<DVDDataCommand>>& commandArray() const { return _commandArray; }
    // Subclasses accept commands of their own class; the base reports a failed assertion.
    virtual bool compatibleCommand(const DVDDataCommand* command) const;

protected:
    std::vector<std::shared_ptr<DVDDataCommand>> _commandArray;
};

// Asked before a track whose stories are not all part of the run is deleted.
class DVDDeleteDataCommandDelegate {
public:
    enum Answer : int32_t { kDelete = 0, kCancel = 1, kSkip = 2 };
    virtual ~DVDDeleteDataCommandDelegate() = default;
    virtual int32_t validateDeletion(DVDOID track) = 0;
};

class DVDDeleteDataCommand : public DVDMacroDataCommand {
public:
    DVDDeleteDataCommand(std::shared_ptr<DVDProject> project, DVDOID objectToDelete)
        : DVDMacroDataCommand(std::move(project)), _objectToDeleteOID(objectToDelete)
    {
    }
    static std::shared_ptr<DVDDeleteDataCommand> createDeleteCommand(std::shared_ptr<DVDProject> project,
                                                                     DVDOID objectToDelete);

    void setObjectToDelete(DVDOID oid) { _objectToDeleteOID = oid; }
    DVDOID objectToDelete() const { return _objectToDeleteOID; }
    void setDelegate(std::shared_ptr<DVDDeleteDataCommandDelegate> delegate) { _delegate = std::move(delegate); }
    DVDDeleteDataCommandDelegate* delegate() const { return _delegate.get(); }
    bool compatibleCommand(const DVDDataCommand* command) const override;
    // A single command: none. A macro: {"NumberOfObjectsDeleted": count}.
    std::optional<QVariantMap> execute() override;

    // The run's objects per title set and stories per track (by id), after _buildMapTables.
    const std::map<DVDOID, std::vector<DVDOID>>& vtsToChildArrayMap() const { return _vtsToChildArrayMap; }
    const std::map<DVDOID, std::vector<DVDOID>>& trackToStoryArrayMap() const { return _trackToStoryArrayMap; }

private:
    bool _isSingleCommand() const { return _commandArray.empty(); }
    void _executeSingleCommand();
    std::optional<QVariantMap> _executeMacroCommand();
    void _buildMapTables();
    int32_t _deleteTrack(Tarnelobject* track);
    int32_t _deleteVTS(DVDVideoTitleSet* vts);
    void _deleteStoriesOfTrack(Tarnelobject* track);
    void _deleteItem(DVDOID oid);

    DVDOID _objectToDeleteOID = 0;
    std::map<DVDOID, std::vector<DVDOID>> _vtsToChildArrayMap;
    std::map<DVDOID, std::vector<DVDOID>> _trackToStoryArrayMap;
    std::shared_ptr<DVDDeleteDataCommandDelegate> _delegate;
};

class DVDMoveDataCommand : public DVDMacroDataCommand {
public:
    DVDMoveDataCommand(std::shared_ptr<DVDProject> project, DVDOID objectToMove, DVDOID targetVts, uint32_t targetIndex)
        : DVDMacroDataCommand(std::move(project)), _objectToMoveOID(objectToMove), _targetVtsOID(targetVts),
          _targetIndex(targetIndex)
    {
    }
    static std::shared_ptr<DVDMoveDataCommand> createMoveCommand(std::shared_ptr<DVDProject> project,
                                                                 DVDOID objectToMove, DVDOID targetVts,
                                                                 uint32_t targetIndex);

    void setObjectToMove(DVDOID oid, DVDOID targetVts, uint32_t targetIndex);
    DVDOID objectToMove() const { return _objectToMoveOID; }
    DVDOID targetVts() const { return _targetVtsOID; }
    uint32_t targetIndex() const { return _targetIndex; }
    bool compatibleCommand(const DVDDataCommand* command) const override;
    // A single command: none. A macro: {"NumberOfObjectsMoved": count}.
    std::optional<QVariantMap> execute() override;

private:
    bool _isSingleCommand() const { return _commandArray.empty(); }
    void _executeSingleCommand();
    std::optional<QVariantMap> _executeMacroCommand();

    DVDOID _objectToMoveOID = 0;
    DVDOID _targetVtsOID = 0;
    uint32_t _targetIndex = 0;
};

// DVDProject: the owner of one open project's data — its data dispatcher, its disc tree and the
// state questions that the data objects ask (loading, importing, undoing). This is the part of
// the project that the object model itself needs; the disc structure, persistence and choice
// lists build on it.
//
// The project is registered at its own data dispatcher as the project object (serial 1), so the
// model can address it (dirty-flag announcements) without knowing it.
#pragma once

#include "DataObjects/DVDMessageClient.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class DVDCachedChoiceList;
class DVDCachedChoiceListRegistry;
class DVDChoiceList;
class DVDConnectionList;
class DVDGroupFolderP;
class DVDMessageDispatcher;
class DVDProperty;
class DVDUndoManager;
class Tarnelobject;

class DVDProject : public DVDMessageClient {
public:
    DVDProject();
    ~DVDProject() override;

    // A new project with its own data dispatcher (the next project number).
    static std::shared_ptr<DVDProject> createProject();
    // Adds one to the process-wide project counter and answers the base id with it in bits 63..48.
    static DVDOID getNextProjID();
    // Group 1 of base: the data dispatcher, colleague of the application dispatcher; registers the
    // project object under base + 1.
    void buildDispatchersWithProjectBase(DVDOID base);

    const std::shared_ptr<DVDMessageDispatcher>& getDataDispatcher() const { return m_DataDispatcher; }
    // The project's undo manager, the listener of its data dispatcher.
    DVDUndoManager* getUndoManager() const { return m_undoManager.get(); }
    DVDMessageClient* getObjectPtr(DVDOID oid) const;
    // The data object registered under oid, none when absent or not a data object.
    Tarnelobject* getObjectByID(DVDOID oid) const;

    // The disc root; setting it attaches the tree (status 3) and drops the old one (status 0).
    Tarnelobject* getDVDDisk() const { return m_disk.get(); }
    void setDVDDisk(std::shared_ptr<Tarnelobject> disk);

    // ---- State questions ----
    bool isLoadingOrImporting() const { return m_loading || m_importing; }
    bool isImportingProject() const { return m_importing; }
    bool isUndoingOrRedoing() const;
    bool isUndoingRedoingOrLoading() const { return isLoadingOrImporting() || isUndoingOrRedoing(); }
    // Loading suspends undo recording for its duration.
    void setLoading(bool on);
    void setImportingProject(bool on) { m_importing = on; }
    void setUndoingOrRedoing(bool on) { m_undoingOrRedoing = on; }

    // Some object's validity changed: counted, and one deferred validity refresh is asked for.
    void validityChanged();
    uint32_t validityChangeCount() const { return m_validityChanges; }
    // An object's name changed: link texts that point at it are renewed by the connection list.
    virtual void targetNameChanged(DVDOID oid);

    // The data object whose property lists an archive being read is filling.
    Tarnelobject* getLastDecodedBaseObject() const { return m_lastDecoded; }
    void setLastDecodedBaseObject(Tarnelobject* object) { m_lastDecoded = object; }

    bool handleDirectMessages(DVDMessage* message) override;

    // ---- The disc's folders (none without a disc) ----
    // The disc's child of that class id: each top-level folder has a class of its own.
    virtual Tarnelobject* getDiskFolder(int32_t classID) const;
    Tarnelobject* getDVDScriptArray() const;
    Tarnelobject* getDVDMenuArray() const;
    Tarnelobject* getDVDTrackArray() const;
    Tarnelobject* getDVDSlideShowArray() const;
    Tarnelobject* getDVDLanguageArray() const;
    Tarnelobject* getDVDAssetArray() const;
    // The group folder as a data object (getDVDGroupArray answers its membership role).
    Tarnelobject* getDVDGroupFolder() const;
    // The main asset folder of the top asset folder; the top folder itself when it names none.
    Tarnelobject* getMainAssetArray() const;

    // ---- Choice lists, connections and groups ----
    // The shared list numbered nr (0..128); none for a number the table does not hold (80, 114,
    // anything outside). The whole table is made on first use (DVDProjectChoiceLists.cpp); lists
    // made elsewhere are installed with setChoiceList (which also stamps the number into the list).
    virtual std::shared_ptr<DVDChoiceList> getChoiceList(int32_t nr);
    void setChoiceList(int32_t nr, std::shared_ptr<DVDChoiceList> list);
    void choiceListInitialization();
    // Layer lists belong to pictures and menus: the project has none.
    std::shared_ptr<DVDChoiceList> getLayerChoiceList() const { return nullptr; }
    // The list of disc items (no number), made on first request.
    std::shared_ptr<DVDChoiceList> getItemChoiceList();
    // The registry of cached lists by target-change type (0..15; other types are ignored). The
    // object folders report changes of their children with triggerTargetChange.
    void initChoiceListCache();
    void deleteChoiceListCache();
    void registerForTargetChange(const std::shared_ptr<DVDCachedChoiceList>& list, int32_t type);
    void triggerTargetChange(int32_t type);
    void triggerAllTargetChange();
    // Switches the caches of every registered list on (once a new or loaded disc is in place).
    void activateAllTargetChange();
    void reloadAllPNameCaches();
    DVDCachedChoiceListRegistry* choiceListCache() const { return m_CachedChoiceList.get(); }
    // The index of connection properties by target; made with the project.
    DVDConnectionList* getDVDConnectionList() const { return m_connectionList.get(); }
    // The disc's group folder, which keeps group memberships; none until the disc sets one.
    DVDGroupFolderP* getDVDGroupArray() const { return m_groupArray; }
    void setDVDGroupArray(DVDGroupFolderP* folder) { m_groupArray = folder; }
    // Objects are being duplicated (connections then re-file quietly).
    bool isDuplicating() const { return m_duplicating; }
    void setDuplicating(bool on) { m_duplicating = on; }

    // ---- Registers and links ----
    // The id of cell `cell` of register `reg` of the register set; 0 when either does not exist.
    virtual DVDOID getRegisterCellOID(uint32_t reg, uint32_t cell) const;

    // The link properties of objects outside except that target an object in targets (the
    // connection list answers).
    virtual std::vector<std::shared_ptr<DVDProperty>> getAllConnectionsWithTargets(
        const std::vector<DVDOID>& targets, const std::vector<DVDOID>& except) const;

private:
    std::map<int32_t, std::shared_ptr<DVDChoiceList>> m_ChoiceLists;
    std::shared_ptr<DVDChoiceList> m_ItemChoiceList;
    std::shared_ptr<DVDCachedChoiceListRegistry> m_CachedChoiceList;
    std::shared_ptr<DVDConnectionList> m_connectionList;
    DVDGroupFolderP* m_groupArray = nullptr;
    bool m_duplicating = false;

    std::shared_ptr<DVDMessageDispatcher> m_DataDispatcher;
    std::shared_ptr<DVDUndoManager> m_undoManager;
    std::shared_ptr<Tarnelobject> m_disk;
    Tarnelobject* m_lastDecoded = nullptr;
    uint32_t m_validityChanges = 0;
    bool m_loading = false;
    bool m_importing = false;
    bool m_undoingOrRedoing = false;
};

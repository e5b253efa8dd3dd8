// DVDProject: the root of one open project — its data dispatcher (colleague of the application
// dispatcher), its undo manager, its disc tree, its connection index and choice lists, and the
// state questions that the data objects ask (loading, importing, undoing, duplicating).
//
// The project is registered at its own data dispatcher as the project object (serial 1), so the
// model can address it (dirty-flag announcements) without knowing it. Every live project stands
// once in the open-project list, from its creation until its destruction.
//
// Deferred work runs on the end-of-turn queue: the validity refresh (order 200), the end of a
// complex change's undo group (1001) and the undo manager's reset (2100); a reset cancels the
// pending group ends, because it discarded the groups.
#pragma once

#include "DataObjects/DVDDiskAndProjectControlling.h"
#include "DataObjects/DVDMessageClient.h"
#include "Runtime/NotificationCenter.h"

#include <QString>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class DVDCachedChoiceList;
class VEZIAssetRefreshCheck;
class DVDCachedChoiceListRegistry;
class DVDChildProperty;
class DVDChoiceList;
class DVDConnectionList;
class DVDDisk;
class DVDGroupFolderP;
class DVDMessageDispatcher;
class DVDProperty;
class DVDUndoManager;
class Tarnelobject;

extern const QString DVDProjectWillLoadNotification;  // "DVDProjectWillLoad"
extern const QString DVDProjectDidLoadNotification;   // "DVDProjectDidLoad", user info "DVDStandardVersionKey"
extern const QString DVDProjectWillCloseNotification; // "DVDProjectWillClose"
extern const QString DVDProjectDidCloseNotification;  // "DVDProjectDidClose"

class DVDProject : public DVDMessageClient, public DVDDiskAndProjectControlling {
public:
    // The file-format version of a project made in memory.
    static constexpr uint32_t kCurrentFileFormatVersion = 203;
    // End-of-turn orders of the project's deferred work.
    static constexpr int kValidityRefreshOrder = 200;
    static constexpr int kEndComplexChangeOrder = 1001;

    DVDProject();
    ~DVDProject() override;

    // A new project with its own data dispatcher (the next project number), in the open-project
    // list, its undo manager reset.
    static std::shared_ptr<DVDProject> createProject();
    // The checker that refreshes changed assets when the application becomes active again.
    VEZIAssetRefreshCheck* getAssetRefreshCheck() const { return m_assetRefreshCheck.get(); }
    // Dispatchers and id from base, the undo manager reset: a project made with make_shared (or
    // a subclass's) becomes usable.
    void initEmptyProjectWithProjectBase(DVDOID base);
    // The projects alive now, each once, in creation order.
    static std::vector<DVDProject*> openProjects();
    DVDOID getOIDBase() const { return mOID_Base; }
    uint32_t fileFormatVersion() const { return mFileFormatVersion; }
    void setFileFormatVersion(uint32_t version) { mFileFormatVersion = version; }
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
    // The disc as its own class; none when the root is another object.
    DVDDisk* getDisk() const;
    // Installs a disc built elsewhere (a reader): the old disc is released (message 753), the new
    // one is attached and clean, the project unsaved. None does nothing.
    void setDisk(std::shared_ptr<Tarnelobject> disk);
    // Replaces the disc by a new one with one language.
    void createNewEmptyDisk();
    // An HD DVD project: its disc's standard version is 2, or without a disc the user's default one.
    bool isHDProject() const;
    // Tells the shared theme manager which project's own themes and styles to list (the bundle at path,
    // none for a project not saved yet) and whether the project is HD. Main thread only; elsewhere
    // nothing happens. True when the manager's state changed.
    bool tellThemeManagerProjectPath(const QString& path) const;
    // The video system of the disc from the user's default.
    void setDiskDefaults();
    // The child property "DVD" through which the project holds its disc.
    DVDChildProperty* getChildDiskProperty() const { return m_DiskChildProperty.get(); }
    // Tree deletion of the disc, unregistration, message 753.
    void _releaseCurrentDisk();

    // ---- Life cycle notifications ----
    void willLoad();
    // Starts the parse of the assets (startAssetProcessing) and posts the project as loaded.
    void didLoad();
    void willClose();
    void didClose();
    // A broadcast of type from the project, carrying the project.
    void broadcastSelfStateMessage(int32_t type);

    // ---- Modified state ----
    bool isDirty() const;
    void clearDirtyFlag();
    bool getSavedFlag() const { return flag(kHasBeenSaved); }
    void setSavedFlag(bool on) { setFlag(kHasBeenSaved, on); }

    // ---- State questions ----
    bool isLoading() const { return flag(kIsLoading); }
    bool isLoadingOrImporting() const { return flag(kIsLoading) || flag(kIsImportingIntoProject) || flag(kIsImportingProject); }
    bool isImportingProject() const { return flag(kIsImportingProject); }
    bool isImportingIntoProject() const { return flag(kIsImportingIntoProject); }
    bool isUndoing() const;
    bool isRedoing() const;
    bool isUndoingOrRedoing() const;
    bool isUndoingRedoingOrLoading() const { return isLoading() || isUndoingOrRedoing(); }
    bool isUndoingRedoingLoadingOrImporting() const { return isLoadingOrImporting() || isUndoingOrRedoing(); }
    // Loading suspends undo recording for its duration.
    void setLoading(bool on);
    void setImportingProject(bool on) { setFlag(kIsImportingProject, on); }
    void _setIsImportingProject(bool on) { setImportingProject(on); }
    void setWhileImportingIntoProject() { setFlag(kIsImportingIntoProject, true); }
    // Clears the mark; the imported object (when oid names one) and its parent recalculate.
    void clearWhileImportingIntoProject(DVDOID oid);
    void setUndoingOrRedoing(bool on) { m_undoingOrRedoing = on; }
    bool isPostProcessing() const { return flag(kIsPostProcessing); }
    void setPostProcessing(bool on) { setFlag(kIsPostProcessing, on); }
    // Sizes and durations worked out again from what the project already holds (the stream an encode
    // made, found again or reported by the encoder) are no edit: while a DVDRederivingScope is open they
    // leave the project unmarked.
    bool isRederiving() const { return m_rederiving.load() > 0; }
    void beginRederiving() { ++m_rederiving; }
    void endRederiving() { --m_rederiving; }
    // Set until the next pass of the event loop.
    bool isApplyingTemplate() const { return flag(kIsApplyingTemplate); }
    void setApplyingTemplate(bool on);
    bool showAssetRefreshWarningAfterLoading() const { return flag(kShowAssetRefreshWarning); }
    void setShowAssetRefreshWarningAfterLoading(bool on) { setFlag(kShowAssetRefreshWarning, on); }
    // The author is told that media changed on disk while the project was opened; "Show Log" posts
    // the encode start with "forceShow", which brings the log (and the changes written there) up.
    void showAssetRefreshWarningDialog();
    uint32_t getStateFlags() const { return _dvdFlags; }

    // ---- Complex changes and validity ----
    // Opens an undo group closed at the end of this turn (not while undoing or redoing) and
    // broadcasts message 3400 (with oid appended when given).
    void beginComplexChange();
    void beginComplexChange(DVDOID oid);
    void endComplexChange() {}
    // Some object's validity changed: counted, and one refresh at the end of the turn.
    void validityChanged();
    uint32_t validityChangeCount() const { return m_validityChanges; }
    // The disc's validity checked again; clears the pending mark.
    void refreshValidity();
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
    // Starts the background parse of the assets whose parse information is missing or stale (the super
    // folder's scheduler); a loaded project and a new one alike, or the imported assets never become ready.
    void startAssetProcessing();
    // The group folder as a data object (getDVDGroupArray answers its membership role).
    Tarnelobject* getDVDGroupFolder() const;
    // The main asset folder of the top asset folder; the top folder itself when it names none.
    Tarnelobject* getMainAssetArray() const;
    // The disc's link to each folder (none without a disc); the menu folder's is not part of the
    // shared interface.
    DVDChildProperty* getVTSFolderAsProperty() const override;
    DVDChildProperty* getRegisterFolderAsProperty() const override;
    DVDChildProperty* getGroupFolderAsProperty() const override;
    DVDChildProperty* getAssetFolderAsProperty() const override;
    DVDChildProperty* getTrackFolderAsProperty() const override;
    DVDChildProperty* getScriptFolderAsProperty() const override;
    DVDChildProperty* getLanguageFolderAsProperty() const override;
    DVDChildProperty* getMenuFolderAsProperty() const;

    // ---- Duplicating ----
    // The object duplicated beside itself, or into folder, with isDuplicating set meanwhile; the
    // copy's id, all ones when none was made.
    DVDOID duplicateObject(DVDOID oid);
    DVDOID duplicateObject(DVDOID oid, DVDOID intoFolder);

    // ---- Measurement ----
    // Milliseconds taken to build the last items of choice lists 26 and 25: a yardstick of how
    // fast this machine runs project work.
    float timeOfOneReferenceTask();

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
    bool isDuplicating() const { return flag(kIsDuplicating); }
    void setDuplicating(bool on) { setFlag(kIsDuplicating, on); }
    // For class id 13 (story) the first track's story folder that has stories; else the disc's.
    Tarnelobject* getArrayForObjectType(int32_t classID) const;

    // ---- Connection queries ----
    bool isObjectInUse(DVDOID oid) const;
    // Whether a descendant of the object, at any depth, is in use.
    bool isChildInUse(DVDOID oid) const;
    bool isObjectOrChildInUse(DVDOID oid) const { return isObjectInUse(oid) || isChildInUse(oid); }
    // Appends the owner id of every link to oid (UINT64); answers how many.
    uint32_t getConnectionSourcesOfOID(DVDOID oid, DVDMessage* message) const;
    // For each UINT64 value the message held at the start, in order: appends it again when in use.
    uint32_t getUsedObjects(DVDMessage* message) const;
    // The owners of the links to any UINT64 value of the message, appended; answers how many.
    uint32_t getConnectionSources(DVDMessage* message) const;
    std::vector<DVDOID> getConnectionSourcesAsList(const std::vector<DVDOID>& targets) const;

    // ---- Registers and links ----
    // The id of cell `cell` of register `reg` of the register set; 0 when either does not exist.
    virtual DVDOID getRegisterCellOID(uint32_t reg, uint32_t cell) const;

    // The link properties of objects outside except that target an object in targets (the
    // connection list answers).
    virtual std::vector<std::shared_ptr<DVDProperty>> getAllConnectionsWithTargets(
        const std::vector<DVDOID>& targets, const std::vector<DVDOID>& except) const;

private:
    enum StateFlag : uint32_t {
        kHasBeenSaved = 1u << 0,
        kOldModified = 1u << 1,
        kIsLoading = 1u << 2,
        kIsPostProcessing = 1u << 3,
        kIsApplyingTemplate = 1u << 4,
        kIsImportingIntoProject = 1u << 5,
        kIsDuplicating = 1u << 6,
        kValidityChanged = 1u << 7,
        kShowAssetRefreshWarning = 1u << 8,
        kIsImportingProject = 1u << 9,
    };
    bool flag(uint32_t bit) const { return (_dvdFlags & bit) != 0; }
    void setFlag(uint32_t bit, bool on) { _dvdFlags = on ? (_dvdFlags | bit) : (_dvdFlags & ~bit); }
    void makeDiskChildProperty();
    DVDChildProperty* diskFolderAsProperty(uint32_t index) const;
    template <class Duplication>
    DVDOID duplicating(Duplication&& duplication);
    void handleDirtyFlagMessage(DVDMessage* message);
    void cancelComplexChangeEnds();
    DVDOID broadcastTarget() const;

    std::map<int32_t, std::shared_ptr<DVDChoiceList>> m_ChoiceLists;
    std::shared_ptr<DVDChoiceList> m_ItemChoiceList;
    std::shared_ptr<DVDCachedChoiceListRegistry> m_CachedChoiceList;
    std::shared_ptr<DVDConnectionList> m_connectionList;
    // Refreshes assets whose files changed while the application was inactive.
    std::unique_ptr<VEZIAssetRefreshCheck> m_assetRefreshCheck;
    DVDGroupFolderP* m_groupArray = nullptr;
    std::shared_ptr<DVDChildProperty> m_DiskChildProperty;
    std::vector<uint64_t> m_complexChangeEnds; // pending end-of-turn entries
    Platform::ObserverToken m_undoResetObservation;
    DVDOID mOID_Base = 0;
    uint32_t mFileFormatVersion = kCurrentFileFormatVersion;
    uint32_t _dvdFlags = 0;
    std::atomic<int> m_rederiving{0};

    std::shared_ptr<DVDMessageDispatcher> m_DataDispatcher;
    std::shared_ptr<DVDUndoManager> m_undoManager;
    std::shared_ptr<Tarnelobject> m_disk;
    Tarnelobject* m_lastDecoded = nullptr;
    uint32_t m_validityChanges = 0;
    bool m_undoingOrRedoing = false;
};

// Opens the project's re-deriving state for its lifetime (nothing for a null project).
class DVDRederivingScope {
public:
    explicit DVDRederivingScope(DVDProject* project) : m_project(project)
    {
        if (m_project)
            m_project->beginRederiving();
    }
    ~DVDRederivingScope()
    {
        if (m_project)
            m_project->endRederiving();
    }
    DVDRederivingScope(const DVDRederivingScope&) = delete;
    DVDRederivingScope& operator=(const DVDRederivingScope&) = delete;

private:
    DVDProject* m_project;
};

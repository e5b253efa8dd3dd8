// Scripts: named, ordered lists of navigation commands (DVDScript), the disc's script folder
// (DVDScriptArray) and the precondition child of menus, tracks and stories (DVDPrecondition).
// Scripts are jump targets beside menus, tracks, stories and slideshows, so every change of the
// script folder marks the project's cached script target lists for reloading.
#pragma once

#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/TarnelobjectArray.h"

class DVDScriptCommand;
class DVDScriptCommandArray;
class MethodsFromInterfaceLayer;

// The adapter whose changes travel from the object's project (so they are recorded as the author's
// steps); the object itself without a project.
MethodsFromInterfaceLayer DVDProjectAdapterOf(const Tarnelobject* object);

// Title-set membership of any item (menus, tracks, slideshows, scripts): "VTSItemLocked" and the
// extended flag "DVDExtVideoTitleSetCompatibilityString" (persistent, not undoable).
namespace DVDVideoTitleSetItem {
bool isLockedToVideoTitleSet(const Tarnelobject* item);
// An undoable change message.
bool setLockedToVideoTitleSet(Tarnelobject* item, bool locked);
// False when the item never had the flag.
bool getExtCompatibilityWithVideoTitleSet(const Tarnelobject* item);
void setExtCompatibilityWithVideoTitleSet(Tarnelobject* item, bool compatible);
} // namespace DVDVideoTitleSetItem

class DVDScript : public Tarnelobject {
public:
    static constexpr uint32_t kMaxCommands = 120;
    static const QString kCommandFolderName; // "ScriptCommandFolder"

    static std::shared_ptr<DVDScript> createScript(DVDProject* project, const QString& name, Tarnelobject* parent);
    bool init(DVDProject* project, const QString& name, Tarnelobject* parent);

    int32_t getClassID() const override { return eDVDScript_CLASSID; }
    QString getBaseName() const override;
    QString archiveClassName() const override { return QStringLiteral("DVDScript"); }
    // Finds the two children again by name after loading.
    bool postProcess() override;
    // Joins (leaves) a video title set of the disc.
    void _postAttach(Tarnelobject* parent) override;
    void _preDetach(Tarnelobject* parent) override;

    // ---- Interface layer (through the project, so undo and notifications see every change) ----
    QString getScriptName() const;
    bool setScriptName(const QString& name);
    uint16_t getTitleSet() const { return 0; }
    void setTitleSetWithTitle(uint32_t) {}
    uint32_t getNumCommands() const;
    DVDScriptCommand* getCommandWithIndex(uint32_t index) const;
    DVDScriptCommand* getCommand(uint32_t index) const { return getCommandWithIndex(index); }
    // Position among its siblings; 0 for none.
    int32_t getCommandIndex(const DVDScriptCommand* command) const;
    DVDScriptCommandArray* getCommandFolder() const;
    // Appended, then moved to index when 0 <= index < the new count; none when nothing was added.
    DVDScriptCommand* newCommandWithIndex(int32_t index);
    bool deleteCommandWithCmd(const DVDScriptCommand* command);
    // The old index, or -1 (nothing moved) unless 0 <= index < the number of commands.
    int32_t moveCommandWithCmd(const DVDScriptCommand* command, int32_t index);

    bool isLockedToVideoTitleSet() const { return DVDVideoTitleSetItem::isLockedToVideoTitleSet(this); }
    bool setLockedToVideoTitleSet(bool locked) { return DVDVideoTitleSetItem::setLockedToVideoTitleSet(this, locked); }
    bool getExtCompatibilityWithVideoTitleSet() const
    {
        return DVDVideoTitleSetItem::getExtCompatibilityWithVideoTitleSet(this);
    }
    void setExtCompatibilityWithVideoTitleSet(bool on)
    {
        DVDVideoTitleSetItem::setExtCompatibilityWithVideoTitleSet(this, on);
    }

private:
    MethodsFromInterfaceLayer projectAdapter() const;

    uint32_t m_ScriptCommandFolderChildID = kNotFound;
    uint32_t m_ViewInfoChildID = kNotFound;
};

class DVDScriptArray : public TarnelobjectArray {
public:
    static constexpr uint32_t kNumVariableNames = 8;
    // The project's target-change type of scripts.
    static constexpr int32_t kScriptTargetChange = 8;

    // The most scripts a DVD-Video disc holds: its jumps reach its first 2031 command sequences
    // (scripts and pre-scripts; the build refuses one past them).
    static constexpr uint32_t kMaxScriptsDVDVideo = 2031;

    static std::shared_ptr<DVDScriptArray> createScriptFolder(DVDProject* project, const QString& name,
                                                              Tarnelobject* parent);
    bool init(DVDProject* project, const QString& name, Tarnelobject* parent);

    int32_t getClassID() const override { return eDVDScriptFolder_CLASSID; }
    QString getBaseName() const override { return QStringLiteral("Scripts"); }
    QString archiveClassName() const override { return QStringLiteral("DVDScriptArray"); }
    // After the folder: the eight variable-name slots (nothing fills them; they are kept for archives).
    void encodeWithCoder(Platform::SequentialArchiver& coder) const override;
    void initWithCoder(Platform::SequentialUnarchiver& coder) override;

    // None at the disc's limit (the refusal names it).
    std::shared_ptr<Tarnelobject> createChild(DVDMessage* request) override;
    using TarnelobjectArray::createAndAddChildPropertyAtPos;
    uint32_t createAndAddChildPropertyAtPos(uint32_t pos, const std::shared_ptr<Tarnelobject>& child,
                                            QPointF offset) override;
    void childChanged(int32_t classID) override;
    // Empty for an empty slot or an index above 7.
    QString getVariableName(uint32_t index) const;

private:
    void triggerScriptTargets();
    // Whether the disc's script folder of a DVD-Video disc takes one more script; else the refusal
    // naming the limit is recorded.
    bool roomForScript() const;

    QString m_VariableName[kNumVariableNames];
};

class DVDPrecondition : public Tarnelobject {
public:
    static std::shared_ptr<DVDPrecondition> createPrecondition(DVDProject* project, const QString& name,
                                                               Tarnelobject* parent);
    bool init(DVDProject* project, const QString& name, Tarnelobject* parent);
    int32_t getClassID() const override { return eDVDPrecondition_CLASSID; }
    QString getBaseName() const override { return QStringLiteral("Precondition"); }
    QString archiveClassName() const override { return QStringLiteral("DVDPrecondition"); }
};

void DVDRegisterScriptArchiveClasses();

// Script commands: one DVD navigation command of a script, field by field, so each field is edited,
// undone, observed and saved like any other property. The model neither runs nor encodes commands;
// the compilers and the simulator read them through the accessors below in folder order.
//
// A command keeps its register bookkeeping in step through four trackers, told of each change in
// this order: the width limits of the two immediate operands (they follow the cell of "Argument1"
// and "CompareArgument1"), the 16-bit validator, and the register-usage tracker. Changes the
// trackers make to the same command while it changes reach its properties without re-entering its
// trackers; changes of other commands made meanwhile are reported to theirs as usual.
#pragma once

#include "DataObjects/DVDPropertyTracker.h"
#include "DataObjects/Tarnelobject.h"
#include "DataObjects/TarnelobjectArray.h"
#include "DataObjects/DVDConstantStrings.h"

#include <memory>

class DVDRegisterCell;
class MethodsFromInterfaceLayer;

class DVDScriptCommand : public Tarnelobject {
public:
    enum CommandType : int32_t {
        kNop = 0,
        kJump = 1,
        kSetGPRM = 2,
        kGoto = 3,
        kSetSystemStream = 4,
        kResume = 5,
        kGPRMMode = 6,
        kExit = 7,
        kExitPreScript = 8,
        kJumpIndirect = 9,
    };
    enum ArgumentType : int32_t {
        kArgGPRM = 0,
        kArgSPRM = 1,
        kArgImmediate = 2,
        kArgJumpTarget = 3,
        kArgSpecial = 4,
    };
    // Property-name numbers the trackers watch.
    static constexpr int32_t kCommandTypeNr = 293;
    static constexpr int32_t kArgument1Nr = 297;
    static constexpr int32_t kCompareArgument1Nr = 298;
    static constexpr int32_t kArg2ImmediateNr = 362;
    static constexpr int32_t kCompArg2ImmediateNr = 367;

    static std::shared_ptr<DVDScriptCommand> createDVDScriptCommand(DVDProject* project, const QString& name,
                                                                    Tarnelobject* parent);
    bool init(DVDProject* project, const QString& name, Tarnelobject* parent);

    int32_t getClassID() const override { return eDVDScriptCommand_CLASSID; }
    QString getBaseName() const override;
    QString archiveClassName() const override { return QStringLiteral("DVDScriptCommand"); }

    // Tells the trackers before and after the change unless this command is already changing.
    bool changeProperty(DVDProperty* property, DVDMessage* message) override;
    // Installs the trackers when missing and locks the register usage.
    bool postProcess() override;
    void _postAttach(Tarnelobject* parent) override;
    void _preDetach(Tarnelobject* parent) override;
    void _initPropertyChangeDelegates();
    const DVDPropertyChangeDelegates* propertyChangeDelegates() const { return m_delegates.get(); }
    // Adds the command to (removes it from) the usage lists of the cells it uses now.
    void _lockGPRMUsage();
    void _releaseGPRMUsage();
    bool isChanging() const { return m_changing; }
    // Writes a cell id into the cell property numbered nameNumber without telling the trackers
    // (the usage tracker's repair of a cell that left the register set).
    bool setCellPropertyQuietly(int32_t nameNumber, DVDOID cell);

    // ---- Accessors (reads by persistent name, writes as undoable change messages) ----
    int32_t getType() const;
    bool setType(int32_t type);
    int32_t getOPType() const;
    bool setOPType(int32_t type);
    int32_t getArg2Type() const;
    bool setArg2Type(int32_t type);
    int32_t getCompOPType() const;
    bool setCompOPType(int32_t type);
    int32_t getCompArg2Type() const;
    bool setCompArg2Type(int32_t type);
    // Empty when the property is no string; none is written as "".
    QString getComment() const;
    bool setComment(const QString& comment);

    // Object operands: the object the property names (none for 0 or an unknown id).
    Tarnelobject* getArg1() const;
    bool setArg1WithValue(const Tarnelobject* cell);
    Tarnelobject* getArg2GPRMValue() const;
    bool setArg2GPRMValue(const Tarnelobject* cell);
    Tarnelobject* getArg2Item() const;
    bool setArg2ItemWithTarget(const Tarnelobject* target);
    Tarnelobject* getCompArg1() const;
    bool setCompArg1WithValue(const Tarnelobject* cell);
    Tarnelobject* getCompArg2GPRMValue() const;
    bool setCompArg2GPRMValue(const Tarnelobject* cell);
    Tarnelobject* getCompArg2Item() const;
    bool setCompArg2ItemWithTarget(const Tarnelobject* target);
    Tarnelobject* getJumpTarget() const;
    bool setJumpTarget(const Tarnelobject* target);
    Tarnelobject* getSubtitleGPRMValue() const;
    bool setSubtitleGPRMValue(const Tarnelobject* cell);
    Tarnelobject* getAudioGPRMValue() const;
    bool setAudioGPRMValue(const Tarnelobject* cell);
    Tarnelobject* getAngleGPRMValue() const;
    bool setAngleGPRMValue(const Tarnelobject* cell);

    uint16_t getArg2SPRMValue() const;
    bool setArg2SPRMValue(uint16_t value);
    uint16_t getArg2SpecialValue() const;
    bool setArg2SpecialValue(uint16_t value);
    uint16_t getCompArg2SPRMValue() const;
    bool setCompArg2SPRMValue(uint16_t value);
    uint16_t getCompArg2SpecialValue() const;
    bool setCompArg2SpecialValue(uint16_t value);
    // The low 16 bits of the stored number.
    uint16_t getArg2ImmediateValue() const;
    bool setArg2ImmediateValue(uint16_t value);
    uint16_t getCompArg2ImmediateValue() const;
    bool setCompArg2ImmediateValue(uint16_t value);
    // The low 8 bits.
    uint8_t getGotoTarget() const;
    bool setGotoTarget(uint8_t line);
    uint8_t getParentalLevel() const;
    bool setParentalLevel(uint8_t level);
    uint8_t getTargetButtonIndex() const;
    bool setTargetButtonIndex(uint8_t index);

    // Yes/no choices: the low byte of the value.
    bool getIsCompare() const;
    bool setIsCompareWithValue(bool on);
    bool getSytemImmediate() const;
    bool setSytemImmediateWithValue(bool on);
    bool getSubtitleEnabled() const;
    bool setSubtitleEnabledWithValue(bool on);
    bool getSubtitleVisible() const;
    bool setSubtitleVisibleWithValue(bool on);
    bool getAudioEnabled() const;
    bool setAudioEnabledWithValue(bool on);
    bool getAngleEnabled() const;
    bool setAngleEnabledWithValue(bool on);
    bool getTargetGPRMBased() const;
    bool setTargetGPRMBasedWithValue(bool on);
    bool getTargetIsLoop() const;
    bool setTargetIsLoopWithValue(bool on);
    bool getCounterMode() const;
    bool setCounterModeWithValue(bool on);

    // Stream numbers: the property holds number + 1 (0 reads as 0).
    uint16_t getAudioValue() const;
    bool setAudioValue(uint16_t stream);
    uint16_t getAngleValue() const;
    bool setAngleValue(uint16_t angle);
    uint16_t getSubtitleStream() const;
    bool setSubtitleStreamWithValue(uint16_t stream);
    // The player's subtitle register: the stream number, plus 64 when visible. Writing takes the
    // stream from bits 0-5 and the visibility from bit 6.
    uint16_t getSubtitleValue() const;
    bool setSubtitleValue(uint16_t value);

private:
    MethodsFromInterfaceLayer adapter() const;
    uint64_t choice(const char* pname) const;
    bool setChoice(const char* pname, uint64_t value);
    uint32_t uint32Value(const char* pname) const;
    bool setUInt32Value(const char* pname, uint32_t value);
    Tarnelobject* objectOf(const char* pname) const;
    bool setObject(const char* pname, const Tarnelobject* object);
    bool flag(const char* pname) const { return (choice(pname) & 0xFF) != 0; }
    bool setFlag(const char* pname, bool on) { return setChoice(pname, on ? 1 : 0); }
    uint16_t streamValue(const char* pname) const;

    std::unique_ptr<DVDPropertyChangeDelegates> m_delegates;
    // Set while this command tells its trackers of a change.
    bool m_changing = false;
};

class DVDScriptCommandArray : public TarnelobjectArray {
public:
    static std::shared_ptr<DVDScriptCommandArray> createScriptCommandFolder(DVDProject* project, const QString& name,
                                                                            Tarnelobject* parent);
    bool init(DVDProject* project, const QString& name, Tarnelobject* parent);
    int32_t getClassID() const override { return eDVDScriptCommandArray_CLASSID; }
    QString getBaseName() const override { return QStringLiteral("ScriptCommandFolder"); }
    QString archiveClassName() const override { return QStringLiteral("DVDScriptCommandArray"); }
    std::shared_ptr<Tarnelobject> createChild(DVDMessage* request) override;
    DVDScriptCommand* commandAt(uint32_t index) const;
};

// One navigation command of a script by its id: every field read and written through the command,
// which changes its properties by message (undoable, announced), and the one-line text that the
// script editor lists and the simulator prints.
//
//   DVDScriptCmdInterface commands(*project);
//   commands.setScriptCmdType(cmdID, DVDScriptCommand::kJump);
//   commands.setScriptCmdJumpTarget(cmdID, chapterID);
//   const QString line = commands.getStringForCommand(cmdID, false); // e.g. "Jump Chapter 2"
//
// Register operands and items are answered by id (0 for none); an id given that names nothing
// clears the operand. A command id that names no command answers 0, false or none and changes
// nothing; an object of another class is reported as a failed assertion first.
#pragma once

#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"

class DVDScriptCommand;

class DVDScriptCmdInterface : public MethodsFromInterfaceLayer {
public:
    using MethodsFromInterfaceLayer::MethodsFromInterfaceLayer;

    int32_t getScriptCmdType(DVDOID cmd) const;
    void setScriptCmdType(DVDOID cmd, int32_t type);
    QString getScriptCmdComment(DVDOID cmd) const;
    void setScriptCmdComment(DVDOID cmd, const QString& comment);
    int32_t getScriptCmdOPType(DVDOID cmd) const;
    void setScriptCmdOPType(DVDOID cmd, int32_t type);
    DVDOID getScriptCmdArg1(DVDOID cmd) const;
    void setScriptCmdArg1(DVDOID cmd, DVDOID value);
    int32_t getScriptCmdArg2Type(DVDOID cmd) const;
    void setScriptCmdArg2Type(DVDOID cmd, int32_t type);
    DVDOID getScriptCmdArg2GPRMValue(DVDOID cmd) const;
    void setScriptCmdArg2GPRMValue(DVDOID cmd, DVDOID value);
    uint16_t getScriptCmdArg2SPRMValue(DVDOID cmd) const;
    void setScriptCmdArg2SPRMValue(DVDOID cmd, uint16_t value);
    uint16_t getScriptCmdArg2ImmediateValue(DVDOID cmd) const;
    void setScriptCmdArg2ImmediateValue(DVDOID cmd, uint16_t value);
    uint16_t getScriptCmdArg2SpecialValue(DVDOID cmd) const;
    void setScriptCmdArg2SpecialValue(DVDOID cmd, uint16_t value);
    DVDOID getScriptCmdArg2ItemID(DVDOID cmd) const;
    void setScriptCmdArg2ItemID(DVDOID cmd, DVDOID target);
    bool getScriptCmdIsCompare(DVDOID cmd) const;
    void setScriptCmdIsCompare(DVDOID cmd, bool value);
    int32_t getScriptCmdCompOPType(DVDOID cmd) const;
    void setScriptCmdCompOPType(DVDOID cmd, int32_t type);
    DVDOID getScriptCmdCompArg1(DVDOID cmd) const;
    void setScriptCmdCompArg1(DVDOID cmd, DVDOID value);
    int32_t getScriptCmdCompArg2Type(DVDOID cmd) const;
    void setScriptCmdCompArg2Type(DVDOID cmd, int32_t type);
    DVDOID getScriptCmdCompArg2GPRMValue(DVDOID cmd) const;
    void setScriptCmdCompArg2GPRMValue(DVDOID cmd, DVDOID value);
    uint16_t getScriptCmdCompArg2SPRMValue(DVDOID cmd) const;
    void setScriptCmdCompArg2SPRMValue(DVDOID cmd, uint16_t value);
    uint16_t getScriptCmdCompArg2SpecialValue(DVDOID cmd) const;
    void setScriptCmdCompArg2SpecialValue(DVDOID cmd, uint16_t value);
    uint16_t getScriptCmdCompArg2ImmediateValue(DVDOID cmd) const;
    void setScriptCmdCompArg2ImmediateValue(DVDOID cmd, uint16_t value);
    DVDOID getScriptCmdCompArg2ItemID(DVDOID cmd) const;
    void setScriptCmdCompArg2ItemID(DVDOID cmd, DVDOID target);
    uint8_t getScriptCmdGotoTarget(DVDOID cmd) const;
    void setScriptCmdGotoTarget(DVDOID cmd, uint8_t target);
    bool getScriptCmdSubtitleEnabled(DVDOID cmd) const;
    void setScriptCmdSubtitleEnabled(DVDOID cmd, bool value);
    uint16_t getScriptCmdSubtitleValue(DVDOID cmd) const;
    void setScriptCmdSubtitleValue(DVDOID cmd, uint16_t value);
    uint16_t getScriptCmdSubtitleStream(DVDOID cmd) const;
    void setScriptCmdSubtitleStream(DVDOID cmd, uint16_t value);
    bool getScriptCmdSubtitleVisible(DVDOID cmd) const;
    void setScriptCmdSubtitleVisible(DVDOID cmd, bool value);
    DVDOID getScriptCmdSubtitleGPRMValue(DVDOID cmd) const;
    void setScriptCmdSubtitleGPRMValue(DVDOID cmd, DVDOID value);
    bool getScriptCmdSytemImmediate(DVDOID cmd) const;
    void setScriptCmdSytemImmediate(DVDOID cmd, bool value);
    bool getScriptCmdAudioEnabled(DVDOID cmd) const;
    void setScriptCmdAudioEnabled(DVDOID cmd, bool value);
    DVDOID getScriptCmdJumpTarget(DVDOID cmd) const;
    void setScriptCmdJumpTarget(DVDOID cmd, DVDOID target);
    uint16_t getScriptCmdAudioValue(DVDOID cmd) const;
    void setScriptCmdAudioValue(DVDOID cmd, uint16_t value);
    DVDOID getScriptCmdAudioGPRMValue(DVDOID cmd) const;
    void setScriptCmdAudioGPRMValue(DVDOID cmd, DVDOID value);
    bool getScriptCmdAngleEnabled(DVDOID cmd) const;
    void setScriptCmdAngleEnabled(DVDOID cmd, bool value);
    uint16_t getScriptCmdAngleValue(DVDOID cmd) const;
    void setScriptCmdAngleValue(DVDOID cmd, uint16_t value);
    DVDOID getScriptCmdAngleGPRMValue(DVDOID cmd) const;
    void setScriptCmdAngleGPRMValue(DVDOID cmd, DVDOID value);
    bool getScriptCmdTargetGPRMBased(DVDOID cmd) const;
    void setScriptCmdTargetGPRMBased(DVDOID cmd, bool value);
    bool getScriptCmdTargetIsLoop(DVDOID cmd) const;
    void setScriptCmdTargetIsLoop(DVDOID cmd, bool value);
    uint8_t getScriptCmdTargetButtonIndex(DVDOID cmd) const;
    void setScriptCmdTargetButtonIndex(DVDOID cmd, uint8_t target);
    bool getScriptCmdCounterMode(DVDOID cmd) const;
    void setScriptCmdCounterMode(DVDOID cmd, bool value);
    uint8_t getScriptCmdParentalLevel(DVDOID cmd) const;
    void setScriptCmdParentalLevel(DVDOID cmd, uint8_t level);

    // ---- Text ----
    // The command as one line, built from the display strings of its choices; a null string for a
    // type above 9 or an id that names no command. A Nop prints without its condition.
    QString getStringForCommand(DVDOID cmd, bool hexValue) const;
    // The condition part, " if (<left> <operator> <right>)".
    QString getCompareString(DVDOID cmd, bool hexValue) const;

private:
    DVDScriptCommand* scriptCommandObj(DVDOID cmd) const;
    QString shown(DVDOID cmd, const char* pname) const;
};

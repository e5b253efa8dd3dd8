#include "DataObjects/adapter/DVDScriptCmdInterface.h"

#include "DataObjects/Scripts/DVDScriptCommand.h"

DVDScriptCommand* DVDScriptCmdInterface::scriptCommandObj(DVDOID cmd) const
{
    return objectOfClass<DVDScriptCommand>(cmd, "scriptCommandObj");
}

QString DVDScriptCmdInterface::getScriptCmdComment(DVDOID cmd) const
{
    const DVDScriptCommand* c = scriptCommandObj(cmd);
    return c ? c->getComment() : QString();
}

void DVDScriptCmdInterface::setScriptCmdComment(DVDOID cmd, const QString& comment)
{
    if (DVDScriptCommand* c = scriptCommandObj(cmd))
        c->setComment(comment);
}

int32_t DVDScriptCmdInterface::getScriptCmdType(DVDOID cmd) const
{
    const DVDScriptCommand* c = scriptCommandObj(cmd);
    return c ? c->getType() : 0;
}

void DVDScriptCmdInterface::setScriptCmdType(DVDOID cmd, int32_t type)
{
    if (DVDScriptCommand* c = scriptCommandObj(cmd))
        c->setType(type);
}

int32_t DVDScriptCmdInterface::getScriptCmdOPType(DVDOID cmd) const
{
    const DVDScriptCommand* c = scriptCommandObj(cmd);
    return c ? c->getOPType() : 0;
}

void DVDScriptCmdInterface::setScriptCmdOPType(DVDOID cmd, int32_t type)
{
    if (DVDScriptCommand* c = scriptCommandObj(cmd))
        c->setOPType(type);
}

DVDOID DVDScriptCmdInterface::getScriptCmdArg1(DVDOID cmd) const
{
    const DVDScriptCommand* c = scriptCommandObj(cmd);
    const Tarnelobject* o = c ? c->getArg1() : nullptr;
    return o ? o->getID() : 0;
}

void DVDScriptCmdInterface::setScriptCmdArg1(DVDOID cmd, DVDOID value)
{
    if (DVDScriptCommand* c = scriptCommandObj(cmd))
        c->setArg1WithValue(getDataObject(value));
}

int32_t DVDScriptCmdInterface::getScriptCmdArg2Type(DVDOID cmd) const
{
    const DVDScriptCommand* c = scriptCommandObj(cmd);
    return c ? c->getArg2Type() : 0;
}

void DVDScriptCmdInterface::setScriptCmdArg2Type(DVDOID cmd, int32_t type)
{
    if (DVDScriptCommand* c = scriptCommandObj(cmd))
        c->setArg2Type(type);
}

DVDOID DVDScriptCmdInterface::getScriptCmdArg2GPRMValue(DVDOID cmd) const
{
    const DVDScriptCommand* c = scriptCommandObj(cmd);
    const Tarnelobject* o = c ? c->getArg2GPRMValue() : nullptr;
    return o ? o->getID() : 0;
}

void DVDScriptCmdInterface::setScriptCmdArg2GPRMValue(DVDOID cmd, DVDOID value)
{
    if (DVDScriptCommand* c = scriptCommandObj(cmd))
        c->setArg2GPRMValue(getDataObject(value));
}

uint16_t DVDScriptCmdInterface::getScriptCmdArg2SPRMValue(DVDOID cmd) const
{
    const DVDScriptCommand* c = scriptCommandObj(cmd);
    return c ? c->getArg2SPRMValue() : 0;
}

void DVDScriptCmdInterface::setScriptCmdArg2SPRMValue(DVDOID cmd, uint16_t value)
{
    if (DVDScriptCommand* c = scriptCommandObj(cmd))
        c->setArg2SPRMValue(value);
}

uint16_t DVDScriptCmdInterface::getScriptCmdArg2ImmediateValue(DVDOID cmd) const
{
    const DVDScriptCommand* c = scriptCommandObj(cmd);
    return c ? c->getArg2ImmediateValue() : 0;
}

void DVDScriptCmdInterface::setScriptCmdArg2ImmediateValue(DVDOID cmd, uint16_t value)
{
    if (DVDScriptCommand* c = scriptCommandObj(cmd))
        c->setArg2ImmediateValue(value);
}

uint16_t DVDScriptCmdInterface::getScriptCmdArg2SpecialValue(DVDOID cmd) const
{
    const DVDScriptCommand* c = scriptCommandObj(cmd);
    return c ? c->getArg2SpecialValue() : 0;
}

void DVDScriptCmdInterface::setScriptCmdArg2SpecialValue(DVDOID cmd, uint16_t value)
{
    if (DVDScriptCommand* c = scriptCommandObj(cmd))
        c->setArg2SpecialValue(value);
}

DVDOID DVDScriptCmdInterface::getScriptCmdArg2ItemID(DVDOID cmd) const
{
    const DVDScriptCommand* c = scriptCommandObj(cmd);
    const Tarnelobject* o = c ? c->getArg2Item() : nullptr;
    return o ? o->getID() : 0;
}

void DVDScriptCmdInterface::setScriptCmdArg2ItemID(DVDOID cmd, DVDOID target)
{
    if (DVDScriptCommand* c = scriptCommandObj(cmd))
        c->setArg2ItemWithTarget(getDataObject(target));
}

bool DVDScriptCmdInterface::getScriptCmdIsCompare(DVDOID cmd) const
{
    const DVDScriptCommand* c = scriptCommandObj(cmd);
    return c ? c->getIsCompare() : false;
}

void DVDScriptCmdInterface::setScriptCmdIsCompare(DVDOID cmd, bool value)
{
    if (DVDScriptCommand* c = scriptCommandObj(cmd))
        c->setIsCompareWithValue(value);
}

int32_t DVDScriptCmdInterface::getScriptCmdCompOPType(DVDOID cmd) const
{
    const DVDScriptCommand* c = scriptCommandObj(cmd);
    return c ? c->getCompOPType() : 0;
}

void DVDScriptCmdInterface::setScriptCmdCompOPType(DVDOID cmd, int32_t type)
{
    if (DVDScriptCommand* c = scriptCommandObj(cmd))
        c->setCompOPType(type);
}

DVDOID DVDScriptCmdInterface::getScriptCmdCompArg1(DVDOID cmd) const
{
    const DVDScriptCommand* c = scriptCommandObj(cmd);
    const Tarnelobject* o = c ? c->getCompArg1() : nullptr;
    return o ? o->getID() : 0;
}

void DVDScriptCmdInterface::setScriptCmdCompArg1(DVDOID cmd, DVDOID value)
{
    if (DVDScriptCommand* c = scriptCommandObj(cmd))
        c->setCompArg1WithValue(getDataObject(value));
}

int32_t DVDScriptCmdInterface::getScriptCmdCompArg2Type(DVDOID cmd) const
{
    const DVDScriptCommand* c = scriptCommandObj(cmd);
    return c ? c->getCompArg2Type() : 0;
}

void DVDScriptCmdInterface::setScriptCmdCompArg2Type(DVDOID cmd, int32_t type)
{
    if (DVDScriptCommand* c = scriptCommandObj(cmd))
        c->setCompArg2Type(type);
}

DVDOID DVDScriptCmdInterface::getScriptCmdCompArg2GPRMValue(DVDOID cmd) const
{
    const DVDScriptCommand* c = scriptCommandObj(cmd);
    const Tarnelobject* o = c ? c->getCompArg2GPRMValue() : nullptr;
    return o ? o->getID() : 0;
}

void DVDScriptCmdInterface::setScriptCmdCompArg2GPRMValue(DVDOID cmd, DVDOID value)
{
    if (DVDScriptCommand* c = scriptCommandObj(cmd))
        c->setCompArg2GPRMValue(getDataObject(value));
}

uint16_t DVDScriptCmdInterface::getScriptCmdCompArg2SPRMValue(DVDOID cmd) const
{
    const DVDScriptCommand* c = scriptCommandObj(cmd);
    return c ? c->getCompArg2SPRMValue() : 0;
}

void DVDScriptCmdInterface::setScriptCmdCompArg2SPRMValue(DVDOID cmd, uint16_t value)
{
    if (DVDScriptCommand* c = scriptCommandObj(cmd))
        c->setCompArg2SPRMValue(value);
}

uint16_t DVDScriptCmdInterface::getScriptCmdCompArg2SpecialValue(DVDOID cmd) const
{
    const DVDScriptCommand* c = scriptCommandObj(cmd);
    return c ? c->getCompArg2SpecialValue() : 0;
}

void DVDScriptCmdInterface::setScriptCmdCompArg2SpecialValue(DVDOID cmd, uint16_t value)
{
    if (DVDScriptCommand* c = scriptCommandObj(cmd))
        c->setCompArg2SpecialValue(value);
}

uint16_t DVDScriptCmdInterface::getScriptCmdCompArg2ImmediateValue(DVDOID cmd) const
{
    const DVDScriptCommand* c = scriptCommandObj(cmd);
    return c ? c->getCompArg2ImmediateValue() : 0;
}

void DVDScriptCmdInterface::setScriptCmdCompArg2ImmediateValue(DVDOID cmd, uint16_t value)
{
    if (DVDScriptCommand* c = scriptCommandObj(cmd))
        c->setCompArg2ImmediateValue(value);
}

DVDOID DVDScriptCmdInterface::getScriptCmdCompArg2ItemID(DVDOID cmd) const
{
    const DVDScriptCommand* c = scriptCommandObj(cmd);
    const Tarnelobject* o = c ? c->getCompArg2Item() : nullptr;
    return o ? o->getID() : 0;
}

void DVDScriptCmdInterface::setScriptCmdCompArg2ItemID(DVDOID cmd, DVDOID target)
{
    if (DVDScriptCommand* c = scriptCommandObj(cmd))
        c->setCompArg2ItemWithTarget(getDataObject(target));
}

uint8_t DVDScriptCmdInterface::getScriptCmdGotoTarget(DVDOID cmd) const
{
    const DVDScriptCommand* c = scriptCommandObj(cmd);
    return c ? c->getGotoTarget() : 0;
}

void DVDScriptCmdInterface::setScriptCmdGotoTarget(DVDOID cmd, uint8_t target)
{
    if (DVDScriptCommand* c = scriptCommandObj(cmd))
        c->setGotoTarget(target);
}

bool DVDScriptCmdInterface::getScriptCmdSubtitleEnabled(DVDOID cmd) const
{
    const DVDScriptCommand* c = scriptCommandObj(cmd);
    return c ? c->getSubtitleEnabled() : false;
}

void DVDScriptCmdInterface::setScriptCmdSubtitleEnabled(DVDOID cmd, bool value)
{
    if (DVDScriptCommand* c = scriptCommandObj(cmd))
        c->setSubtitleEnabledWithValue(value);
}

uint16_t DVDScriptCmdInterface::getScriptCmdSubtitleValue(DVDOID cmd) const
{
    const DVDScriptCommand* c = scriptCommandObj(cmd);
    return c ? c->getSubtitleValue() : 0;
}

void DVDScriptCmdInterface::setScriptCmdSubtitleValue(DVDOID cmd, uint16_t value)
{
    if (DVDScriptCommand* c = scriptCommandObj(cmd))
        c->setSubtitleValue(value);
}

uint16_t DVDScriptCmdInterface::getScriptCmdSubtitleStream(DVDOID cmd) const
{
    const DVDScriptCommand* c = scriptCommandObj(cmd);
    return c ? c->getSubtitleStream() : 0;
}

void DVDScriptCmdInterface::setScriptCmdSubtitleStream(DVDOID cmd, uint16_t value)
{
    if (DVDScriptCommand* c = scriptCommandObj(cmd))
        c->setSubtitleStreamWithValue(value);
}

bool DVDScriptCmdInterface::getScriptCmdSubtitleVisible(DVDOID cmd) const
{
    const DVDScriptCommand* c = scriptCommandObj(cmd);
    return c ? c->getSubtitleVisible() : false;
}

void DVDScriptCmdInterface::setScriptCmdSubtitleVisible(DVDOID cmd, bool value)
{
    if (DVDScriptCommand* c = scriptCommandObj(cmd))
        c->setSubtitleVisibleWithValue(value);
}

DVDOID DVDScriptCmdInterface::getScriptCmdSubtitleGPRMValue(DVDOID cmd) const
{
    const DVDScriptCommand* c = scriptCommandObj(cmd);
    const Tarnelobject* o = c ? c->getSubtitleGPRMValue() : nullptr;
    return o ? o->getID() : 0;
}

void DVDScriptCmdInterface::setScriptCmdSubtitleGPRMValue(DVDOID cmd, DVDOID value)
{
    if (DVDScriptCommand* c = scriptCommandObj(cmd))
        c->setSubtitleGPRMValue(getDataObject(value));
}

bool DVDScriptCmdInterface::getScriptCmdSytemImmediate(DVDOID cmd) const
{
    const DVDScriptCommand* c = scriptCommandObj(cmd);
    return c ? c->getSytemImmediate() : false;
}

void DVDScriptCmdInterface::setScriptCmdSytemImmediate(DVDOID cmd, bool value)
{
    if (DVDScriptCommand* c = scriptCommandObj(cmd))
        c->setSytemImmediateWithValue(value);
}

bool DVDScriptCmdInterface::getScriptCmdAudioEnabled(DVDOID cmd) const
{
    const DVDScriptCommand* c = scriptCommandObj(cmd);
    return c ? c->getAudioEnabled() : false;
}

void DVDScriptCmdInterface::setScriptCmdAudioEnabled(DVDOID cmd, bool value)
{
    if (DVDScriptCommand* c = scriptCommandObj(cmd))
        c->setAudioEnabledWithValue(value);
}

DVDOID DVDScriptCmdInterface::getScriptCmdJumpTarget(DVDOID cmd) const
{
    const DVDScriptCommand* c = scriptCommandObj(cmd);
    const Tarnelobject* o = c ? c->getJumpTarget() : nullptr;
    return o ? o->getID() : 0;
}

void DVDScriptCmdInterface::setScriptCmdJumpTarget(DVDOID cmd, DVDOID target)
{
    if (DVDScriptCommand* c = scriptCommandObj(cmd))
        c->setJumpTarget(getDataObject(target));
}

uint16_t DVDScriptCmdInterface::getScriptCmdAudioValue(DVDOID cmd) const
{
    const DVDScriptCommand* c = scriptCommandObj(cmd);
    return c ? c->getAudioValue() : 0;
}

void DVDScriptCmdInterface::setScriptCmdAudioValue(DVDOID cmd, uint16_t value)
{
    if (DVDScriptCommand* c = scriptCommandObj(cmd))
        c->setAudioValue(value);
}

DVDOID DVDScriptCmdInterface::getScriptCmdAudioGPRMValue(DVDOID cmd) const
{
    const DVDScriptCommand* c = scriptCommandObj(cmd);
    const Tarnelobject* o = c ? c->getAudioGPRMValue() : nullptr;
    return o ? o->getID() : 0;
}

void DVDScriptCmdInterface::setScriptCmdAudioGPRMValue(DVDOID cmd, DVDOID value)
{
    if (DVDScriptCommand* c = scriptCommandObj(cmd))
        c->setAudioGPRMValue(getDataObject(value));
}

bool DVDScriptCmdInterface::getScriptCmdAngleEnabled(DVDOID cmd) const
{
    const DVDScriptCommand* c = scriptCommandObj(cmd);
    return c ? c->getAngleEnabled() : false;
}

void DVDScriptCmdInterface::setScriptCmdAngleEnabled(DVDOID cmd, bool value)
{
    if (DVDScriptCommand* c = scriptCommandObj(cmd))
        c->setAngleEnabledWithValue(value);
}

uint16_t DVDScriptCmdInterface::getScriptCmdAngleValue(DVDOID cmd) const
{
    const DVDScriptCommand* c = scriptCommandObj(cmd);
    return c ? c->getAngleValue() : 0;
}

void DVDScriptCmdInterface::setScriptCmdAngleValue(DVDOID cmd, uint16_t value)
{
    if (DVDScriptCommand* c = scriptCommandObj(cmd))
        c->setAngleValue(value);
}

DVDOID DVDScriptCmdInterface::getScriptCmdAngleGPRMValue(DVDOID cmd) const
{
    const DVDScriptCommand* c = scriptCommandObj(cmd);
    const Tarnelobject* o = c ? c->getAngleGPRMValue() : nullptr;
    return o ? o->getID() : 0;
}

void DVDScriptCmdInterface::setScriptCmdAngleGPRMValue(DVDOID cmd, DVDOID value)
{
    if (DVDScriptCommand* c = scriptCommandObj(cmd))
        c->setAngleGPRMValue(getDataObject(value));
}

bool DVDScriptCmdInterface::getScriptCmdTargetGPRMBased(DVDOID cmd) const
{
    const DVDScriptCommand* c = scriptCommandObj(cmd);
    return c ? c->getTargetGPRMBased() : false;
}

void DVDScriptCmdInterface::setScriptCmdTargetGPRMBased(DVDOID cmd, bool value)
{
    if (DVDScriptCommand* c = scriptCommandObj(cmd))
        c->setTargetGPRMBasedWithValue(value);
}

bool DVDScriptCmdInterface::getScriptCmdTargetIsLoop(DVDOID cmd) const
{
    const DVDScriptCommand* c = scriptCommandObj(cmd);
    return c ? c->getTargetIsLoop() : false;
}

void DVDScriptCmdInterface::setScriptCmdTargetIsLoop(DVDOID cmd, bool value)
{
    if (DVDScriptCommand* c = scriptCommandObj(cmd))
        c->setTargetIsLoopWithValue(value);
}

uint8_t DVDScriptCmdInterface::getScriptCmdTargetButtonIndex(DVDOID cmd) const
{
    const DVDScriptCommand* c = scriptCommandObj(cmd);
    return c ? c->getTargetButtonIndex() : 0;
}

void DVDScriptCmdInterface::setScriptCmdTargetButtonIndex(DVDOID cmd, uint8_t target)
{
    if (DVDScriptCommand* c = scriptCommandObj(cmd))
        c->setTargetButtonIndex(target);
}

bool DVDScriptCmdInterface::getScriptCmdCounterMode(DVDOID cmd) const
{
    const DVDScriptCommand* c = scriptCommandObj(cmd);
    return c ? c->getCounterMode() : false;
}

void DVDScriptCmdInterface::setScriptCmdCounterMode(DVDOID cmd, bool value)
{
    if (DVDScriptCommand* c = scriptCommandObj(cmd))
        c->setCounterModeWithValue(value);
}

uint8_t DVDScriptCmdInterface::getScriptCmdParentalLevel(DVDOID cmd) const
{
    const DVDScriptCommand* c = scriptCommandObj(cmd);
    return c ? c->getParentalLevel() : 0;
}

void DVDScriptCmdInterface::setScriptCmdParentalLevel(DVDOID cmd, uint8_t level)
{
    if (DVDScriptCommand* c = scriptCommandObj(cmd))
        c->setParentalLevel(level);
}

// ---- Text ----

QString DVDScriptCmdInterface::shown(DVDOID cmd, const char* pname) const
{
    return getSelectedStringOfSingleChoiceProperty(cmd, QString::fromLatin1(pname));
}

namespace {
QString immediateText(uint16_t value, bool hex)
{
    return hex ? QStringLiteral("$") + QString::number(value, 16) : QString::number(value);
}
} // namespace

QString DVDScriptCmdInterface::getStringForCommand(DVDOID cmd, bool hexValue) const
{
    if (!scriptCommandObj(cmd))
        return QString();
    const uint32_t type = uint32_t(getScriptCmdType(cmd));
    const bool conditional = getScriptCmdIsCompare(cmd);
    if (type > DVDScriptCommand::kJumpIndirect)
        return QString();

    QString text;
    switch (type) {
    case DVDScriptCommand::kNop:
        // Printed without its condition, even when it has one.
        return shown(cmd, "CommandType");
    case DVDScriptCommand::kJump: {
        text = shown(cmd, "CommandType") + QLatin1Char(' ') + shown(cmd, "ScriptTarget");
        const int32_t targetClass = getClassID(getScriptCmdJumpTarget(cmd));
        if (getScriptCmdTargetIsLoop(cmd) && (targetClass == eDVDButton_CLASSID || targetClass == eDVDMenu_CLASSID))
            text += QStringLiteral("(Loop)");
        if (getScriptCmdTargetGPRMBased(cmd))
            text += QStringLiteral(" [") + shown(cmd, "Argument1") + QStringLiteral("] ");
        break;
    }
    case DVDScriptCommand::kSetGPRM:
        text = shown(cmd, "OperatorType") + QLatin1Char(' ') + shown(cmd, "Argument1");
        switch (getScriptCmdArg2Type(cmd)) {
        case DVDScriptCommand::kArgGPRM: text += QStringLiteral(", ") + shown(cmd, "Script2ndArgumentGPRMRegister"); break;
        case DVDScriptCommand::kArgSPRM: text += QStringLiteral(", ") + shown(cmd, "Script2ndArgumentSPRMRegister"); break;
        case DVDScriptCommand::kArgImmediate:
            text += QStringLiteral(", ") + immediateText(getScriptCmdArg2ImmediateValue(cmd), hexValue);
            break;
        case DVDScriptCommand::kArgJumpTarget: text += QStringLiteral(", ") + shown(cmd, "Script2ndArgumentItemID"); break;
        case DVDScriptCommand::kArgSpecial: text += QStringLiteral(", ") + shown(cmd, "Script2ndArgumentSpecialValue"); break;
        default: break;
        }
        break;
    case DVDScriptCommand::kGoto:
        text = QStringLiteral("Goto ") + QString::number(getScriptCmdGotoTarget(cmd));
        break;
    case DVDScriptCommand::kSetSystemStream: {
        text = shown(cmd, "CommandType");
        const bool immediate = getScriptCmdSytemImmediate(cmd);
        if (getScriptCmdAudioEnabled(cmd))
            text += QStringLiteral(" Au(") + shown(cmd, immediate ? "AudioValue" : "AudioGPRM") + QLatin1Char(')');
        if (getScriptCmdSubtitleEnabled(cmd)) {
            text += QStringLiteral(" St(") + shown(cmd, immediate ? "SubtitleValue" : "SubtitleGPRM") + QLatin1Char(')');
            if (immediate)
                text += getScriptCmdSubtitleVisible(cmd) ? QStringLiteral(" (On)") : QStringLiteral(" (Off)");
        }
        if (getScriptCmdAngleEnabled(cmd))
            text += QStringLiteral(" An(") + shown(cmd, immediate ? "AngleValue" : "AngleGPRM") + QLatin1Char(')');
        break;
    }
    case DVDScriptCommand::kResume:
        text = shown(cmd, "CommandType") + QLatin1Char(' ');
        break;
    case DVDScriptCommand::kGPRMMode:
        text = shown(cmd, "CommandType") + QLatin1Char(' ') + shown(cmd, "Argument1") + QLatin1Char(' ') +
               (getScriptCmdCounterMode(cmd) ? QStringLiteral("To Counter") : QStringLiteral("To Register"));
        break;
    case DVDScriptCommand::kExit:
    case DVDScriptCommand::kExitPreScript:
        text = shown(cmd, "CommandType");
        break;
    case DVDScriptCommand::kJumpIndirect:
        text = shown(cmd, "CommandType") + QLatin1Char(' ') + shown(cmd, "Argument1");
        break;
    default:
        break;
    }
    if (conditional)
        text += getCompareString(cmd, hexValue);
    return text;
}

QString DVDScriptCmdInterface::getCompareString(DVDOID cmd, bool hexValue) const
{
    QString text;
    text.reserve(64);
    text += QStringLiteral(" if (") + shown(cmd, "CompareArgument1") + QLatin1Char(' ') +
            shown(cmd, "CompareOperatorType") + QLatin1Char(' ');
    switch (getScriptCmdCompArg2Type(cmd)) {
    case DVDScriptCommand::kArgGPRM: text += shown(cmd, "Script2ndCompareArgumentGPRMRegister") + QLatin1Char(')'); break;
    case DVDScriptCommand::kArgSPRM: text += shown(cmd, "Script2ndCompareArgumentSPRMRegister") + QLatin1Char(')'); break;
    case DVDScriptCommand::kArgImmediate:
        text += immediateText(getScriptCmdCompArg2ImmediateValue(cmd), hexValue) + QLatin1Char(')');
        break;
    case DVDScriptCommand::kArgJumpTarget: text += shown(cmd, "Script2ndCompareArgumentItemID") + QLatin1Char(')'); break;
    case DVDScriptCommand::kArgSpecial: text += shown(cmd, "Script2ndCompareArgumentSpecialValue") + QLatin1Char(')'); break;
    default: break;
    }
    return text;
}

#include "Simulator/SimulatorLog.h"

#include "DataObjects/DVDChoiceList.h"
#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/adapter/DVDDialogManagerInterface.h"
#include "DataObjects/adapter/DVDPreConditionInterface.h"
#include "DataObjects/adapter/DVDRegisterInterface.h"
#include "DataObjects/adapter/DVDScriptCmdInterface.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/Bundle.h"
#include "Runtime/Format.h"
#include "Simulator/SimulatorRegisterCell.h"

using Platform::stringWithFormat;

QString SimulatorLocalizedString(const QString& key)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane")).localizedString(key, QString(), QStringLiteral("Simulator"));
}

namespace {
QString text(const char* key)
{
    return SimulatorLocalizedString(QString::fromUtf8(key));
}

// The remote-control actions, by code.
const char* const kUserActions[] = {"Play",
                                    "Pause",
                                    "Stop",
                                    "System initialization",
                                    "Track end",
                                    "Track start",
                                    "Next chapter",
                                    "Previous chapter",
                                    "Force subtitle display on",
                                    "Force subtitle display off",
                                    "Menu",
                                    "Title",
                                    "Return",
                                    "Audio menu",
                                    "Subtitle menu",
                                    "Angle menu",
                                    "Enter",
                                    "Chapter"};
} // namespace

SimulatorLog::SimulatorLog(DVDProject* project) : _project(project) {}

void SimulatorLog::log(const QString& line, int32_t flag) const
{
    if (m_sink) {
        m_sink(line, flag);
        return;
    }
    DVDDialogManagerInterface::sendLogStringForProject(line, _project, kSimulationLog, flag);
}

DVDOID SimulatorLog::enclosingObject(DVDOID oid) const
{
    const MethodsFromInterfaceLayer ui(*_project);
    switch (ui.getClassID(oid)) {
    case eDVDButton_CLASSID: return ui.getParentIDOfType(oid, eDVDMenu_CLASSID);
    case eDVDMarker_CLASSID: return ui.getParentIDOfType(oid, eDVDTrack_CLASSID);
    case eDVDStoryEntry_CLASSID: return ui.getParentIDOfType(oid, eDVDStory_CLASSID);
    default: return 0;
    }
}

QString SimulatorLog::_objectName(DVDOID oid) const
{
    if (!_project) {
        TSAssert(_project);
        return QString();
    }
    const MethodsFromInterfaceLayer ui(*_project);
    const DVDOID parent = enclosingObject(oid);
    if (parent && isValidOID(parent))
        return stringWithFormat(QStringLiteral("%@ - %@"), ui.getPropertyName(parent), ui.getPropertyName(oid));
    return ui.getPropertyName(oid);
}

QString SimulatorLog::_objectType(DVDOID oid) const
{
    if (!_project) {
        TSAssert(_project);
        return QString();
    }
    const MethodsFromInterfaceLayer ui(*_project);
    const DVDOID parent = enclosingObject(oid);
    return ui.getPropertyObjectTypeName(parent && isValidOID(parent) ? parent : oid);
}

QString SimulatorLog::_objectTypeAndName(DVDOID oid) const
{
    if (!_project) {
        TSAssert(_project);
        return QString();
    }
    return stringWithFormat(QStringLiteral("%@: %@"), _objectType(oid), _objectName(oid));
}

void SimulatorLog::sendBeginSimulationFrom(DVDOID oid, bool firstPlay)
{
    TSAssert(isValidOID(oid));
    log(firstPlay ? text("Beginning from first play target\n") : text("Beginning from user specified target\n"));
}

void SimulatorLog::sendEndSimulation()
{
    log(text("Simulation finished\n\n"));
}

void SimulatorLog::sendJumpToTarget(DVDOID oid)
{
    log(stringWithFormat(text("Jumping to %@\n"), _objectTypeAndName(oid)));
}

void SimulatorLog::sendUserDefaultButtonSelected(DVDOID button)
{
    log(stringWithFormat(text("Default button selected: %@\n"), _objectName(button)));
}

void SimulatorLog::sendUserButtonSelection(DVDOID button)
{
    log(stringWithFormat(text("User selected: %@\n"), _objectName(button)));
}

void SimulatorLog::sendUserButtonActivation(DVDOID button)
{
    log(stringWithFormat(text("User activated: %@\n"), _objectName(button)));
}

void SimulatorLog::sendAutoActionButtonActivated(DVDOID button)
{
    log(stringWithFormat(text("Auto action button activated: %@\n"), _objectName(button)));
}

void SimulatorLog::sendMarkerEndAction(uint64_t)
{
    log(text("Marker end action executed\n"));
}

void SimulatorLog::sendMenuTimerExpired()
{
    log(text("Menu timeout expired\n"));
}

void SimulatorLog::sendDisplayConditionEvaluated(DVDOID oid, uint64_t leftValue, bool display)
{
    log(stringWithFormat(text("Display condition evaluated to: %@\n"), display ? text("True") : text("False")));
    if (!_project)
        return;
    const DVDPreConditionInterface conditions(*_project);
    const uint64_t k = conditions.getPreCondition(oid);
    const uint64_t right = conditions.getPreConditionRightValue(oid);
    const auto choiceName = [&](const char* pname, uint64_t value) {
        const auto list = conditions.getChoiceListOfSingleChoiceProperty(oid, QString::fromUtf8(pname));
        if (!list)
            return QString();
        const uint32_t at = list->findValue(value);
        return at == DVDChoiceList::POS_NOTFOUND ? QString() : list->getItemName(at);
    };
    QString left, rightText;
    if (k > 12) {
        left = choiceName("DisplayCondition", k);
        rightText = stringWithFormat(QStringLiteral("%d"), int32_t(right));
    } else if (k <= 2) {
        left = choiceName("MenuLanguage", leftValue);
        rightText = choiceName("MenuLanguage", right);
    } else if (k == 5) {
        left = leftValue ? QStringLiteral("16:9") : QStringLiteral("4:3");
        rightText = QStringLiteral("16:9");
    } else if (k == 9) {
        left = choiceName("PlayerRegionCode", leftValue);
        rightText = choiceName("PlayerRegionCode", right);
    } else if (k == 10) {
        left = choiceName("ParentalLevelCond", leftValue);
        rightText = choiceName("ParentalLevelCond", right);
    } else {
        left = stringWithFormat(QStringLiteral("%d"), int32_t(leftValue));
        rightText = stringWithFormat(QStringLiteral("%d"), int32_t(right));
    }
    const QString op = choiceName("CompareOperator", uint64_t(conditions.getPreConditionCompareOperator(oid)));
    log(stringWithFormat(QStringLiteral("%@ (%@) %@ %@"), conditions.getPreConditionPropertyName(oid), left, op,
                         rightText));
}

void SimulatorLog::sendSPRMRegisterChange(uint32_t n, uint16_t)
{
    if (_registers.isEmpty())
        TSAssert(!_registers.isEmpty());
    // Rows come from a resource: a number without a row is reported, never looked up.
    if (n >= uint32_t(_registers.size()) || !_registers[n]) {
        TSLog(QStringLiteral("VEZI_Simulator"), 0, QStringLiteral("No register row for SPRM %d"), n);
        return;
    }
    const SimulatorRegisterCell& row = *_registers[n];
    log(stringWithFormat(text("%@ (%@) register changed: %d\n"), row.genericName(), row.displayName(),
                         uint32_t(row.value())));
}

void SimulatorLog::sendGPRMRegisterDidChange(DVDOID cell, uint16_t value)
{
    if (!_project) {
        TSAssert(_project);
        return;
    }
    const DVDRegisterInterface registers(*_project);
    const QString generic = registers.getGenericCellName_OID(cell);
    const QString name = registers.getRegisterCellName_OID(cell);
    const QString format = name == generic ? text("GPRMValueDidChangeGenericLogMessage")
                                           : text("GPRMValueDidChangeLogMessage");
    log(stringWithFormat(format, generic, uint32_t(value), name));
}

void SimulatorLog::sendStreamChanged(int32_t streamType, int32_t number)
{
    QString kind;
    switch (streamType) {
    case 0: kind = text("Video"); break;
    case 1: kind = text("Audio"); break;
    case 2: kind = text("Subtitle"); break;
    default: kind = QString(""); break;
    }
    log(stringWithFormat(text("%@ changed to stream %d\n"), kind, int32_t(int16_t(number))));
}

void SimulatorLog::sendUserAction(uint32_t code)
{
    QString line = text("User action");
    if (code < std::size(kUserActions))
        line += SimulatorLocalizedString(QString::fromUtf8(kUserActions[code]));
    log(line);
}

void SimulatorLog::sendScriptExecution(DVDOID script, bool prescript)
{
    log(stringWithFormat(prescript ? text("Executing Pre-Script") : text("Executing Script"), _objectName(script)));
}

void SimulatorLog::sendScriptCommand(DVDOID command, uint32_t index)
{
    const QString line = _project ? DVDScriptCmdInterface(*_project).getStringForCommand(command, false) : QString();
    log(stringWithFormat(text("%d  %@\n"), uint32_t(uint16_t(index + 1)), line));
}

void SimulatorLog::sendIllegalTransitionIgnored()
{
    log(text("Illegal Transition ignored\n"), kWarning);
}

void SimulatorLog::sendWebLinkRefused(const QString& url)
{
    log(stringWithFormat(text("Web link refused: %@\n"), url), kWarning);
}

void SimulatorLog::sendScriptProblem(const QString& key, DVDOID script, uint32_t line, int32_t flag)
{
    log(stringWithFormat(SimulatorLocalizedString(key), _objectName(script), line), flag);
}

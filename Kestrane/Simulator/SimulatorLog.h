// SimulatorLog: turns each report of the simulated player (starts and ends, jumps, buttons, menu
// timers, display conditions, register and stream changes, remote-control actions, scripts and
// their commands) into one line of the project log's simulation channel. Texts are keys of the
// string table "Simulator" of the Kestrane bundle. It keeps no history.
//
//   auto log = std::make_shared<SimulatorLog>(project);
//   log->sendBeginSimulationFrom(firstPlayID, true);   // "Beginning from first play target"
//   log->sendScriptCommand(commandID, 0);              // "1  Set GPRM 0 mov 5"
//
// Main thread only.
#pragma once

#include "DataObjects/DVDObjectID.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class DVDProject;
class SimulatorRegisterCell;

class SimulatorLog {
public:
    // The project log's simulation channel, and the line kinds it shows.
    static constexpr int32_t kSimulationLog = 3;
    enum LineFlag : int32_t { kPlain = 0, kWarning = 1, kError = 2 };
    // Where lines go instead of the project log (tests); null restores the project log.
    using LineSink = std::function<void(const QString& line, int32_t flag)>;

    explicit SimulatorLog(DVDProject* project); // initWithProject:
    void setLineSink(LineSink sink) { m_sink = std::move(sink); }

    void setRegisterArray(const QList<std::shared_ptr<SimulatorRegisterCell>>& rows) { _registers = rows; }

    void sendBeginSimulationFrom(DVDOID oid, bool firstPlay);
    void sendEndSimulation();
    void sendJumpToTarget(DVDOID oid);
    void sendUserDefaultButtonSelected(DVDOID button);
    void sendUserButtonSelection(DVDOID button);
    void sendUserButtonActivation(DVDOID button);
    void sendAutoActionButtonActivated(DVDOID button);
    void sendMarkerEndAction(uint64_t endTarget);
    void sendMenuTimerExpired();
    void sendDisplayConditionEvaluated(DVDOID oid, uint64_t leftValue, bool display);
    void sendSPRMRegisterChange(uint32_t n, uint16_t value);
    void sendGPRMRegisterDidChange(DVDOID cell, uint16_t value);
    void sendStreamChanged(int32_t streamType, int32_t number);
    void sendUserAction(uint32_t code);
    void sendScriptExecution(DVDOID script, bool prescript);
    void sendScriptCommand(DVDOID command, uint32_t index);
    void sendIllegalTransitionIgnored();
    // A web link that is not opened: a file outside the disc's content, or not a web address.
    void sendWebLinkRefused(const QString& url);
    // A script the player cannot run as it stands, or a command it skips: one warning or error line.
    void sendScriptProblem(const QString& key, DVDOID script, uint32_t line, int32_t flag);

    QString _objectName(DVDOID oid) const;
    QString _objectType(DVDOID oid) const;
    QString _objectTypeAndName(DVDOID oid) const;

private:
    void log(const QString& text, int32_t flag = kPlain) const;
    DVDOID enclosingObject(DVDOID oid) const;

    DVDProject* _project;
    QList<std::shared_ptr<SimulatorRegisterCell>> _registers;
    LineSink m_sink;
};

// A text of the table "Simulator" (the key when the table has none).
QString SimulatorLocalizedString(const QString& key);

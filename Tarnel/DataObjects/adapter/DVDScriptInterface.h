// Scripts by id, for the script editor and the compilers: a script's name and its list of
// navigation commands (added, deleted and moved by message to the command folder, so each is one
// undo step). The commands' own fields are the script-command adapter's.
//
//   DVDScriptInterface scripts(*project);
//   const DVDOID command = scripts.newScriptCommand(scriptID, -1);
//   scripts.moveScriptCommand(scriptID, command, 0);
//
// A first id that names no script answers 0, false or none (indexes too) and changes nothing; an
// object of another class is reported as a failed assertion first. Main thread only.
#pragma once

#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"

class DVDScript;

class DVDScriptInterface : public MethodsFromInterfaceLayer {
public:
    using MethodsFromInterfaceLayer::MethodsFromInterfaceLayer;

    QString getScriptName(DVDOID script) const;
    void setScriptName(DVDOID script, const QString& name);
    // Scripts belong to no title set of their own: always 0, and the change does nothing.
    uint16_t getScriptTitleSetID(DVDOID script) const;
    void setScriptTitleSetID(DVDOID script, uint32_t titleID);
    uint32_t getNumScriptCommands(DVDOID script) const;
    DVDOID getScriptCommandID(DVDOID script, uint32_t index) const;
    int32_t getScriptCommandIndex(DVDOID script, DVDOID command) const;
    DVDOID getScriptCommandFolderID(DVDOID script) const;
    // Appended, then moved to index when 0 <= index < the number of commands.
    DVDOID newScriptCommand(DVDOID script, int32_t index);
    bool deleteScriptCommand(DVDOID script, DVDOID cmdID);
    // The command's former index; -1 (nothing moved) when the script or the command is missing or
    // the index lies outside 0 to the number of commands - 1.
    int32_t moveScriptCommand(DVDOID script, DVDOID cmdID, int32_t toIndex);

protected:
    DVDScript* scriptObj(DVDOID script) const;
};

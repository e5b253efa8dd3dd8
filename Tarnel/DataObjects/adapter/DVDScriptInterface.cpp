#include "DataObjects/adapter/DVDScriptInterface.h"
#include "DataObjects/adapter/DVDObjectIDs.h"

#include "DataObjects/Scripts/DVDScript.h"
#include "DataObjects/Scripts/DVDScriptCommand.h"

// The script's own operations do the work; these only resolve ids and answer ids.

#define SCRIPT_OR(id, fallback)                                                                                        \
    DVDScript* sc = scriptObj(id);                                                                                     \
    if (!sc)                                                                                                           \
        return fallback;

DVDScript* DVDScriptInterface::scriptObj(DVDOID script) const
{
    return objectOfClass<DVDScript>(script, "scriptObj");
}

QString DVDScriptInterface::getScriptName(DVDOID script) const
{
    SCRIPT_OR(script, QString());
    return sc->getScriptName();
}

void DVDScriptInterface::setScriptName(DVDOID script, const QString& name)
{
    SCRIPT_OR(script, );
    sc->setScriptName(name);
}

uint16_t DVDScriptInterface::getScriptTitleSetID(DVDOID script) const
{
    SCRIPT_OR(script, 0);
    return sc->getTitleSet();
}

void DVDScriptInterface::setScriptTitleSetID(DVDOID script, uint32_t titleID)
{
    SCRIPT_OR(script, );
    sc->setTitleSetWithTitle(titleID);
}

uint32_t DVDScriptInterface::getNumScriptCommands(DVDOID script) const
{
    SCRIPT_OR(script, 0);
    return sc->getNumCommands();
}

DVDOID DVDScriptInterface::getScriptCommandID(DVDOID script, uint32_t index) const
{
    SCRIPT_OR(script, 0);
    return index < sc->getNumCommands() ? idOf(sc->getCommandWithIndex(index)) : 0;
}

int32_t DVDScriptInterface::getScriptCommandIndex(DVDOID script, DVDOID command) const
{
    SCRIPT_OR(script, 0);
    return sc->getCommandIndex(dynamic_cast<DVDScriptCommand*>(getDataObject(command)));
}

DVDOID DVDScriptInterface::getScriptCommandFolderID(DVDOID script) const
{
    SCRIPT_OR(script, 0);
    return idOf(sc->getCommandFolder());
}

DVDOID DVDScriptInterface::newScriptCommand(DVDOID script, int32_t index)
{
    SCRIPT_OR(script, 0);
    return idOf(sc->newCommandWithIndex(index));
}

bool DVDScriptInterface::deleteScriptCommand(DVDOID script, DVDOID cmdID)
{
    SCRIPT_OR(script, false);
    auto* command = dynamic_cast<DVDScriptCommand*>(getDataObject(cmdID));
    return command && sc->deleteCommandWithCmd(command);
}

int32_t DVDScriptInterface::moveScriptCommand(DVDOID script, DVDOID cmdID, int32_t toIndex)
{
    SCRIPT_OR(script, -1);
    auto* command = dynamic_cast<DVDScriptCommand*>(getDataObject(cmdID));
    if (!command || !sc->getCommandFolder())
        return -1;
    return sc->moveCommandWithCmd(command, toIndex);
}

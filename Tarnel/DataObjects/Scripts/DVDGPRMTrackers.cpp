#include "DataObjects/Scripts/DVDGPRMTrackers.h"

#include "DataObjects/DVDChoiceProperty.h"
#include "DataObjects/DVDNumericProperty.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDProperty.h"
#include "DataObjects/DVDRegister.h"
#include "DataObjects/Scripts/DVDRegisterSet.h"
#include "DataObjects/Scripts/DVDScriptCommand.h"

namespace {
// The object the single-choice property numbered nr of object selects; none otherwise.
Tarnelobject* selectedObject(const Tarnelobject* object, int32_t nr)
{
    DVDProject* project = object ? object->getProject() : nullptr;
    const DVDProperty* p = object ? object->getPropertyByNameNr(Tarnelobject::kInspectList, nr) : nullptr;
    if (!project || !p || p->getPropertyType() != PROPERTYTYPE_SINGLECHOICE)
        return nullptr;
    const DVDOID oid = p->currentValueForMessage().toULongLong();
    return isValidOID(oid) ? project->getObjectByID(oid) : nullptr;
}

DVDRegisterSet* registerSetOf(const DVDProject* project)
{
    return project ? dynamic_cast<DVDRegisterSet*>(project->getDiskFolder(eDVDRegisterSet_CLASSID)) : nullptr;
}
} // namespace

// ---- Usage of "DisplayCondition" ----

void DVDPropertyTracker_GPRMUsage::propertyWillChange(DVDProperty* property)
{
    if (property && _isGPRMProperty(property->getPropertyNameNumber()))
        _releaseGPRMUsage();
}

void DVDPropertyTracker_GPRMUsage::propertyDidChange(DVDProperty* property)
{
    if (property && _isGPRMProperty(property->getPropertyNameNumber()))
        _lockGPRMUsage();
}

QSet<DVDRegisterCell*> DVDPropertyTracker_GPRMUsage::usedCells()
{
    QSet<DVDRegisterCell*> cells;
    _addUsedRegistersCellsToSet(cells);
    return cells;
}

void DVDPropertyTracker_GPRMUsage::_lockGPRMUsage()
{
    for (DVDRegisterCell* cell : usedCells())
        cell->addObjectToUsageList(object());
}

void DVDPropertyTracker_GPRMUsage::_releaseGPRMUsage()
{
    // Every cell of the set lets go of the object, not only those it names now: a cell named
    // before a change that bypassed the trackers (a file read, an undo) is released all the same.
    if (DVDRegisterSet* set = registerSetOf(project())) {
        set->removeUserFromAllCells(object());
        return;
    }
    for (DVDRegisterCell* cell : usedCells())
        cell->removeObjectFromUsageList(object());
}

void DVDPropertyTracker_GPRMUsage::_addUsedRegistersCellsToSet(QSet<DVDRegisterCell*>& cells)
{
    if (auto* cell = dynamic_cast<DVDRegisterCell*>(selectedObject(object(), kDisplayConditionNr)))
        cells.insert(cell);
}

// ---- Usage of a script command ----

bool DVDPropertyTracker_GPRMScriptCommandUsage::_isGPRMProperty(int32_t nr) const
{
    switch (nr) {
    case 293: case 297: case 298: case 300: case 302: case 303: case 305: case 306: case 308: case 309:
    case 310: case 312: case 359: case 361: case 364: case 366:
        return true;
    default:
        return DVDPropertyTracker_GPRMUsage::_isGPRMProperty(nr);
    }
}

void DVDPropertyTracker_GPRMScriptCommandUsage::_addUsedRegistersCellsToSet(QSet<DVDRegisterCell*>& cells)
{
    DVDPropertyTracker_GPRMUsage::_addUsedRegistersCellsToSet(cells);
    auto* c = dynamic_cast<DVDScriptCommand*>(object());
    if (!c)
        return;
    using C = DVDScriptCommand;
    const int32_t type = c->getType();
    if (type == C::kSetGPRM || type == C::kGPRMMode || type == C::kJumpIndirect ||
        (type == C::kJump && c->getTargetGPRMBased()))
        _addRegisterCell(c->getArg1(), cells, C::kArgument1Nr);
    if (type == C::kSetGPRM && c->getArg2Type() == C::kArgGPRM)
        _addRegisterCell(c->getArg2GPRMValue(), cells, 361);
    if (type == C::kSetSystemStream && !c->getSytemImmediate()) {
        if (c->getSubtitleEnabled())
            _addRegisterCell(c->getSubtitleGPRMValue(), cells, 302);
        if (c->getAudioEnabled())
            _addRegisterCell(c->getAudioGPRMValue(), cells, 305);
        if (c->getAngleEnabled())
            _addRegisterCell(c->getAngleGPRMValue(), cells, 308);
    }
    if (type != C::kNop && c->getIsCompare()) {
        _addRegisterCell(c->getCompArg1(), cells, C::kCompareArgument1Nr);
        if (c->getCompArg2Type() == C::kArgGPRM)
            _addRegisterCell(c->getCompArg2GPRMValue(), cells, 366);
    }
}

void DVDPropertyTracker_GPRMScriptCommandUsage::_addRegisterCell(Tarnelobject* cell, QSet<DVDRegisterCell*>& cells,
                                                                 int32_t nameNumber)
{
    DVDRegisterSet* set = registerSetOf(project());
    if (set && !set->isValidRegisterCell(cell ? cell->getID() : 0)) {
        const DVDOID first = project()->getRegisterCellOID(0, 0);
        cell = first ? project()->getObjectByID(first) : nullptr;
        if (auto* c = dynamic_cast<DVDScriptCommand*>(object()); c && first)
            c->setCellPropertyQuietly(nameNumber, first);
    }
    if (auto* registerCell = dynamic_cast<DVDRegisterCell*>(cell))
        cells.insert(registerCell);
}

// ---- Width of a cell operand ----

void DVDPropertyTracker_GPRMSizeChange::propertyDidChange(DVDProperty* property)
{
    if (!property || property->getPropertyNameNumber() != mGPRMPropertyNr)
        return;
    const auto* cell = dynamic_cast<const DVDRegisterCell*>(selectedObject(object(), mGPRMPropertyNr));
    auto* slave = dynamic_cast<DVDNumericProperty<uint32_t, PROPERTYTYPE_UINTEGER>*>(
        object()->getPropertyByNameNr(Tarnelobject::kInspectList, mSlavePropertyNr));
    if (!cell || !slave)
        return;
    const uint32_t bits = cell->getRegisterCellWidth();
    if (bits == 0 || bits > 16)
        return;
    slave->setMax((1u << bits) - 1, object());
}

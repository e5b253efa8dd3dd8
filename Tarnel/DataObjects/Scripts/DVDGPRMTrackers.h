// Trackers that keep the usage lists of register cells and the width limits of register operands
// in step with the objects that name cells.
//
// DVDPropertyTracker_GPRMUsage (menus, tracks, stories): the cell of "DisplayCondition" counts as
// used. DVDPropertyTracker_GPRMScriptCommandUsage (script commands) adds the cells the command's
// kind reads; a cell that is no longer part of the register set is replaced by register 0, cell 0
// (written into the command) before it is counted. Both release the object's usage before a
// watched property changes and lock it again afterwards.
//
// DVDPropertyTracker_GPRMSizeChange binds a cell property to a value property: after the cell
// changes, the value's maximum becomes 2^width - 1.
#pragma once

#include "DataObjects/DVDPropertyTracker.h"

#include <QSet>

class DVDRegisterCell;

class DVDPropertyTracker_GPRMUsage : public DVDPropertyTracker {
public:
    static constexpr int32_t kDisplayConditionNr = 380;

    using DVDPropertyTracker::DVDPropertyTracker;
    void propertyWillChange(DVDProperty* property) override;
    void propertyDidChange(DVDProperty* property) override;

    // Adds the object to (removes it from) the usage list of each cell it uses now.
    void _lockGPRMUsage();
    void _releaseGPRMUsage();
    // The cells the object uses now.
    QSet<DVDRegisterCell*> usedCells();

protected:
    virtual bool _isGPRMProperty(int32_t nameNumber) const { return nameNumber == kDisplayConditionNr; }
    virtual void _addUsedRegistersCellsToSet(QSet<DVDRegisterCell*>& cells);
};

class DVDPropertyTracker_GPRMScriptCommandUsage : public DVDPropertyTracker_GPRMUsage {
public:
    using DVDPropertyTracker_GPRMUsage::DVDPropertyTracker_GPRMUsage;

protected:
    bool _isGPRMProperty(int32_t nameNumber) const override;
    void _addUsedRegistersCellsToSet(QSet<DVDRegisterCell*>& cells) override;

private:
    // A dangling cell becomes register 0, cell 0, written into the property numbered nameNumber.
    void _addRegisterCell(Tarnelobject* cell, QSet<DVDRegisterCell*>& cells, int32_t nameNumber);
};

class DVDPropertyTracker_GPRMSizeChange : public DVDPropertyTracker {
public:
    DVDPropertyTracker_GPRMSizeChange(Tarnelobject* object, int32_t gprmPropertyNr, int32_t slavePropertyNr,
                                      DVDProject* project)
        : DVDPropertyTracker(object, project), mGPRMPropertyNr(gprmPropertyNr), mSlavePropertyNr(slavePropertyNr)
    {
    }
    void propertyDidChange(DVDProperty* property) override;

private:
    // By number: the properties are looked up on the object when needed.
    int32_t mGPRMPropertyNr;
    int32_t mSlavePropertyNr;
};

// DVDRegisterSet: the disc's eight general registers (children "Register0" … "Register7", numbered
// by their position). It names and checks cell ids, finds cells by name, answers whether a register
// may be divided into cells, and keeps at least one register whole: while exactly one register is
// undivided the set stands in the usage list of that register's cell, so the register counts as in
// use and refuses a new width.
//
// DVDPropertyTracker_Validate16BitGPRM is a tracker of every script command: when a command's kind
// changes to one that needs whole 16-bit registers, it moves the command's register operands that
// name narrower cells to the first undivided register.
#pragma once

#include "DataObjects/DVDPropertyTracker.h"
#include "DataObjects/DVDRegister.h"

class DVDRegisterSet : public Tarnelobject, public DVDRegisterSetP {
public:
    static constexpr uint32_t kNumRegisters = 8;

    static std::shared_ptr<DVDRegisterSet> createRegisterSet(DVDProject* project, const QString& name,
                                                             Tarnelobject* parent);
    bool init(DVDProject* project, const QString& name, Tarnelobject* parent);
    ~DVDRegisterSet() override;

    int32_t getClassID() const override { return eDVDRegisterSet_CLASSID; }
    QString getBaseName() const override { return QStringLiteral("RegisterSet"); }
    QString archiveClassName() const override { return QStringLiteral("DVDRegisterSet"); }

    // ---- Cell ids (width << 16 | register << 8 | position) ----
    // Stores the three parts (each pointer optional, always written) and answers whether position
    // <= 15, register <= 7 and the width is 1, 2, 4, 8 or 16. Position + width is not checked.
    static bool getRegisterCellParts(uint32_t cellID, uint32_t* regNr, uint32_t* cellPos, uint32_t* cellWidth);
    static uint32_t getRegisterNrOFCell(uint32_t cellID) { return (cellID >> 8) & 0xFF; }

    DVDRegister* getRegister(uint32_t regNr) const;
    // False above 7; whether a cell of the register is in use.
    bool isRegisterInUse(uint32_t regNr) const;
    // False for an invalid id; the register's current cell at position / width.
    bool isRegisterCellInUse(uint32_t cellID) const;
    bool isRegisterCellInUseOID(DVDOID cell) const;
    // Another register is whole and this one is not in use.
    bool canPartitionRegister(uint32_t regNr) const;
    // A live cell of the tree: the object exists and has a parent.
    bool isValidRegisterCell(DVDOID cell) const;
    // The first cell with that name, registers 7 down to 0; 0 when none.
    DVDOID findRegisterCellByName(const QString& name) const;
    // The cell of the first undivided register (registers in order); none when every register is divided.
    DVDRegisterCell* firstNonPartitionedCell() const;
    // The cell held in use to keep its register whole; none while two or more registers are whole.
    DVDRegisterCell* lastUnpartitionedCell() const;

    // Takes the user out of the usage list of every cell of the set.
    void removeUserFromAllCells(const void* user) const;

    void registerWasPartitioned(DVDRegister* reg) override;
    void _setLastUnpartitionedRegister(DVDRegister* reg);

    bool postProcess() override;
    void deleteRecursive() override;
    void unRegister() override;

private:
    // Drops the protection (the cell leaves nothing behind in a usage list).
    void destruct();

    // By id: a cell dropped with its register (a file read over the set) is simply gone.
    DVDOID m_lastUnpartitionedCell = 0;
};

// Whether the object is a register cell of width 16.
bool notPartitioned(const Tarnelobject* object);

class DVDPropertyTracker_Validate16BitGPRM : public DVDPropertyTracker {
public:
    using DVDPropertyTracker::DVDPropertyTracker;
    void propertyDidChange(DVDProperty* property) override;
    DVDRegisterCell* _firstNonPartitionedRegister() const;
};

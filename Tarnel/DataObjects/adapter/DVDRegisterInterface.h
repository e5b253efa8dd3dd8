// The disc's general registers and their cells by number and id, for the script editor, the
// register-partitioning sheet, the simulator and the navigation command record: finding registers
// and cells, decoding cell ids, the generic cell names, and resetting, saving and loading the
// partitioning.
//
//   DVDRegisterInterface registers(*project);
//   const QString name = registers.getGenericCellName_OID(registers.getOIDofRegisterCell(2, 1)); // "GPRM 2-2"
//   if (registers.importRegisterPartitioningFromPath(path) == DVDRegisterInterface::kPartitionRegistersInUse) ...
//
// A cell id packs the cell's bit position in byte 0, the register number in byte 1 and the cell
// width in byte 2. Registers in use are never repartitioned: reset and import skip them and say so
// (kPartitionRegistersInUse) with their count and the first of them in the in-use report.
#pragma once

#include "DataObjects/adapter/DVDDiskInterface.h"

class DVDRegister;
class DVDRegisterCell;

class DVDRegisterInterface : public DVDDiskInterface {
public:
    using DVDDiskInterface::DVDDiskInterface;

    // Statuses of reset, export and import.
    enum PartitionStatus : int32_t {
        kPartitionDone = 0,
        kPartitionUnreadable = 2,       // export: not written; import: not a property-list dictionary
        kPartitionTooFewRegisters = 3,  // the file lists fewer registers than the disc has
        kPartitionMalformedEntry = 4,   // an entry whose cell count is not 1, 2, 4, 8 or 16; stops the import
        kPartitionRegistersInUse = 5,   // done, except for registers in use
    };

    // ---- Registers and cells by number ----
    DVDOID getOIDOfRegisterWithNumber(uint32_t n) const;
    uint32_t getNumOfRegisters() const;
    uint32_t getNumOfRegistersCells(uint32_t n) const;
    DVDOID getOIDofRegisterCell(uint32_t n, uint32_t cellNumber) const;
    uint32_t getCellID(uint32_t n, uint32_t cellNumber) const;
    // The cell at the id's register and cell number.
    DVDOID getOIDofRegisterCell(uint32_t cellID) const;
    QString getRegisterCellName_cellID(uint32_t cellID) const;
    // "GPRM <register>" for an undivided register, else "GPRM <register>-<cell number + 1>".
    QString getGenericCellName_OID(DVDOID cell) const;

    // ---- Cell ids ----
    static uint32_t getRegisterCellRegNr_cellID(uint32_t cellID) { return (cellID >> 8) & 0xFF; }
    static uint32_t getRegisterCellCellPos_cellID(uint32_t cellID) { return cellID & 0xFF; }
    static uint32_t getRegisterCellCellBits_cellID(uint32_t cellID) { return (cellID >> 16) & 0xFF; }
    // Position / width; an uneven position is reported (the quotient still answered), a width of 0
    // is reported and answers 0.
    static uint32_t getRegisterCellCellNr_cellID(uint32_t cellID);

    // ---- Partitioning ----
    // Every register back to one 16-bit cell.
    int32_t resetRegisterPartitioning();
    // An XML property list {"Version": 1.0, "Registers": [[cell names] per register]}, written
    // through a temporary file.
    int32_t exportRegisterPartitioningToPath(const QString& path) const;
    int32_t importRegisterPartitioningFromPath(const QString& path);
    // The in-use report of the last reset or import that met registers in use (process-wide).
    static void getInUseCount(int32_t* count, int32_t* firstUsedIndex);
    bool canPartitionRegisterWithNumber(uint32_t n) const;

    // ---- One cell by its object id ----
    QString getRegisterCellName_OID(DVDOID cell) const;
    uint32_t getRegisterCellID_OID(DVDOID cell) const;
    uint32_t getRegisterCellRegNr_OID(DVDOID cell) const;
    uint32_t getRegisterCellCellNr_OID(DVDOID cell) const;
    uint32_t getRegisterCellCellPos_OID(DVDOID cell) const;
    uint32_t getRegisterCellCellBits_OID(DVDOID cell) const;
    void setRegisterCellName_OID(DVDOID cell, const QString& name);
    bool isRegisterCellUsed_OID(DVDOID cell) const;

private:
    static void _setInUseCount(int32_t count, int32_t firstUsedIndex);
    DVDRegisterCell* registerCellObj(DVDOID cell) const;
    DVDRegister* registerObj(uint32_t n) const;
};

// General registers: the 16-bit player registers that navigation commands read and write, as data
// objects the author can name and divide into cells (flags, small counters).
//
// A DVDRegister is a folder of DVDRegisterCells; it is divided into 16, 8, 4, 2 or 1 cells of
// equal width (1, 2, 4, 8 or 16 bits). Cells are made and dropped only by changing the width; the
// generic child operations refuse. Each cell carries its id:
//     width << 16 | register number << 8 | position of its lowest bit
// (register 3 in 4-bit cells: 0x040300, 0x040304, 0x040308, 0x04030C; undivided: 0x100300).
//
// The register set of the disc (class id 20) holds the registers; it may take on DVDRegisterSetP to
// hear of partitions and to hold cells in use.
#pragma once

#include "DataObjects/DVDChoiceList.h"
#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/TarnelobjectArray.h"
#include "DataObjects/Serialize/DVDDataObjectTreeBuilder.h"

#include <QSet>

class DVDRegister;
class DVDRegisterCell;

// Posted (sender: the register as its DVDMessageClient) after every change of a register's width.
extern const QString DVDRegisterCellWidthDidChangeNotification;
// Posted (sender: the cell as its DVDMessageClient) after every change of a cell's users.
extern const QString DVDRegisterCellUsageDidChangeNotification;

// The disc's register set as the registers see it.
class DVDRegisterSetP {
public:
    virtual ~DVDRegisterSetP() = default;
    // A register of the set has a new set of cells.
    virtual void registerWasPartitioned(DVDRegister* reg) = 0;
};

// Whether an id is a cell id the player can address: position <= 15, register <= 7, a valid width.
bool DVDIsValidRegisterCellID(uint32_t cellID);
// "%d" in format replaced by the numbers in order ("%%" is a percent sign); nothing else is read.
QString DVDFormatNumbers(const QString& format, std::initializer_list<int> numbers);

class DVDRegisterCell : public Tarnelobject {
public:
    static constexpr int32_t kRegisterCellIDNr = 357;

    // A 16-bit cell at position 0.
    bool init(DVDProject* project, const QString& name, Tarnelobject* parent);
    // The id is the parent register's cellIDForCellNumber(cellNumber); width is not used.
    bool init(DVDProject* project, const QString& name, Tarnelobject* parent, uint32_t width, uint32_t cellNumber);

    int32_t getClassID() const override { return eDVDRegisterCell_CLASSID; }
    QString archiveClassName() const override { return QStringLiteral("DVDRegisterCell"); }

    uint32_t getRegisterCellID() const;
    uint32_t getRegisterCellWidth() const { return (getRegisterCellID() >> 16) & 0xFF; }
    uint32_t getRegisterCellPos() const { return getRegisterCellID() & 0xFF; }
    uint32_t getRegisterNr() const { return (getRegisterCellID() >> 8) & 0xFF; }

    // Users of the cell (the register set, objects whose condition refers to it); compared only.
    void addObjectToUsageList(const void* user);
    void removeObjectFromUsageList(const void* user);
    bool isInUse() const { return m_usageSet && !m_usageSet->isEmpty(); }

    // ---- Through the project's adapter (changes are undoable messages) ----
    QString getCellName() const;
    void setCellName(const QString& name);
    uint32_t getCellID() const;
    uint32_t getRegNr() const { return (getCellID() >> 8) & 0xFF; }
    uint32_t getCellPos() const { return getCellID() & 0xFF; }
    uint32_t getCellBits() const { return (getCellID() >> 16) & 0xFF; }
    // position / width; an uneven position or a width of 0 is reported (0 for the latter).
    uint32_t getCellNr() const;
    bool isUsed() const { return isInUse(); }

private:
    uint32_t m_RegisterCellIDID = kNotFound;
    std::unique_ptr<QSet<const void*>> m_usageSet;
};

class DVDRegister : public TarnelobjectArray, public DVDBuildableRegisterP {
public:
    static constexpr int32_t kRegisterNumberNr = 356;
    static constexpr int32_t kRegisterCellWidthNr = 358;
    // The list of cell widths (16, 8, 4, 2, 1).
    static constexpr int32_t kCellWidthListNr = 20;

    // Number: the parent's current child count; width 16; one cell "GPRM <number>".
    bool init(DVDProject* project, const QString& name, Tarnelobject* parent);
    static std::shared_ptr<DVDRegister> create(DVDProject* project, const QString& name, Tarnelobject* parent);

    int32_t getClassID() const override { return eDVDRegister_CLASSID; }
    QString archiveClassName() const override { return QStringLiteral("DVDRegister"); }

    uint32_t getRegisterNr() const;
    uint32_t gprmNumber() const { return getRegisterNr(); }
    uint32_t getRegisterCellSize() const;
    uint32_t cellWidth() const { return getRegisterCellSize(); }
    uint32_t cellCount() const;
    uint32_t getNumOfCells() const { return cellCount(); }
    DVDRegisterCell* cellAtIndex(uint32_t n) const;
    uint32_t cellIDForCellNumber(uint32_t n) const;
    bool isRegisterInUse() const;

    // Through the register's own change message (undoable); no for a register in use or a width
    // other than 1, 2, 4, 8, 16; yes without change for the current width.
    bool setRegisterCellWidth(uint32_t width);
    bool changeProperty(DVDProperty* property, DVDMessage* message) override;

    // Cell names are unique over every register of the set.
    bool validateName(const QString& name, const Tarnelobject* child) const override;
    std::optional<QSet<QString>> validationNamesAndOmitChild(const Tarnelobject*) const override
    {
        return std::nullopt;
    }
    DVDChildNames* keptChildNames(bool) const override { return nullptr; }

    // Cells come from partitioning only.
    std::shared_ptr<Tarnelobject> createChild(DVDMessage*) override { return nullptr; }
    uint32_t createAndAddChildPropertyAtPos(uint32_t, const std::shared_ptr<Tarnelobject>&, QPointF) override
    {
        return kNotFound;
    }
    bool isAllowedToDeleteChild(DVDOID, uint32_t, DVDMessage*, bool, bool) override { return false; }
    bool handleDirectMessages(DVDMessage* message) override;
    bool moveChildFrom(uint32_t, uint32_t) { return false; }
    bool removeChild(Tarnelobject*) { return false; }
    bool removeChildAtPos(uint32_t) { return false; }

    // The default cell name of the 1-based cell number of register reg ("DefaultRegisterCellName").
    static QString defaultCellName(uint32_t reg, uint32_t cellNumber);
    // The name of an undivided register's cell: "GPRM <reg>".
    static QString gprmName(uint32_t reg);

    // The tree builder reads the width first, then fills the cells from "SubArr".
    uint32_t getCellSize() const override { return getRegisterCellSize(); }
    void _cellSizeHasChanged() override;

protected:
    // "SubArr": the cells' dictionaries in cell order. Reading partitions first when the width read
    // differs from the cells there, then fills the n-th cell from the n-th dictionary ("Sub" too).
    bool saveChildrenToDictionary(QVariantMap& dict) const override;
    bool loadChildrenFromDictionary(const QVariantMap& dict, int depth) override;

private:
    void removeAllCellsDirectly();
    void addCellDirectly(const QString& name, uint32_t cellNumber);

    uint32_t m_RegisterNrID = kNotFound;
    uint32_t m_RegisterCellSizeID = kNotFound;
};

// Every register cell of the disc's register set (the registers in order, each with its cells), or
// with unpartitionedOnly only the cells of undivided registers. Value: the cell's object id.
class DVDRegisterCL : public DVDChoiceList {
public:
    DVDRegisterCL(DVDProject* project, bool unpartitionedOnly) : _project(project), _unpartitionedOnly(unpartitionedOnly)
    {
    }
    // The register and cell number of an item.
    bool getIndices(uint32_t index, DVDRegister** reg, uint32_t* cell) const;

    uint32_t getNumItems() const override;
    QString getItemName(uint32_t index) const override;
    QString getPName(uint32_t index) const override;
    uint64_t getItemValue(uint32_t index) const override;

private:
    DVDRegisterCell* cellOf(uint32_t index) const;
    uint32_t contribution(const DVDRegister* reg) const;

    DVDProject* _project;
    bool _unpartitionedOnly;
};

// The cells of one register.
class DVDRegisterCellCL : public DVDChoiceList {
public:
    explicit DVDRegisterCellCL(DVDRegister* reg) : m_Register(reg) {}
    uint32_t getNumItems() const override;
    QString getItemName(uint32_t index) const override;
    QString getPName(uint32_t index) const override;
    uint64_t getItemValue(uint32_t index) const override;

private:
    DVDRegister* m_Register;
};

// The rows of the simulator's register table: one per system register and one per cell of a
// general register. A row keeps no value of its own: it reads and writes through the simulator
// engine, which announces each change of "value" to the row's observers and logs it.
//
//   auto row = std::make_shared<SimulatorRegisterCell>(&engine);
//   row->setCellOID(cellID);
//   row->setGeneralPurpose(true);
//   row->setValue(70000);          // a 16-bit cell stores 4464; a 2-bit cell its largest value, 3
//
// Also the filter that shows system rows, general rows or both (QAVRegisterArrayController) and the
// number formatter that shows values in decimal or as "$" and hexadecimal digits
// (QAVHexadecimalFormatter). Main thread only.
#pragma once

#include "DataObjects/DVDObjectID.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <memory>

class CSimulatorEngine;
class DVDProject;

class SimulatorRegisterCell {
public:
    // Told before (prior) and after each change of a key of the row.
    using Observer = std::function<void(const SimulatorRegisterCell& row, const QString& key, bool prior)>;

    explicit SimulatorRegisterCell(CSimulatorEngine* simulator); // initWithSimulator:
    // The engine going away detaches its rows (a table may still hold them): they then read 0.
    void setSimulator(CSimulatorEngine* simulator) { _simulator = simulator; }

    void setID(int32_t n) { _ID = n; }
    int32_t ID() const { return _ID; }
    void setCellOID(DVDOID oid) { _cellOID = oid; }
    DVDOID cellOID() const { return _cellOID; }
    void setGeneralPurpose(bool gprm) { _isGeneralPurpose = gprm; }
    bool isGeneralPurpose() const { return _isGeneralPurpose; }
    bool isGPRM() const { return _isGeneralPurpose; }
    void setGenericName(const QString& name) { _genericName = name; }
    QString genericName() const { return _genericName; }
    QString displayName() const;
    void setDisplayName(const QString& name);
    bool canRename() const { return _isGeneralPurpose; }
    uint16_t value() const;
    void setValue(uint32_t value);
    // Key-value access by the names the table and the filter use: "value", "displayName", "isGPRM".
    QVariant valueForKey(const QString& key) const;

    // Change announcements (the engine brackets every write of the value with them).
    int addObserver(Observer observer);
    void removeObserver(int token);
    void willChangeValueForKey(const QString& key) const { notify(key, true); }
    void didChangeValueForKey(const QString& key) const { notify(key, false); }

private:
    void notify(const QString& key, bool prior) const;

    CSimulatorEngine* _simulator;
    int32_t _ID = 0;
    DVDOID _cellOID = 0;
    QString _genericName;
    QString _displayName;
    bool _isGeneralPurpose = false;
    QList<std::pair<int, Observer>> m_observers;
    int m_nextToken = 1;
};

using SimulatorRegisterRows = QList<std::shared_ptr<SimulatorRegisterCell>>;

// The register rows of a simulation: the 24 system registers named by the resource "Registers"
// (an XML property list {"registers": [{"name", "description"} …]} in the Kestrane bundle, the
// descriptions localised by the table "Simulator"), then one row per cell of each general register
// of the project. 0, or kStatusBadArgument with the reason in *error when the resource is missing or
// does not name exactly 24 registers; the rows are then left empty.
uint32_t SimulatorBuildRegisterRows(CSimulatorEngine* engine, DVDProject* project, SimulatorRegisterRows& rows,
                                    QString* error, const QString& resourcePath = QString());

// The filter of the register table: system rows, general rows, both or none, in their order.
class QAVRegisterArrayController {
public:
    void setSPRMDisplayEnabled(bool enabled) { _isSPRMDisplayEnabled = enabled; }
    bool isSPRMDisplayEnabled() const { return _isSPRMDisplayEnabled; }
    void setGPRMDisplayEnabled(bool enabled) { _isGPRMDisplayEnabled = enabled; }
    bool isGPRMDisplayEnabled() const { return _isGPRMDisplayEnabled; }
    SimulatorRegisterRows arrangeObjects(const SimulatorRegisterRows& rows) const;

private:
    bool _isSPRMDisplayEnabled = false;
    bool _isGPRMDisplayEnabled = false;
};

// Register values as text: decimal, or "$" with lowercase hexadecimal digits.
class QAVHexadecimalFormatter {
public:
    void setDisplaysHexadecimal(bool hex) { _displaysHexadecimal = hex; }
    bool displaysHexadecimal() const { return _displaysHexadecimal; }
    // A number as text; any other value its own text.
    QString stringForObjectValue(const QVariant& value) const;
    // The number the text begins with (a leading "$" skipped in hexadecimal mode, 0 for none);
    // always succeeds.
    bool getObjectValue(QVariant* value, const QString& text, QString* errorDescription = nullptr) const;
    // Whether a text being typed may stand: digits of the base, and one leading "$" in hexadecimal mode.
    bool isPartialStringValid(const QString& partial, QString* newEditingString = nullptr,
                              QString* errorDescription = nullptr) const;

private:
    bool _displaysHexadecimal = false;
};

// Property-name numbers and their persistent names. The persistent names are the keys of property
// values in the project file and the names by which the adapter layer and the editors address a
// property: they are kept exactly, misspellings included, or stored projects lose data on load.
#pragma once

#include <QString>
#include <cstdint>

struct DVDPropertyTableEntry {
    int32_t property_nr;         // equal to the record's index
    const char* property_string; // null in the two bounding records 0 and 564
};

constexpr int32_t kDVDLastPropertyNameNumber = 563;
// Records 0 to 564; 1 to 563 carry the names.
extern const DVDPropertyTableEntry gPropertyTable[kDVDLastPropertyNameNumber + 2];

// The persistent name of a property-name number; a null string for 0, negative numbers and
// numbers past the table.
QString getPropertyStringWithNumber(int32_t nr);
// The same name as the table's own Latin-1 text (no copy); null when the number is not in the table.
const char* getPropertyCStringWithNumber(int32_t nr);
// The number of a persistent name (exact, case-sensitive); 0 for an unknown or empty name.
uint32_t findNumberOfPropertyString(const QString& persistentName);
// The localised display name of a persistent name (string table "PropertyName" of this library);
// the persistent name itself when there is no translation.
QString localizedPropertyName(const QString& persistentName);

// The texts of the library's own tables, by key, for the sources that show many of them.
#pragma once

#include <QString>

// From the "Preferences" table (the key itself when the table has none).
QString preferencesText(const char* key);
// From the "MenuProperties" table (the key itself when the table has none).
QString menuPropertiesText(const char* key);
// From the "InfoPanes" table (empty when the table has none).
QString infoPaneText(const char* key);
// From the named table (the key itself when the table has none).
QString tableText(const char* table, const char* key);

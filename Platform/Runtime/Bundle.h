// Bundles: the resource folder of one library or of the program, with its localised string tables.
// Resources live in "<prefix>/share/Vantaro/Resources/<bundle>/", found relative to the executable
// (<prefix>/bin/…) or through $VANTARO_RESOURCE_DIR. String tables are "<lang>.lproj/<table>.strings"
// files of "key" = "value"; pairs; English ("en") is the fallback language.
#pragma once

#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>

namespace Platform {

class Bundle {
public:
    // The bundle of that name ("Tarnel", "Solvane", "Kestrane", "Vantaro" …); never null.
    static Bundle& named(const QString& name);
    static QString resourceRoot();

    QString name() const { return m_name; }
    QString resourcePath() const;
    // Path of "<name>.<type>" in the bundle (in subdirectory if given, then in the language folders);
    // empty when missing.
    QString pathForResource(const QString& name, const QString& type, const QString& subdirectory = QString()) const;

    // The text for key in table (default "Localizable"). When the key is missing: value if it is
    // not null, otherwise the key itself.
    QString localizedString(const QString& key, const QString& value = QString(),
                            const QString& table = QString()) const;
    bool hasLocalizedString(const QString& key, const QString& table) const;

    // Languages searched, in order: the user's language, then English.
    static QStringList preferredLanguages();

    // Parses a strings file's text. Returns false on a syntax error (entries before it are kept).
    static bool parseStrings(const QString& text, QHash<QString, QString>& out, QString* error = nullptr);

private:
    explicit Bundle(const QString& name) : m_name(name) {}
    QHash<QString, QString> table(const QString& table) const; // implicitly shared copy

    QString m_name;
    mutable QMutex m_mutex;
    mutable QHash<QString, QHash<QString, QString>> m_tables;
};

} // namespace Platform

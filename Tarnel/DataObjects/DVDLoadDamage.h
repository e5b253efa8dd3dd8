// DVDLoadDamage: what loading a stored project had to leave out. While a Scope is open on a
// thread, the readers of stored records note every part they drop or reset to its default for
// being damaged (a folder's "Children" that is no array, a property of the wrong type, a record
// that is no dictionary...). Parts that are merely missing, or unknown to this version, are not
// damage and are not noted.
//
//     DVDLoadDamage::Scope damage;
//     builder->buildIntoProject(record, &project);
//     if (!damage.notes().isEmpty()) ... // warn, and keep a plain save from replacing the file
#pragma once

#include <QString>
#include <QStringList>

class Tarnelobject;

class DVDLoadDamage {
public:
    class Scope {
    public:
        Scope();
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
        const QStringList& notes() const { return m_notes; }
        // The notes as lines for a message, at most `limit` of them and a count of the rest.
        QString summary(int limit = 12) const;

    private:
        friend class DVDLoadDamage;
        QStringList m_notes;
        Scope* m_outer;
    };

    // Noted in the thread's innermost scope; nothing happens outside a scope.
    static void note(const Tarnelobject* object, const QString& key, const QString& what);
    static bool isCollecting();
};

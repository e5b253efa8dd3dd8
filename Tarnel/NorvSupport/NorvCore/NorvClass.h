// The class descriptors of the support library's object runtime: name, superclass, the resource
// bundle that holds the class, and what archiving needs (key lists, key-value accessors,
// conditional tests). Classes are created by name only through this closed registry: a name that no
// class registered cannot be made, so an archive can never choose arbitrary code.
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

class NorvObject;
class NorvPListArchiver;
using NorvObjectPtr = std::shared_ptr<NorvObject>;

// Key-value access for one key: the value as an object (scalars boxed as numbers, an invalid
// QVariant for nil), and the setter (numbers unboxed into scalar properties).
struct NorvPropertyAccessor {
    std::function<QVariant(const NorvObject&)> get;
    std::function<void(NorvObject&, const QVariant&)> set;
    bool isScalar = false;
};

class NorvClass {
public:
    NorvClass(const QString& name, const NorvClass* superclass, const QString& bundleName = QStringLiteral("Tarnel"),
              bool definedBySupportLibrary = false);
    NorvClass(const NorvClass&) = delete;
    NorvClass& operator=(const NorvClass&) = delete;

    const QString& name() const { return m_name; }
    const NorvClass* superclass() const { return m_superclass; }
    const QString& bundleName() const { return m_bundleName; }
    bool isDefinedBySupportLibrary() const { return m_supportLibrary; }

    // YES when cls is this class or one of its ancestors.
    bool isSubclassOfClass(const NorvClass* cls) const;
    // Every registered class that has this one among its ancestors (itself not included), in
    // registration order; cached until another class registers.
    QList<const NorvClass*> allSubclasses() const;
    // Path of a resource in the bundle of this class, searching up the class chain when recursive.
    QString pathForResource(const QString& name, const QString& type, bool recursiveSearch) const;

    // ---- registry ----
    static void registerClass(NorvClass* cls);
    static const NorvClass* classNamed(const QString& name);
    static QList<const NorvClass*> registeredClasses();

    // ---- creation ----
    std::function<NorvObjectPtr()> factory;
    NorvObjectPtr createInstance() const { return factory ? factory() : nullptr; }

    // ---- archiving (see NorvObject) ----
    // A list that is set counts as the class's own override; unset lists are inherited.
    std::optional<QStringList> archivableAttributes, archivableRelationships, archivableUserAttributes,
        archivableUserRelationships;
    std::function<QStringList(const NorvPListArchiver&)> archivableWeakRelationshipsForPListArchiver;
    std::function<QStringList(const NorvPListArchiver&)> archivableKeysToBeSkippedByPListArchiver;
    std::function<QString(const QString&)> archiveNameForKey; // unset: the key itself
    QHash<QString, NorvPropertyAccessor> properties;
    // Boolean tests by name ("shouldArchiveName"), answered by instances.
    QHash<QString, std::function<bool(const NorvObject&)>> tests;

    // Looked up on this class and then its ancestors.
    const NorvPropertyAccessor* accessorForKey(const QString& key) const;
    const std::function<bool(const NorvObject&)>* testNamed(const QString& name) const;
    QString archiveName(const QString& key) const;
    QStringList weakRelationships(const NorvPListArchiver& archiver) const;
    QStringList keysToBeSkipped(const NorvPListArchiver& archiver) const;

private:
    QString m_name;
    const NorvClass* m_superclass;
    QString m_bundleName;
    bool m_supportLibrary;
};

// Registers a class descriptor when the library that defines it is loaded.
struct NorvClassRegistrar {
    explicit NorvClassRegistrar(NorvClass& cls) { NorvClass::registerClass(&cls); }
};

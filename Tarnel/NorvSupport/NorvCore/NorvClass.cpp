#include "NorvSupport/NorvCore/NorvClass.h"

#include "Runtime/Bundle.h"

#include <mutex>

namespace {

struct Registry {
    std::mutex mutex;
    QList<NorvClass*> classes;
    QHash<QString, NorvClass*> byName;
    QHash<QString, QList<const NorvClass*>> subclassCache;
};

Registry& registry()
{
    static Registry* r = new Registry; // lives for the process; classes register during static init
    return *r;
}

} // namespace

NorvClass::NorvClass(const QString& name, const NorvClass* superclass, const QString& bundleName,
                     bool definedBySupportLibrary)
    : m_name(name), m_superclass(superclass), m_bundleName(bundleName), m_supportLibrary(definedBySupportLibrary)
{
}

bool NorvClass::isSubclassOfClass(const NorvClass* cls) const
{
    for (const NorvClass* c = this; c; c = c->m_superclass)
        if (c == cls)
            return true;
    return false;
}

QList<const NorvClass*> NorvClass::allSubclasses() const
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    const auto it = r.subclassCache.constFind(m_name);
    if (it != r.subclassCache.constEnd())
        return *it;
    QList<const NorvClass*> result;
    for (const NorvClass* c : r.classes)
        for (const NorvClass* s = c->m_superclass; s; s = s->m_superclass)
            if (s == this) {
                result.append(c);
                break;
            }
    r.subclassCache.insert(m_name, result);
    return result;
}

QString NorvClass::pathForResource(const QString& name, const QString& type, bool recursiveSearch) const
{
    QString lastBundle;
    for (const NorvClass* c = this; c; c = c->m_superclass) {
        if (c->m_bundleName != lastBundle) {
            const QString path = Platform::Bundle::named(c->m_bundleName).pathForResource(name, type);
            if (!path.isEmpty())
                return path;
            if (!recursiveSearch)
                return QString();
        }
        lastBundle = c->m_bundleName;
    }
    return QString();
}

void NorvClass::registerClass(NorvClass* cls)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    if (r.byName.contains(cls->m_name))
        return;
    r.classes.append(cls);
    r.byName.insert(cls->m_name, cls);
    // Newly loaded code can add subclasses.
    r.subclassCache.clear();
}

const NorvClass* NorvClass::classNamed(const QString& name)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    return r.byName.value(name, nullptr);
}

QList<const NorvClass*> NorvClass::registeredClasses()
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    QList<const NorvClass*> out;
    for (const NorvClass* c : r.classes)
        out.append(c);
    return out;
}

const NorvPropertyAccessor* NorvClass::accessorForKey(const QString& key) const
{
    for (const NorvClass* c = this; c; c = c->m_superclass) {
        const auto it = c->properties.constFind(key);
        if (it != c->properties.constEnd())
            return &*it;
    }
    return nullptr;
}

const std::function<bool(const NorvObject&)>* NorvClass::testNamed(const QString& name) const
{
    for (const NorvClass* c = this; c; c = c->m_superclass) {
        const auto it = c->tests.constFind(name);
        if (it != c->tests.constEnd())
            return &*it;
    }
    return nullptr;
}

QString NorvClass::archiveName(const QString& key) const
{
    for (const NorvClass* c = this; c; c = c->m_superclass)
        if (c->archiveNameForKey)
            return c->archiveNameForKey(key);
    return key;
}

QStringList NorvClass::weakRelationships(const NorvPListArchiver& archiver) const
{
    for (const NorvClass* c = this; c; c = c->m_superclass)
        if (c->archivableWeakRelationshipsForPListArchiver)
            return c->archivableWeakRelationshipsForPListArchiver(archiver);
    return {};
}

QStringList NorvClass::keysToBeSkipped(const NorvPListArchiver& archiver) const
{
    for (const NorvClass* c = this; c; c = c->m_superclass)
        if (c->archivableKeysToBeSkippedByPListArchiver)
            return c->archivableKeysToBeSkippedByPListArchiver(archiver);
    return {};
}

#include "NorvArchivingTestClasses.h"

#include "NorvSupport/NorvCore/NorvPListArchiver.h"

std::function<void(NorvPListArchiver&)> ArchiveTestProbe::writeHook;
std::function<NorvObject*(ArchiveTestProbe&, NorvPListUnarchiver&)> ArchiveTestProbe::readHook;

NorvClass& ArchiveTestThing::staticNorvClass()
{
    static NorvClass& cls = [] () -> NorvClass& {
        static NorvClass c(QStringLiteral("ArchiveTestThing"), &NorvObject::staticNorvClass(), QStringLiteral("Tarnel"));
        c.factory = [] { return NorvObject::create<ArchiveTestThing>(); };
        c.archivableAttributes = QStringList{"name", "count", "tags"};
        c.archivableRelationships = QStringList{"owner", "parts"};
        c.archivableUserAttributes = QStringList{"note"};
        c.archivableUserRelationships = QStringList{"favourite"};
        c.properties.insert("name", norvStringProperty(&ArchiveTestThing::name));
        c.properties.insert("count", norvScalarProperty(&ArchiveTestThing::count));
        c.properties.insert("tags", norvVariantProperty(&ArchiveTestThing::tags));
        c.properties.insert("owner", norvObjectProperty(&ArchiveTestThing::owner));
        c.properties.insert("parts", norvObjectListProperty(&ArchiveTestThing::parts));
        c.properties.insert("note", norvStringProperty(&ArchiveTestThing::note));
        c.properties.insert("favourite", norvObjectProperty(&ArchiveTestThing::favourite));
        c.tests.insert("shouldArchiveTags",
                       [](const NorvObject& o) { return static_cast<const ArchiveTestThing&>(o).archiveTags; });
        c.archiveNameForKey = [](const QString& key) { return key == "count" ? QStringLiteral("n") : key; };
        return c;
    }();
    return cls;
}

NorvClass& ArchiveTestSubThing::staticNorvClass()
{
    static NorvClass& cls = [] () -> NorvClass& {
        static NorvClass c(QStringLiteral("ArchiveTestSubThing"), &ArchiveTestThing::staticNorvClass(),
                           QStringLiteral("Tarnel"));
        c.factory = [] { return NorvObject::create<ArchiveTestSubThing>(); };
        return c;
    }();
    return cls;
}

NorvClass& ArchiveTestProbe::staticNorvClass()
{
    static NorvClass& cls = [] () -> NorvClass& {
        static NorvClass c(QStringLiteral("ArchiveTestProbe"), &NorvObject::staticNorvClass(), QStringLiteral("Tarnel"));
        c.factory = [] { return NorvObject::create<ArchiveTestProbe>(); };
        return c;
    }();
    return cls;
}

void ArchiveTestProbe::writeToPListArchiver(NorvPListArchiver& archiver)
{
    if (writeHook)
        writeHook(archiver);
}

NorvObject* ArchiveTestProbe::readFromPListUnarchiver(NorvPListUnarchiver& unarchiver)
{
    return readHook ? readHook(*this, unarchiver) : this;
}

NorvClass& ArchiveTestAbstract::staticNorvClass()
{
    static NorvClass c(QStringLiteral("ArchiveTestAbstract"), &NorvObject::staticNorvClass(), QStringLiteral("Tarnel"));
    return c;
}

namespace {
const NorvClassRegistrar r1(ArchiveTestThing::staticNorvClass());
const NorvClassRegistrar r2(ArchiveTestSubThing::staticNorvClass());
const NorvClassRegistrar r3(ArchiveTestProbe::staticNorvClass());
const NorvClassRegistrar r4(ArchiveTestAbstract::staticNorvClass());
} // namespace

// libFuzzer target: a project bundle's object tree from arbitrary bytes. The bytes are read as the
// bundle's "ObjectDataB" property list is read, and the dictionary is loaded into a new project
// through the store, as opening a project does (the version's converters, the tree builder, the
// post-processing). Any outcome but a crash, a hang or a sanitizer report is fine.
#include "FuzzProject.h"

#include "DataObjects/DVDProjectStore.h"
#include "Runtime/Exception.h"
#include "Runtime/PropertyList.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>

namespace {

// A saved empty project to load into (the store reads the bundle's per-user file).
const QString& Bundle()
{
    static const QString bundle = [] {
        char name[] = "/tmp/ProjectObjectTreeFuzzer.XXXXXX";
        if (!::mkdtemp(name))
            std::abort();
        auto project = FuzzProject::newProject();
        project->createNewEmptyDisk();
        QString path;
        {
            DVDProjectStore store(*project);
            if (!store.saveProjectData(QString::fromLocal8Bit(name) + QStringLiteral("/Fuzz.qavproj")))
                std::abort();
            path = store.getPath();
        }
        FuzzProject::close(*project);
        return path;
    }();
    return bundle;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzProject::startApplication(argc, argv);
    (void)Bundle();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto plist = Platform::propertyListFromData(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!plist || plist->typeId() != QMetaType::QVariantMap)
        return 0;
    auto project = FuzzProject::newProject();
    try {
        DVDProjectStore store(*project);
        (void)store.loadProjectData(Bundle(), plist->toMap());
    } catch (const Platform::Exception&) {
    }
    FuzzProject::close(*project);
    return 0;
}

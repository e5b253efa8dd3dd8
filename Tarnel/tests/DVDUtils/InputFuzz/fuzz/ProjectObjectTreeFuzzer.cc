// libFuzzer target: a project bundle's object tree from arbitrary bytes. The bytes are read as the
// bundle's "ObjectDataB" property list is read, and the dictionary is loaded into a new project
// through the store, as opening a project does (the version's converters, the tree builder, the
// post-processing). Any outcome but a crash, a hang or a sanitizer report is fine.
#include "DataObjects/DVDChoiceList.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDProjectStore.h"
#include "ErrorManagement/DVDErrorContext.h"
#include "Runtime/MainThread.h"
#include "Runtime/Exception.h"
#include "Runtime/PropertyList.h"

#include <QByteArray>
#include <QApplication>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>

namespace {

// The lists a disc's single choices and languages need, which the application installs.
const SChoiceList kVideoSystems[] = {{0, "PAL", "PAL", 0}, {1, "NTSC", "NTSC", 0}, {0, nullptr, nullptr, 0}};
const SChoiceList kStandardVersions[] = {
    {0, "unknown version", "unknown version", 0}, {1, "SD", "SD", 0}, {2, "HD", "HD", 0}, {0, nullptr, nullptr, 0}};
const SChoiceList kLanguages[] = {{0x656E, "English", "en", 0}, {0x6465, "German", "de", 0}, {0, nullptr, nullptr, 0}};

std::shared_ptr<DVDProject> NewProject()
{
    auto project = DVDProject::createProject();
    const std::pair<int32_t, const SChoiceList*> lists[] = {{7, kVideoSystems}, {125, kStandardVersions}, {9, kLanguages}};
    for (const auto& [nr, table] : lists)
        if (!project->getChoiceList(nr))
            project->setChoiceList(nr, DVDConstChoiceList::create(table, true));
    return project;
}

void Close(DVDProject& project)
{
    if (project.getDVDDisk())
        project.getDVDDisk()->deleteRecursive();
    Platform::EndOfTurnQueue::instance().drain();
    DVDErrorContext::currentErrorContext().clear();
}

// A saved empty project to load into (the store reads the bundle's per-user file).
const QString& Bundle()
{
    static const QString bundle = [] {
        char name[] = "/tmp/ProjectObjectTreeFuzzer.XXXXXX";
        if (!::mkdtemp(name))
            std::abort();
        auto project = NewProject();
        project->createNewEmptyDisk();
        QString path;
        {
            DVDProjectStore store(*project);
            if (!store.saveProjectData(QString::fromLocal8Bit(name) + QStringLiteral("/Fuzz.qavproj")))
                std::abort();
            path = store.getPath();
        }
        Close(*project);
        return path;
    }();
    return bundle;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Styled texts and pictures of a project need the GUI classes; no window is ever shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = new QApplication(*argc, *argv);
    (void)app;
    (void)Bundle();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto plist = Platform::propertyListFromData(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!plist || plist->typeId() != QMetaType::QVariantMap)
        return 0;
    auto project = NewProject();
    try {
        DVDProjectStore store(*project);
        (void)store.loadProjectData(Bundle(), plist->toMap());
    } catch (const Platform::Exception&) {
    }
    Close(*project);
    return 0;
}

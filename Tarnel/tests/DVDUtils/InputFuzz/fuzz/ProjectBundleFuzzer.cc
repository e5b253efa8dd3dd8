// libFuzzer target: a whole project bundle from arbitrary bytes, opened through the project loader as
// the program opens a project file. The bytes are the bundle's files one after another, each ending at
// the separator kPartSeparator: the object data ("ObjectDataB"), the per-user data ("ModuleDataB"),
// the openers marker ("Openers.plist") and the two thumbnail archives. The bundle is read
// (DVDProjectStore::readProjectData) and, when that answers a dictionary, loaded into a new project
// (loadProjectData: the version's converters, the tree builder, post-processing, the per-user
// data, the thumbnails and the openers marker). Any outcome but a crash, a hang or a sanitizer
// report is fine.
#include "DataObjects/DVDChoiceList.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDProjectBundle.h"
#include "DataObjects/DVDProjectStore.h"
#include "ErrorManagement/DVDErrorContext.h"
#include "Runtime/Exception.h"
#include "Runtime/MainThread.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>

namespace {

constexpr char kPartSeparator[] = "--vantaro-bundle-part--";

// The lists a disc's single choices and languages need, which the application installs.
const SChoiceList kBundleVideoSystems[] = {{0, "PAL", "PAL", 0}, {1, "NTSC", "NTSC", 0}, {0, nullptr, nullptr, 0}};
const SChoiceList kBundleStandardVersions[] = {
    {0, "unknown version", "unknown version", 0}, {1, "SD", "SD", 0}, {2, "HD", "HD", 0}, {0, nullptr, nullptr, 0}};
const SChoiceList kBundleLanguages[] = {
    {0x656E, "English", "en", 0}, {0x6465, "German", "de", 0}, {0, nullptr, nullptr, 0}};

std::shared_ptr<DVDProject> NewBundleProject()
{
    auto project = DVDProject::createProject();
    const std::pair<int32_t, const SChoiceList*> lists[] = {
        {7, kBundleVideoSystems}, {125, kBundleStandardVersions}, {9, kBundleLanguages}};
    for (const auto& [nr, table] : lists)
        if (!project->getChoiceList(nr))
            project->setChoiceList(nr, DVDConstChoiceList::create(table, true));
    return project;
}

const QString& BundleFolder()
{
    static const QString folder = [] {
        char name[] = "/tmp/ProjectBundleFuzzer.XXXXXX";
        if (!::mkdtemp(name))
            std::abort();
        return QString::fromLocal8Bit(name);
    }();
    return folder;
}

// The bundle's files in the order the input gives them.
const QString kBundleParts[] = {QStringLiteral("ObjectDataB"), QStringLiteral("ModuleDataB"),
                                QStringLiteral("Openers.plist"), QStringLiteral("Thumbnails/ThumbnailCache.archive"),
                                QStringLiteral("Thumbnails/HiResPictureCache.archive")};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Styled texts and pictures of a project need the GUI classes; no window is ever shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = new QApplication(*argc, *argv);
    (void)app;
    (void)BundleFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString bundle = BundleFolder() + QStringLiteral("/Fuzz.qavproj");
    QDir(bundle).removeRecursively();
    if (!DVDProjectBundle::completeBundle(bundle))
        std::abort();
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    qsizetype at = 0;
    for (const QString& part : kBundleParts) {
        if (at > input.size())
            break;
        qsizetype end = input.indexOf(kPartSeparator, at);
        if (end < 0)
            end = input.size();
        QFile file(DVDProjectBundle::resourceItemPath(bundle, part));
        if (!file.open(QIODevice::WriteOnly) || file.write(input.mid(at, end - at)) != end - at)
            std::abort();
        at = end + qsizetype(sizeof kPartSeparator - 1);
    }
    const auto dictionary = DVDProjectStore::readProjectData(bundle);
    if (dictionary) {
        auto project = NewBundleProject();
        try {
            DVDProjectStore store(*project);
            (void)store.loadProjectData(bundle, *dictionary);
        } catch (const Platform::Exception&) {
        }
        if (project->getDVDDisk())
            project->getDVDDisk()->deleteRecursive();
    }
    Platform::EndOfTurnQueue::instance().drain();
    DVDErrorContext::currentErrorContext().clear();
    return 0;
}

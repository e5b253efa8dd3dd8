// libFuzzer target: a whole project bundle from arbitrary bytes, opened through the project loader as
// the program opens a project file. The bytes are the bundle's files one after another, each ending at
// the separator kPartSeparator: the object data ("ObjectDataB"), the per-user data ("ModuleDataB"),
// the openers marker ("Openers.plist") and the two thumbnail archives. The bundle is read
// (DVDProjectStore::readProjectData) and, when that answers a dictionary, loaded into a new project
// (loadProjectData: the version's converters, the tree builder, post-processing, the per-user
// data, the thumbnails and the openers marker). Any outcome but a crash, a hang or a sanitizer
// report is fine.
#include "FuzzProject.h"

#include "DataObjects/DVDProjectBundle.h"
#include "DataObjects/DVDProjectStore.h"
#include "Runtime/Exception.h"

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
    FuzzProject::startApplication(argc, argv);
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
    auto project = FuzzProject::newProject();
    if (dictionary) {
        try {
            DVDProjectStore store(*project);
            (void)store.loadProjectData(bundle, *dictionary);
        } catch (const Platform::Exception&) {
        }
    }
    FuzzProject::close(*project);
    return 0;
}

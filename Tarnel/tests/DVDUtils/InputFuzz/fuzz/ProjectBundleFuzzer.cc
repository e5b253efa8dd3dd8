// libFuzzer target: a whole project bundle from arbitrary bytes, opened through the project loader as
// the program opens a project file. The bytes are the bundle's files one after another, each ending at
// the separator kPartSeparator: the object data ("ObjectDataB"), the per-user data ("ModuleDataB"),
// the openers marker ("Openers.plist") and the two thumbnail archives. The bundle is read
// (DVDProjectStore::readProjectData) and, when that answers a dictionary, loaded into a new project
// (loadProjectData: the version's converters, the tree builder, post-processing, the per-user
// data, the thumbnails and the openers marker), then saved in place. Any outcome but a crash, a hang
// or a sanitizer report is fine, with one exception: nothing outside the bundle may change.
//
// An optional sixth part says what stands under each file's name, a byte per file in the order
// above (the byte modulo 5): its bytes as a regular file (0, and the default), a link to a file of
// the user's outside the bundle that holds them (1), a link to a name outside where nothing is (2),
// a FIFO (3) or a folder (4). A seventh byte, when odd, makes "Contents/Resources" a link to a
// folder outside that holds the files. "@OUTSIDE@" anywhere in the parts stands for that outside
// folder, so that a stored path (an asset's encoded file) can name the user's files there: the
// sentinels "sentinel", "sentinel.aiff", "sentinel.m2v" and "MPEG/clip.wav.aiff", there before the
// open.
//
// After the open and the save, every asset is taken through what background encoding does with it
// (whether it needs encoding, a stale encode dropped, the encoding mode switched on and off), and the
// project is closed. Whatever the open, the save, the encoding steps and the close do, every file
// outside stays as it was and no name outside is made (beyond new files in an "MPEG" or "PAR" folder,
// where encodes of a source there belong): the fuzzer aborts otherwise.
#include "FuzzProject.h"

#include "CoreUtils/VEZIUserPreferences.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDAssetArray.h"
#include "DataObjects/DVDProjectBundle.h"
#include "DataObjects/DVDProjectStore.h"
#include "Runtime/Exception.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <QDirIterator>
#include <QMap>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sys/stat.h>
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

enum Shape { kRegular, kLinkToUsersFile, kLinkToNothing, kFIFO, kFolder, kShapes };

// Every name below folder (links not followed) with what it is and holds.
QMap<QString, QByteArray> contentsOf(const QString& folder)
{
    QMap<QString, QByteArray> found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st {};
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            continue;
        QByteArray what = QByteArray::number(qulonglong(st.st_ino)) + ' ' + QByteArray::number(st.st_mode, 8) + ' ';
        if (S_ISREG(st.st_mode)) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                what += file.readAll();
        }
        found.insert(path, what);
    }
    return found;
}

// Puts what the shape says under path; false when the system refuses.
bool place(const QString& path, const QByteArray& bytes, int shape, const QString& outside, int index)
{
    const QByteArray local = QFile::encodeName(path);
    switch (shape) {
    case kLinkToUsersFile:
    case kLinkToNothing: {
        const QString target = outside + QStringLiteral("/user-%1").arg(index);
        if (shape == kLinkToUsersFile) {
            QFile file(target);
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
                return false;
        }
        return ::symlink(QFile::encodeName(target).constData(), local.constData()) == 0;
    }
    case kFIFO: return ::mkfifo(local.constData(), 0600) == 0;
    case kFolder: return QDir().mkdir(path);
    default: {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }
    }
}

// Whether what the input did outside is allowed: everything there before is as it was, and a new
// name lies in an "MPEG" or "PAR" folder.
bool onlyOwnFilesAdded(const QMap<QString, QByteArray>& before, const QMap<QString, QByteArray>& after,
                       const QString& outside)
{
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        if (after.value(it.key()) != it.value())
            return false;
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        if (before.contains(it.key()))
            continue;
        const QStringList parts = QDir(outside).relativeFilePath(it.key()).split(u'/');
        if (!parts.mid(0, parts.size() - 1).contains(QStringLiteral("MPEG")) &&
            !parts.mid(0, parts.size() - 1).contains(QStringLiteral("PAR")))
            return false;
    }
    return true;
}

// What background encoding does with each asset of the project, with the mode switched on and off.
void encodeInBackground(DVDProject& project)
{
    auto* assets = dynamic_cast<DVDAssetArray*>(project.getDVDAssetArray());
    if (!assets)
        return;
    const std::vector<DVDAsset*> all = assets->collectAllAssets();
    for (DVDAsset* asset : all) {
        asset->discardStaleEncodedMaterial();
        asset->assetNeedsEncoding();
        asset->startBackEncoding();
    }
    VEZIUserPreferences().setEncodingMode(0);
    VEZIUserPreferences().setEncodingMode(1);
    for (DVDAsset* asset : all)
        asset->stopBackEncoding();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // The preferences and the cache folder (where encoded files go) are the fuzzer's own.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(BundleFolder() + QStringLiteral("/config")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(BundleFolder() + QStringLiteral("/cache")));
    FuzzProject::startApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString bundle = BundleFolder() + QStringLiteral("/Fuzz.qavproj");
    const QString outside = BundleFolder() + QStringLiteral("/outside");
    QDir(bundle).removeRecursively();
    QDir(outside).removeRecursively();
    if (!DVDProjectBundle::completeBundle(bundle) || !QDir().mkpath(outside))
        std::abort();
    QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    input.replace("@OUTSIDE@", QFile::encodeName(outside));
    // The user's files that an asset's stored encoded path may name.
    if (!QDir().mkpath(outside + QStringLiteral("/MPEG")))
        std::abort();
    for (const char* sentinel : {"sentinel", "sentinel.aiff", "sentinel.m2v", "MPEG/clip.wav.aiff"}) {
        QFile file(outside + u'/' + QLatin1String(sentinel));
        if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray("the user's own ") + sentinel) <= 0)
            std::abort();
    }
    QList<QByteArray> parts;
    for (qsizetype at = 0; at <= input.size() && parts.size() < 6;) {
        qsizetype end = input.indexOf(kPartSeparator, at);
        if (end < 0)
            end = input.size();
        parts << input.mid(at, end - at);
        at = end + qsizetype(sizeof kPartSeparator - 1);
    }
    const QByteArray shapes = parts.size() > 5 ? parts[5] : QByteArray();
    QString resources = DVDProjectBundle::resourcePath(bundle);
    if (shapes.size() > 5 && (shapes[5] & 1)) {
        // The resource folder moves outside, a link standing in for it.
        const QString moved = outside + QStringLiteral("/Resources");
        if (!QDir().rename(resources, moved) ||
            ::symlink(QFile::encodeName(moved).constData(), QFile::encodeName(resources).constData()) != 0)
            std::abort();
        resources = moved;
    }
    for (int i = 0; i < 5 && i < parts.size(); ++i) {
        const int shape = i < shapes.size() ? int(uint8_t(shapes[i]) % kShapes) : kRegular;
        if (!place(resources + u'/' + kBundleParts[i], parts[i], shape, outside, i))
            std::abort();
    }
    const auto before = contentsOf(outside);

    const auto dictionary = DVDProjectStore::readProjectData(bundle);
    auto project = FuzzProject::newProject();
    if (dictionary) {
        try {
            DVDProjectStore store(*project);
            if (store.loadProjectData(bundle, *dictionary)) {
                (void)store.saveProjectData(bundle);
                encodeInBackground(*project);
            }
        } catch (const Platform::Exception&) {
        }
    }
    FuzzProject::close(*project);
    if (!onlyOwnFilesAdded(before, contentsOf(outside), outside))
        std::abort(); // written, removed or made outside: where a link of the bundle or a stored path leads
    return 0;
}

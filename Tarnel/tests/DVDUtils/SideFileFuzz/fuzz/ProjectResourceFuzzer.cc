// libFuzzer target: the project resources the program reads from bundles and folders it did not make,
// the first input byte choosing the reader (modulo 4) and the rest giving the files, each ending at the
// separator kPartSeparator:
//   0  a theme bundle (".qavtemplate"): its description, its "themeInfo.plist" and a "Label.strings";
//   1  a single style bundle (".qavstyle"): its description and its "Connections.plist";
//   2  a patch file (".zph"): its "Contents/Patch.plist", made into a layer the way a patch asset is;
//   3  a project's openers marker ("Openers.plist") written by another user, as the project notices it.
// Themes and styles are read as the theme manager reads them and then used as the palette uses them:
// their dictionaries, media, thumbnails (a style's thumbnail is drawn from its settings), a copy saved
// as a new bundle and read again, and each style made into its own theme. Any outcome but a crash, a
// hang or a sanitizer report is fine, with one exception: nothing outside the bundle changes.
#include "../../InputFuzz/fuzz/FuzzProject.h"

#include "CoreUtils/QAVThemes/QAVTheme.h"
#include "DVDUtils/Rendering/QAVLayerFactory.h"
#include "DataObjects/DVDProjectBundle.h"
#include "DataObjects/DVDProjectStore.h"
#include "Runtime/Format.h"
#include "Runtime/NotificationCenter.h"
#include "Stratel.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QString>
#include <QUrl>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kPartSeparator[] = "--vantaro-part--";

const QString& Folder()
{
    static const QString folder = [] {
        char name[] = "/tmp/ProjectResourceFuzzer.XXXXXX";
        if (!::mkdtemp(name))
            std::abort();
        return QString::fromLocal8Bit(name);
    }();
    return folder;
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        std::abort();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        std::abort();
}

// Every name below folder (links not followed) with what it is and holds.
QMap<QString, QByteArray> ContentsOf(const QString& folder)
{
    QMap<QString, QByteArray> found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st {};
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            continue;
        QByteArray what = QByteArray::number(st.st_mode, 8) + ' ';
        if (S_ISREG(st.st_mode)) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                what += file.readAll();
        }
        found.insert(path, what);
    }
    return found;
}

// A file of the user's that a theme may name, and what must stay as it is.
const QString& Outside()
{
    static const QString outside = [] {
        const QString folder = Folder() + QStringLiteral("/outside");
        WriteFile(folder + QStringLiteral("/private.txt"), "the user's own");
        return folder;
    }();
    return outside;
}

void UseTheme(const QAVThemePtr& theme, const QString& copyFolder)
{
    (void)theme->getStyleType();
    (void)theme->getThemeID();
    (void)theme->getAssociatedThemes();
    const QVariantMap dictionary = theme->getDictionary();
    (void)theme->subDictionaries();
    (void)theme->collectAllUsedAssets();
    (void)theme->getThumbnail();
    for (uint32_t i = 0; i < theme->getNumOfStyles(); ++i)
        if (QAVStylePtr style = theme->getNthStyle(i))
            if (QAVThemePtr single = theme->makeStyleFromTheme(style->getType()))
                (void)single->getThumbnail();
    // A copy as the palette saves one, read again as the manager reads it.
    QAVThemePtr copy = QAVTheme::createTempQAVThemeWithDictionary(dictionary);
    copy->applyTheme(*theme);
    const QString path = copyFolder + (theme->isTheme() ? QStringLiteral("/Copy.qavtemplate") : QStringLiteral("/Copy.qavstyle"));
    if (copy->saveAs(path, QStringLiteral("Copy"), QImage(), kQAVThemeLocationShared, false)) {
        QString hint;
        if (QAVThemePtr again = QAVTheme::createQAVThemeFromFile(copy->getBundlePath(), QStringLiteral("USER/Copy"),
                                                                 kQAVThemeLocationShared, &hint))
            (void)again->getDictionary();
    }
}

void ThemeOrStyle(bool theme, const QList<QByteArray>& parts)
{
    const QString folder = Folder() + QStringLiteral("/elements");
    QDir(folder).removeRecursively();
    const QString bundle = folder + (theme ? QStringLiteral("/Fuzz.qavtemplate") : QStringLiteral("/Fuzz.qavstyle"));
    const QString resources = bundle + QStringLiteral("/Contents/Resources");
    WriteFile(bundle + QStringLiteral("/Contents/PkgInfo"), theme ? "qavTqavX" : "qavSqavX");
    WriteFile(resources + QStringLiteral("/English.lproj/Description.plist"), parts.value(0));
    if (parts.size() > 1)
        WriteFile(resources + (theme ? QStringLiteral("/themeInfo.plist") : QStringLiteral("/Connections.plist")), parts[1]);
    if (theme && parts.size() > 2)
        WriteFile(resources + QStringLiteral("/English.lproj/Label.strings"), parts[2]);
    WriteFile(resources + QStringLiteral("/picture.png"), "not a picture");
    const auto before = ContentsOf(Outside());
    {
        QString hint;
        const QString name = (theme ? QStringLiteral("PROJECT/Fuzz.qavtemplate") : QStringLiteral("PROJECT/Fuzz.qavstyle"));
        if (QAVThemePtr element = QAVTheme::createQAVThemeFromFile(bundle, name, kQAVThemeLocationProject, &hint))
            UseTheme(element, folder);
    }
    if (ContentsOf(Outside()) != before)
        std::abort(); // a theme changed a file it does not hold
}

SXOpaqueStack Stack()
{
    static SXOpaqueStack stack = [] {
        if (!SXEngine_Open(nullptr))
            std::abort();
        SXOpaqueStack made = SXStack_Create(kSXStackCoordinatesFlipped, SXSize{720, 480});
        if (!made)
            std::abort();
        return made;
    }();
    return stack;
}

void Patch(const QList<QByteArray>& parts)
{
    const QString bundle = Folder() + QStringLiteral("/Fuzz.zph");
    QDir(bundle).removeRecursively();
    WriteFile(bundle + QStringLiteral("/Contents/Patch.plist"), parts.value(0));
    WriteFile(bundle + QStringLiteral("/Contents/Resources/picture.png"), "not a picture");
    const auto before = ContentsOf(Outside());
    const QUrl url = QUrl::fromLocalFile(bundle);
    const uint32_t pixels[4] = {0xFF336699u, 0xFF336699u, 0xFF336699u, 0xFF336699u};
    if (SXOpaqueLayer layer = CreateMemoryLayer(Stack(), -1, SXRect{0, 0, 720, 480}, 2, 2, 8, pixels, &url))
        SXLayer_Delete(layer);
    if (SXOpaqueLayer layer = CreatePatchBasedLayer(Stack(), -1, SXRect{0, 0, 720, 480}, &url))
        SXLayer_Delete(layer);
    if (ContentsOf(Outside()) != before)
        std::abort();
}

void Openers(const QList<QByteArray>& parts)
{
    const QString bundle = Folder() + QStringLiteral("/Openers.qavproj");
    if (!DVDProjectBundle::isCompleteBundle(bundle) && !DVDProjectBundle::completeBundle(bundle))
        std::abort();
    // One project for every input: making one costs more than the whole read.
    static const std::shared_ptr<DVDProject> project = FuzzProject::newProject();
    {
        DVDProjectStore store(*project);
        if (!store.setPath(bundle, false, false))
            std::abort();
        store._resetBundleMarker();
        if (!store.bundleMarker())
            std::abort();
        // Another user's program writes its own marker in its place.
        const QString marker = store.bundleMarker()->markerFile();
        const QString theirs = marker + QStringLiteral(".theirs");
        WriteFile(theirs, parts.value(0));
        if (::rename(QFile::encodeName(theirs).constData(), QFile::encodeName(marker).constData()) != 0)
            std::abort();
        QString message;
        Platform::ObserverGroup observers(&message);
        observers.add(kDVDProjectOpenedByAnotherUserNotification, nullptr, [&message](const Platform::Notification& note) {
            // As the project window tells the author.
            const QString user = note.userInfo.value(QStringLiteral("User")).toString();
            const QString machine = note.userInfo.value(QStringLiteral("Machine")).toString();
            message = Platform::stringWithFormat(QStringLiteral("%1$@ on %2$@ has opened the project."), user, machine);
        });
        store.bundleMarker()->timerFired();
        observers.clear();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzProject::startApplication(argc, argv);
    (void)Folder();
    (void)Outside();
    (void)Stack();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray input(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    QList<QByteArray> parts;
    for (qsizetype at = 0; at <= input.size() && parts.size() < 3;) {
        qsizetype end = input.indexOf(kPartSeparator, at);
        if (end < 0)
            end = input.size();
        parts << input.mid(at, end - at);
        at = end + qsizetype(sizeof kPartSeparator - 1);
    }
    switch (data[0] % 4) {
    case 0: ThemeOrStyle(true, parts); break;
    case 1: ThemeOrStyle(false, parts); break;
    case 2: Patch(parts); break;
    default: Openers(parts); break;
    }
    Platform::EndOfTurnQueue::instance().drain();
    DVDErrorContext::currentErrorContext().clear();
    return 0;
}

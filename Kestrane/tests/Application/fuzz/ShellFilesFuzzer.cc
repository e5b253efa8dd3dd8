// libFuzzer target: the files of the shell's own lists that the program reads at launch, the first input
// byte choosing the list (modulo 2):
//   0  the recovery copies. The recovery folder holds a description ("<name>.plist") from the input and,
//      beside it, what the input's third byte says stands under the copy's bundle name; the launch's offer
//      then runs (VEZIProjectRecovery::offerRecoveredProjects) with the author answering as the second byte
//      says: not now, discard, or the question closed. Opening a copy is the project loader's, which has
//      fuzzers of its own, so the author never opens one here. Nothing may be removed or changed but the
//      copy the description names and the description itself, neither in the folder nor outside it where a
//      link leads, and no name may be made. The fourth byte, when odd, makes the description a link to a
//      file of the user's outside the folder that holds the bytes; bit 1 gives it a name with dots.
//   1  the workspace templates: a template in the machine's folder, a factory template and the user's
//      template cache, from the input's parts (each ending at kPartSeparator), listed by the template
//      manager and used as the Templates menu and the first launch use them (dictionaries, window bounds,
//      the fit on a screen, the default template made from the factory set). Nothing may change in the
//      machine's or the factory folder.
// Any other outcome but a crash, a hang or a sanitizer report is fine. The fuzzer aborts otherwise.
#include <QVariant>

#include "Application/VEZIProjectRecovery.h"
#include "DataObjects/DVDProjectBundle.h"
#include "Templates/VEZIWorkspaceTemplate.h"
#include "VEZIShellPanels.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString& Folder()
{
    static const QString folder = [] {
        char name[] = "/tmp/ShellFilesFuzzer.XXXXXX";
        if (!::mkdtemp(name))
            std::abort();
        return QString::fromLocal8Bit(name);
    }();
    return folder;
}

class AnsweringPanels : public VEZIShellPanels {
public:
    int answer = 1;
    int runAlert(const VEZIAlert&) override { return answer; }
};

std::shared_ptr<AnsweringPanels>& Panels()
{
    static auto panels = std::make_shared<AnsweringPanels>();
    return panels;
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        std::abort();
}

void Link(const QString& target, const QString& path)
{
    if (::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()) != 0)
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

enum Shape { kCompleteBundle, kNothing, kLinkToBundle, kFile, kIncompleteFolder, kLinkToUsersFolder, kShapes };

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The program's cache folder, and with it the recovery folder, and its settings inside the fuzzer's own.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(Folder() + QStringLiteral("/cache")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(Folder() + QStringLiteral("/config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(Folder() + QStringLiteral("/data")));
    static QApplication* app = new QApplication(*argc, *argv);
    (void)app;
    VEZIShellPanels::setShared(Panels());
    return 0;
}

namespace {
void RecoveryList(const uint8_t* data, size_t size)
{
    if (size < 3)
        return;
    const QString recovery = VEZIProjectRecovery::folder();
    const QString outside = Folder() + QStringLiteral("/outside");
    QDir(recovery).removeRecursively();
    QDir(outside).removeRecursively();
    if (!QDir().mkpath(recovery) || !QDir().mkpath(outside))
        std::abort();
    static const int answers[] = {1, 2, -1};
    Panels()->answer = answers[data[0] % 3];
    const QByteArray description(reinterpret_cast<const char*>(data + 3), qsizetype(size - 3));
    const QString name = (data[2] & 2) ? QStringLiteral("copy.v2") : QStringLiteral("1234-1");

    // What the launch may take away: the description and the copy it names.
    const QString info = recovery + u'/' + name + QStringLiteral(".plist");
    const QString bundle = recovery + u'/' + name + u'.' + DVDProjectBundle::kExtension;
    if (data[2] & 1) {
        WriteFile(outside + QStringLiteral("/description.plist"), description);
        Link(outside + QStringLiteral("/description.plist"), info);
    } else {
        WriteFile(info, description);
    }
    switch (data[1] % kShapes) {
    case kCompleteBundle:
        if (!DVDProjectBundle::completeBundle(bundle))
            std::abort();
        break;
    case kLinkToBundle:
        if (!DVDProjectBundle::completeBundle(outside + QStringLiteral("/Project.qavproj")))
            std::abort();
        Link(outside + QStringLiteral("/Project.qavproj"), bundle);
        break;
    case kFile: WriteFile(bundle, "not a bundle"); break;
    case kIncompleteFolder:
        if (!QDir().mkpath(bundle + QStringLiteral("/Contents")))
            std::abort();
        WriteFile(bundle + QStringLiteral("/Contents/notes.txt"), "half a copy");
        break;
    case kLinkToUsersFolder:
        WriteFile(outside + QStringLiteral("/private.txt"), "the user's own");
        Link(outside, bundle);
        break;
    default: break;
    }
    // What stays whatever the description says: the user's files, another copy's bundle, a stray file.
    WriteFile(outside + QStringLiteral("/kept.txt"), "kept");
    if (!DVDProjectBundle::completeBundle(recovery + QStringLiteral("/other.qavproj")))
        std::abort();
    WriteFile(recovery + QStringLiteral("/notes.txt"), "a file the program did not write");

    const auto outsideBefore = ContentsOf(outside);
    auto recoveryBefore = ContentsOf(recovery);
    {
        VEZIProjectRecovery launch;
        if (launch.offerRecoveredProjects())
            std::abort(); // the author opened nothing
    }
    if (ContentsOf(outside) != outsideBefore)
        std::abort(); // changed through a link
    const auto recoveryAfter = ContentsOf(recovery);
    for (auto it = recoveryAfter.constBegin(); it != recoveryAfter.constEnd(); ++it)
        if (recoveryBefore.value(it.key()) != it.value())
            std::abort(); // a name made or changed
    for (auto it = recoveryBefore.constBegin(); it != recoveryBefore.constEnd(); ++it)
        if (!recoveryAfter.contains(it.key()) && it.key() != info && it.key() != bundle &&
            !it.key().startsWith(bundle + u'/'))
            std::abort(); // removed what the description does not name
}

constexpr char kPartSeparator[] = "--vantaro-part--";

void WorkspaceTemplates(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    QList<QByteArray> parts;
    for (qsizetype at = 0; at <= input.size() && parts.size() < 3;) {
        qsizetype end = input.indexOf(kPartSeparator, at);
        if (end < 0)
            end = input.size();
        parts << input.mid(at, end - at);
        at = end + qsizetype(sizeof kPartSeparator - 1);
    }
    const QString root = Folder() + QStringLiteral("/templates");
    QDir(root).removeRecursively();
    const VEZIWorkspaceTemplateManager::Folders folders{root + QStringLiteral("/user"), root + QStringLiteral("/shared"),
                                                        root + QStringLiteral("/factory")};
    for (const QString& folder : {folders.user, folders.shared, folders.factory})
        if (!QDir().mkpath(folder))
            std::abort();
    WriteFile(folders.shared + QStringLiteral("/Machine.qavconfig"), parts.value(0));
    WriteFile(folders.factory + QStringLiteral("/1 - Basic.qavconfig"), parts.value(1));
    if (parts.size() > 2) {
        VEZIWorkspaceTemplateManager probe(folders);
        WriteFile(probe.templateCachePath(), parts[2]);
    }
    const auto shared = ContentsOf(folders.shared);
    const auto factory = ContentsOf(folders.factory);
    {
        VEZIWorkspaceTemplateManager manager(folders);
        const QSizeF screen(1920, 1080);
        for (const VEZIWorkspaceTemplateRef& t : manager.workspaceTemplates()) {
            (void)t->displayName();
            const QVariantList configurations = t->configurationArray();
            (void)VEZIWorkspaceTemplate::boundsOfConfigurationArray(configurations);
            (void)t->dictionary();
            (void)t->cache();
            (void)VEZIWorkspaceTemplateManager::templateFits(*t, screen);
            (void)manager.pathForTemplate(*t);
            (void)t->copy();
        }
        (void)manager.uniqueTemplateName(QStringLiteral("Machine"));
        for (int type : {int(VEZIWorkspaceTemplate::kBasicType), int(VEZIWorkspaceTemplate::kExtendedType)})
            if (const VEZIWorkspaceTemplateRef made = manager.makeDefaultTemplateOfType(type, screen))
                (void)made->configurationArray();
    }
    if (ContentsOf(folders.shared) != shared || ContentsOf(folders.factory) != factory)
        std::abort(); // the machine's and the factory's templates are read, never written
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    if (data[0] % 2 == 0)
        RecoveryList(data + 1, size - 1);
    else
        WorkspaceTemplates(data + 1, size - 1);
    return 0;
}

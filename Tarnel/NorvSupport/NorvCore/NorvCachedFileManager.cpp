#include "NorvSupport/NorvCore/NorvCachedFileManager.h"

#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/Format.h"

#include <QDir>
#include <QStringDecoder>
#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace {

constexpr double kSecondsFrom1970To2001 = 978307200.0;
constexpr size_t kMaxFSRepBytes = 1025;
constexpr int kMaxLinkDepth = 33;

std::mutex g_classRefsMutex;
TSFileSystemNodePtr g_root;
TSFileSystemNodePtr g_home;
TSFileSystemNodePtr g_cwd;
QString g_cwdPath;

thread_local int t_linkDepth = 0;

QString homePathForUser(const QString& user)
{
    if (user.isEmpty()) {
        const QString home = qEnvironmentVariable("HOME");
        if (!home.isEmpty())
            return home;
        const passwd* pw = getpwuid(getuid());
        return pw && pw->pw_dir ? QString::fromUtf8(pw->pw_dir) : QString();
    }
    passwd pwd;
    passwd* result = nullptr;
    char buffer[4096];
    const QByteArray name = user.toUtf8();
    if (getpwnam_r(name.constData(), &pwd, buffer, sizeof buffer, &result) != 0 || !result || !result->pw_dir)
        return QString();
    return QString::fromUtf8(result->pw_dir);
}

// The node's absolute path in the file-system representation; false when it does not fit.
bool _TSGetFSRepPathForNode(const TSFileSystemNode& node, QByteArray& out)
{
    out = node.absolutePath().toUtf8();
    return size_t(out.size()) <= kMaxFSRepBytes;
}

} // namespace

TSFileSystemNode::TSFileSystemNode(const QString& name, const struct stat* statBuffer) : _name(name)
{
    NorvAssertNonEmptyString(name);
    if (statBuffer) {
        _hasStatInfo = true;
        _permissions = uint16_t(statBuffer->st_mode & 0xFFF);
        _modTime = uint32_t(statBuffer->st_mtime);
    }
}

double TSFileSystemNode::modificationTime() const
{
    return double(_modTime) - kSecondsFrom1970To2001;
}

void TSFileSystemNode::_appendAbsolutePathToString(QString& string) const
{
    if (const TSFileSystemNodePtr super = _supernode.lock())
        super->_appendAbsolutePathToString(string);
    if (!string.isEmpty() && !string.endsWith(u'/'))
        string += u'/';
    string += _name;
}

QString TSFileSystemNode::absolutePath() const
{
    QString path;
    _appendAbsolutePathToString(path);
    return path;
}

QString TSFileSystemNode::description() const
{
    return Platform::stringWithFormat(QStringLiteral("<%@:%p:'%@'>"), className(), static_cast<const void*>(this),
                                      _name);
}

TSFileSystemNodePtr TSFileSystemNode::_fsNodeWithName(const QString& name, const struct stat* statBuffer)
{
    return std::make_shared<TSFileSystemNode>(name, statBuffer);
}

TSFileSystemNodePtr TSFileSystemNode::fsNodeForRootDirectory()
{
    std::lock_guard lock(g_classRefsMutex);
    if (!g_root)
        g_root = std::make_shared<TSFileSystemDirectoryNode>(QStringLiteral("/"));
    return g_root;
}

TSFileSystemNodePtr TSFileSystemNode::fsNodeForHomeDirectoryOfUser(const QString& user)
{
    if (!user.isEmpty())
        return _TSFileSystemNodeForUnicodePath(homePathForUser(user), nullptr);
    {
        std::lock_guard lock(g_classRefsMutex);
        if (g_home)
            return g_home;
    }
    const QString home = homePathForUser(QString());
    TSFileSystemNodePtr node = home.isEmpty() ? nullptr : _TSFileSystemNodeForUnicodePath(home, nullptr);
    std::lock_guard lock(g_classRefsMutex);
    if (!g_home)
        g_home = node;
    return g_home;
}

TSFileSystemNodePtr TSFileSystemNode::fsNodeForHomeDirectoryOfCurrentUser()
{
    return fsNodeForHomeDirectoryOfUser(QString());
}

TSFileSystemNodePtr TSFileSystemNode::fsNodeForCurrentWorkingDirectory()
{
    const QString cwd = QDir::currentPath();
    {
        std::lock_guard lock(g_classRefsMutex);
        if (g_cwd && g_cwdPath == cwd)
            return g_cwd;
    }
    TSFileSystemNodePtr node = _TSFileSystemNodeForUnicodePath(cwd, nullptr);
    std::lock_guard lock(g_classRefsMutex);
    g_cwd = node;
    g_cwdPath = cwd;
    return g_cwd;
}

TSFileSystemNodePtr TSFileSystemNode::fsNodeForPath(const QString& path)
{
    if (path.startsWith(u'/') || path.startsWith(u'~'))
        return _TSFileSystemNodeForUnicodePath(path, nullptr);
    return _TSFileSystemNodeForUnicodePath(path, fsNodeForCurrentWorkingDirectory());
}

TSFileSystemNodePtr _TSFileSystemNodeForUnicodePath(QStringView path, const TSFileSystemNodePtr& anchor)
{
    const qsizetype n = path.size();
    if (n == 0)
        return anchor;
    TSFileSystemNodePtr node = anchor;
    qsizetype i = 0;
    if (path[0] == u'/') {
        node = TSFileSystemNode::fsNodeForRootDirectory();
    } else if (path[0] == u'~') {
        qsizetype end = 1;
        while (end < n && path[end] != u'/')
            ++end;
        const QString user = path.mid(1, end - 1).toString();
        node = user.isEmpty() ? TSFileSystemNode::fsNodeForHomeDirectoryOfCurrentUser()
                              : TSFileSystemNode::fsNodeForHomeDirectoryOfUser(user);
        i = end;
    }
    while (node) {
        while (i < n && path[i] == u'/')
            ++i;
        if (i >= n)
            break;
        qsizetype end = i;
        while (end < n && path[end] != u'/')
            ++end;
        const QStringView component = path.mid(i, end - i);
        i = end;
        if (component == u".")
            continue;
        if (component == u"..") {
            node = node->supernode();
            continue;
        }
        const TSFileSystemNodePtr resolved = node->resolvedFSNode();
        node = resolved ? resolved->subnodeNamed(component.toString()) : nullptr;
    }
    return node;
}

TSFileSystemNodePtr _TSCreateFSNode(const QString& name, uint32_t type, const struct stat* statBuffer)
{
    switch (type) {
    case 4: return std::make_shared<TSFileSystemDirectoryNode>(name, statBuffer);
    case 8: return std::make_shared<TSFileSystemFileNode>(name, statBuffer);
    case 10: return std::make_shared<TSFileSystemSymbolicLinkNode>(name, statBuffer);
    case 0:
    case 1:
    case 2:
    case 6:
    case 12:
    case 14: return std::make_shared<TSFileSystemNode>(name, statBuffer);
    default:
        TSLog(QStringLiteral("TSFileSystemNode"), 0, QStringLiteral("unrecognized directory entry type: %u"), type);
        return nullptr;
    }
}

std::optional<std::vector<TSFileSystemNodePtr>> TSFileSystemDirectoryNode::subnodes()
{
    std::lock_guard lock(_lock);
    if (!_subnodes) {
        _subnodes.emplace();
        _recacheSubnodes();
    }
    return _subnodes;
}

TSFileSystemNodePtr TSFileSystemDirectoryNode::subnodeNamed(const QString& name)
{
    NorvAssertNonEmptyString(name);
    const auto list = subnodes();
    for (const TSFileSystemNodePtr& node : *list)
        if (node->name() == name)
            return node;
    return nullptr;
}

bool TSFileSystemDirectoryNode::_recacheSubnodes()
{
    // Called with the lock held and an empty list in place.
    QByteArray path;
    if (!_TSGetFSRepPathForNode(*this, path))
        return false;
    struct statfs fs;
    if (statfs(path.constData(), &fs) != 0)
        return false;
    DIR* dir = opendir(path.constData());
    if (!dir)
        return false;
    const TSFileSystemNodePtr self = shared_from_this();
    errno = 0;
    bool readToEnd = true;
    for (;;) {
        errno = 0;
        const dirent* entry = readdir(dir);
        if (!entry) {
            readToEnd = errno == 0;
            break;
        }
        if (entry->d_ino == 0 || strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0)
            continue;
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString name = decoder(QByteArrayView(entry->d_name));
        if (decoder.hasError() || name.isEmpty())
            continue; // a name that does not decode is skipped
        QByteArray entryPath = path;
        if (!entryPath.endsWith('/'))
            entryPath += '/';
        entryPath += entry->d_name;
        struct stat st;
        const uint32_t type = lstat(entryPath.constData(), &st) == 0 ? uint32_t((st.st_mode & S_IFMT) >> 12) : 0;
        TSFileSystemNodePtr node = _TSCreateFSNode(name, type, nullptr);
        if (!node)
            continue;
        node->_setSupernode(self);
        _subnodes->push_back(std::move(node));
    }
    closedir(dir);
    return readToEnd;
}

void TSFileSystemDirectoryNode::_invalidateCachedSubnodes()
{
    std::lock_guard lock(_lock);
    _subnodes.reset();
}

TSFileSystemFileNode::TSFileSystemFileNode(const QString& name, const struct stat* statBuffer)
    : TSFileSystemNode(name, statBuffer), _fileSize(statBuffer ? uint32_t(statBuffer->st_size) : 0)
{
}

TSFileSystemNodePtr TSFileSystemSymbolicLinkNode::resolvedFSNode()
{
    // A loop of links would otherwise resolve without end.
    if (t_linkDepth >= kMaxLinkDepth)
        return nullptr;
    TSFileSystemNodePtr target;
    {
        std::unique_lock lock(_lock);
        // A target dropped with its folder's invalidated listing is looked up again.
        if (!_targetKnown || _targetFSNode.expired()) {
            _targetKnown = false;
            QByteArray path;
            if (_TSGetFSRepPathForNode(*this, path)) {
                char buffer[kMaxFSRepBytes + 1];
                const ssize_t got = readlink(path.constData(), buffer, kMaxFSRepBytes);
                if (got >= 0) {
                    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
                    QString text = decoder(QByteArrayView(buffer, got));
                    if (decoder.hasError())
                        text.clear();
                    text.truncate(2049);
                    // Another thread may resolve a link further down; release our lock meanwhile.
                    lock.unlock();
                    ++t_linkDepth;
                    TSFileSystemNodePtr found = _TSFileSystemNodeForUnicodePath(text, supernode());
                    --t_linkDepth;
                    lock.lock();
                    if (!_targetKnown) {
                        _targetFSNode = found;
                        _targetKnown = true;
                    }
                }
            }
        }
        target = _targetFSNode.lock();
    }
    if (!target)
        return nullptr;
    ++t_linkDepth;
    TSFileSystemNodePtr end = target->resolvedFSNode();
    --t_linkDepth;
    return end;
}

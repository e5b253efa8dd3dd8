#include "NorvSupport/NorvCore/NorvPathUtilities.h"

#include "Runtime/Format.h"

#include <QDir>
#include <QStringList>
#include <algorithm>
#include <map>
#include <mutex>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace {

constexpr uint32_t kMaxPathUnits = 1024;
constexpr size_t kPathUtilitiesMaxFSRepBytes = 1025;
constexpr size_t kMaxFSRepBytesExists = 1026;
constexpr int kMaxLinksFollowed = 33;

// Process-wide stat cache: prefix -> itself (exists, no link) or the link's target. Guarded, since
// the lock costs nothing next to a status call and paths may be resolved from worker threads.
struct StatCache {
    std::mutex mutex;
    std::unordered_map<std::string, std::string>* map = nullptr; // made on the first insertion
    uint32_t pathsResolved = 0;
    uint32_t hits = 0;
    uint32_t misses = 0;
};

StatCache& statCache()
{
    static StatCache* cache = new StatCache;
    return *cache;
}

bool hasNetworkPrefix(const char16_t* c, uint32_t n)
{
    return n >= 2 && c[0] == '\\' && c[1] == '\\';
}

bool hasDrivePrefix(const char16_t* c, uint32_t n)
{
    return n >= 2 && c[1] == ':' && ((c[0] >= 'A' && c[0] <= 'Z') || (c[0] >= 'a' && c[0] <= 'z'));
}

bool toFSRep(const char16_t* chars, uint32_t length, size_t limit, std::string& out)
{
    const QByteArray bytes = QString::fromUtf16(chars, length).toUtf8();
    if (size_t(bytes.size()) > limit || bytes.contains('\0'))
        return false;
    out.assign(bytes.constData(), size_t(bytes.size()));
    return true;
}

QString homeForUser(const QString& user)
{
    if (user.isEmpty()) {
        const QString home = qEnvironmentVariable("HOME");
        if (!home.isEmpty())
            return home;
        const passwd* pw = getpwuid(getuid());
        return pw && pw->pw_dir ? QString::fromUtf8(pw->pw_dir) : QString();
    }
    const QByteArray name = user.toUtf8();
    passwd pwd;
    passwd* result = nullptr;
    char buffer[4096];
    if (getpwnam_r(name.constData(), &pwd, buffer, sizeof buffer, &result) != 0 || !result || !result->pw_dir)
        return QString();
    return QString::fromUtf8(result->pw_dir);
}

// The first ".." component of an absolute path, or -1.
int64_t findDotDot(const std::u16string& p)
{
    const size_t n = p.size();
    if (n <= 1 || (p[0] != '/' && p[0] != '~'))
        return -1;
    for (size_t i = 1; i + 1 < n; ++i) {
        if (p[i] == '.' && p[i + 1] == '.' && p[i - 1] == '/' && (i + 2 == n || p[i + 2] == '/'))
            return int64_t(i);
    }
    return -1;
}

void collapseAndStrip(std::u16string& p)
{
    uint32_t len = uint32_t(p.size());
    _NorvTransmutePathSlashes(p.data(), &len, u'/');
    _NorvStripTrailingPathSlashes(p.data(), &len);
    p.resize(len);
}

// Splits the last component's extension: (path without extension, extension or empty).
std::pair<QString, QString> splitExtension(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    const qsizetype dot = path.lastIndexOf(u'.');
    if (dot <= slash + 1 || dot == path.size() - 1)
        return {path, QString()};
    return {path.left(dot), path.mid(dot + 1)};
}

QString lastComponent(const QString& path)
{
    QString p = path;
    while (p.size() > 1 && p.endsWith(u'/'))
        p.chop(1);
    return p.mid(p.lastIndexOf(u'/') + 1);
}

} // namespace

bool _NorvIsAbsolutePath(const char16_t* chars, uint32_t length)
{
    return length != 0 && (chars[0] == '/' || chars[0] == '~');
}

bool _NorvStripTrailingPathSlashes(char16_t* chars, uint32_t* length)
{
    const uint32_t minimum = hasDrivePrefix(chars, *length) ? 3 : 1;
    const uint32_t old = *length;
    while (*length > minimum && chars[*length - 1] == '/')
        --*length;
    return *length != old;
}

bool _NorvTransmutePathSlashes(char16_t* chars, uint32_t* length, char16_t separator)
{
    const uint32_t n = *length;
    uint32_t r = hasNetworkPrefix(chars, n) ? 2 : 0;
    uint32_t w = r;
    while (r < n) {
        if (chars[r] == '/') {
            chars[w++] = separator;
            while (r < n && chars[r] == '/')
                ++r;
        } else {
            chars[w++] = chars[r++];
        }
    }
    *length = w;
    return w != n;
}

bool _NorvConvertPathToLongFileSystemName(const QString&)
{
    return false;
}

bool _NorvFileExistsAtPath(const char16_t* chars, uint32_t length, struct stat* statBuffer)
{
    std::string path;
    if (!toFSRep(chars, length, kMaxFSRepBytesExists, path))
        return false;
    struct stat local;
    struct stat* st = statBuffer ? statBuffer : &local;
    if (lstat(path.c_str(), st) != 0)
        return false;
    if (!S_ISLNK(st->st_mode))
        return true;
    if (st->st_mode & S_ISVTX)
        return true;
    return stat(path.c_str(), st) == 0;
}

bool _NorvExpandTildeInPath(char16_t* chars, uint32_t* length, uint32_t capacity)
{
    const uint32_t n = *length;
    if (n == 0 || chars[0] != '~')
        return false;
    uint32_t nameEnd = 1;
    while (nameEnd < n && chars[nameEnd] != '/')
        ++nameEnd;
    const QString user = QString::fromUtf16(chars + 1, nameEnd - 1);
    const QString home = homeForUser(user);
    if (home.isEmpty())
        return false;
    const uint32_t restLength = n - nameEnd;
    if (uint64_t(home.size()) + restLength > capacity)
        return false;
    std::u16string rest(chars + nameEnd, restLength);
    std::copy_n(reinterpret_cast<const char16_t*>(home.utf16()), home.size(), chars);
    std::copy(rest.begin(), rest.end(), chars + home.size());
    *length = uint32_t(home.size()) + restLength;
    return false;
}

bool _NorvResolveSymlinksInPath(char16_t* chars, uint32_t* length, uint32_t capacity)
{
    StatCache& cache = statCache();
    std::lock_guard lock(cache.mutex);
    ++cache.pathsResolved;
    if (*length == 0)
        return false;
    std::string path;
    if (!toFSRep(chars, *length, kPathUtilitiesMaxFSRepBytes, path))
        return false;

    int linksFollowed = 0;
    size_t pos = 0;
    for (;;) {
        while (pos < path.size() && path[pos] == '/')
            ++pos;
        if (pos >= path.size())
            break;
        size_t compEnd = path.find('/', pos);
        if (compEnd == std::string::npos)
            compEnd = path.size();
        const std::string prefix = path.substr(0, compEnd);

        std::string target;
        bool isLink = false;
        // Relative prefixes depend on the working directory, so only absolute ones are cached.
        const bool cacheable = prefix[0] == '/';
        const std::string* cached = nullptr;
        if (cache.map && cacheable) {
            const auto it = cache.map->find(prefix);
            if (it != cache.map->end())
                cached = &it->second;
        }
        if (cached) {
            ++cache.hits;
            isLink = *cached != prefix;
            if (isLink)
                target = *cached;
        } else {
            ++cache.misses;
            struct stat st;
            if (lstat(prefix.c_str(), &st) != 0)
                return false;
            if (!cache.map && cacheable) {
                cache.map = new std::unordered_map<std::string, std::string>;
                cache.map->reserve(500);
            }
            if (!S_ISLNK(st.st_mode)) {
                if (cacheable)
                    cache.map->emplace(prefix, prefix);
            } else {
                char buffer[kPathUtilitiesMaxFSRepBytes + 1];
                const ssize_t got = readlink(prefix.c_str(), buffer, sizeof buffer);
                if (got <= 0 || size_t(got) > kPathUtilitiesMaxFSRepBytes)
                    return false;
                target.assign(buffer, size_t(got));
                if (cacheable)
                    cache.map->emplace(prefix, target);
                isLink = true;
            }
        }
        if (!isLink) {
            pos = compEnd;
            continue;
        }
        // A loop of links on disk (or in the cache) fails instead of running on.
        if (linksFollowed >= kMaxLinksFollowed)
            return false;
        ++linksFollowed;
        std::string newPath;
        if (!target.empty() && target[0] == '/') {
            newPath = target + path.substr(compEnd);
            pos = 0;
        } else {
            newPath = path.substr(0, pos) + target + path.substr(compEnd);
        }
        if (newPath.size() > kPathUtilitiesMaxFSRepBytes)
            return false;
        path = std::move(newPath);
    }

    const QString result = QString::fromUtf8(path.data(), qsizetype(path.size()));
    const uint32_t n = std::min<uint32_t>(uint32_t(result.size()), capacity);
    std::copy_n(reinterpret_cast<const char16_t*>(result.utf16()), n, chars);
    *length = n;
    return true;
}

bool _pathHasDotDot(const char16_t* chars, uint32_t length)
{
    return findDotDot(std::u16string(chars, length)) >= 0;
}

bool _NorvStandardizePath(char16_t* chars, uint32_t* length, uint32_t capacity)
{
    std::u16string p(chars, *length);
    const uint32_t originalLength = *length;
    auto store = [&](const std::u16string& s) {
        std::copy(s.begin(), s.end(), chars);
        *length = uint32_t(s.size());
    };

    // 1, 2
    collapseAndStrip(p);
    const bool slashStepsChanged = p.size() != originalLength;

    // 3: links are resolved before ".." is removed, so that ".." after a link leads to the parent
    // of the link's target.
    if (findDotDot(p) >= 0) {
        std::u16string copy = p.substr(0, kMaxPathUnits);
        std::u16string work(kPathUtilitiesMaxFSRepBytes * 2, u'\0');
        std::copy(copy.begin(), copy.end(), work.begin());
        uint32_t len = uint32_t(copy.size());
        if (_NorvResolveSymlinksInPath(work.data(), &len, uint32_t(work.size()))) {
            if (len > capacity) {
                store(p);
                return slashStepsChanged;
            }
            copy.assign(work.data(), len);
        }
        p = copy;
    }

    const bool network = hasNetworkPrefix(p.data(), uint32_t(p.size()));
    // 4
    const size_t minLength = network ? 4 : 2;
    while (p.size() > minLength && p.compare(p.size() - 2, 2, u"/.") == 0)
        p.resize(p.size() - 2);
    // 5
    if (!network)
        while (p.size() >= 2 && p[0] == '.' && p[1] == '/')
            p.erase(0, 2);
    // 6
    for (size_t i = network ? 3 : 0; i + 3 <= p.size();) {
        if (p.compare(i, 3, u"/./") == 0)
            p.erase(i, 2);
        else
            ++i;
    }
    // 7: the root is "/" or a home prefix ("~" or "~name" up to its "/"); ".." never climbs
    // out of it, so "~/.." cannot turn into another user's home.
    for (int64_t dd = findDotDot(p); dd >= 0 && p.size() > 2; dd = findDotDot(p)) {
        const size_t i = size_t(dd);
        const size_t dotDotEnd = (i + 2 < p.size()) ? i + 3 : i + 2; // with its following "/"
        const size_t rootEnd = p[0] == '/' ? 1 : p.find(u'/') + 1;  // first place after the root
        if (i == rootEnd) {
            p.erase(i, dotDotEnd - i); // ".." right after the root is dropped
            continue;
        }
        // The component before "/..": it starts after the "/" that precedes it.
        size_t start = i - 1; // the "/" before ".."
        while (start > rootEnd && p[start - 1] != '/')
            --start;
        p.erase(start, dotDotEnd - start);
    }
    // 8
    collapseAndStrip(p);
    // 9
    if (p.size() > 8 && p.compare(0, 9, u"/private/") == 0) {
        size_t next = p.find(u'/', 9);
        if (next == std::u16string::npos)
            next = p.size();
        const std::u16string part = p.substr(8, next - 8);
        if (_NorvFileExistsAtPath(part.data(), uint32_t(part.size()), nullptr))
            p.erase(0, 8);
    }
    if (p.size() > capacity)
        p.resize(capacity);
    store(p);
    return true;
}

QString Norv_stringByResolvingSymlinksInPath(const QString& self)
{
    char16_t buffer[kMaxPathUnits];
    uint32_t length = std::min<uint32_t>(uint32_t(self.size()), kMaxPathUnits);
    std::copy_n(reinterpret_cast<const char16_t*>(self.utf16()), length, buffer);
    _NorvExpandTildeInPath(buffer, &length, kMaxPathUnits);
    _NorvResolveSymlinksInPath(buffer, &length, kMaxPathUnits);
    _NorvStandardizePath(buffer, &length, kMaxPathUnits);
    return QString::fromUtf16(buffer, length);
}

QString Norv_stringByStandardizingPath(const QString& self)
{
    char16_t buffer[kMaxPathUnits];
    uint32_t length = std::min<uint32_t>(uint32_t(self.size()), kMaxPathUnits);
    std::copy_n(reinterpret_cast<const char16_t*>(self.utf16()), length, buffer);
    _NorvStandardizePath(buffer, &length, kMaxPathUnits);
    return QString::fromUtf16(buffer, length);
}

int comparePaths(const QString& self, const QString& other)
{
    const auto [base1, ext1] = splitExtension(lastComponent(self));
    const auto [base2, ext2] = splitExtension(lastComponent(other));
    int r = QString::compare(base1, base2, Qt::CaseInsensitive);
    if (r == 0)
        r = QString::compare(ext1, ext2, Qt::CaseInsensitive);
    if (r == 0)
        r = QString::compare(self, other, Qt::CaseInsensitive);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

QString stringByMakingPathPlatformSpecific(const QString& self, const QString& platform)
{
    auto [base, ext] = splitExtension(self);
    const qsizetype dash = base.lastIndexOf(u'-');
    if (dash >= 0)
        base = base.left(dash);
    QString out = base + u'-' + platform;
    if (!ext.isEmpty())
        out += u'.' + ext;
    return out;
}

QString stringByMakingPathPlatformGeneric(const QString& self)
{
    auto [base, ext] = splitExtension(self);
    const qsizetype dash = base.lastIndexOf(u'-');
    if (dash < 0)
        return self;
    QString out = base.left(dash);
    if (!ext.isEmpty())
        out += u'.' + ext;
    return out;
}

QString platformName(const QString& self)
{
    const QString base = splitExtension(self).first;
    const qsizetype dash = base.lastIndexOf(u'-');
    if (dash < 0)
        return QString();
    return base.mid(dash + 1);
}

QString _Norv_pathCacheStatsDescriptionWithMapDump(bool withMapDump)
{
    StatCache& cache = statCache();
    std::lock_guard lock(cache.mutex);
    const uint32_t size = cache.map ? uint32_t(cache.map->size()) : 0;
    const QString stats = QStringLiteral(
        "Link resolution stat cache: size %u after resolving %u paths with %u cache hits and %u cache misses.");
    if (!withMapDump)
        return Platform::stringWithFormat(stats, size, cache.pathsResolved, cache.hits, cache.misses);
    QString dump;
    if (cache.map) {
        std::map<std::string, std::string> sorted(cache.map->begin(), cache.map->end());
        QStringList lines;
        for (const auto& [key, value] : sorted)
            lines.append(QString::fromUtf8(key.c_str()) + QStringLiteral(" = ") + QString::fromUtf8(value.c_str()));
        dump = lines.join(u'\n');
    }
    return Platform::stringWithFormat(stats + QStringLiteral("\n\n%@"), size, cache.pathsResolved, cache.hits,
                                      cache.misses, dump);
}

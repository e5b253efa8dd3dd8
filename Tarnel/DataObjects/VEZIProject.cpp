#include "DataObjects/VEZIProject.h"

#include "NorvSupport/NorvCore/NorvPathUtilities.h"

#include <string>

namespace {
QString expandingTilde(const QString& path)
{
    // Room for the longest home folder in front of the rest.
    constexpr uint32_t kHomeRoom = 4096;
    std::u16string buffer(reinterpret_cast<const char16_t*>(path.utf16()), size_t(path.size()));
    buffer.resize(buffer.size() + kHomeRoom);
    uint32_t length = uint32_t(path.size());
    _NorvExpandTildeInPath(buffer.data(), &length, uint32_t(buffer.size()));
    return QString::fromUtf16(buffer.data(), length);
}

// Trailing slashes do not make an empty last component ("/a/b/" is "b" in "/a").
QString withoutTrailingSlashes(const QString& path)
{
    qsizetype end = path.size();
    while (end > 1 && path[end - 1] == u'/')
        --end;
    return path.left(end);
}
} // namespace

namespace {
std::function<VEZIProject*()>& currentProjectProvider()
{
    static std::function<VEZIProject*()> provider;
    return provider;
}
} // namespace

VEZIProject* VEZIProject::currentProject()
{
    const auto& provider = currentProjectProvider();
    return provider ? provider() : nullptr;
}

void VEZIProject::setCurrentProjectProvider(std::function<VEZIProject*()> provider)
{
    currentProjectProvider() = std::move(provider);
}

std::shared_ptr<VEZIProject> VEZIProject::createEmptyProjectWithProjectBase(DVDOID base)
{
    auto project = std::make_shared<VEZIProject>();
    project->initEmptyProjectWithProjectBase(base);
    return project;
}

void VEZIProject::setPath(const QString& path)
{
    m_path = path;
    m_absolutePath = path.isNull() ? QString() : expandingTilde(path);
}

QString VEZIProject::absolutePath()
{
    if (m_absolutePath.isNull() && !m_path.isNull())
        m_absolutePath = Norv_stringByResolvingSymlinksInPath(m_path);
    return m_absolutePath;
}

QString VEZIProject::name() const
{
    const QString trimmed = withoutTrailingSlashes(m_path);
    QString last = trimmed.mid(trimmed.lastIndexOf(u'/') + 1);
    const qsizetype dot = last.lastIndexOf(u'.');
    if (dot > 0)
        last.truncate(dot);
    return last;
}

QString VEZIProject::projectDirectory() const
{
    const QString trimmed = withoutTrailingSlashes(m_path);
    const qsizetype slash = trimmed.lastIndexOf(u'/');
    if (slash < 0)
        return QStringLiteral("");
    return slash == 0 ? QStringLiteral("/") : trimmed.left(slash);
}

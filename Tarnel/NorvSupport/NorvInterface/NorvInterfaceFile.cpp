#include "NorvSupport/NorvInterface/NorvInterfaceFile.h"

#include <QFileInfo>
#include <QHash>
#include <mutex>

namespace {

std::mutex g_mutex;
QHash<QString, NorvInterfaceFile::Builder>& interfaceFileRegistry()
{
    static QHash<QString, NorvInterfaceFile::Builder> r;
    return r;
}

} // namespace

void NorvInterfaceFile::registerInterface(const QString& name, Builder builder)
{
    std::lock_guard lock(g_mutex);
    interfaceFileRegistry().insert(name, std::move(builder));
}

bool NorvInterfaceFile::isRegistered(const QString& name)
{
    std::lock_guard lock(g_mutex);
    return interfaceFileRegistry().contains(name);
}

bool NorvInterfaceFile::load(const QString& name, void* owner)
{
    Builder builder;
    {
        std::lock_guard lock(g_mutex);
        builder = interfaceFileRegistry().value(name);
    }
    if (!builder)
        return false;
    builder(owner);
    return true;
}

bool NorvInterfaceFile::loadPath(const QString& path, void* owner)
{
    return load(QFileInfo(path).completeBaseName(), owner);
}

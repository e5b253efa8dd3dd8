#include "Runtime/Log.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <mutex>
#include <cstdio>
#include <sys/syscall.h>
#include <unistd.h>

namespace Platform {

namespace {

std::mutex& sinkMutex()
{
    static std::mutex m;
    return m;
}

LogSink& currentSink()
{
    static LogSink sink;
    return sink;
}

QString programName()
{
    static const QString name = [] {
        char path[4096];
        const ssize_t len = ::readlink("/proc/self/exe", path, sizeof path - 1);
        if (len <= 0)
            return QStringLiteral("Vantaro");
        path[len] = 0;
        return QFileInfo(QString::fromLocal8Bit(path)).fileName();
    }();
    return name;
}

} // namespace

void systemLog(const QString& text)
{
    LogSink sink;
    {
        std::lock_guard lock(sinkMutex());
        sink = currentSink();
    }
    if (sink) {
        sink(text);
        return;
    }
    const QString prefix = QStringLiteral("%1 %2[%3:%4] ")
                               .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")),
                                    programName())
                               .arg(::getpid())
                               .arg(long(::syscall(SYS_gettid)));
    QByteArray line = (prefix + text).toUtf8();
    if (!line.endsWith('\n'))
        line += '\n';
    std::lock_guard lock(sinkMutex());
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

LogSink setLogSink(LogSink sink)
{
    std::lock_guard lock(sinkMutex());
    LogSink old = std::move(currentSink());
    currentSink() = std::move(sink);
    return old;
}

} // namespace Platform

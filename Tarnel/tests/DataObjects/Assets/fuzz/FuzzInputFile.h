// The file a media fuzzer writes each input to, in a folder of its own that is removed at exit, so that
// the input goes through the import's own readers of a named file.
#pragma once

#include <QFile>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <unistd.h>

namespace FuzzInputFile {

inline const QString& folder(const char* fuzzer)
{
    static const QString made = [fuzzer] {
        QByteArray pattern = "/tmp/" + QByteArray(fuzzer) + ".XXXXXX";
        const char* dir = mkdtemp(pattern.data());
        if (!dir)
            std::abort();
        return QString::fromLocal8Bit(dir);
    }();
    return made;
}

// Removes what the fuzzer made in its folder, and the folder.
inline void removeAtExit(const char* fuzzer, std::initializer_list<const char*> names)
{
    static QStringList files;
    for (const char* name : names)
        files << folder(fuzzer) + u'/' + QLatin1String(name);
    static const QString dir = folder(fuzzer);
    std::atexit([] {
        for (const QString& f : files)
            QFile::remove(f);
        ::rmdir(QFile::encodeName(dir).constData());
    });
}

// Writes the bytes to name in the folder and answers its path.
inline QString write(const char* fuzzer, const char* name, const uint8_t* data, size_t size)
{
    const QString path = folder(fuzzer) + u'/' + QLatin1String(name);
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        out.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
        std::abort();
    return path;
}

} // namespace FuzzInputFile

// Whole files as bytes, for tests that compare or damage what the code under test wrote.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace TestFiles {

// Empty when the file cannot be read.
inline QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace TestFiles

// Helpers of the HD DVD compiler's tests: a table written into a fresh file, the bytes of a file,
// and the independent HD information-table reader run over a table of a file.
#pragma once

#include "CoreUtils/ToolSupport/CStdFile.h"
#include "HDCompiler/CHDDVDClass.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdint>
#include <string>
#include <vector>

namespace HDTest {

inline std::vector<uint8_t> FileBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray all = file.readAll();
    return {all.begin(), all.end()};
}

// PreCompiles and writes the tables one after another into path; the status of the first failure.
inline uint32_t WriteTables(const QString& path, const std::vector<CHDDVDClass*>& tables)
{
    const QByteArray name = QFile::encodeName(path);
    CStdFile file(name.constData(), CStdFile::kModeCreateTruncate);
    for (CHDDVDClass* table : tables) {
        table->PreCompile();
        if (const uint32_t r = table->WriteTo(file))
            return r;
    }
    return 0;
}

inline uint16_t At16(const std::vector<uint8_t>& b, size_t i) { return uint16_t(b[i] << 8 | b[i + 1]); }
inline uint32_t At32(const std::vector<uint8_t>& b, size_t i) { return uint32_t(At16(b, i)) << 16 | At16(b, i + 2); }

struct ReaderResult {
    int exitCode = -1;
    QStringList lines;
};

// Runs the independent reader ("pgc", "cadt" or "vobu") over the table at offset of the file.
inline ReaderResult ReadBack(const char* tool, const char* kind, const QString& path, uint64_t offset)
{
    QProcess reader;
    reader.start(QString::fromLocal8Bit(tool), {QString::fromLatin1(kind), path, QString::number(offset)});
    ReaderResult result;
    if (!reader.waitForFinished(30000))
        return result;
    result.exitCode = reader.exitCode();
    result.lines = QString::fromUtf8(reader.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return result;
}

} // namespace HDTest

#include "Compiler/InformationFileWriter.h"

#include "Compiler/CDVDClass.h"
#include "CoreUtils/ToolSupport/CStdFile.h"

#include <QFile>

#include <cstdio>

uint32_t InformationFile::Write(const QString& path, CDVDClass& table)
{
    const QString temporary = path + QStringLiteral(".tmp");
    const QByteArray temporaryName = QFile::encodeName(temporary);
    uint32_t status = 0;
    {
        CStdFile file(temporaryName.constData(), CStdFile::kModeCreateTruncate);
        status = file.IsOpen() ? table.WriteTo(file) : CDVDClass::kFileWriteError;
        if (status == 0 && file.Close() != CStdFile::kNoError)
            status = CDVDClass::kFileWriteError;
    }
    if (status == 0 && std::rename(temporaryName.constData(), QFile::encodeName(path).constData()) != 0)
        status = CDVDClass::kFileWriteError;
    if (status != 0)
        QFile::remove(temporary);
    return status;
}

uint32_t InformationFile::WriteWithBackup(const QString& ifoPath, const QString& bupPath, CDVDClass& table)
{
    if (const uint32_t status = Write(ifoPath, table))
        return status;
    return Write(bupPath, table);
}

#include "Compiler/CEncodeCheckSum.h"

#include "Pellador/ResourceFile.h"
#include "Runtime/FileAccess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>

#include <cstddef>

// ---- CEncodeCheckSumTable -------------------------------------------------------------------------------

CEncodeCheckSumTable::~CEncodeCheckSumTable() { CEncodeCheckSumTable::EraseContents(); }

void CEncodeCheckSumTable::EraseContents() { mRecords.clear(); }

void CEncodeCheckSumTable::Add(std::unique_ptr<CEncodeCheckSum> record)
{
    if (record)
        mRecords.push_back(std::move(record));
}

uint32_t CEncodeCheckSumTable::RemoveAt(size_t index)
{
    if (index >= mRecords.size())
        return 0xC10C0006u; // OBJECT_NOT_FOUND_ERR
    mRecords.erase(mRecords.begin() + std::ptrdiff_t(index));
    return 0;
}

int32_t CEncodeCheckSumTable::FindEncodedFileName(const QString& path) const
{
    for (size_t i = 0; i < mRecords.size(); ++i)
        if (mRecords[i]->GetEncodedFileName() == path)
            return int32_t(i);
    return -1;
}

int32_t CEncodeCheckSumTable::FindEncodedPrmFileName(const QString& path) const
{
    for (size_t i = 0; i < mRecords.size(); ++i)
        if (mRecords[i]->GetEncodedPrmFileName() == path)
            return int32_t(i);
    return -1;
}

// ---- CEncodeWrittenRecord -------------------------------------------------------------------------------

CEncodeWrittenRecord::CEncodeWrittenRecord(const QString& renderFolder, const QString& projectKey)
    : mFolder(renderFolder), mKey(projectKey)
{
    QFile file(QDir(mFolder).filePath(kRecordFileName));
    if (!Platform::openRegularFileForReading(file))
        return;
    // A damaged record names nothing: nothing is then removed, which is the safe side.
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject())
        return;
    mAll = document.object();
    for (const QJsonValue& value : mAll.value(mKey).toArray())
        if (value.isString() && !mPaths.contains(value.toString()))
            mPaths << value.toString();
}

bool CEncodeWrittenRecord::Contains(const QString& path) const { return mPaths.contains(path); }

QStringList CEncodeWrittenRecord::Paths() const { return mPaths; }

bool CEncodeWrittenRecord::Add(const QString& path)
{
    if (path.isEmpty() || mPaths.contains(path))
        return true;
    mPaths << path;
    return save();
}

bool CEncodeWrittenRecord::Remove(const QString& path)
{
    if (!mPaths.removeAll(path))
        return true;
    return save();
}

bool CEncodeWrittenRecord::save() const
{
    QJsonObject all = mAll;
    if (mPaths.isEmpty())
        all.remove(mKey);
    else
        all.insert(mKey, QJsonArray::fromStringList(mPaths));
    QSaveFile file(QDir(mFolder).filePath(kRecordFileName));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QJsonDocument(all).toJson(QJsonDocument::Indented));
    return file.commit();
}

bool CEncodeWrittenRecord::IsCheckSumName(const QString& fileName, const QString& prefix, const QString& suffix)
{
    if (!fileName.startsWith(prefix) || !fileName.endsWith(suffix))
        return false;
    const qsizetype digits = fileName.size() - prefix.size() - suffix.size();
    if (digits < 1 || digits > 16)
        return false;
    for (qsizetype i = prefix.size(); i < prefix.size() + digits; ++i) {
        const QChar c = fileName.at(i);
        if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F')))
            return false;
    }
    return true;
}

void CEncodeWrittenRecord::RemoveUnnamedFiles(const QString& renderPath, const QString& paramsFolder,
                                              bool clearParams, const QString& projectKey,
                                              const CEncodeCheckSumTable& table, const QString& prefix)
{
    static const QString kSuffix = QStringLiteral(".M2V");
    static const QString kParamSuffix = QStringLiteral(".M2V.par");
    if (!QFileInfo(renderPath).isDir())
        return;
    CEncodeWrittenRecord record(renderPath, projectKey);
    // Only what this project's builds wrote under a checksum name, and the table does not name.
    const auto removable = [&](const QFileInfo& file, const QString& suffix, bool named) {
        return file.isFile() && !named && record.Contains(file.absoluteFilePath()) &&
               IsCheckSumName(file.fileName(), prefix, suffix);
    };
    const QString paramsPath = paramsFolder.isEmpty() ? QString() : QFileInfo(paramsFolder).absoluteFilePath();
    if (clearParams && !paramsPath.isEmpty() && QFileInfo(paramsPath).isDir()) {
        for (const QFileInfo& file : QDir(paramsPath).entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
            if (removable(file, kParamSuffix, table.FindEncodedPrmFileName(file.absoluteFilePath()) >= 0) &&
                QFile::remove(file.absoluteFilePath()))
                record.Remove(file.absoluteFilePath());
        }
    }
    for (const QFileInfo& entry :
         QDir(renderPath).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        if (entry.isDir()) {
            // The parse-info folder goes only once nothing is left in it.
            if (entry.absoluteFilePath() == paramsPath)
                QDir().rmdir(entry.absoluteFilePath());
            continue;
        }
        if (removable(entry, kSuffix, table.FindEncodedFileName(entry.absoluteFilePath()) >= 0) &&
            QFile::remove(entry.absoluteFilePath()))
            record.Remove(entry.absoluteFilePath());
    }
}

// ---- Complete files ----------------------------------------------------------------------------------------

QString PartialEncodeFileName(const QString& path) { return path + QStringLiteral(".part"); }

int32_t EncodeToCompleteFile(const QString& path, const std::function<int32_t(const QString& partial)>& encode,
                             int32_t renameFailed)
{
    // The encoder may give its file a resource side file; it goes and comes with the file.
    const QString partial = PartialEncodeFileName(path);
    const auto discard = [&] {
        QFile::remove(partial);
        QFile::remove(QAVVimoResourceSidePath(partial));
    };
    discard();
    const int32_t status = encode(partial);
    if (status != 0 || !QFileInfo(partial).isFile()) {
        discard();
        return status;
    }
    QFile::remove(path);
    QFile::remove(QAVVimoResourceSidePath(path));
    if (!QFile::rename(partial, path)) {
        discard();
        return renameFailed;
    }
    if (QFileInfo::exists(QAVVimoResourceSidePath(partial)) &&
        !QFile::rename(QAVVimoResourceSidePath(partial), QAVVimoResourceSidePath(path)))
        QFile::remove(QAVVimoResourceSidePath(partial));
    return 0;
}

// The intermediate encode files of a build (rendered menu backgrounds, transitions), named after the
// content checksum of what they show so that a later build with the same content finds them again.
//
// CEncodeCheckSum is one such file; CEncodeCheckSumTable holds those a build used. The HD DVD build
// keeps its rendered menus and transitions in the same tables (CHDEncodeCheckSum,
// CHDEncodeCheckSumTable). After the build, the render folder keeps what the table names; a file of
// the folder is only ever removed when it carries a checksum name and the project's own record
// (CEncodeWrittenRecord) says one of its builds wrote it, so that a render folder shared with other
// projects or holding the user's own files loses nothing that is not ours.
#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CEncodeCheckSum {
public:
    CEncodeCheckSum() = default;
    virtual ~CEncodeCheckSum() = default;
    CEncodeCheckSum(const CEncodeCheckSum&) = delete;
    CEncodeCheckSum& operator=(const CEncodeCheckSum&) = delete;

    uint64_t GetCheckSum() const { return mCheckSum; }
    void SetCheckSum(uint64_t checkSum) { mCheckSum = checkSum; }
    const QString& GetName() const { return mName; }
    void SetName(const QString& name) { mName = name; }
    // Full path of the encoded video file.
    const QString& GetEncodedFileName() const { return mEncodedFileName; }
    void SetEncodedFileName(const QString& path) { mEncodedFileName = path; }
    // Full path of the encoded file's parse-info record.
    const QString& GetEncodedPrmFileName() const { return mEncodedPrmFileName; }
    void SetEncodedPrmFileName(const QString& path) { mEncodedPrmFileName = path; }
    // The same checksum and the same three names.
    bool IsEqual(const CEncodeCheckSum& other) const
    {
        return mCheckSum == other.mCheckSum && mName == other.mName && mEncodedFileName == other.mEncodedFileName &&
               mEncodedPrmFileName == other.mEncodedPrmFileName;
    }

private:
    uint64_t mCheckSum = 0;
    QString mName;
    QString mEncodedFileName;
    QString mEncodedPrmFileName;
};

class CEncodeCheckSumTable {
public:
    CEncodeCheckSumTable() = default;
    virtual ~CEncodeCheckSumTable();
    CEncodeCheckSumTable(const CEncodeCheckSumTable&) = delete;
    CEncodeCheckSumTable& operator=(const CEncodeCheckSumTable&) = delete;

    // Deletes every record.
    virtual void EraseContents();

    // The table owns the record from now on.
    void Add(std::unique_ptr<CEncodeCheckSum> record);
    size_t GetCount() const { return mRecords.size(); }
    bool IsEmpty() const { return mRecords.empty(); }
    const CEncodeCheckSum* Get(size_t index) const { return index < mRecords.size() ? mRecords[index].get() : nullptr; }

    // Deletes record index and closes the gap; 0xC10C0006 (nothing changed) past the end.
    uint32_t RemoveAt(size_t index);
    // Index of the first record whose encoded file (parse-info file) is the path, -1 when none.
    int32_t FindEncodedFileName(const QString& path) const;
    int32_t FindEncodedPrmFileName(const QString& path) const;

private:
    std::vector<std::unique_ptr<CEncodeCheckSum>> mRecords;
};

// What the builds of one project wrote into a render folder: a small JSON file in that folder, one list
// of file paths per project, saved through a temporary file. Other projects' lists are kept as read.
class CEncodeWrittenRecord {
public:
    static inline const QString kRecordFileName = QStringLiteral("EncodeRecord.json");

    CEncodeWrittenRecord(const QString& renderFolder, const QString& projectKey);

    bool Contains(const QString& path) const;
    // Adds or drops one path and saves the record; false when it could not be saved.
    bool Add(const QString& path);
    bool Remove(const QString& path);
    QStringList Paths() const;

    // Whether the file name is a checksum name: prefix, 1 to 16 upper-case hexadecimal digits, suffix
    // ("TX_" and ".M2V" for transitions, "" and ".M2V" for rendered menus).
    static bool IsCheckSumName(const QString& fileName, const QString& prefix, const QString& suffix);

    // Clears a render folder after a build: deletes the files this project's builds wrote there under a
    // checksum name (prefix, digits, ".M2V") that the table does not name, and, when clearParams, the
    // same of their parse-info files (".M2V.par") in paramsFolder; an emptied parse-info folder inside
    // the render folder goes too. Nothing else is touched.
    static void RemoveUnnamedFiles(const QString& renderPath, const QString& paramsFolder, bool clearParams,
                                   const QString& projectKey, const CEncodeCheckSumTable& table,
                                   const QString& prefix);

private:
    bool save() const;

    QString mFolder;
    QString mKey;
    QJsonObject mAll; // project key -> array of paths
    QStringList mPaths;
};

// Runs an encode into a partial file beside `path` (path + ".part") and renames it to `path` only when
// the encode answered 0 and left its file, so that no stopped, failed or interrupted encode is ever
// found under the name a later build takes up. Answers the encode's status, or renameFailed when a
// finished encode could not be given its name; the partial file never outlives the call. A resource
// side file the encoder made moves with its file.
int32_t EncodeToCompleteFile(const QString& path, const std::function<int32_t(const QString& partial)>& encode,
                             int32_t renameFailed);
QString PartialEncodeFileName(const QString& path);

using CHDEncodeCheckSum = CEncodeCheckSum;
using CHDEncodeCheckSumTable = CEncodeCheckSumTable;

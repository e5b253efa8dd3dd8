// Parse-info record files: the persistent index of a parsed elementary stream (a general header, a
// parameter header and one fixed-size descriptor per access unit, addressed by the unit's id).
//
// AssetInfoRecord is the container: a ".par" file opened through the managed file table, or,
// read-only, the resource "parI" 128 of the media file (kept in the media file's resource side
// file; a file without one has no such record). One mutex per record guards every transfer, the
// cached position and the handle. VideoInfoRecord is the MPEG video record (version 31, 264-byte
// descriptors from 1224).
//
// Unlike older writers, every write reports its status, and a record remembers the first write that
// failed since it was opened or emptied: completeRecord then refuses to set the completion flag, so
// a record with lost descriptors never validates. validateStructure rejects truncated, foreign,
// stale and inconsistent records with a status and a text that names the file.
#pragma once

#include "DataObjects/AccessUnit.h"
#include "DataObjects/ParseInfoHeaders.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <mutex>

enum : int32_t {
    kParseInfoReadOnly = int32_t(0x80001200),       // write or emptying of a record in a resource
    kParseInfoNoAccessUnit = int32_t(0x80001201),   // the record holds no descriptor
    kParseInfoWriteFailed = int32_t(0x80001202),    // seek or write failed (position reset to 0)
    kParseInfoStale = int32_t(0x80001203),          // incomplete, of another version, or missing
    kParseInfoNotOpen = int32_t(0x80001204),        // no open file, no resource
    kParseInfoResourceVanished = int32_t(0x80001205),
    kParseInfoCannotOpen = int32_t(0x8000101E),     // the record file could not be opened or created
    kParseInfoShortRead = int32_t(0x80001011),
    kParseInfoCorrupt = int32_t(0x80001024),        // sizes or counts that contradict each other
};

constexpr uint32_t kParseInfoResourceType = 0x70617249; // "parI"
constexpr int16_t kParseInfoResourceID = 128;

class AssetInfoRecord {
public:
    AssetInfoRecord() = default;
    virtual ~AssetInfoRecord();
    AssetInfoRecord(const AssetInfoRecord&) = delete;
    AssetInfoRecord& operator=(const AssetInfoRecord&) = delete;

    // Keeps the path and opens the file for reading and writing without creating it; when that
    // fails the file is created by the first write. False for an empty path.
    bool initWithFilename(const QString& path);
    // A read-only record in the media file's resources; false when the file holds none.
    bool initFromResourceFork(const QString& mediaPath);

    // Exactly count bytes from offset; 0 or a status.
    int32_t read(void* buffer, uint32_t count, uint64_t offset);
    int32_t write(const void* buffer, uint32_t count, uint64_t offset);
    // Empties the record file (creating it when needed), position 0; forgets earlier failed writes.
    int32_t removeContent();
    uint32_t getInfoRecordFileSize();
    bool isFromResourceFork() const { return m_InfoInResFork; }
    // The record file's path; empty for a record in a resource.
    QString getparFilePath() const { return m_InfoInResFork ? QString() : m_FilePath; }
    // The file the record lives in (the media file for a resource record), for messages.
    QString recordLocation() const { return m_FilePath; }

    int32_t writeGeneralHeader(const _GeneralParamHeader& header, uint64_t offset);
    bool readGeneralHeader(_GeneralParamHeader* header, uint64_t offset);
    int32_t addGeneralHeader(const _GeneralParamHeader& header) { return writeGeneralHeader(header, 0); }
    bool getGeneralHeader(_GeneralParamHeader* header) { return readGeneralHeader(header, 0); }

    // The first failed write since the record was opened or emptied; 0 when none.
    int32_t firstWriteFailure() const;

    // The layout of the record kind.
    virtual uint32_t recordTag() const = 0;
    virtual uint32_t recordVersion() const = 0;
    virtual uint64_t firstDescriptorOffset() const = 0;
    virtual uint32_t descriptorSize() const = 0;
    // Where the unit's id lies inside a stored descriptor (a big-endian 64-bit number).
    virtual uint32_t descriptorAUIDOffset() const = 0;

    // Writes the parameter header at 1068 and then the general header with its completion flag set,
    // in that order, and only when no earlier write of the record failed. The tag, version and record
    // size of the general header are filled here. 0 or the first failure.
    int32_t completeRecord(_GeneralParamHeader general, const uint8_t* paramHeader, uint32_t paramSize);

    // Whether the record is a complete record of this kind whose size and counts agree: 0, or
    // kParseInfoNoAccessUnit (no descriptor at all: a file of headers only, empty or shorter),
    // kParseInfoStale (not complete, or of another version) or kParseInfoCorrupt (foreign tag,
    // truncated descriptor, recorded size or last id that contradict the file's size). A failure
    // fills error with a text that names the file.
    int32_t validateStructure(QString* error);

    // Where the descriptor of unit n lies.
    uint64_t descriptorOffset(uint64_t n) const { return firstDescriptorOffset() + n * descriptorSize(); }
    // The offset of the last descriptor; kParseInfoNoAccessUnit when the record holds none.
    int32_t lastDescriptorOffset(uint64_t* offset);

protected:
    // The resource's bytes, read under the global media lock; a status when it cannot be read.
    int32_t readResource(QByteArray* data);
    void noteWriteStatus(int32_t status);

    mutable std::mutex m_InfoRecordMutex;
    int m_fileDesc = -1;
    uint64_t m_Offset = 0;
    bool m_InfoInResFork = false;
    QString m_FilePath;
    int32_t m_firstWriteFailure = 0;
};

class VideoInfoRecord : public AssetInfoRecord {
public:
    static constexpr uint32_t kVersion = 31;

    static std::shared_ptr<VideoInfoRecord> createWithPath(const QString& path);
    // The record beside the media file: its path with ".par" appended.
    static std::shared_ptr<VideoInfoRecord> createForAsset(const QString& mediaPath);
    static std::shared_ptr<VideoInfoRecord> createFromResourceFork(const QString& mediaPath);
    static uint32_t currentInfoRecordVersionID() { return kVersion; }

    uint32_t recordTag() const override { return kParseInfoVideoTag; }
    uint32_t recordVersion() const override { return kVersion; }
    uint64_t firstDescriptorOffset() const override
    {
        return GENERALPARAMHEADER_SIZE + VIDEOPARAMHEADER_SIZE;
    }
    uint32_t descriptorSize() const override { return VIDEOACCESSUNITDESCRIPTOR_SIZE; }
    uint32_t descriptorAUIDOffset() const override { return 20; }

    int32_t addVideoInfoHeader(const _VideoParamHeader& header);
    bool getVideoInfoHeader(_VideoParamHeader* header);
    int32_t completeRecord(const _GeneralParamHeader& general, const _VideoParamHeader& video);

    int32_t writeVideoAUDescriptor(const _VideoAccessUnitDescriptor& desc, uint64_t offset);
    int32_t readVideoAUDescriptor(_VideoAccessUnitDescriptor* desc, uint64_t offset);
    // The descriptor operations; the H.264 record answers them from its own descriptors.
    // Into the slot of the descriptor's own auID.
    virtual int32_t addAUToRecord(const VideoAccessUnit& unit);
    virtual int32_t getAUDescFromRecord(uint64_t auID, _VideoAccessUnitDescriptor* desc);
    virtual std::shared_ptr<VideoAccessUnit> getAUFromRecord(uint64_t auID);
    virtual int32_t getLastAUDescFromRecord(uint64_t* auID, _VideoAccessUnitDescriptor* desc);
    virtual uint64_t getLastAuID();
    // gopStartPTS of descriptor 0; 0 when unreadable.
    virtual uint64_t getStartPTS();
    // Last descriptor's gopStartPTS + gopDuration − getStartPTS; 0 without descriptors.
    virtual uint64_t getduration();
    virtual bool isClosedGOP();
};

// Makes a record of class R on a file or in a media file's resources (the factories of the kinds).
template <class R>
std::shared_ptr<R> makeInfoRecordWithPath(const QString& path)
{
    auto record = std::make_shared<R>();
    return record->initWithFilename(path) ? record : nullptr;
}
template <class R>
std::shared_ptr<R> makeInfoRecordFromResourceFork(const QString& mediaPath)
{
    auto record = std::make_shared<R>();
    return record->initFromResourceFork(mediaPath) ? record : nullptr;
}

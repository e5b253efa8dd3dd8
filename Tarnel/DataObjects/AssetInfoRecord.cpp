#include "DataObjects/AssetInfoRecord.h"

#include "CoreUtils/ToolSupport/QAVFileManager.h"
#include "DataObjects/ParseInfoBytes.h"
#include "Runtime/FileAccess.h"
#include "Pellador/ResourceFile.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Pellador/Vimo.h"

#include <QByteArray>
#include <QFile>
#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <vector>

namespace {

constexpr uint16_t kRecordFileMode = 0777;

QByteArray fileSystemPath(const QString& path) { return QFile::encodeName(path); }

struct GlobalMediaLock {
    GlobalMediaLock() { QAVVimoLockGlobalMutex(); }
    ~GlobalMediaLock() { QAVVimoUnlockGlobalMutex(); }
};

} // namespace

// ---- AssetInfoRecord ----

AssetInfoRecord::~AssetInfoRecord()
{
    if (m_fileDesc >= 0)
        QAVFM_close(m_fileDesc);
}

bool AssetInfoRecord::initWithFilename(const QString& path)
{
    if (path.isEmpty())
        return false;
    m_FilePath = path;
    m_InfoInResFork = false;
    m_fileDesc = QAVFM_open(fileSystemPath(path).constData(), O_RDWR, kRecordFileMode);
    m_Offset = 0;
    return true;
}

bool AssetInfoRecord::initFromResourceFork(const QString& mediaPath)
{
    if (mediaPath.isEmpty())
        return false;
    GlobalMediaLock lock;
    if (QAVVimoGet1Resource(mediaPath, kParseInfoResourceType, nullptr) != 0)
        return false;
    m_FilePath = mediaPath;
    m_InfoInResFork = true;
    return true;
}

int32_t AssetInfoRecord::readResource(QByteArray* data)
{
    GlobalMediaLock lock;
    const int16_t err = QAVVimoGet1Resource(m_FilePath, kParseInfoResourceType, data);
    if (err == kResNotFound)
        return kParseInfoResourceVanished;
    return err == 0 ? 0 : kParseInfoNotOpen;
}

void AssetInfoRecord::noteWriteStatus(int32_t status)
{
    if (status != 0 && m_firstWriteFailure == 0)
        m_firstWriteFailure = status;
}

int32_t AssetInfoRecord::firstWriteFailure() const
{
    std::lock_guard<std::mutex> guard(m_InfoRecordMutex);
    return m_firstWriteFailure;
}

int32_t AssetInfoRecord::read(void* buffer, uint32_t count, uint64_t offset)
{
    std::lock_guard<std::mutex> guard(m_InfoRecordMutex);
    if (m_InfoInResFork) {
        QByteArray data;
        if (const int32_t err = readResource(&data))
            return err;
        if (offset > uint64_t(data.size()) || uint64_t(data.size()) - offset < count)
            return kParseInfoShortRead;
        std::memcpy(buffer, data.constData() + offset, count);
        return 0;
    }
    if (m_fileDesc < 0)
        return kParseInfoNotOpen;
    if (offset != m_Offset) {
        if (QAVFM_lseek(m_fileDesc, int64_t(offset), SEEK_SET) != int64_t(offset)) {
            m_Offset = 0;
            QAVFM_lseek(m_fileDesc, 0, SEEK_SET);
            return kParseInfoShortRead;
        }
        m_Offset = offset;
    }
    uint32_t done = 0;
    while (done < count) {
        const ssize_t n = QAVFM_read(m_fileDesc, static_cast<uint8_t*>(buffer) + done, count - done);
        if (n <= 0)
            break;
        done += uint32_t(n);
    }
    if (done != count) {
        m_Offset = 0;
        QAVFM_lseek(m_fileDesc, 0, SEEK_SET);
        return kParseInfoShortRead;
    }
    m_Offset += count;
    return 0;
}

int32_t AssetInfoRecord::write(const void* buffer, uint32_t count, uint64_t offset)
{
    std::lock_guard<std::mutex> guard(m_InfoRecordMutex);
    if (m_InfoInResFork)
        return kParseInfoReadOnly;
    if (m_fileDesc < 0) {
        m_fileDesc = QAVFM_open(fileSystemPath(m_FilePath).constData(), O_RDWR | O_CREAT, kRecordFileMode);
        m_Offset = 0;
        if (m_fileDesc < 0) {
            noteWriteStatus(kParseInfoCannotOpen);
            return kParseInfoCannotOpen;
        }
    }
    auto fail = [this] {
        m_Offset = 0;
        QAVFM_lseek(m_fileDesc, 0, SEEK_SET);
        noteWriteStatus(kParseInfoWriteFailed);
        return kParseInfoWriteFailed;
    };
    if (QAVFM_lseek(m_fileDesc, int64_t(offset), SEEK_SET) != int64_t(offset))
        return fail();
    m_Offset = offset;
    uint32_t done = 0;
    while (done < count) {
        const ssize_t n = QAVFM_write(m_fileDesc, static_cast<const uint8_t*>(buffer) + done, count - done);
        if (n <= 0)
            break;
        done += uint32_t(n);
    }
    if (done != count)
        return fail();
    m_Offset += count;
    return 0;
}

int32_t AssetInfoRecord::removeContent()
{
    std::lock_guard<std::mutex> guard(m_InfoRecordMutex);
    if (m_InfoInResFork)
        return kParseInfoReadOnly;
    if (m_fileDesc >= 0)
        QAVFM_close(m_fileDesc);
    m_fileDesc = QAVFM_open(fileSystemPath(m_FilePath).constData(), O_RDWR | O_CREAT | O_TRUNC, kRecordFileMode);
    m_Offset = 0;
    m_firstWriteFailure = 0;
    return m_fileDesc < 0 ? kParseInfoCannotOpen : 0;
}

uint32_t AssetInfoRecord::getInfoRecordFileSize()
{
    std::lock_guard<std::mutex> guard(m_InfoRecordMutex);
    if (m_InfoInResFork) {
        QByteArray data;
        return readResource(&data) == 0 ? uint32_t(data.size()) : 0;
    }
    if (m_fileDesc < 0)
        return 0;
    const int64_t end = QAVFM_lseek(m_fileDesc, 0, SEEK_END);
    if (QAVFM_lseek(m_fileDesc, int64_t(m_Offset), SEEK_SET) != int64_t(m_Offset)) {
        m_Offset = 0;
        QAVFM_lseek(m_fileDesc, 0, SEEK_SET);
    }
    return end < 0 ? 0 : uint32_t(std::min<int64_t>(end, UINT32_MAX));
}

int32_t AssetInfoRecord::writeGeneralHeader(const _GeneralParamHeader& header, uint64_t offset)
{
    uint8_t bytes[GENERALPARAMHEADER_SIZE];
    uint32_t size = sizeof bytes;
    if (writeGeneralParamHeaderToBuffer(&header, bytes, &size) != GENERALPARAMHEADER_SIZE)
        return kParseInfoWriteFailed;
    return write(bytes, GENERALPARAMHEADER_SIZE, offset);
}

bool AssetInfoRecord::readGeneralHeader(_GeneralParamHeader* header, uint64_t offset)
{
    if (!header)
        return false;
    *header = _GeneralParamHeader();
    uint8_t bytes[GENERALPARAMHEADER_SIZE];
    if (read(bytes, GENERALPARAMHEADER_SIZE, offset) != 0)
        return false;
    return readGeneralParamHeaderFromBuffer(header, bytes, GENERALPARAMHEADER_SIZE) == GENERALPARAMHEADER_SIZE;
}

int32_t AssetInfoRecord::completeRecord(_GeneralParamHeader general, const uint8_t* paramHeader, uint32_t paramSize)
{
    if (const int32_t failed = firstWriteFailure())
        return failed;
    if (const int32_t err = write(paramHeader, paramSize, GENERALPARAMHEADER_SIZE))
        return err;
    general.tag = recordTag();
    general.version = recordVersion();
    general.recordSize = std::max<uint64_t>(getInfoRecordFileSize(), GENERALPARAMHEADER_SIZE + paramSize);
    // The header goes out incomplete first: a record whose flag is set has every byte in place.
    general.isComplete = 0;
    if (const int32_t err = writeGeneralHeader(general, 0))
        return err;
    const uint8_t complete = 1;
    return write(&complete, 1, 1065);
}

int32_t AssetInfoRecord::lastDescriptorOffset(uint64_t* offset)
{
    const uint64_t size = getInfoRecordFileSize();
    if (size < firstDescriptorOffset() + descriptorSize())
        return kParseInfoNoAccessUnit;
    *offset = size - descriptorSize();
    return 0;
}

int32_t AssetInfoRecord::validateStructure(QString* error)
{
    auto reject = [&](int32_t status, const QString& why) {
        if (error)
            *error = QStringLiteral("The parse information in \"%1\" is not usable: %2.").arg(recordLocation(), why);
        return status;
    };
    const uint64_t size = getInfoRecordFileSize();
    if (size <= firstDescriptorOffset())
        return reject(kParseInfoNoAccessUnit, QStringLiteral("it describes no access unit (%1 bytes)").arg(size));
    _GeneralParamHeader general;
    if (!readGeneralHeader(&general, 0))
        return reject(kParseInfoCorrupt, QStringLiteral("its header cannot be read"));
    if (general.tag != recordTag())
        return reject(kParseInfoCorrupt, QStringLiteral("it is not a record of this kind"));
    if (general.version != recordVersion())
        return reject(kParseInfoStale, QStringLiteral("it has version %1, not %2").arg(general.version).arg(recordVersion()));
    if (general.isComplete != 1)
        return reject(kParseInfoStale, QStringLiteral("it was never completed"));
    if (general.recordSize != size)
        return reject(kParseInfoCorrupt,
                      QStringLiteral("it records %1 bytes but holds %2").arg(general.recordSize).arg(size));
    const uint64_t body = size - firstDescriptorOffset();
    if (body % descriptorSize() != 0)
        return reject(kParseInfoCorrupt, QStringLiteral("its last access unit is cut short"));
    const uint64_t count = body / descriptorSize();
    uint8_t id[8];
    if (read(id, sizeof id, descriptorOffset(count - 1) + descriptorAUIDOffset()) != 0)
        return reject(kParseInfoCorrupt, QStringLiteral("its last access unit cannot be read"));
    const uint64_t lastID = ParseInfoBytes::getU64(id, 0);
    if (lastID != count - 1)
        return reject(kParseInfoCorrupt,
                      QStringLiteral("it holds %1 access units but the last is number %2").arg(count).arg(lastID));
    return 0;
}

// ---- VideoInfoRecord ----

std::shared_ptr<VideoInfoRecord> VideoInfoRecord::createWithPath(const QString& path)
{
    return makeInfoRecordWithPath<VideoInfoRecord>(path);
}

std::shared_ptr<VideoInfoRecord> VideoInfoRecord::createForAsset(const QString& mediaPath)
{
    return mediaPath.isEmpty() ? nullptr : createWithPath(Platform::derivedFilePath(mediaPath, QStringLiteral(".par")));
}

std::shared_ptr<VideoInfoRecord> VideoInfoRecord::createFromResourceFork(const QString& mediaPath)
{
    return makeInfoRecordFromResourceFork<VideoInfoRecord>(mediaPath);
}

int32_t VideoInfoRecord::addVideoInfoHeader(const _VideoParamHeader& header)
{
    uint8_t bytes[VIDEOPARAMHEADER_SIZE];
    uint32_t size = sizeof bytes;
    if (writeVideoParamHeaderToBuffer(&header, bytes, &size) != VIDEOPARAMHEADER_SIZE)
        return kParseInfoWriteFailed;
    return write(bytes, VIDEOPARAMHEADER_SIZE, GENERALPARAMHEADER_SIZE);
}

bool VideoInfoRecord::getVideoInfoHeader(_VideoParamHeader* header)
{
    if (!header)
        return false;
    *header = _VideoParamHeader();
    uint8_t bytes[VIDEOPARAMHEADER_SIZE];
    if (read(bytes, VIDEOPARAMHEADER_SIZE, GENERALPARAMHEADER_SIZE) != 0)
        return false;
    return readVideoParamHeaderFromBuffer(header, bytes, VIDEOPARAMHEADER_SIZE) == VIDEOPARAMHEADER_SIZE;
}

int32_t VideoInfoRecord::completeRecord(const _GeneralParamHeader& general, const _VideoParamHeader& video)
{
    uint8_t bytes[VIDEOPARAMHEADER_SIZE];
    uint32_t size = sizeof bytes;
    if (writeVideoParamHeaderToBuffer(&video, bytes, &size) != VIDEOPARAMHEADER_SIZE)
        return kParseInfoWriteFailed;
    return AssetInfoRecord::completeRecord(general, bytes, VIDEOPARAMHEADER_SIZE);
}

int32_t VideoInfoRecord::writeVideoAUDescriptor(const _VideoAccessUnitDescriptor& desc, uint64_t offset)
{
    uint8_t bytes[VIDEOACCESSUNITDESCRIPTOR_SIZE];
    uint32_t size = sizeof bytes;
    if (writeVideoAUDescriptorToBuffer(&desc, bytes, &size) != VIDEOACCESSUNITDESCRIPTOR_SIZE) {
        std::lock_guard<std::mutex> guard(m_InfoRecordMutex);
        noteWriteStatus(kParseInfoWriteFailed);
        return kParseInfoWriteFailed;
    }
    return write(bytes, VIDEOACCESSUNITDESCRIPTOR_SIZE, offset);
}

int32_t VideoInfoRecord::readVideoAUDescriptor(_VideoAccessUnitDescriptor* desc, uint64_t offset)
{
    uint8_t bytes[VIDEOACCESSUNITDESCRIPTOR_SIZE];
    if (const int32_t err = read(bytes, VIDEOACCESSUNITDESCRIPTOR_SIZE, offset))
        return err;
    readVideoAUDescriptorFromBuffer(desc, bytes, VIDEOACCESSUNITDESCRIPTOR_SIZE);
    return 0;
}

int32_t VideoInfoRecord::addAUToRecord(const VideoAccessUnit& unit)
{
    return writeVideoAUDescriptor(*unit.getVideoAUDesc(), descriptorOffset(unit.getAUID()));
}

int32_t VideoInfoRecord::getAUDescFromRecord(uint64_t auID, _VideoAccessUnitDescriptor* desc)
{
    return readVideoAUDescriptor(desc, descriptorOffset(auID));
}

std::shared_ptr<VideoAccessUnit> VideoInfoRecord::getAUFromRecord(uint64_t auID)
{
    _VideoAccessUnitDescriptor desc;
    if (getAUDescFromRecord(auID, &desc) != 0)
        return nullptr;
    return VideoAccessUnit::createWithVideoAUDesc(desc);
}

int32_t VideoInfoRecord::getLastAUDescFromRecord(uint64_t* auID, _VideoAccessUnitDescriptor* desc)
{
    if (!desc) {
        TSAssert(desc != nullptr); // "( videoAUDesc != NULL )"
        return kParseInfoNoAccessUnit;
    }
    uint64_t offset = 0;
    if (const int32_t err = lastDescriptorOffset(&offset))
        return err;
    if (const int32_t err = readVideoAUDescriptor(desc, offset))
        return err;
    if (auID)
        *auID = desc->auID;
    return 0;
}

uint64_t VideoInfoRecord::getLastAuID()
{
    _VideoAccessUnitDescriptor desc;
    return getLastAUDescFromRecord(nullptr, &desc) == 0 ? desc.auID : 0;
}

uint64_t VideoInfoRecord::getStartPTS()
{
    _VideoAccessUnitDescriptor desc;
    return getAUDescFromRecord(0, &desc) == 0 ? desc.gopInfo.gopStartPTS : 0;
}

uint64_t VideoInfoRecord::getduration()
{
    _VideoAccessUnitDescriptor desc;
    if (getLastAUDescFromRecord(nullptr, &desc) != 0)
        return 0;
    return desc.gopInfo.gopStartPTS + desc.gopInfo.gopDuration - getStartPTS();
}

bool VideoInfoRecord::isClosedGOP()
{
    _VideoAccessUnitDescriptor desc;
    return getLastAUDescFromRecord(nullptr, &desc) == 0 && desc.gopInfo.closed != 0;
}

#include "Burning/Tape/CDVDTapeReader.h"

#include "Burning/Devices/COutputDevice.h"
#include "Burning/Devices/CSequentialAccessDevice.h"
#include "Burning/Tape/CANSITape.h"
#include "Runtime/Bundle.h"
#include "Support/LException.h"
#include "Support/LFile.h"
#include "UDFBridge/UI/InsertMediaSheet.h"
#include "UDFBuilder/Formatter/CFormatterDevice.h"
#include "UDFBuilder/Utilities/NimbrelErrorHandler.h"

#include <algorithm>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

constexpr unsigned long kImageData = 2048;
constexpr long kIdentifierRecord = 128;
constexpr long kRecordsPerBlock = 16;

CSADDummy* AsFolder(CSequentialAccessDevice* device) { return dynamic_cast<CSADDummy*>(device); }

} // namespace

// ---- CDVDReader ----

CDVDReader::CDVDReader(CFormatterDevice* source, std::string destination, CWritingActions* actions)
    : mInDevice(source), mOutURL(std::move(destination)), mWritingActions(actions)
{
    NimbrelError_Reset();
}

CDVDReader::~CDVDReader() = default;

std::string CDVDReader::GetReadingStatusText(TReadingState state)
{
    const char* key = "NimbrelStrReadReading";
    switch (state) {
    case kReadingPreparing: key = "NimbrelStrWritPreparing"; break;
    case kReadingRewinding: key = "NimbrelStrWritRewinding"; break;
    case kReadingCleaningUp: key = "NimbrelStrWritCleaningup"; break;
    case kReadingFinished: key = "NimbrelStrWritFinishing"; break;
    default: break;
    }
    std::string text = Platform::Bundle::named(QStringLiteral("Solvane"))
                           .localizedString(QString::fromUtf8(key), QString(), QStringLiteral("formatting"))
                           .toStdString();
    if (text.size() > 255)
        text.resize(255);
    return text;
}

// ---- CDVDTapeReader ----

CDVDTapeReader::CDVDTapeReader(CFormatterDevice* source, std::string destination, CWritingActions* actions)
    : CDVDReader(source, std::move(destination), actions)
{
    if (source)
        if (auto* output = dynamic_cast<CBlockOutputDevice*>(source->GetDevice()))
            mTapeDevice = dynamic_cast<CSequentialAccessDevice*>(output->GetDevice());
}

CDVDTapeReader::~CDVDTapeReader()
{
    if (mThread.joinable()) {
        Abort();
        mThread.join();
    }
}

int32_t CDVDTapeReader::DoReading()
{
    try {
        mThread = std::thread([this] { DoRealReading(); });
    } catch (const std::system_error& e) {
        return e.code().value() ? -e.code().value() : kIOErr;
    }
    return 0;
}

void CDVDTapeReader::DoRealReading()
{
    bool opened = false;
    try {
        begin();
        for (int tape = 0;; ++tape) {
            if (!askForMedia(1, tape))
                break;
            open();
            opened = true;
            {
                CTapeFormatReader reader(this, mTapeDevice, tape);
                std::string volumeId, ownerId;
                reader.ReadVolume(volumeId, ownerId);
            }
            opened = false;
            close(0);
            // A cancelled read asks for no further tape.
            if (tape + 1 >= mNumberOfTapes || mAborted)
                break;
        }
    } catch (const LException& e) {
        if (opened) {
            try {
                close(0);
            } catch (...) {
            }
        }
        if (e.GetErrorCode() != kUserAbortErr)
            NimbrelError_SetError(e.GetErrorCode());
    } catch (...) {
        if (opened) {
            try {
                close(0);
            } catch (...) {
            }
        }
        NimbrelError_SetError(kIOErr);
    }
    if (mOutFile) {
        try {
            mOutFile->CloseDataFork();
        } catch (const LException& e) {
            NimbrelError_SetError(e.GetErrorCode());
        }
    }
    mState = kReadingFinished;
    try {
        end();
    } catch (...) {
    }
    threadFinished(NimbrelError_GetError());
}

int32_t CDVDTapeReader::GetStatus(long& done, long& total, std::string& text, TReadingState* state)
{
    std::lock_guard<std::mutex> lock(mMutex);
    done = mRecordsDone;
    total = mRecordsTotal;
    text = GetReadingStatusText(mState);
    if (state)
        *state = mState;
    return 0;
}

void CDVDTapeReader::threadFinished(long error)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (error < 0 && mError == 0)
        mError = error;
    NimbrelError_SetErrorCallbackProc(nullptr, 0);
}

void CDVDTapeReader::begin()
{
    if (mTapeDevice)
        mTapeDevice->StartDeviceAccess(0, 0);
}

void CDVDTapeReader::end()
{
    if (mTapeDevice)
        mTapeDevice->StopDeviceAccess();
}

bool CDVDTapeReader::askForMedia(int nthTime, int layer)
{
    mLayer = layer;
    mInsertionStage = 0;
    if (layer > 0)
        mSuppressWaitMessage = true;
    if (mWritingActions)
        mWritingActions->StartedInsertMedia();
    bool answer = false;
    if (!mTapeDevice) {
        answer = false;
    } else if (CSADDummy* folder = AsFolder(mTapeDevice)) {
        // A folder has its tapes at hand: the layer's folder, which must be there.
        try {
            folder->SelectLayerForReading(layer);
            answer = true;
        } catch (const LException& e) {
            NimbrelError_SetError(e.GetErrorCode());
        }
    } else {
        EFormatterDeviceType type = mInDevice ? mInDevice->GetDeviceType() : kDeviceTypeTapeDrive;
        mBridge = new InsertMediaSheetBridge(this, nthTime, layer, type);
        try {
            mTapeDevice->TestUnitReady();
            if (mTapeDevice->TestUnitReady() == 0)
                EjectTray(true);
            answer = mBridge->doMediaSheet() && mTapeDevice->TestUnitReady() == 0;
        } catch (...) {
            answer = false;
        }
        InsertMediaSheetBridge* bridge = mBridge;
        mBridge = nullptr;
        delete bridge;
    }
    if (mWritingActions)
        mWritingActions->FinishedInsertMedia();
    return answer;
}

bool CDVDTapeReader::mediaInsertionActor()
{
    if (!mTapeDevice)
        return false;
    try {
        switch (mTapeDevice->TestUnitReady()) {
        case 0:
            mInsertionStage = 2;
            return true;
        case 1:
            if (mInsertionStage == 0 && !mSuppressWaitMessage) {
                if (mBridge)
                    mBridge->visualActor(kVisualWaiting);
                mInsertionStage = 1;
            }
            return mInsertionStage == 2;
        default:
            if (mInsertionStage == 0) {
                // The drive is empty: from now on a tape becoming ready shows the waiting message.
                mSuppressWaitMessage = false;
                return false;
            }
            if (mInsertionStage == 1) {
                if (mBridge)
                    mBridge->visualActor(kVisualPleaseInsertNext);
                if (!mTapeDevice->TryEject())
                    return true;
                mInsertionStage = 0;
                return false;
            }
            return true;
        }
    } catch (...) {
        return false;
    }
}

bool CDVDTapeReader::EjectTray(bool immediate)
{
    if (mTapeDevice)
        mTapeDevice->Eject(immediate);
    return true;
}

void CDVDTapeReader::open()
{
    mState = kReadingRewinding;
    if (mTapeDevice)
        mTapeDevice->Rewind();
    mState = kReadingPreparing;
}

void CDVDTapeReader::close(int16_t)
{
    mState = kReadingCleaningUp;
    if (mTapeDevice) {
        mTapeDevice->StopFileAccess();
        if (mTapeDevice->IsReady()) {
            mState = kReadingRewinding;
            mTapeDevice->Rewind();
            mState = kReadingCleaningUp;
            mTapeDevice->Eject(false);
        }
    }
    mRecordsDone = 0;
    mRecordsTotal = 100;
}

bool CDVDTapeReader::Setup(int layers, int layer, unsigned long length)
{
    mRecordsDone = 0;
    mRecordsTotal = long(length);
    if (layer != 0)
        return true; // the next layer follows in the same file
    mNumberOfTapes = std::max(layers, 1);
    mOutFile.reset();
    auto file = std::make_unique<LRealFile>();
    file->SetReference(mOutURL);
    if (file->ReferenceExists()) {
        try {
            file->ThrowOut();
        } catch (const LException&) {
            // Whatever is left there is replaced below or reported by the create.
        }
    }
    file->CreateNewDataFile();
    file->OpenDataFork(fsWrPerm);
    mOutFile = std::move(file);
    return true;
}

bool CDVDTapeReader::ProcessBlock(const void* record, unsigned long length)
{
    mState = kReadingReading;
    const long done = ++mRecordsDone;
    if (!mOutFile)
        throw LException(kBadTapeLabelErr);
    if (length < kImageData)
        throw LException(kBadTapeLabelErr);
    // Records past the layer's length are the fill of the last tape record, not image.
    if (done <= mRecordsTotal)
        mOutFile->WriteSomeData(static_cast<const uint8_t*>(record) + (length - kImageData), uint32_t(kImageData));
    return !mAborted;
}

// ---- CTapeFormatReader ----

CTapeFormatReader::CTapeFormatReader(CDVDTapeReader* reader, CSequentialAccessDevice* device, int layer)
    : mReader(reader), mDevice(device), mLayer(layer)
{
    if (!reader || !device)
        throw LException(kParamErr);
}

CTapeFormatReader::~CTapeFormatReader()
{
    if (mLabels)
        mLabels->ReadTapeEnd();
}

bool CTapeFormatReader::IsFolder() const { return AsFolder(mDevice) != nullptr; }

void CTapeFormatReader::ReadVolume(std::string& volumeId, std::string& ownerId)
{
    if (IsFolder()) {
        volumeId.clear();
        ownerId.clear();
        ReadFolderVolume();
        return;
    }
    mLabels = std::make_unique<CANSITape>(*mDevice);
    mLabels->ReadTapeBegin(volumeId, ownerId);
    std::unique_ptr<CFileReader> pending;
    try {
        for (;;) {
            pending = CFileReader::CreateFileReader(this);
            if (!pending)
                break;
            pending->ReadFile(0);
            const bool image = pending->IsImage();
            pending.reset();
            if (image)
                break; // later files are not read
        }
    } catch (const CDeviceException& e) {
        pending.reset();
        int8_t low = 0;
        uint8_t key = 0, asc = 0, ascq = 0;
        RegenerateDeviceError(int32_t(e.GetErrorCode()), &low, &key, &asc, &ascq);
        // A tape mark at the end of the medium: the tape is over.
        if (low == -18 && (key & 0xC0) == 0xC0)
            return;
        NimbrelError_SetError(e.GetErrorCode());
        throw;
    }
}

void CTapeFormatReader::ReadFolderVolume()
{
    CSADDummy* folder = AsFolder(mDevice);
    // The files in the order a master puts them: identification, then the image.
    static const char* const kIdentifiers[] = {"DDPID", "DDPID.DAT", "DDVID", "DDVID.DAT"};
    for (const char* name : kIdentifiers) {
        if (!folder->OpenFileForReading(name))
            continue;
        CFileReader::ReaderForName(this, name, kIdentifierRecord, kIdentifierRecord, true)->ReadFile(0);
        break;
    }
    static const char* const kImages[] = {"MAIN.DAT", "IMAGE.DAT"};
    for (const char* name : kImages) {
        if (!folder->OpenFileForReading(name))
            continue;
        const long record = mImageRecordLength;
        CFileReader::ReaderForName(this, name, record, record * kRecordsPerBlock, true)->ReadFile(0);
        break;
    }
    folder->StopFileAccess();
}

// ---- file readers ----

std::unique_ptr<CFileReader> CFileReader::ReaderForName(CTapeFormatReader* format, const std::string& name,
                                                        long recordLength, long blockLength, bool fixed)
{
    if (name == "DDPID" || name == "DDPID.DAT")
        return std::make_unique<CDDPID_DATReader>(format, recordLength, blockLength, fixed);
    if (name == "DDVID" || name == "DDVID.DAT")
        return std::make_unique<CDDVID_DATReader>(format, recordLength, blockLength, fixed);
    if (name == "VOBTBL.DAT" || name == "VOBTABLE.DAT")
        return std::make_unique<CVOBLocationTableReader>(format, recordLength, blockLength, fixed);
    if (name == "CONTROL.DAT")
        return std::make_unique<CControlDATReader>(format, recordLength, blockLength, fixed);
    if (name == "T5TXT.DAT")
        return std::make_unique<CT5TextFileReader>(format, recordLength, blockLength, fixed);
    if (name == "IMAGE.DAT" || name == "MAIN.DAT")
        return std::make_unique<CImageDATReader>(format, recordLength, blockLength, fixed);
    return nullptr;
}

std::unique_ptr<CFileReader> CFileReader::CreateFileReader(CTapeFormatReader* format)
{
    std::string name;
    long fileNumber = 0, blockLength = 0, recordLength = 0;
    bool fixed = false;
    format->GetLabels()->ReadFileBegin(name, fileNumber, blockLength, recordLength, fixed);
    std::unique_ptr<CFileReader> reader = ReaderForName(format, name, recordLength, blockLength, fixed);
    format->GetDevice()->ReadFilemark();
    return reader;
}

void CFileReader::ReadFile(int)
{
    ReadSelf(uint32_t(mRecordLength), uint32_t(mBlockLength), mFixed, 0);
    if (CANSITape* labels = mFormat->GetLabels()) {
        labels->ReadFileEnd();
        mFormat->GetDevice()->ReadFilemark();
    }
}

bool CFileReader::Read(void* buffer, long& length)
{
    eConditionFlags condition = mFormat->GetDevice()->ReadRecord(length, buffer);
    return condition == kCondNone && length > 0;
}

void CFileReader::SkipRecords(unsigned long blockLength, bool fixed)
{
    mFormat->GetDevice()->SetBlockSize(long(blockLength), fixed);
    SkipRecords();
}

void CFileReader::SkipRecords()
{
    std::vector<uint8_t> buffer(size_t(std::max(mBlockLength, mRecordLength)));
    for (;;) {
        long length = long(buffer.size());
        if (!Read(buffer.data(), length))
            return;
    }
}

void CDDPID_DATReader::ReadSelf(unsigned long, unsigned long blockLength, bool fixed, int)
{
    mFormat->GetDevice()->SetBlockSize(long(blockLength), fixed);
    std::vector<char> record(size_t(std::max<unsigned long>(blockLength, kIdentifierRecord)));
    long length = long(record.size());
    if (!Read(record.data(), length) || length < kIdentifierRecord)
        return;
    const int layers = record[91] >= '0' && record[91] <= '9' ? record[91] - '0' : 1;
    const int layer = record[92] >= '0' && record[92] <= '9' ? record[92] - '0' : 0;
    unsigned long streamLength = 0;
    for (;;) {
        length = long(record.size());
        if (!Read(record.data(), length))
            break;
        if (length < kIdentifierRecord || std::memcmp(record.data(), "VVVM", 4) != 0 || record[4] != 'D' ||
            record[5] != '0')
            continue;
        streamLength = 0;
        for (int i = 14; i < 22; ++i)
            if (record[size_t(i)] >= '0' && record[size_t(i)] <= '9')
                streamLength = streamLength * 10 + unsigned(record[size_t(i)] - '0');
        // Sector mode '1': each image record carries a 6-byte header before its 2048 bytes.
        mFormat->SetImageRecordLength(record[40] == '1' ? 2054 : 2048);
    }
    mFormat->GetReader()->Setup(layers, layer, streamLength);
}

void CControlDATReader::ReadSelf(unsigned long, unsigned long blockLength, bool fixed, int)
{
    mFormat->GetDevice()->SetBlockSize(long(blockLength), fixed);
    std::vector<uint8_t> block(blockLength ? blockLength : kImageData);
    long length = long(block.size());
    Read(block.data(), length);
    mFormat->GetDevice()->ReadFilemark();
}

void CImageDATReader::ReadSelf(unsigned long recordLength, unsigned long blockLength, bool fixed, int)
{
    if (recordLength == 0 || blockLength < recordLength)
        throw LException(kBadTapeLabelErr);
    mFormat->GetDevice()->SetBlockSize(long(blockLength), fixed);
    std::vector<uint8_t> block(blockLength);
    for (;;) {
        long length = long(block.size());
        if (!Read(block.data(), length))
            return;
        if (!ProcessBlock(recordLength, static_cast<unsigned long>(length), block.data())) {
            // Stopped: the rest of the file's data is passed over, so that its trailer follows.
            SkipRecords();
            return;
        }
    }
}

bool CImageDATReader::ProcessBlock(unsigned long recordLength, unsigned long blockLength, const void* block)
{
    const auto* bytes = static_cast<const uint8_t*>(block);
    for (unsigned long offset = 0; offset < blockLength; offset += recordLength)
        if (!mFormat->GetReader()->ProcessBlock(bytes + offset, std::min(recordLength, blockLength - offset)))
            return false;
    return true;
}

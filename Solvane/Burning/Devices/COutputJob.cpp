#include "Burning/Devices/COutputJob.h"

#include "Burning/Devices/CBrennicOutputJob.h"
#include "Burning/Devices/CFileOutputJob.h"
#include "Burning/Devices/CPyrelleOutputJob.h"
#include "Burning/Devices/CTapeOutputJob.h"
#include "Burning/Devices/COutputDevice.h"
#include "Devices/ScsiTransport.h"
#include "Runtime/UserDefaults.h"
#include "Support/LException.h"
#include "UDFBuilder/Formatter/CFormatterDevice.h"
#include "UDFBuilder/Formatter/CRingBufferTM.h"

#include <unistd.h>

namespace {
constexpr int16_t kSequentialAccessType = 1;
} // namespace

bool COutputJob::mUseLegacyBurningAPI = false;

COutputJob::COutputJob(CRingBufferTM* ringBuffer, CWritingActions* actions, CThreadManager* threadManager)
    : mRingBuffer(ringBuffer), mWritingActions(actions), mThreadManager(threadManager)
{
    if (mRingBuffer)
        AttachTo(mRingBuffer);
}

COutputJob::~COutputJob()
{
    if (mBegun && !mEnding) {
        mEnding = true;
        COutputJob::end();
    }
}

namespace {
std::atomic<COutputJob::CreateOutputHook> sCreateOutputHook{nullptr};
}

void COutputJob::SetCreateOutputHook(CreateOutputHook hook) { sCreateOutputHook = hook; }

COutputJob* COutputJob::CreateOutput(CFormatterDevice* device, CRingBufferTM* ringBuffer, CWritingActions* actions,
                                     CThreadManager* threadManager, CFormatterRecord* record)
{
    if (!device)
        return nullptr;
    if (CreateOutputHook hook = sCreateOutputHook.load())
        if (COutputJob* job = hook(device, ringBuffer, actions, threadManager, record))
            return job;
    switch (device->GetDeviceType()) {
    case 1:
    case 4:
    case 5:
    case 6:
    case 8:
    case 9:
    case 10:
    case kDeviceTypeAuthoringRecorder: {
        int32_t err = device->SelectDestination(false, nullptr);
        if (err != 0)
            throw LException(err);
        if (mUseLegacyBurningAPI || Platform::UserDefaults::standard().boolForKey(QStringLiteral("UseLegacyBurningAPI")))
            return new CPyrelleOutputJob(ringBuffer, actions, threadManager);
        return new CBrennicOutputJob(ringBuffer, actions, threadManager);
    }
    case kDeviceTypeTapeDrive:
    case kDeviceTypeTapeFiles: {
        if (device->GetDeviceType() == kDeviceTypeTapeFiles) {
            int32_t err = device->SelectDestination(true, record);
            if (err != 0)
                throw LException(err);
        }
        return new CTapeOutputJob(ringBuffer, actions, threadManager, CTapeOutputJob::kDefaultTransferSize);
    }
    case kDeviceTypeImageFile: {
        std::string url = device->GetCFURL();
        if (!url.empty()) {
            if (COutputDevice* output = device->GetDevice())
                output->SetURL(url);
        } else {
            int32_t err = device->SelectDestination(false, record);
            if (err != 0)
                throw LException(err);
        }
        return new CFileOutputJob(ringBuffer, actions, threadManager);
    }
    default:
        return nullptr;
    }
}

void COutputJob::NotifyOfDeath(CAttachable* dying)
{
    if (mRingBuffer && dying == mRingBuffer)
        mRingBuffer = nullptr;
    if (mDevice && dying == mDevice)
        mDevice = nullptr;
}

void COutputJob::SetDevice(CFormatterDevice* device)
{
    mDevice = device;
    if (device) {
        device->SetOutputJob(this);
        AttachTo(device);
    }
}

bool COutputJob::Supports2054ByteBlocks() { return mDevice && mDevice->Supports2054ByteBlocks(); }

void COutputJob::GetCurrentMediaInformation(unsigned char& type, bool& blank, bool& erasable, bool& twoLayer)
{
    type = 255;
    blank = erasable = twoLayer = false;
}

void COutputJob::begin(int)
{
    mState = kFormatBegun;
    mBegun = true;
}

int32_t COutputJob::getStatus(int& total, int& part, bool& done)
{
    total = 0;
    part = 0;
    done = true;
    return 0;
}

void COutputJob::end()
{
    mWriteState = kWritingFinished;
    mBegun = false;
    mState = kFormatEnded;
}

void COutputJob::abort()
{
    // A second abort after the end releases anyone still waiting for the writer.
    if (mAborting && mWriteState == kWritingFinished)
        mThreadRunning = false;
    mAborting = true;
}

void COutputJob::IdleAndYield(uint32_t ticks) { ::usleep(ticks == 0 ? 1 : ticks * 16667u); }

void COutputJob::GetAllDevices(std::vector<COutputDevice*>& list)
{
    CFileOutputJob::GetDevices(list);
    GetHardwareDevices(list);
}

void COutputJob::GetHardwareDevices(std::vector<COutputDevice*>& list)
{
    CBrennicOutputJob::GetDevices(list);
    GetTapeDevices(list);
}

void COutputJob::GetTapeDevices(std::vector<COutputDevice*>& list)
{
    for (const Platform::ScsiDeviceInfo& info : Platform::scanScsiDevices()) {
        if (info.peripheralType != kSequentialAccessType)
            continue;
        list.push_back(CBlockOutputDevice::CreateBlockOutputDevice(info.address, info.vendor, info.product,
                                                                   info.revision, info.interconnect,
                                                                   info.peripheralType));
    }
    list.push_back(CBlockOutputDevice::CreateDummyBlockOutputDevice());
}

void COutputJob::MergeDeviceArrays(std::vector<COutputDevice*>& result, const std::vector<COutputDevice*>& first,
                                   const std::vector<COutputDevice*>& second)
{
    result.insert(result.end(), first.begin(), first.end());
    result.insert(result.end(), second.begin(), second.end());
}

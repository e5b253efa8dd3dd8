#include "MPLFileDumpFilter.h"

#include "MPLFilterFactory.h"

#include <sys/stat.h>
#include <unistd.h>

static MPLFilterRegistration<MPLFileDumpFilter> myFileDumpRegistration("MPLFileDumpFilter");

MPLFileDumpInputPin::~MPLFileDumpInputPin() { delete m_file; }

int MPLFileDumpInputPin::setFileName(const std::string& name)
{
    m_fileName = name;
    return 0;
}

int MPLFileDumpInputPin::activate()
{
    {
        std::lock_guard lock(m_endLock);
        m_endOfStream = false;
        m_samples = 0;
    }
    delete m_file;
    m_file = MPLFile::NewFile(m_fileName.c_str());
    // A new file each run; only a plain file or a link goes, never a device such as /dev/null.
    struct stat info {};
    if (::lstat(m_fileName.c_str(), &info) == 0 && (S_ISREG(info.st_mode) || S_ISLNK(info.st_mode)))
        ::unlink(m_fileName.c_str());
    const int result = m_file->Open(m_fileName.c_str(), MPLFile::kModeWrite);
    if (result != 0) {
        delete m_file;
        m_file = nullptr;
    }
    return result;
}

int MPLFileDumpInputPin::deactivate()
{
    waitForReceiveToComplete();
    delete m_file;
    m_file = nullptr;
    return 0;
}

int MPLFileDumpInputPin::doReceive(MPLiMediaSample* sample)
{
    // A source marks the end of its stream with an empty receive.
    if (!sample) {
        markEndOfStream();
        return 0;
    }
    {
        std::lock_guard lock(m_endLock);
        ++m_samples;
    }
    if (m_file) {
        sample->lockData();
        uint32_t written = 0;
        m_file->Write(sample->getBaseAddress(), sample->getLength(), written);
        sample->unlockData();
    }
    if (MPLiMediaSampleAllocator* allocator = getAllocator())
        allocator->releaseMediaSample(sample);
    return 0;
}

int MPLFileDumpInputPin::endOfStream()
{
    markEndOfStream();
    return 0;
}

void MPLFileDumpInputPin::markEndOfStream()
{
    {
        std::lock_guard lock(m_endLock);
        m_endOfStream = true;
    }
    m_ended.notify_all();
}

bool MPLFileDumpInputPin::waitForEndOfStream(int milliseconds)
{
    std::unique_lock lock(m_endLock);
    return m_ended.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return m_endOfStream; });
}

uint64_t MPLFileDumpInputPin::samplesWritten() const
{
    std::lock_guard lock(m_endLock);
    return m_samples;
}

MPLFileDumpFilter::~MPLFileDumpFilter()
{
    if (m_inputPin) {
        removeInputPin("Input");
        delete m_inputPin;
    }
}

int MPLFileDumpFilter::onConfigure(const MPLParams& params)
{
    std::string fileName;
    if (m_inputPin || !params.getString("fileName", fileName))
        return -1;
    auto* pin = new MPLFileDumpInputPin(this);
    pin->setFileName(fileName);
    if (const int result = addInputPin(pin, "Input")) {
        delete pin;
        return result;
    }
    m_inputPin = pin;
    return 0;
}

int MPLFileDumpFilter::getLatency(MPLTimeValue& latency)
{
    latency = m_latency;
    return 0;
}

int MPLFileDumpFilter::setSyncOffset(const MPLTimeValue& offset)
{
    m_syncOffset = offset;
    return 0;
}

int MPLFileDumpFilter::getSyncOffset(MPLTimeValue& offset)
{
    offset = m_syncOffset;
    return 0;
}

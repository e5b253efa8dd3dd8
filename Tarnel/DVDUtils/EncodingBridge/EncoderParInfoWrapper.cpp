#include "DVDUtils/EncodingBridge/EncoderParInfoWrapper.h"

#include "CoreUtils/ToolSupport/CTimeCode.h"

bool EnocderParInfoWrapper::definedFrameRateIsProgressive(double rate)
{
    return rate == 24000.0 / 1001.0 || rate == 24.0 || rate == 50.0 || rate == 60000.0 / 1001.0 || rate == 60.0;
}

Par::EncoderSettings EnocderParInfoWrapper::settingsFromAttributes(const _VideoAttributes& a)
{
    Par::EncoderSettings s;
    s.isNTSC = a.tvSystem != 1;
    s.isDropFrame = a.timeCodeFormat == 1;
    s.is4x3 = a.aspectRatio == 2;
    s.isProgressive = definedFrameRateIsProgressive(a.frameRate);
    s.width = uint32_t(a.frameWidth);
    s.height = uint32_t(a.frameHeight);
    s.frameRate = a.frameRate;
    CTimeCode timeCode(ETimeCodeFormat(a.timeCodeFormat >= 0 && a.timeCodeFormat <= 10 ? a.timeCodeFormat : 0));
    timeCode.SetFromTotalFrames(CTimeCode::ClockToFrames(int64_t(a.startTimeCode), timeCode.format));
    s.startTimeCode = uint32_t(timeCode.hours) << 24 | uint32_t(timeCode.minutes) << 16 |
                      uint32_t(timeCode.seconds) << 8 | timeCode.frames;
    return s;
}

bool EnocderParInfoWrapper::generateParInfofor(const QString& mpegPath, const QString& parPath,
                                               const _VideoAttributes& attributes)
{
    if (mpegPath.isEmpty())
        return false;
    const Par::EncoderSettings settings = settingsFromAttributes(attributes);
    return MPEGParInfoInterface(mpegPath, parPath, settings, true, nullptr, nullptr) == 0;
}

std::shared_ptr<EnocderParInfoWrapper> EnocderParInfoWrapper::createWithPath(const QString& mpegPath,
                                                                             const QString& parPath,
                                                                             const _VideoAttributes& attributes)
{
    return std::make_shared<EnocderParInfoWrapper>(mpegPath, parPath, attributes);
}

EnocderParInfoWrapper::EnocderParInfoWrapper(const QString& mpegPath, const QString& parPath,
                                             const _VideoAttributes& attributes)
    : mMPEGSpec(mpegPath), mBackParSpec(parPath), mEncSettings(settingsFromAttributes(attributes))
{
    mIsValid = !mpegPath.isEmpty();
}

EnocderParInfoWrapper::~EnocderParInfoWrapper()
{
    if (mThread.joinable()) {
        if (!isParsingDone())
            cancelParsing();
        mThread.join();
    }
}

void EnocderParInfoWrapper::startParsing()
{
    if (!mIsValid || mThread.joinable())
        return;
    mThread = std::thread([this] { parsingLoop(); });
}

void EnocderParInfoWrapper::parsingLoop()
{
    mParsingDone.store(false, std::memory_order_release);
    const int16_t status = MPEGParInfoInterface(mMPEGSpec, mBackParSpec, mEncSettings, true, &mCommQeue, &mPercentComplete);
    mErr.store(status, std::memory_order_release);
    mPercentComplete.store(100, std::memory_order_relaxed);
    mParsingDone.store(true, std::memory_order_release);
}

// The parse-info record of a stream of this system's encoder, made from the index footer that ends the
// stream, for a video asset: at once (generateParInfofor) or on a thread of its own that the asset polls
// for progress and can cancel.
#pragma once

#include "DVDStandard/DVDStreamAttributes.h"
#include "DVDUtils/EncodingBridge/MPEGParInfo.h"

#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

class EnocderParInfoWrapper {
public:
    // "INDX" read as a big-endian number: the last four bytes of a stream that ends with an index.
    static uint32_t getIndexInfoMagicCode() { return EncodingBridge::kIndexMagic; }
    // Exactly the progressive rates 23.976…, 24, 50, 59.94… and 60.
    static bool definedFrameRateIsProgressive(double frameRate);
    static Par::EncoderSettings settingsFromAttributes(const _VideoAttributes& attributes);
    static bool generateParInfofor(const QString& mpegPath, const QString& parPath, const _VideoAttributes& attributes);
    static std::shared_ptr<EnocderParInfoWrapper> createWithPath(const QString& mpegPath, const QString& parPath,
                                                                 const _VideoAttributes& attributes);

    EnocderParInfoWrapper(const QString& mpegPath, const QString& parPath, const _VideoAttributes& attributes);
    // Waits for a running derivation (after cancelling it).
    ~EnocderParInfoWrapper();
    EnocderParInfoWrapper(const EnocderParInfoWrapper&) = delete;
    EnocderParInfoWrapper& operator=(const EnocderParInfoWrapper&) = delete;

    void startParsing();
    void cancelParsing() { mCommQeue.post(); }
    bool isValid() const { return mIsValid; }
    bool isParsingDone() const { return mParsingDone.load(std::memory_order_acquire); }
    // -43 until a derivation has run.
    int16_t getParsingError() const { return mErr.load(std::memory_order_acquire); }
    uint32_t parsePercentComplete() const { return mPercentComplete.load(std::memory_order_relaxed); }

private:
    void parsingLoop();

    QString mMPEGSpec;
    QString mBackParSpec;
    Par::EncoderSettings mEncSettings;
    std::atomic<bool> mParsingDone{false};
    std::atomic<int16_t> mErr{-43};
    EncodingBridge::CancelQueue mCommQeue;
    bool mIsValid = false;
    std::atomic<uint32_t> mPercentComplete{0};
    std::thread mThread;
};

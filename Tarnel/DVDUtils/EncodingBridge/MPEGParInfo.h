// Parse-info records of streams this system encodes, made from the encoder's index words instead of a
// second parse: `Pars` turns GOP and frame words into the record's general header, video header and
// access units; `MPEGParInfoWriter` stores the record (a ".par" file, by default "PAR/<name>.par" beside
// the stream, or the "parI" side-file resource); `MPEGParInfoReader` reads the words back from the
// stream's "INDX" footer or its "tePI" resource. Statuses are 16-bit platform codes.
#pragma once

#include "DataObjects/AccessUnit.h"

#include <QString>
#include <QByteArray>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace EncodingBridge {

// The cancel channel of a parse-info derivation: any posted message cancels the next write.
class CancelQueue {
public:
    void post() { m_Pending.store(true, std::memory_order_release); }
    // Takes the pending message, when there is one, without waiting.
    bool poll() { return m_Pending.exchange(false, std::memory_order_acq_rel); }

private:
    std::atomic<bool> m_Pending{false};
};

// Holds the process-wide lock of the side-file store and the media layer (re-entrant).
class GlobalMutexLocker {
public:
    GlobalMutexLocker();
    ~GlobalMutexLocker();
    GlobalMutexLocker(const GlobalMutexLocker&) = delete;
    GlobalMutexLocker& operator=(const GlobalMutexLocker&) = delete;
};

inline constexpr uint32_t kResTypeTePI = 0x74655049; // 'tePI'
inline constexpr uint32_t kResTypeParI = 0x70617249; // 'parI'
inline constexpr uint32_t kResTypeEnSt = 0x656E5374; // 'enSt'
inline constexpr uint32_t kIndexMagic = 0x494E4458;  // "INDX"

} // namespace EncodingBridge

namespace Par {

struct EncoderSettings {
    uint8_t isNTSC = 0;
    uint8_t isDropFrame = 0;
    uint8_t is4x3 = 0;
    uint8_t isProgressive = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    double frameRate = 0;
    uint32_t startTimeCode = 0; // hours << 24 | minutes << 16 | seconds << 8 | frames
};

struct EncodedFileInfo {
    uint64_t fileSize = 0;
    char path[1024] = {};
    struct {
        int32_t seconds = 0;
        int32_t nanoseconds = 0;
    } modTime;
};

class CParInfoWriter {
public:
    virtual ~CParInfoWriter() = default;
    virtual int16_t writeParInfo(const uint8_t* bytes, uint32_t length) = 0;
    virtual int16_t SetFrameNum(uint32_t frames) = 0;
    virtual int16_t GetEncodedFileInfo(EncodedFileInfo* info) = 0;
    virtual int16_t UpdateModificationTime() = 0;
};

// The collected words: every frame word in order, then every GOP word in order.
struct ParInfoRec {
    std::vector<uint32_t> frameWords;
    std::vector<uint32_t> gopWords;
};

class Pars {
public:
    Pars(const EncoderSettings* settings, CParInfoWriter* writer) : m_Settings(settings), m_Writer(writer) {}
    virtual ~Pars() = default;

    // Words as the encoder stores them (big-endian bytes); answers the GOP's picture count.
    virtual uint32_t AddGOP(const uint8_t* gopWord, const uint8_t* frameWords);
    virtual int16_t CreateParInfo(const EncodedFileInfo& info);
    virtual uint64_t CalculateStartPTS();
    virtual void CalculateFramesAndGOPCount();
    virtual bool IsFirstGOPClosed() const;
    virtual int16_t WriteGeneralHeader(const EncodedFileInfo& info);
    virtual int16_t WriteVideoHeader(const EncodedFileInfo& info);
    virtual int16_t WriteAccessUnits();
    virtual void UpdateGOP_PTS(_VideoAccessUnitDescriptor* units, uint32_t n);
    virtual void UpdateGOP(_VideoAccessUnitDescriptor* units, uint32_t n, uint64_t gopBytes);
    // The time the pictures are shown, from the fields each one lasts (a repeated first field counts):
    // a film coded with 3:2 pulldown lasts five fields for every two pictures.
    uint64_t DisplayedLength() const;

    // The start timecode in 27 MHz units and the timecode format the video header records.
    static int32_t TimeCodeFormat(const EncoderSettings& settings);
    static uint64_t StartTimeCodeClock(const EncoderSettings& settings);
    static int32_t DVDSizeFormat(uint32_t width, uint32_t height);

private:
    const EncoderSettings* m_Settings;
    CParInfoWriter* m_Writer;
    ParInfoRec m_Rec;
    uint64_t m_FrameCount = 0;
    uint64_t m_GOPCount = 0;
    uint64_t m_StartPTS = 0;
    uint64_t m_NextFieldNumber = 0;
    uint64_t m_NextPTS = 0;
    uint64_t m_LastPTS = 0;
    uint64_t m_TopFieldDuration = 0;
    uint64_t m_BottomFieldDuration = 0;
    uint64_t m_FrameDuration = 0;
    uint64_t m_LastRefFramePTS = 0;
};

class CParInfo {
public:
    CParInfo(const EncoderSettings* settings, CParInfoWriter* writer)
        : m_Pars(std::make_unique<Pars>(settings, writer))
    {
    }
    virtual ~CParInfo() = default;
    int16_t addParseInfoFromEncoder(const uint8_t* gopWord, const uint8_t* frameWords)
    {
        m_Pars->AddGOP(gopWord, frameWords);
        return 0;
    }
    int16_t createParInfo(const EncodedFileInfo& info) { return m_Pars->CreateParInfo(info); }

private:
    std::unique_ptr<Pars> m_Pars;
};

} // namespace Par

class MPEGParInfoWriter : public Par::CParInfoWriter {
public:
    // parPath empty: the default place "PAR/<stream name>.par" beside the stream.
    MPEGParInfoWriter(const QString& mpegPath, const QString& parPath, bool useResFork,
                      EncodingBridge::CancelQueue* cancel, std::atomic<uint32_t>* percent);
    ~MPEGParInfoWriter() override;
    MPEGParInfoWriter(const MPEGParInfoWriter&) = delete;
    MPEGParInfoWriter& operator=(const MPEGParInfoWriter&) = delete;

    int16_t writeParInfo(const uint8_t* bytes, uint32_t length) override;
    int16_t SetFrameNum(uint32_t frames) override;
    int16_t GetEncodedFileInfo(Par::EncodedFileInfo* info) override;
    int16_t UpdateModificationTime() override;

    virtual bool IsParsingNecessary() const { return m_ParsingNecessary; }
    // Where the record went (empty before it was opened, or in resource mode).
    QString parPath() const { return m_ParPath; }

protected:
    virtual bool OpenResFork();
    virtual void CloseResFork();
    virtual int16_t PrepareParFile();
    virtual int16_t OpenDataFork();
    virtual void RemoveNoMoreNeededResources();
    virtual void CheckParsingNecessary();

private:
    void failDataFork();

    QString m_MPEGPath;
    bool m_UseResFork;
    bool m_IsOpen = false;
    uint32_t m_FrameNum = 0;
    QByteArray m_ParResource; // the "parI" record while it is written in resource mode
    bool m_ResOpen = false;
    uint64_t m_WriteOffset = 0;
    QString m_ParPath;
    bool m_ParsingNecessary = true;
    EncodingBridge::CancelQueue* m_CancelQueue;
    std::atomic<uint32_t>* m_PercentComplete;
    uint64_t m_TotalSize = 0;
    uint32_t m_WriteCount = 0;
    FILE* m_File = nullptr;
};

class MPEGParInfoReader {
public:
    MPEGParInfoReader(const QString& mpegPath, bool useDataFork);
    virtual ~MPEGParInfoReader();
    MPEGParInfoReader(const MPEGParInfoReader&) = delete;
    MPEGParInfoReader& operator=(const MPEGParInfoReader&) = delete;

    // True with the GOP word and its frame words (owned by the reader, valid until the next call);
    // false with both cleared when the index is exhausted or unreadable.
    virtual bool GetNextGOP(const uint8_t** gopWord, const uint8_t** frameWords);
    bool IsValid() const { return m_IsValid; }
    uint32_t GOPCount() const { return m_GOPCount; }
    uint32_t FrameCount() const { return m_FrameCount; }

protected:
    virtual bool OpenResFork();
    virtual bool OpenDataFork();
    virtual void CloseResFork();
    virtual void CloseDataFork();

private:
    bool readAt(uint64_t offset, uint8_t* bytes, uint32_t length);

    uint64_t m_ReadOffset = 0;
    QString m_MPEGPath;
    bool m_IsValid = false;
    QByteArray m_IndexResource; // the "tePI" resource
    uint32_t m_GOPCount = 0;
    uint32_t m_FrameCount = 0;
    uint32_t m_ResourceDataEnd = 0;
    uint64_t m_IndexEnd = 0;
    uint8_t m_GOPBuffer[4] = {};
    std::vector<uint8_t> m_FrameBuffer;
    bool m_UseDataFork;
    int m_Fd = -1;
};

// The whole derivation for one stream: its index (the "INDX" footer with useDataFork, else the "tePI"
// resource) becomes its parse-info record. -43 when the index holds no GOP.
int16_t MPEGParInfoInterface(const QString& mpegPath, const QString& parPath, const Par::EncoderSettings& settings,
                             bool useDataFork, EncodingBridge::CancelQueue* cancel, std::atomic<uint32_t>* percent);

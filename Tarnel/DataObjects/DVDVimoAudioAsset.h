// DVDVimoAudioAsset: the sound of a movie file, or of a sound file the media layer opens (format 12
// for sound-only files, 14 for the sound of a movie with video). The disc takes 48 kHz 16-bit stereo
// PCM, so the asset describes itself that way from the start. A background conversion (the AIFF
// encoder manager) makes the PCM file, which then becomes the asset's only child and answers for it;
// until then reads are served by a conversion running inside the process: a converter thread fills
// two output buffers in turn and the reader takes them in order, supplying the movie's leading
// silence itself.
#pragma once

#include "DataObjects/DVDAudioAsset.h"
#include "VimoAccess/VimoAccess.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

class DVDPCMAudioAsset;

// Statuses of the movie-file sound.
enum : int32_t {
    kVimoAudioNoBuffer = int32_t(0x80001000),          // no filled buffer came in time, or stopping
    kVimoAudioSourceUnusable = int32_t(0x80001005),    // no sound track, media or description
    kVimoAudioReadPastEnd = int32_t(0x80001010),
    kVimoAudioNotConverting = int32_t(0x80001018),
    kVimoAudioOverDispose = int32_t(0x8000101A),
    kVimoAudioConverterFailed = int32_t(0x8000101B),
    kVimoAudioShortRead = int32_t(0x80001026),
    kVimoAudioNotAssociated = int32_t(0x8000103E),
};

class DVDVimoAudioAsset : public DVDAudioAsset {
public:
    static constexpr int32_t kFormat = eASSETFORMAT_AUDIO_VIMO;
    static constexpr uint32_t kBytesPerFrame = 320;
    static constexpr uint64_t kDurationPerFrame = 45000;
    static constexpr uint32_t kSourceBufferSize = 0x300000; // one source read at most

    // One output buffer of the conversion; its state says which side owns it.
    struct DataBuff {
        enum State : int { kFilled = 0, kFree = 2, kFilling = 3 };
        int32_t index = 0;
        uint32_t size = 0; // free bytes while writable, filled bytes while readable
        uint8_t* currentBuffPtr = nullptr;
        uint8_t* BaseBuffPtr = nullptr;
        int state = kFree;
        bool lastBuffer = false;
        std::vector<uint8_t> storage;
    };

    DVDVimoAudioAsset() = default;
    ~DVDVimoAudioAsset() override;
    QString archiveClassName() const override { return QStringLiteral("DVDVimoAudioAsset"); }

    // ---- Creation ----
    static std::shared_ptr<DVDAsset> createAsset(DVDProject* project, Tarnelobject* parent, const QString& path,
                                                 const VimoMovieInfo* reusedInfo = nullptr);
    // None for an MPEG extension, a code other than 12 or 14, an unreadable movie or one the project
    // cannot take.
    static std::shared_ptr<DVDVimoAudioAsset> createAsset(DVDProject* project, const QString& name,
                                                          Tarnelobject* parent, const QString& file,
                                                          const QString& format, int32_t fType,
                                                          const VimoMovieInfo* reusedInfo = nullptr);
    // Binds the asset to a (new or changed) file; a failure records 0x8000103E as the asset's error.
    bool associateWithFile(const QString& path) override;
    bool initWithInfo(DVDProject* project, const QString& name, Tarnelobject* parent, const QString& file,
                      const QString& format, int32_t fType, const VimoMovieInfo* reusedInfo);
    static QString nameStringForAsset(const QString& path);

    // ---- Attributes and validity ----
    // 0; -1 for an MPEG extension or a code other than 12 or 14; -2009 no sound track; -2008 no
    // media; or the media layer's status.
    // sourceChannels, when given, receives the file's own channel count (the disc's sound is stereo
    // whatever it is).
    static int32_t getAudioAttributesFromFile(const QString& path, _AudioAttributes* attributes,
                                              const VimoMovieInfo* reusedInfo = nullptr,
                                              uint32_t* sourceChannels = nullptr);
    static int16_t setBasicAudioDescription(QAVVimoMedia media, _AudioAttributes* attributes,
                                            uint32_t* sourceChannels = nullptr);
    // The file's own channel count as last associated (0 before).
    uint32_t sourceChannelCount() const { return m_SourceChannels; }
    static bool isValidFileType(const QString& path, bool quickCheck, int32_t standard);
    static bool quickFileTypeValidation(const QString& path);
    static bool isValidAssetForProject(DVDProject* project, const QString& path, const VimoMovieInfo* info);

    // ---- Encoded file ----
    bool ofTypeThatMustBeEncoded() override { return true; }
    bool isReadyForUse() override { return isValid(); }
    DVDAsset* getPreviewAsset() override;
    bool backEncodingAllowed() const;
    // Whether the source still has to be converted: an up-to-date encoded file (or one left by an
    // earlier session) makes the child at once; an outdated one is deleted and a new empty file named.
    bool assetNeedsEncoding() override;
    // Asks the audio encoder manager to convert the file (message 1721) when needed and allowed, and
    // from then on follows the encoding-mode preference.
    void startBackEncoding() override;
    void stopBackEncoding() override;
    void encoderModeChanged() override;
    // Converts now: 0 when nothing was needed or the conversion succeeded, else its status (the
    // partial file is deleted).
    int16_t startForeEncoding() override;
    // A new, empty, uniquely named "<source name>.aiff" in the asset's temporary folder; nothing
    // when the asset already names one.
    void createNewPathForEncFile();
    // The AIFF files are named after the source ("<source>.aiff", "<source>_N.aiff", or shortened).
    bool encodedFileNameIsOwn(const QString& name) const override;
    // The encoded path, or (searched once) a matching conversion left by an earlier session.
    QString getAssetEncodedPath();
    bool _matchesAIFFFile(const QString& path, bool* fullyEncoded);
    bool matchesTempFile(const QString& path, bool* fullyProcessed) override { return _matchesAIFFFile(path, fullyProcessed); }
    // Stops the conversion and removes an encoded file that is still empty.
    void deleteRecursive() override;
    DVDPCMAudioAsset* getEncodedAsset() const { return m_EncodedAsset.get(); }
    // Attaches the PCM asset of the finished file as the only child; its attributes replace the
    // asset's except the source's file size, rate and sample size.
    void setEncodedAsset(std::shared_ptr<DVDPCMAudioAsset> encoded);
    // Makes the child from the encoded path once the file is encoded: 0, or 0x80001000 without one.
    int32_t generatePCMAssetFromEncodedFile();

    // ---- Access units and reads ----
    int32_t getAudioAUDescAtScr(uint64_t scr, _AudioAccessUnitDescriptor* desc) override;
    int32_t getAudioAUDescAtauID(uint64_t auID, _AudioAccessUnitDescriptor* desc) override;
    int32_t read(void* buffer, uint64_t numBytes, uint64_t filePos, uint64_t* pBytesRead,
                 bool rawMode = false) override;

    // ---- Live conversion ----
    // Starts the converter thread with two buffers of bufferSize bytes, at *time (27 MHz, rounded
    // down in place to a whole frame) or at the start. 0, 0x8000100E for a time at or after the
    // duration, or the thread's failure (0x80001005, 0x8000101B).
    int32_t startAudioConverter(uint32_t bufferSize, uint64_t* time);
    void StopAudioConverter() override;
    // 0; 0x8000100E after the end; 0x80001000 when the buffers ran out while skipping.
    int32_t seekToPosition(uint64_t* position);
    DataBuff* getDataBuffForRead();
    DataBuff* getDataBuffForWrite();
    int32_t disposeUsedDataBuff(DataBuff* buffer, uint32_t usedDataSize);
    bool isConverting() const { return m_TranscodingActive.load(); }
    uint64_t readPosition() const { return m_AssetFileOffset; }
    uint64_t leadingSilenceBytes() const;
    // The bytes the live conversion gives: the movie's length of sound, or more when the sound runs
    // on past the movie's end (the last units of an AC-3 or AAC track often do), so that every unit
    // the asset lists can be read; what the converter does not give reads as silence.
    uint64_t liveStreamSize() const;

    void encodeWithCoder(Platform::SequentialArchiver& coder) const override;
    void initWithCoder(Platform::SequentialUnarchiver& coder) override;

protected:
    // Without the child: hands the conversion request to the main thread; with it: its parse.
    int32_t parseCurrentLevel() override;
    void updateParsingState(int32_t status) override;
    // On the main thread, once the converted file's parse is complete: its measured size and length
    // become the asset's.
    void takeConvertedFileAttributes(const DVDPCMAudioAsset& child);

private:
    bool _addChildPCMAsset(const std::shared_ptr<DVDPCMAudioAsset>& child);
    bool _removeChildPCMAsset(DVDPCMAudioAsset* child);
    bool associateWithInfo(const QString& path, const VimoMovieInfo* info);
    // Hands out n bytes from the read position on: silence, converted buffers, then zeros up to the end.
    int32_t deliver(uint8_t* out, uint64_t n, uint64_t* delivered);
    void converterThreadBody();
    // The converter's source: the next stretch of decoded sound, false at its end.
    bool fillBufferDataProc(const void** data, int64_t* frames, int64_t* bytes);
    void resetConversionState();
    void setExitError(int32_t status);

    std::shared_ptr<DVDPCMAudioAsset> m_EncodedAsset;
    bool m_CheckedExistingAIFFFiles = false;
    uint32_t m_SourceChannels = 0;

    // Live conversion. The buffers' states, the stop flag and the exit status change under
    // m_BuffMutex and are announced through m_BuffChanged, so that no side waits without bound.
    DataBuff m_dataBuffer[2];
    int32_t m_NextBuffToRead = 0;
    int32_t m_NextBuffToWrite = 0;
    uint32_t m_MaxOutputBuffer = 0;
    std::atomic<bool> m_TranscodingActive{false};
    std::atomic<bool> m_StopTranscoder{false};
    bool m_lastBufferReceived = false;
    bool m_ConverterStarted = false;
    std::atomic<uint32_t> m_TranscoderLoopExitError{0};
    uint64_t m_EOFPos = ~0ull;
    int32_t m_MediaSampleDuration = 1;
    uint64_t m_AssetFileOffset = 0;
    std::mutex m_BuffMutex;
    std::condition_variable m_BuffChanged;
    std::thread m_ConverterThread;

    // The converter thread's source state.
    QAVVimoMedia m_SourceMedia = nullptr;
    int64_t m_GetMediaAtThisTime = 0;
    int64_t m_SourceDuration = 0;
    bool m_IsThereMoreSource = false;
    std::vector<uint8_t> m_SourceData;
};

// DVDAudioAsset: the base of every audio asset (AC-3, MPEG-1 layer II, DTS and PCM elementary files
// and the sound of movie files). It keeps the attributes in an audio spec, mirrors them into the
// inspector properties, answers the attribute and access-unit queries of the multiplexers, chooses
// the kind for a file or a format code, and decides whether a build must encode the asset first.
//
// The kinds register with the "DVDAudioAsset" cluster (AC-3 0, MPEG-1 layer II 1, DTS 2, PCM 3,
// movie-file sound 4) and by format code, so the project reader makes the right class.
#pragma once

#include "DataObjects/AccessUnit.h"
#include "DataObjects/DVDAsset.h"
#include "DVDStandard/DVDStreamAttributes.h"

#include <functional>

// Status codes of the audio kinds.
enum : int32_t {
    kAudioFileUnusable = int32_t(0x80001000),        // cannot be examined / no acceptable PCM container
    kAudioAC3Unusable = int32_t(0x80001001),
    kAudioDTSUnusable = int32_t(0x80001004),
    kAudioNotLayerII48k = int32_t(0x8000100A),
    kAudioOutsideDiscLimits = int32_t(0x8000100B),
    kAudioAUBeyondEnd = int32_t(0x8000100E),
    kAudioMPEGUnreadable = int32_t(0x80001012),
    kAudioReadWithoutBuffer = int32_t(0x80001019),
    kAudioPartialSampleGroup = int32_t(0x80001020),
    kAudioDTSKindRefused = int32_t(0x80001023),
};

class DVDAudioAsset : public DVDTemporalAsset {
public:
    DVDAudioAsset();
    ~DVDAudioAsset() override;
    // Makes the asset of one kind: (project, name, parent, resolved path, format text) → asset or none.
    using KindMaker = std::function<std::shared_ptr<DVDAudioAsset>(DVDProject*, const QString&, Tarnelobject*,
                                                                   const QString&, const QString&)>;
    // An empty asset of the kind for the project reader.
    using KindLoader = std::function<std::shared_ptr<DVDAudioAsset>()>;
    // Registers a kind for format codes (idempotent per code).
    static bool registerKind(int32_t formatCode, KindMaker maker, KindLoader loader);

    // ---- Class operations ----
    static QStringList clusterClasses();
    // The first kind of the cluster that takes the file.
    static std::shared_ptr<DVDAsset> createAsset(DVDProject* project, Tarnelobject* parent, const QString& path);
    // Asked in the order AC-3, DTS, movie-file sound, PCM, MPEG-1 layer II.
    static bool isValidFileType(const QString& path, bool quickCheck, int32_t standard);
    // The kind of the format code (6, 7, 8, 9, 12, 14); none for any other.
    static std::shared_ptr<DVDAudioAsset> createAsset(DVDProject* project, const QString& name, Tarnelobject* parent,
                                                      const QString& file, const QString& format, int32_t fType);
    // An empty asset of the format code's kind for the project reader; none without a kind.
    static std::shared_ptr<DVDAudioAsset> newAssetForLoading(int32_t fType);
    // "PCM Audio Asset", "AC3 Audio Asset", "MPEG Audio Asset", "DTS Audio Asset", "Vimoreel Audio
    // Asset" (table "AssetNames"); none for other codes.
    static QString formatStringForAssetType(int32_t type);
    static int32_t getAudioAttributesFromFile(const QString&, _AudioAttributes*) { return 0; }

    // ---- Creation ----
    // The asset base with kind 2, the audio properties and the attribute record, then the kind's association;
    // false when either fails.
    bool init(DVDProject* project, const QString& name, Tarnelobject* parent, const QString& file,
              const QString& format, int32_t fType);
    bool initDeserialize(DVDProject* project, const QString& name, Tarnelobject* parent, int32_t aType,
                         int32_t fType) override;

    // ---- Identity ----
    int32_t getClassID() const override { return eDVDAudioAsset_CLASSID; }
    QString archiveClassName() const override { return QStringLiteral("DVDAudioAsset"); }
    QString formatString() const override { return formatStringForAssetType(m_AssetFormat); }

    // ---- Attributes ----
    const std::shared_ptr<DVDAudioSpec>& getAudioSpec() const { return _audioSpec; }
    // Copies the attributes into out (when given) and answers out.
    _AudioAttributes* getAudioAttributes(_AudioAttributes* out) const;
    const _AudioAttributes& attributes() const { return *_audioSpec->attributes(nullptr); }
    uint64_t getAssetDuration() override { return attributes().duration; }
    uint64_t getAssetSize() override { return attributes().encodedFileSize; }
    uint64_t getAudioEncodedFileSize() const { return attributes().encodedFileSize; }
    uint64_t getFileSize() override { return attributes().originalFileSize; }
    uint32_t getAudioSampleRate() const { return attributes().sampleRate; }
    uint64_t getAudioSamplePerFrame() const { return attributes().samplePerFrame; }
    uint64_t getAudioSamplePerPESPacket() const { return attributes().samplePerPESPacket; }
    uint64_t getAudioChannels() const { return attributes().channels; }
    int32_t getAudioCodingMode() const { return attributes().mode; }
    uint64_t getAudioBitsPerSample() const { return attributes().bitsPerSample; }
    uint64_t getAudioBitRate() const { return attributes().bitRate; }
    uint64_t getAudioBytesPerFrame() const { return attributes().bytesPerFrame; }
    uint64_t getAudioDurationPerFrame() const { return attributes().durationPerFrame; }
    uint64_t getAudioStartTimeCode() const { return attributes().startTimeCode; }
    bool getAudioWordSwap() const { return attributes().wordSwap; }
    uint64_t getAudioStartOffset() const { return attributes().startOffset; }
    uint64_t getAudioTotalFrames() const { return attributes().totalFrames; }
    int32_t getAudioTimeCodeFormat() const { return getTimecodeFormat(); }

    // ---- Access units ----
    // The base fills nothing and answers 0; each kind answers its frames.
    virtual int32_t getAudioAUDescAtScr(uint64_t, _AudioAccessUnitDescriptor*) { return 0; }
    virtual int32_t getAudioAUDescAtauID(uint64_t, _AudioAccessUnitDescriptor*) { return 0; }
    // The kind's descriptor at the same place; on an error the general descriptor is untouched.
    int32_t getGenAUDescAtScr(uint64_t scr, _GeneralAUDesc* desc);
    int32_t getGenAUDescAtauID(uint64_t auID, _GeneralAUDesc* desc);
    virtual int32_t startAudioConverter(void*, uint64_t) { return 0; }
    virtual void StopAudioConverter() {}

    // ---- Size, duration and properties ----
    void recalcDuration_recalcParent(bool recalcParent) override;
    void recalcSize_recalcParent(bool recalcParent) override;
    void setPropertiesFromAttributes() override;
    void setAttributesFromProperties();

    // ---- Encoding ----
    bool assetNeedsEncoding() override;
    void createNewPathForEncFile();
    // The converted sound's files are named "Audio" and six letters or digits (giveEncodedPath).
    bool encodedFileNameIsOwn(const QString& name) const override;
    void deleteEncodedMaterial() override;
    virtual int16_t startForeEncoding() { return -4; }

    bool postProcessAsset() override;
    void encodeWithCoder(Platform::SequentialArchiver& coder) const override;
    void initWithCoder(Platform::SequentialUnarchiver& coder) override;

    // The first count bytes of the file (fewer when it is shorter) and its size, through the managed
    // file table; false when it cannot be opened.
    static bool readFileHead(const QString& path, size_t count, QByteArray* head, uint64_t* fileSize);

protected:
    // The kind's reading of its file; the base accepts without reading.
    bool associateWithFile(const QString& path) override { return _associateWithFile_DVDAsset_(path); }
    // The shared steps of the fixed-frame kinds: the attributes from reader into the attribute record, encoded
    // 100 %, size and duration recalculated; false on any non-zero status.
    bool associateFromReader(const QString& path, const std::function<int32_t(_AudioAttributes*)>& reader);
    void _localInitDVDAudioAsset(int32_t fType);

    // The asset's attributes become spec's, which the asset then holds (the change check).
    void adoptAudioSpec(std::shared_ptr<DVDAudioSpec> spec);

    std::shared_ptr<DVDAudioSpec> _audioSpec;
};

// Registers an audio kind A twice: with the asset class group (made from a file, asked whether it
// takes a file) at `rank`, and with the audio kinds by A::kFormat (made for a file or for loading).
template <class A>
bool DVDRegisterAudioAssetKind(int rank, const char* className)
{
    DVDAssetCluster::add({QStringLiteral("DVDAudioAsset"), rank, QString::fromLatin1(className),
                          [](DVDProject* project, Tarnelobject* parent, const QString& path) {
                              return A::createAsset(project, parent, path);
                          },
                          &A::isValidFileType});
    return DVDAudioAsset::registerKind(
        A::kFormat,
        [](DVDProject* project, const QString& name, Tarnelobject* parent, const QString& file,
           const QString& format) -> std::shared_ptr<DVDAudioAsset> {
            auto asset = std::make_shared<A>();
            if (!asset->init(project, name, parent, file, format, A::kFormat))
                return nullptr;
            return asset;
        },
        [] { return std::make_shared<A>(); });
}


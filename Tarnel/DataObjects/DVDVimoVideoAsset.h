// DVDVimoVideoAsset: the video of a movie file (format 3, or 14 counted as 3 for a movie with sound).
// The disc cannot carry it unchanged, so from import on the asset describes the MPEG-2 stream it will
// be encoded into: the nearest valid encoding resolution of the disc's standard, the preferred bit
// rate, whole frames. The finished encode becomes a child MPEG-2 video asset that answers reads.
#pragma once

#include "DataObjects/DVDVideoAsset.h"
#include "VimoAccess/VimoAccess.h"

class DVDMPEGVideoAsset;
class DVDStandard;

enum : int32_t {
    kVimoVideoNotAssociated = int32_t(0x8000103E),
    kVimoVideoNoEncodedChild = int32_t(0x8000101F),
};

class DVDVimoVideoAsset : public DVDVideoAsset {
public:
    static constexpr int32_t kFormat = eASSETFORMAT_VIDEO_VIMO;

    DVDVimoVideoAsset() = default;
    QString archiveClassName() const override { return QStringLiteral("DVDVimoVideoAsset"); }

    // ---- Creation ----
    // None for a picture, an MPEG extension, a format that is not a movie with video, an unreadable
    // movie or one the project cannot take. reusedInfo (when given) is copied, never kept.
    static std::shared_ptr<DVDAsset> createAsset(DVDProject* project, Tarnelobject* parent, const QString& path,
                                                 const VimoMovieInfo* reusedInfo = nullptr);
    static std::shared_ptr<DVDVimoVideoAsset> createAsset(DVDProject* project, const QString& name,
                                                          Tarnelobject* parent, const QString& file,
                                                          const QString& format, int32_t fType,
                                                          const VimoMovieInfo* reusedInfo = nullptr);
    static QString nameStringForAsset(const QString& path);
    // Binds the asset to a (new or changed) file; a failure records 0x8000103E as the asset's error.
    bool associateWithFile(const QString& path) override;
    bool initWithInfo(DVDProject* project, const QString& name, Tarnelobject* parent, const QString& file,
                      const QString& format, int32_t fType, const VimoMovieInfo* reusedInfo);

    // ---- Attributes and validity ----
    // A wrong TV system of high-definition media is recorded in the thread's error context.
    static bool isValidAssetForProject(DVDProject* project, const QString& path, const VimoMovieInfo* info,
                                       bool* isHDMedia = nullptr);
    // The movie's own attributes: 0, -1 for an MPEG extension, a format without video or a file that
    // cannot be opened for its size, or the media layer's status. info: a filled record (readFlag
    // set) is used as it is; an empty one receives what was read.
    static int16_t getOriginalVideoAttributesAndValidityFromFile(const QString& path, _VideoAttributes* attributes,
                                                                 VimoMovieInfo* info);
    // The attributes of the MPEG-2 stream the movie becomes under the standard.
    static int16_t getVideoAttributesFromFile(const QString& path, _VideoAttributes* attributes, VimoMovieInfo* info,
                                              const DVDStandard* standard);
    static bool isValidFileType(const QString& path, bool quickCheck, int32_t standard);
    static bool quickFileTypeValidation(const QString& path);
    static bool quickBufferCheckForVimoreelFileFormat(const uint8_t* bytes, uint64_t length);

    // ---- The movie ----
    // The movie's duration and time scale (cached once read): 0 and 600 until then; the media
    // layer's status when the file cannot be opened.
    int16_t getMovieDuration(int32_t* duration, int32_t* timeScale);
    void setMovieDuration(int32_t duration, int32_t timeScale);
    uint8_t getMovieColorDepth() const { return m_ColorDepth; }
    bool isMovieAlpha() const { return m_ColorDepth == 32; }
    bool isMovieNative2VUY() const { return m_native2VUY; }
    int64_t firstDecodeTime() const { return m_FirstDecodeTime; }
    int64_t maxDecodeTime() const { return m_MaxDecodeTime; }

    // ---- Encoded child, reads ----
    bool ofTypeThatMustBeEncoded() override { return true; }
    bool isReadyForUse() override { return isValid(); }
    DVDAsset* getPreviewAsset() override;
    void setEncodedChild(std::shared_ptr<DVDMPEGVideoAsset> child) { m_EncodedAsset = std::move(child); }
    DVDMPEGVideoAsset* getEncodedChild() const { return m_EncodedAsset.get(); }
    // Forwarded to the encoded child; 0x8000101F without one.
    int32_t read(void* buffer, uint64_t numBytes, uint64_t filePos, uint64_t* pBytesRead,
                 bool rawMode = false) override;

    void encodeWithCoder(Platform::SequentialArchiver& coder) const override;
    void initWithCoder(Platform::SequentialUnarchiver& coder) override;

protected:
    // The movie's decode range, colour depth and native 4:2:2 output, for kinds that associate themselves.
    void setMovieInfo(const VimoMovieInfo& info);
    const DVDStandard* discStandard() const;

private:
    bool associateWithInfo(const QString& path, const VimoMovieInfo* info);

    std::shared_ptr<DVDMPEGVideoAsset> m_EncodedAsset;
    int32_t m_MovieTimeScale = 0;
    int32_t m_MovieDuration = 0;
    int64_t m_FirstDecodeTime = 0;
    int64_t m_MaxDecodeTime = 0;
    uint8_t m_ColorDepth = 32;
    bool m_native2VUY = false;
    bool m_CheckedExistingMPEGFiles = false;
};

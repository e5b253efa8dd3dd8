// Movie frames as the MPEG-2 encoder takes them: '2vuy' (Cb Y0 Cr Y1 per pixel pair) at exactly the
// encode size and gamma, and the five-frame cache the encoding loop fills ahead of the encoder.
#pragma once

#include "Pellador/Vimo.h"

#include <QImage>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace Platform {
class VideoFrameReader;
}

// Statuses of this file.
enum : int16_t {
    kMovieToYUVNotSetUp = -2012,
    kYUVNothingToRead = 30081,
    kYUVPictureNotCreated = 30082,
    kYUVNoFreeSlot = 30083,
    kYUVBuffersMissing = 30084,
    kYUVPictureWithoutBuffer = 30086,
    kYUVWrongRowBytes = 30087,
    kYUVGammaWorldMissing = 30994,
    kYUVDescriptionMissing = 30995,
};

// 16.16 fixed gamma values.
constexpr int32_t kGamma18 = 0x1CCCC;
constexpr int32_t kGamma22 = 0x23333;

// Where and how the movie is drawn for a requested frame size (the rules of the converter's set-up).
struct MovieBoxChoice {
    QAVVimoRect box;
    bool scaled = false;
    bool deinterlace = false;
};
MovieBoxChoice ChooseMovieBox(int naturalWidth, int naturalHeight, int width, int height, bool isAIC);

// An off-screen 32-bit world the movie draws into; it reports the gamma it was asked for.
struct MovieDrawWorld {
    QImage pixels; // Format_ARGB32_Premultiplied, the movie box's size
    int32_t gammaLevel = 0;
};

class CMovieToYUV {
public:
    CMovieToYUV(QAVVimoMovie movie, int16_t width, int16_t height, int32_t requestedGamma);
    CMovieToYUV(const QString& moviePath, int16_t width, int16_t height, int32_t requestedGamma);
    virtual ~CMovieToYUV();
    CMovieToYUV(const CMovieToYUV&) = delete;
    CMovieToYUV& operator=(const CMovieToYUV&) = delete;

    virtual bool IsValid() const { return m_Valid; }
    virtual QAVVimoMovie GetMovie() const { return m_Movie; }
    virtual int32_t GetMovieTimeScale() const;
    virtual int64_t GetMovieDuration() const;
    virtual void GetMovieSize(int16_t* width, int16_t* height) const;
    virtual void GetMovieRectSize(int16_t* width, int16_t* height) const;
    virtual const MovieDrawWorld* GetGWorld() const { return m_GWorld.get(); }
    virtual bool HasMovieVideoTrack(QAVVimoMovie movie) const;
    // Renders the frame at movieTime into destination (width × 2 × height bytes). A time outside the
    // movie leaves black rows.
    virtual int16_t MovieToYUV(int64_t movieTime, uint8_t* destination, bool unused = false);
    virtual bool VideoIsScaled() const { return m_Scaled; }
    bool IsAIC() const { return m_IsAIC; }

    // Maps the colour bytes of source through a table from source's gamma to the requested one into
    // destination (same size), keeping alpha; destination then reports the requested gamma.
    virtual void CorrectGammaToRequestedGamma(const MovieDrawWorld& source, MovieDrawWorld& destination);

protected:
    virtual void InitData(int16_t width, int16_t height);
    // The bottom `height` rows of the world (gamma-corrected when needed) as '2vuy'.
    virtual int16_t GetYUVFromPixMapTheTovarinWay(const MovieDrawWorld& world, uint8_t* destination, int16_t height);
    // Draws the frame at movieTime into the world; false (world painted black) outside the movie.
    bool DrawMovie(int64_t movieTime);

    bool m_Valid = false;
    bool m_OwnsMovie = false;
    QAVVimoMovie m_Movie = nullptr;
    std::unique_ptr<MovieDrawWorld> m_GWorld;
    std::unique_ptr<MovieDrawWorld> m_GammaGWorld;
    QAVVimoRect m_MovieBox;
    int16_t m_Width = 0;
    int16_t m_Height = 0;
    bool m_DirectYUV = true;
    bool m_Scaled = false;
    bool m_IsAIC = false;
    bool m_Deinterlace = false;
    std::array<uint8_t, 256> m_GammaTable{};
    int32_t m_GammaTableSource = 0;
    int32_t m_RequestedGamma = 0;
    // Each converter decodes on its own, so conversions on different threads never share frames.
    std::unique_ptr<Platform::VideoFrameReader> m_Reader;
    QImage m_ScaledImage; // the requested-size image of the 'icod' path
};

class CYUVPicture {
public:
    CYUVPicture(uint8_t* buffer, uint32_t frameNumber) : m_Buffer(buffer), m_FrameNum(frameNumber) {}
    virtual ~CYUVPicture() = default;
    virtual uint32_t GetFrameNum() const { return m_FrameNum; }
    virtual uint8_t* GetYUVData() const { return m_Buffer; }
    virtual bool IsValid() const { return m_Valid; }
    virtual CYUVPicture* FindYUVPictByFrameNum(uint32_t n) { return m_Valid && m_FrameNum == n ? this : nullptr; }
    // From the movie at timeOffset + timeScale × frame × 100 ÷ rate100.
    virtual int16_t ReadYUVData(CMovieToYUV* source, uint32_t rate100, int64_t timeOffset);
    void SetValid(bool valid) { m_Valid = valid; }

private:
    uint8_t* m_Buffer;
    uint32_t m_FrameNum;
    bool m_Valid = false;
};

// What a frame callback hands back: '2vuy' rows of exactly width × 2 bytes.
struct YUVFrameWorld {
    const uint8_t* baseAddress = nullptr;
    uint32_t rowBytes = 0;
    uint32_t rows = 0;
};
using YUVFrameCallback = int16_t (*)(uint32_t frameNumber, YUVFrameWorld* world, void* context);

class CYUVPictureBuffer {
public:
    static constexpr int kSlots = 5;

    CYUVPictureBuffer(CMovieToYUV* source, uint32_t rate100, int64_t timeOffset, int16_t width, int16_t height,
                      uint32_t frameCount, uint32_t firstFrame);
    CYUVPictureBuffer(YUVFrameCallback callback, void* context, uint32_t rate100, int16_t width, int16_t height,
                      uint32_t frameCount);
    virtual ~CYUVPictureBuffer();
    CYUVPictureBuffer(const CYUVPictureBuffer&) = delete;
    CYUVPictureBuffer& operator=(const CYUVPictureBuffer&) = delete;

    virtual uint8_t* GetYUVPicture(uint32_t n);
    virtual uint32_t GetYUVDataSize() const { return m_FrameSize; }
    virtual int16_t ReadNewYUVPicture();
    virtual bool DeleteYUVPicture(uint32_t n);
    virtual bool PictureInStock(uint32_t n) const;
    virtual int GetItemCount() const;
    virtual int16_t InitBuffer(uint32_t first);
    bool IsReady() const { return m_Ready; }

protected:
    virtual void InitStorage();
    virtual CYUVPicture* FindYUVPictByFrameNum(uint32_t m) const;
    virtual void DeleteAllPictures();
    virtual int16_t NewYUVPicture(uint32_t m);

private:
    int16_t ReadFromCallback(uint32_t m, uint8_t* destination);

    std::array<std::unique_ptr<CYUVPicture>, kSlots> m_Pictures;
    std::array<std::vector<uint8_t>, kSlots> m_Buffers;
    uint32_t m_FrameSize = 0;
    uint32_t m_LastFrameRead = 0;
    bool m_Ready = false;
    CMovieToYUV* m_Source = nullptr;
    uint32_t m_Rate100 = 0;
    int64_t m_TimeOffset = 0;
    uint32_t m_FrameCount = 0;
    uint32_t m_FirstFrame = 0;
    YUVFrameCallback m_Callback = nullptr;
    void* m_Context = nullptr;
    int16_t m_Height = 0;
    int16_t m_Width = 0;
};

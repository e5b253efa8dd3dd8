// Movie frames as the MPEG-2 encoder takes them: '2vuy' (Cb Y0 Cr Y1 per pixel pair), or for frames
// coded progressive planar 4:2:0 ('y420': the encoder's "Y420"), at exactly the encode size and gamma,
// and the five-frame cache the encoding loop fills ahead of the encoder.
#pragma once

#include "Pellador/Vimo.h"

#include <QImage>
#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <new>
#include <thread>
#include <vector>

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

// A drawing world and the memory under it, owned together; the movie must no longer draw into it when
// it goes.
class MovieDrawWorld {
public:
    // A world over new memory of the pixel format, its rows painted with `fill` (four bytes repeated).
    static std::unique_ptr<MovieDrawWorld> Create(uint32_t pixelFormat, const QAVVimoRect& bounds,
                                                  int32_t requestedGamma, uint32_t fill, int16_t* status);
    ~MovieDrawWorld();
    MovieDrawWorld(const MovieDrawWorld&) = delete;
    MovieDrawWorld& operator=(const MovieDrawWorld&) = delete;

    QAVVimoGWorld GetGWorld() const { return m_World; }
    QAVVimoPixMap& PixMap() const { return *QAVVimoGetGWorldPixMap(m_World); }
    void Fill(uint32_t fill);
    // Black in the world's own format.
    void FillBlack();

private:
    MovieDrawWorld() = default;
    static constexpr size_t kWorldAlignment = 64;
    uint32_t m_PixelFormat = 0;
    std::vector<uint8_t> m_Memory; // the world's bytes start at m_Base, aligned inside it
    uint8_t* m_Base = nullptr;
    size_t m_Bytes = 0;
    QAVVimoGWorld m_World = nullptr;
};

// Memory of delivered frames on 64-byte boundaries, as the drawing worlds' (the scaler writes rows that
// start there with its fastest code).
template <class T>
struct FrameAllocator {
    using value_type = T;
    static constexpr std::align_val_t kAlignment{64};
    FrameAllocator() = default;
    template <class U>
    FrameAllocator(const FrameAllocator<U>&) noexcept {}
    T* allocate(size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), kAlignment)); }
    void deallocate(T* p, size_t) noexcept { ::operator delete(p, kAlignment); }
    template <class U>
    bool operator==(const FrameAllocator<U>&) const noexcept { return true; }
};
using FrameBytes = std::vector<uint8_t, FrameAllocator<uint8_t>>;

// Turns 'yuv2' data [Y0, Cb, Y1, Cr] (full-range luma, signed chroma) into '2vuy' [Cb, Y0, Cr, Y1]
// (video range) in place, over whole 4-byte groups of `bytes`.
void RepackYUV2To2vuy(uint8_t* data, size_t bytes);

// Bytes of one picture of width × height in a delivery format ('2vuy' or 'y420').
size_t PictureBytes(uint32_t pixelFormat, int width, int height);
// Black in that format over a whole picture ('y420': width the planes' row length, the rows' ends
// included).
void FillBlackPicture(uint32_t pixelFormat, uint8_t* destination, int width, int height);
// '2vuy' rows (width × 2 bytes each) as progressive 4:2:0 planes: the luma as it is, each chroma row
// the rounded average of a pair of lines. Width and height even; the planes' luma rows planeRowBytes
// long (the width when 0; the chroma rows half as long), their ends left as they are.
void TwoVUYToY420(const uint8_t* source, uint8_t* destination, int width, int height, int planeRowBytes = 0);

class CMovieToYUV {
public:
    // displayAspect: the shape the frames are shown at (4/3, 16/9); a movie of another shape keeps
    // its own inside black bars. 0 fills the frame whatever the movie's shape.
    // pixelFormat: '2vuy', or 'y420' for frames that are coded progressive (delivered as '2vuy' when the
    // frame has an odd width or height, or keeps its shape inside bars; GetPixelFormat says which).
    CMovieToYUV(QAVVimoMovie movie, int16_t width, int16_t height, int32_t requestedGamma, double displayAspect = 0.0,
                uint32_t pixelFormat = kQAVVimo2vuyPixelFormat);
    CMovieToYUV(const QString& moviePath, int16_t width, int16_t height, int32_t requestedGamma,
                double displayAspect = 0.0, uint32_t pixelFormat = kQAVVimo2vuyPixelFormat);
    virtual ~CMovieToYUV();
    CMovieToYUV(const CMovieToYUV&) = delete;
    CMovieToYUV& operator=(const CMovieToYUV&) = delete;

    virtual bool IsValid() const { return m_Valid; }
    virtual QAVVimoMovie GetMovie() const { return m_Movie; }
    virtual int32_t GetMovieTimeScale() const;
    virtual int64_t GetMovieDuration() const;
    virtual void GetMovieSize(int16_t* width, int16_t* height) const;
    virtual void GetMovieRectSize(int16_t* width, int16_t* height) const;
    // The world the movie draws into: '2vuy' (or 'y420') until the converter switches to the RGB way,
    // then 32-bit.
    virtual QAVVimoGWorld GetGWorld() const { return m_GWorld ? m_GWorld->GetGWorld() : nullptr; }
    virtual bool HasMovieVideoTrack(QAVVimoMovie movie) const;
    // The format frames are delivered in: '2vuy' or 'y420'.
    uint32_t GetPixelFormat() const { return m_PixelFormat; }
    // The length of a delivered frame's rows: width × 2 for '2vuy'; for 'y420' the luma rows' (the
    // chroma rows half as long), the width unless UseWorldRows made them the world's.
    int32_t GetRowBytes() const;
    // From now on 'y420' frames are delivered in rows of the planar world's length where the movie's
    // planes cover the whole picture: each frame is then drawn straight into the destination (which
    // should start on a 64-byte boundary), with no copy out of the world. The row length now used.
    int32_t UseWorldRows();
    // The bytes of a delivered frame, and black over all of them.
    size_t GetDeliveredBytes() const;
    void FillBlackDelivered(uint8_t* destination) const;
    // Renders the frame at movieTime into destination (GetDeliveredBytes: PictureBytes of the format,
    // width × 2 × height for '2vuy'). A time outside the movie, or a frame that cannot be decoded,
    // leaves black rows.
    virtual int16_t MovieToYUV(int64_t movieTime, uint8_t* destination, bool unused = false);
    // Replaces the '2vuy' world by a black 32-bit one the movie draws into from now on.
    virtual int16_t SwitchGWorldToRGB();
    // Whether the last frame was drawn into the '2vuy' world at the requested gamma; when not, every
    // frame from now on takes the RGB way.
    virtual bool TestGWorldForValidYUV();
    virtual bool VideoIsScaled() const { return m_Scaled; }
    bool IsAIC() const { return m_IsAIC; }
    bool IsDirectYUV() const { return m_DirectYUV; }

    // Maps the colour bytes of source through a table from source's gamma to the requested one into
    // destination (its bounds), keeping alpha; destination then reports the requested gamma.
    virtual void CorrectGammaToRequestedGamma(const QAVVimoPixMap& source, QAVVimoPixMap& destination);

protected:
    virtual void InitData(int16_t width, int16_t height);
    // The bottom `height` rows of the 32-bit pixel map (gamma-corrected when needed) as '2vuy'.
    virtual int16_t GetYUVFromPixMapTheTovarinWay(const QAVVimoPixMap& pixMap, uint8_t* destination, int16_t height);

    bool m_Valid = false;
    bool m_OwnsMovie = false;
    QAVVimoMovie m_Movie = nullptr;
    std::unique_ptr<MovieDrawWorld> m_GWorld;
    std::unique_ptr<MovieDrawWorld> m_GammaGWorld;
    QAVVimoRect m_MovieBox;
    // The world's bounds: the movie box, or the whole frame around a box that keeps the movie's shape.
    QAVVimoRect m_WorldBounds;
    double m_DisplayAspect = 0.0;
    int16_t m_Width = 0;
    int16_t m_Height = 0;
    bool m_DirectYUV = true;
    bool m_Scaled = false;
    bool m_IsAIC = false;
    std::array<uint8_t, 256> m_GammaTable{};
    int32_t m_GammaTableSource = 0;
    int32_t m_RequestedGamma = 0;

private:
    int16_t DrawAICFrame(uint8_t* destination);
    // Where in a '2vuy' row of the world the drawing must overwrite the zero word: the box's middle.
    uint8_t* SentinelWord(const QAVVimoPixMap& pixMap) const;
    void DetachWorld();
    // The '2vuy' ways write here first when frames are delivered as 'y420'.
    uint8_t* TwoVUYTarget(uint8_t* destination);
    int16_t DeliverFromTwoVUY(int16_t status, uint8_t* destination);
    // Rows firstRow on of a drawn 'y420' world into the destination's planes.
    void CopyPlanes(const QAVVimoPixMap& drawn, int firstRow, int rows, uint8_t* destination) const;

    uint32_t m_PixelFormat = kQAVVimo2vuyPixelFormat;
    // 'y420' rows as delivered: 0 for the width, else the planar world's (frames drawn in place).
    int32_t m_WorldRows = 0;
    std::vector<uint8_t> m_TwoVUY;

    // The requested-size image of the 'icod' path: this converter's own, so conversions on different
    // threads never share it.
    QImage m_ScaledImage;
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

// Frames of a movie read in frame order on a thread of its own, up to `depth` ahead of the one taken
// last, so that decoding and scaling run beside the encoder. The converter is used by that thread only
// while it runs; a frame taken out of order starts it again from that frame.
class CMoviePicturesAhead {
public:
    CMoviePicturesAhead(CMovieToYUV* source, uint32_t rate100, int64_t timeOffset, uint32_t nextFrame,
                        uint32_t endFrame, size_t frameBytes, size_t depth);
    ~CMoviePicturesAhead();
    CMoviePicturesAhead(const CMoviePicturesAhead&) = delete;
    CMoviePicturesAhead& operator=(const CMoviePicturesAhead&) = delete;

    // Frame m (movie frame numbers, first frame included) in buffer: its bytes are exchanged with the
    // read frame's, so nothing is copied. The status of its read.
    int16_t Take(uint32_t m, FrameBytes& buffer);

private:
    struct Read {
        uint32_t frame = 0;
        int16_t status = 0;
        FrameBytes bytes;
    };
    void Run();
    void Start(uint32_t frame);
    void Stop();

    CMovieToYUV* m_Source;
    uint32_t m_Rate100;
    int64_t m_TimeOffset;
    uint32_t m_EndFrame;
    size_t m_FrameBytes;
    size_t m_Depth;
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::deque<Read> m_Done;
    std::vector<FrameBytes> m_Free;
    // The next frame the thread reads, and the next one a Take in order gets.
    uint32_t m_Next = 0;
    uint32_t m_Expected = 0;
    bool m_Stop = false;
    std::thread m_Thread;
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
    // From now on the movie's frames after the last one read are read on a thread of their own, up to
    // depth ahead (the movie flavour only).
    void ReadAheadOnThread(size_t depth);
    // From now on a frame asked for that is not in stock is read alone, not with the next ones: the
    // encoder that takes each frame in as soon as it has it then reads planes the conversion has just
    // written, still in the processor's caches (where nothing runs beside the encoder).
    void ReadOneAtATime() { m_ReadCount = 1; }
    // The frames of the movie whose reading failed (each delivered black), each counted once, and the
    // status of the first such failure.
    uint32_t GetUnreadFrameCount() const { return uint32_t(m_Unread.size()); }
    int16_t GetFirstReadFailure() const { return m_FirstReadFailure; }

protected:
    virtual void InitStorage();
    virtual CYUVPicture* FindYUVPictByFrameNum(uint32_t m) const;
    virtual void DeleteAllPictures();
    virtual int16_t NewYUVPicture(uint32_t m);

private:
    int16_t ReadFromCallback(uint32_t m, uint8_t* destination);
    void CountRead(uint32_t m, int16_t status);

    std::array<std::unique_ptr<CYUVPicture>, kSlots> m_Pictures;
    std::array<FrameBytes, kSlots> m_Buffers;
    // Destroyed before the buffers: its thread ends before they go.
    std::unique_ptr<CMoviePicturesAhead> m_Ahead;
    uint32_t m_FrameSize = 0;
    uint32_t m_LastFrameRead = 0;
    // Frames read from the one asked for when it is not in stock.
    int m_ReadCount = kSlots;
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
    std::set<uint32_t> m_Unread;
    int16_t m_FirstReadFailure = 0;
};

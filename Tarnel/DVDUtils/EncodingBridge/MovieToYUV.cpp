#include "MovieToYUV.h"

#include "CoreUtils/ImageUtils/PixelConversions.h"
#include "DVDUtils/EncodingBridge/OutputFiles.h"
#include "Media/VideoFrameReader.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr uint32_t kAICCodec = Platform::fourCC("icod");

// '2vuy' black: Cb 0x80, Y 0x10, Cr 0x80, Y 0x10.
void fillBlack2vuy(uint8_t* destination, size_t bytes)
{
    for (size_t i = 0; i + 1 < bytes; i += 2) {
        destination[i] = 0x80;
        destination[i + 1] = 0x10;
    }
}

} // namespace

MovieBoxChoice ChooseMovieBox(int naturalWidth, int naturalHeight, int width, int height, bool isAIC)
{
    MovieBoxChoice choice;
    choice.box.bottom = int16_t(naturalHeight);
    choice.box.right = int16_t(naturalWidth);
    const int extraLines = naturalHeight - height;
    if (isAIC) {
        if (naturalHeight == height) {
            choice.box.right = int16_t(width);
        } else {
            if (naturalWidth == 1920)
                choice.box.right = 1440;
            choice.scaled = true;
            if (naturalHeight == 1080) {
                choice.box.right = int16_t(choice.box.right / 2);
                choice.box.bottom = int16_t(choice.box.bottom / 2);
            }
        }
    } else if (extraLines >= 0 && extraLines <= 16) {
        // A few extra lines (486 for 480) are cut when the frame is delivered, not scaled away.
        choice.box.right = int16_t(width);
    } else {
        choice.box.right = int16_t(width);
        choice.box.bottom = int16_t(height);
        choice.scaled = true;
        choice.deinterlace = true;
    }
    return choice;
}

CMovieToYUV::CMovieToYUV(QAVVimoMovie movie, int16_t width, int16_t height, int32_t requestedGamma)
    : m_Movie(movie), m_RequestedGamma(requestedGamma)
{
    InitData(width, height);
}

CMovieToYUV::CMovieToYUV(const QString& moviePath, int16_t width, int16_t height, int32_t requestedGamma)
    : m_RequestedGamma(requestedGamma)
{
    m_Width = width;
    m_Height = height;
    if (QAVVimoNewMovieFromFile(moviePath, &m_Movie) != 0 || !m_Movie) {
        m_Movie = nullptr;
        return;
    }
    m_OwnsMovie = true;
    InitData(width, height);
}

CMovieToYUV::~CMovieToYUV()
{
    m_Reader.reset();
    if (m_OwnsMovie && m_Movie)
        QAVVimoDisposeMovie(m_Movie);
}

int32_t CMovieToYUV::GetMovieTimeScale() const { return m_Movie ? QAVVimoGetMovieTimeScale(m_Movie) : 0; }

int64_t CMovieToYUV::GetMovieDuration() const { return m_Movie ? QAVVimoGetMovieDuration(m_Movie) : 0; }

void CMovieToYUV::GetMovieSize(int16_t* width, int16_t* height) const
{
    const QAVVimoRect box = m_Movie ? QAVVimoGetMovieBox(m_Movie) : QAVVimoRect{};
    *width = int16_t(box.right - box.left);
    *height = int16_t(box.bottom - box.top);
}

void CMovieToYUV::GetMovieRectSize(int16_t* width, int16_t* height) const
{
    *width = m_Width;
    *height = m_Height;
}

bool CMovieToYUV::HasMovieVideoTrack(QAVVimoMovie movie) const { return movie && MovieHasVideo(movie); }

void CMovieToYUV::InitData(int16_t width, int16_t height)
{
    m_Width = width;
    m_Height = height;
    m_DirectYUV = true;
    m_Valid = false;
    m_IsAIC = false;
    if (!HasMovieVideoTrack(m_Movie) || width <= 0 || height <= 0)
        return;

    const QAVVimoRect natural = QAVVimoGetMovieBox(m_Movie);
    const int naturalWidth = natural.right - natural.left;
    const int naturalHeight = natural.bottom - natural.top;
    if (QAVVimoTrack track = QAVVimoGetMovieIndTrackType(m_Movie, 1, Platform::fourCC("vide"))) {
        uint32_t format = 0;
        int16_t depth = 0;
        if (QAVVimoGetMediaSampleDescription(QAVVimoGetTrackMedia(track), &format, &depth) == 0)
            m_IsAIC = format == kAICCodec;
    }
    const MovieBoxChoice choice = ChooseMovieBox(naturalWidth, naturalHeight, width, height, m_IsAIC);
    m_MovieBox = choice.box;
    m_Scaled = choice.scaled;
    m_Deinterlace = choice.deinterlace;

    QString error;
    m_Reader = Platform::VideoFrameReader::open(QAVVimoGetMoviePath(m_Movie), &error);
    if (!m_Reader)
        return;

    // The decoder hands over 32-bit frames, so the world is ARGB and frames take the RGB way.
    m_GWorld = std::make_unique<MovieDrawWorld>();
    m_GWorld->pixels = QImage(m_MovieBox.right - m_MovieBox.left, m_MovieBox.bottom - m_MovieBox.top,
                              QImage::Format_ARGB32_Premultiplied);
    if (m_GWorld->pixels.isNull()) {
        m_GWorld.reset();
        return;
    }
    m_GWorld->pixels.fill(0xFF000000u);
    m_GWorld->gammaLevel = m_RequestedGamma;
    m_DirectYUV = false;
    m_Valid = true;
}

bool CMovieToYUV::DrawMovie(int64_t movieTime)
{
    const int32_t scale = GetMovieTimeScale();
    const int64_t duration = GetMovieDuration();
    m_GWorld->pixels.fill(0xFF000000u);
    if (scale <= 0 || movieTime < 0 || movieTime >= duration)
        return false;
    const uint64_t time = uint64_t((__int128)movieTime * Platform::VideoFrameReader::kTimeScale / scale);
    QString error;
    return m_Reader->frameAt(time, m_GWorld->pixels, m_Deinterlace, &error);
}

int16_t CMovieToYUV::MovieToYUV(int64_t movieTime, uint8_t* destination, bool)
{
    if (!m_GWorld || !m_Valid || !destination)
        return kMovieToYUVNotSetUp;
    const size_t frameBytes = size_t(m_Width) * 2 * m_Height;
    if (!DrawMovie(movieTime)) {
        // Outside the movie (or undecodable): black, never the pixels of another frame.
        fillBlack2vuy(destination, frameBytes);
        return 0;
    }
    if (m_IsAIC && m_Scaled) {
        // Drawn into the halved box, then scaled to the encode size; the image belongs to this converter.
        if (m_ScaledImage.width() != m_Width || m_ScaledImage.height() != m_Height)
            m_ScaledImage = QImage(m_Width, m_Height, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&m_ScaledImage);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QRect(0, 0, m_Width, m_Height), m_GWorld->pixels);
        painter.end();
        MovieDrawWorld scaled{m_ScaledImage, m_GWorld->gammaLevel};
        return GetYUVFromPixMapTheTovarinWay(scaled, destination, m_Height);
    }
    return GetYUVFromPixMapTheTovarinWay(*m_GWorld, destination, m_Height);
}

int16_t CMovieToYUV::GetYUVFromPixMapTheTovarinWay(const MovieDrawWorld& world, uint8_t* destination, int16_t height)
{
    const MovieDrawWorld* source = &world;
    if (world.gammaLevel != m_RequestedGamma) {
        if (!m_GammaGWorld) {
            m_GammaGWorld = std::make_unique<MovieDrawWorld>();
            m_GammaGWorld->pixels = QImage(world.pixels.size(), QImage::Format_ARGB32_Premultiplied);
            if (m_GammaGWorld->pixels.isNull()) {
                m_GammaGWorld.reset();
                return kYUVGammaWorldMissing;
            }
        }
        CorrectGammaToRequestedGamma(world, *m_GammaGWorld);
        source = m_GammaGWorld.get();
    }
    const QImage& pixels = source->pixels;
    const int rowBytes = m_Width * 2;
    fillBlack2vuy(destination, size_t(rowBytes) * height);
    // The bottom `height` rows: extra lines at the top of a taller source are cut.
    const int firstRow = std::max(0, pixels.height() - height);
    const int rows = std::min<int>(height, pixels.height());
    const int width = std::min<int>(m_Width, pixels.width());
    ARGBtoYUV422(pixels.constScanLine(firstRow), int(pixels.bytesPerLine()), destination, rowBytes, width, 0, rows);
    return 0;
}

void CMovieToYUV::CorrectGammaToRequestedGamma(const MovieDrawWorld& source, MovieDrawWorld& destination)
{
    const int32_t s = source.gammaLevel ? source.gammaLevel : kGamma18;
    const int32_t r = m_RequestedGamma ? m_RequestedGamma : kGamma22;
    if (m_GammaTableSource != s) {
        const double exponent = double(s) / double(r);
        for (int i = 0; i < 256; ++i)
            m_GammaTable[i] = uint8_t(int(255.0 * std::pow(i / 255.0, exponent)));
        m_GammaTableSource = s;
    }
    const int w = std::min(source.pixels.width(), destination.pixels.width());
    const int h = std::min(source.pixels.height(), destination.pixels.height());
    for (int y = 0; y < h; ++y) {
        const QRgb* in = reinterpret_cast<const QRgb*>(source.pixels.constScanLine(y));
        QRgb* out = reinterpret_cast<QRgb*>(destination.pixels.scanLine(y));
        for (int x = 0; x < w; ++x)
            out[x] = qRgba(m_GammaTable[qRed(in[x])], m_GammaTable[qGreen(in[x])], m_GammaTable[qBlue(in[x])],
                           qAlpha(in[x]));
    }
    destination.gammaLevel = m_RequestedGamma;
}

int16_t CYUVPicture::ReadYUVData(CMovieToYUV* source, uint32_t rate100, int64_t timeOffset)
{
    if (!m_Buffer)
        return kYUVPictureWithoutBuffer;
    if (!source || rate100 == 0)
        return kMovieToYUVNotSetUp;
    const int64_t time =
        timeOffset + int64_t((__int128)source->GetMovieTimeScale() * m_FrameNum * 100 / rate100);
    return source->MovieToYUV(time, m_Buffer);
}

CYUVPictureBuffer::CYUVPictureBuffer(CMovieToYUV* source, uint32_t rate100, int64_t timeOffset, int16_t width,
                                     int16_t height, uint32_t frameCount, uint32_t firstFrame)
    : m_Source(source), m_Rate100(rate100), m_TimeOffset(timeOffset), m_FrameCount(frameCount),
      m_FirstFrame(firstFrame), m_Height(height), m_Width(width)
{
    InitStorage();
    InitBuffer(m_FirstFrame);
}

CYUVPictureBuffer::CYUVPictureBuffer(YUVFrameCallback callback, void* context, uint32_t rate100, int16_t width,
                                     int16_t height, uint32_t frameCount)
    : m_Rate100(rate100), m_FrameCount(frameCount), m_Callback(callback), m_Context(context), m_Height(height),
      m_Width(width)
{
    InitStorage();
    InitBuffer(m_FirstFrame);
}

CYUVPictureBuffer::~CYUVPictureBuffer() { DeleteAllPictures(); }

void CYUVPictureBuffer::InitStorage()
{
    const uint32_t pixels = uint32_t(std::max<int>(m_Width, 0)) * uint32_t(std::max<int>(m_Height, 0));
    m_FrameSize = pixels + (pixels / 2) * 2;
    for (auto& buffer : m_Buffers)
        buffer.assign(m_FrameSize, 0);
}

CYUVPicture* CYUVPictureBuffer::FindYUVPictByFrameNum(uint32_t m) const
{
    for (const auto& picture : m_Pictures) {
        // A picture whose read failed still answers for its frame, so the encoder gets its buffer.
        if (picture && picture->GetFrameNum() == m)
            return picture.get();
    }
    return nullptr;
}

void CYUVPictureBuffer::DeleteAllPictures()
{
    for (auto& picture : m_Pictures)
        picture.reset();
}

int16_t CYUVPictureBuffer::ReadFromCallback(uint32_t m, uint8_t* destination)
{
    YUVFrameWorld world;
    const int16_t status = m_Callback(m, &world, m_Context);
    if (status != 0)
        return status;
    const uint32_t rowBytes = uint32_t(m_Width) * 2;
    // A world of another shape would be read past its end or skewed: refuse it.
    if (!world.baseAddress || world.rowBytes != rowBytes || world.rows < uint32_t(m_Height))
        return kYUVWrongRowBytes;
    std::memcpy(destination, world.baseAddress, size_t(rowBytes) * m_Height);
    return 0;
}

int16_t CYUVPictureBuffer::NewYUVPicture(uint32_t m)
{
    int slot = -1;
    for (int i = 0; i < kSlots; ++i) {
        if (!m_Pictures[i]) {
            slot = i;
            break;
        }
    }
    if (slot < 0)
        return kYUVNoFreeSlot;
    uint8_t* buffer = m_Buffers[slot].empty() ? nullptr : m_Buffers[slot].data();
    if (!buffer)
        return kYUVPictureNotCreated;
    auto picture = std::make_unique<CYUVPicture>(buffer, m);
    fillBlack2vuy(buffer, m_FrameSize);
    const int16_t status = m_Callback ? ReadFromCallback(m, buffer) : picture->ReadYUVData(m_Source, m_Rate100, m_TimeOffset);
    picture->SetValid(status == 0);
    m_Pictures[slot] = std::move(picture);
    return status;
}

int16_t CYUVPictureBuffer::InitBuffer(uint32_t first)
{
    for (const auto& buffer : m_Buffers) {
        if (buffer.empty())
            return kYUVBuffersMissing;
    }
    DeleteAllPictures();
    int16_t status = kYUVBuffersMissing;
    const uint64_t end = uint64_t(m_FrameCount) + m_FirstFrame;
    bool firstLoaded = false;
    for (uint32_t i = 0; i < uint32_t(kSlots) && uint64_t(first) + i < end; ++i) {
        status = NewYUVPicture(first + i);
        if (status != 0)
            break;
        if (i == 0)
            firstLoaded = true;
        m_LastFrameRead = first + i;
    }
    if (!firstLoaded) {
        DeleteAllPictures();
        m_Ready = false;
    } else {
        m_Ready = true;
    }
    return status;
}

uint8_t* CYUVPictureBuffer::GetYUVPicture(uint32_t n)
{
    const uint32_t m = n + m_FirstFrame;
    CYUVPicture* picture = FindYUVPictByFrameNum(m);
    if (!picture) {
        InitBuffer(m);
        picture = FindYUVPictByFrameNum(m);
    }
    return picture ? picture->GetYUVData() : nullptr;
}

int16_t CYUVPictureBuffer::ReadNewYUVPicture()
{
    if (GetItemCount() == kSlots)
        return kYUVNothingToRead;
    const uint64_t end = uint64_t(m_FrameCount) + m_FirstFrame;
    if (uint64_t(m_LastFrameRead) + 1 >= end)
        return kYUVNothingToRead;
    ++m_LastFrameRead;
    return NewYUVPicture(m_LastFrameRead);
}

bool CYUVPictureBuffer::DeleteYUVPicture(uint32_t n)
{
    const uint32_t m = n + m_FirstFrame;
    for (auto& picture : m_Pictures) {
        if (picture && picture->GetFrameNum() == m) {
            picture.reset();
            return true;
        }
    }
    return false;
}

bool CYUVPictureBuffer::PictureInStock(uint32_t n) const { return FindYUVPictByFrameNum(n + m_FirstFrame) != nullptr; }

int CYUVPictureBuffer::GetItemCount() const
{
    return int(std::count_if(m_Pictures.begin(), m_Pictures.end(), [](const auto& p) { return p != nullptr; }));
}

#include "MovieToYUV.h"

#include "DVDUtils/EncodingBridge/OutputFiles.h"
#include "Pellador/ImageCompression.h"
#include "VimoAccess/VimoDisplayShape.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr uint32_t kAICCodec = Platform::fourCC("icod");
// '2vuy' black, Cb Y Cr Y, as the bytes of a word in memory order.
constexpr uint8_t kBlack2vuy[4] = {0x80, 0x10, 0x80, 0x10};
constexpr uint32_t kOpaqueBlackARGB = 0xFF000000u;

uint32_t black2vuyWord()
{
    uint32_t word;
    std::memcpy(&word, kBlack2vuy, 4);
    return word;
}

void fillBlack2vuy(uint8_t* destination, size_t bytes)
{
    for (size_t i = 0; i + 1 < bytes; i += 2) {
        destination[i] = 0x80;
        destination[i + 1] = 0x10;
    }
}

// Whether the movie shows a frame at that time: inside its first enabled visual track.
bool showsFrameAt(QAVVimoMovie movie, int64_t time)
{
    for (int32_t i = 1;; ++i) {
        QAVVimoTrack track = QAVVimoGetMovieIndTrackType(movie, i, Platform::fourCC("vfrr"));
        if (!track)
            return false;
        if (QAVVimoGetTrackEnabled(movie, track))
            return time >= QAVVimoGetTrackOffset(track) && time < QAVVimoGetTrackDuration(track);
    }
}

} // namespace

std::unique_ptr<MovieDrawWorld> MovieDrawWorld::Create(uint32_t pixelFormat, const QAVVimoRect& bounds,
                                                       int32_t requestedGamma, uint32_t fill, int16_t* status)
{
    std::unique_ptr<MovieDrawWorld> world(new MovieDrawWorld);
    world->m_PixelFormat = pixelFormat;
    const int width = bounds.right - bounds.left;
    const int height = bounds.bottom - bounds.top;
    const bool planar = pixelFormat == kQAVVimoY420PixelFormat;
    // Planar rows start on 16-byte boundaries in all three planes (luma rows a multiple of 32 bytes):
    // the scaler writes rows that start elsewhere with its slower code.
    const int32_t rowBytes = pixelFormat == kQAVVimo32ARGBPixelFormat ? width * 4
                             : planar                                 ? (width + 31) / 32 * 32
                                                                      : (width + 1) / 2 * 4;
    if (width > 0 && height > 0) {
        world->m_Bytes = planar ? PictureBytes(pixelFormat, rowBytes, height) : size_t(rowBytes) * size_t(height);
        world->m_Memory.resize(world->m_Bytes + kWorldAlignment);
        const uintptr_t start = reinterpret_cast<uintptr_t>(world->m_Memory.data());
        world->m_Base = world->m_Memory.data() + ((kWorldAlignment - start % kWorldAlignment) % kWorldAlignment);
    }
    *status = QAVVimoNewGWorldFromPtr(&world->m_World, pixelFormat, bounds, world->m_Base, rowBytes,
                                      requestedGamma);
    if (*status != 0)
        return nullptr;
    if (planar)
        world->FillBlack();
    else
        world->Fill(fill);
    return world;
}

MovieDrawWorld::~MovieDrawWorld() { QAVVimoDisposeGWorld(m_World); }

void MovieDrawWorld::Fill(uint32_t fill)
{
    for (size_t i = 0; i + 4 <= m_Bytes; i += 4)
        std::memcpy(m_Base + i, &fill, 4);
}

void MovieDrawWorld::FillBlack()
{
    if (m_PixelFormat == kQAVVimo32ARGBPixelFormat) {
        Fill(kOpaqueBlackARGB);
    } else if (m_PixelFormat == kQAVVimoY420PixelFormat) {
        const QAVVimoPixMap& map = PixMap();
        FillBlackPicture(m_PixelFormat, m_Base, map.rowBytes, map.bounds.bottom);
    } else {
        Fill(black2vuyWord());
    }
}

size_t PictureBytes(uint32_t pixelFormat, int width, int height)
{
    const size_t pixels = size_t(std::max(width, 0)) * size_t(std::max(height, 0));
    return pixelFormat == kQAVVimoY420PixelFormat ? pixels + pixels / 2 : pixels * 2;
}

void FillBlackPicture(uint32_t pixelFormat, uint8_t* destination, int width, int height)
{
    if (pixelFormat == kQAVVimoY420PixelFormat) {
        const size_t luma = size_t(std::max(width, 0)) * size_t(std::max(height, 0));
        std::memset(destination, 0x10, luma);
        std::memset(destination + luma, 0x80, luma / 2);
    } else {
        fillBlack2vuy(destination, PictureBytes(pixelFormat, width, height));
    }
}

void TwoVUYToY420(const uint8_t* source, uint8_t* destination, int width, int height, int planeRowBytes)
{
    const size_t rowBytes = size_t(width) * 2;
    const size_t plane = planeRowBytes > 0 ? size_t(planeRowBytes) : size_t(width);
    uint8_t* const cbPlane = destination + plane * height;
    uint8_t* const crPlane = cbPlane + (plane / 2) * (height / 2);
    for (int y = 0; y + 1 < height; y += 2) {
        const uint8_t* a = source + rowBytes * y;
        const uint8_t* b = a + rowBytes;
        uint8_t* lumaA = destination + plane * y;
        uint8_t* lumaB = lumaA + plane;
        uint8_t* cb = cbPlane + (plane / 2) * (y / 2);
        uint8_t* cr = crPlane + (plane / 2) * (y / 2);
        for (int x = 0; x + 1 < width; x += 2) {
            const uint8_t* pa = a + 2 * x;
            const uint8_t* pb = b + 2 * x;
            lumaA[x] = pa[1];
            lumaA[x + 1] = pa[3];
            lumaB[x] = pb[1];
            lumaB[x + 1] = pb[3];
            *cb++ = uint8_t((pa[0] + pb[0] + 1) >> 1);
            *cr++ = uint8_t((pa[2] + pb[2] + 1) >> 1);
        }
    }
}

void RepackYUV2To2vuy(uint8_t* data, size_t bytes)
{
    for (size_t i = 0; i + 4 <= bytes; i += 4) {
        const int y0 = data[i], cb = data[i + 1], y1 = data[i + 2], cr = data[i + 3];
        data[i] = uint8_t(cb ^ 0x80);
        data[i + 1] = uint8_t((y0 * 220 + 4096) >> 8);
        data[i + 2] = uint8_t(cr ^ 0x80);
        data[i + 3] = uint8_t((y1 * 220 + 4096) >> 8);
    }
}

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

CMovieToYUV::CMovieToYUV(QAVVimoMovie movie, int16_t width, int16_t height, int32_t requestedGamma,
                         double displayAspect, uint32_t pixelFormat)
    : m_Movie(movie), m_DisplayAspect(displayAspect), m_RequestedGamma(requestedGamma), m_PixelFormat(pixelFormat)
{
    InitData(width, height);
}

CMovieToYUV::CMovieToYUV(const QString& moviePath, int16_t width, int16_t height, int32_t requestedGamma,
                         double displayAspect, uint32_t pixelFormat)
    : m_DisplayAspect(displayAspect), m_RequestedGamma(requestedGamma), m_PixelFormat(pixelFormat)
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
    DetachWorld();
    m_GWorld.reset();
    m_GammaGWorld.reset();
    if (m_OwnsMovie && m_Movie)
        QAVVimoDisposeMovie(m_Movie);
}

void CMovieToYUV::DetachWorld()
{
    // A caller's movie outlives this converter: it must not keep drawing into our memory.
    if (m_Movie && m_GWorld && QAVVimoGetMovieGWorld(m_Movie) == m_GWorld->GetGWorld())
        QAVVimoSetMovieGWorld(m_Movie, nullptr);
}

int32_t CMovieToYUV::GetMovieTimeScale() const { return m_Movie ? QAVVimoGetMovieTimeScale(m_Movie) : 0; }

int64_t CMovieToYUV::GetMovieDuration() const { return m_Movie ? QAVVimoGetMovieDuration(m_Movie) : 0; }

void CMovieToYUV::GetMovieSize(int16_t* width, int16_t* height) const
{
    const QAVVimoRect box = m_Movie ? QAVVimoGetMovieNaturalBoundsRect(m_Movie) : QAVVimoRect{};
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
    // '2vuy' holds pixel pairs: an odd width has no whole last pair to deliver.
    if (!HasMovieVideoTrack(m_Movie) || width <= 0 || height <= 0 || width % 2 != 0)
        return;
    // 4:2:0 planes need line pairs as well.
    if (m_PixelFormat != kQAVVimoY420PixelFormat || height % 2 != 0)
        m_PixelFormat = kQAVVimo2vuyPixelFormat;

    const QAVVimoRect natural = QAVVimoGetMovieNaturalBoundsRect(m_Movie);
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
    m_WorldBounds = choice.box;
    m_Scaled = choice.scaled;
    bool deinterlace = choice.deinterlace;
    if (!m_IsAIC && m_DisplayAspect > 0.0) {
        // A movie of another shape than the frame's is scaled into the part of the frame that keeps
        // its shape; the rest of the world stays black.
        const QAVVimoRect keep = VimoMovieShapeKeepingBox(m_Movie, width, height, m_DisplayAspect);
        if (keep.top != 0 || keep.left != 0 || keep.bottom != height || keep.right != width) {
            m_WorldBounds = QAVVimoRect{};
            m_WorldBounds.right = width;
            m_WorldBounds.bottom = height;
            m_MovieBox = keep;
            m_Scaled = true;
            deinterlace = true;
        }
    }
    QAVVimoSetMovieBox(m_Movie, m_MovieBox);
    const uint32_t hints = kQAVVimoHintHighQuality | (deinterlace ? kQAVVimoHintDeinterlaceFields : 0);
    QAVVimoSetMoviePlayHints(m_Movie, hints, kQAVVimoHintHighQuality | kQAVVimoHintDeinterlaceFields);

    int16_t status = 0;
    // A planar world is drawn whole, so its box must be the world (no bars), start at the top and hold
    // line pairs; the picture rows are taken from it as from a '2vuy' world.
    const bool boxIsWorld = m_MovieBox.top == m_WorldBounds.top && m_MovieBox.left == m_WorldBounds.left &&
                            m_MovieBox.bottom == m_WorldBounds.bottom && m_MovieBox.right == m_WorldBounds.right;
    const int boxHeight = m_MovieBox.bottom - m_MovieBox.top;
    const uint32_t drawFormat = m_PixelFormat == kQAVVimoY420PixelFormat && boxIsWorld && boxHeight % 2 == 0
                                    ? kQAVVimoY420PixelFormat
                                    : kQAVVimo2vuyPixelFormat;
    if (drawFormat != m_PixelFormat)
        m_PixelFormat = kQAVVimo2vuyPixelFormat;
    m_GWorld = m_IsAIC ? MovieDrawWorld::Create(kQAVVimo32ARGBPixelFormat, m_WorldBounds, m_RequestedGamma, 0, &status)
                       : MovieDrawWorld::Create(drawFormat, m_WorldBounds, m_RequestedGamma, black2vuyWord(), &status);
    if (!m_GWorld)
        return;
    QAVVimoSetMovieGWorld(m_Movie, m_GWorld->GetGWorld());
    m_Valid = true;
}

int16_t CMovieToYUV::MovieToYUV(int64_t movieTime, uint8_t* destination, bool)
{
    if (!m_GWorld || !m_Valid || !destination)
        return kMovieToYUVNotSetUp;
    int16_t status = QAVVimoSetMovieTimeValue(m_Movie, movieTime);
    if (status != 0)
        return status;
    if (!showsFrameAt(m_Movie, movieTime)) {
        // The movie draws nothing there: black, never the pixels of the frame drawn before.
        FillBlackDelivered(destination);
        return 0;
    }
    if (m_IsAIC)
        return DeliverFromTwoVUY(DrawAICFrame(TwoVUYTarget(destination)), destination);
    while (m_DirectYUV) {
        QAVVimoPixMap& world = m_GWorld->PixMap();
        // Planes of the world's rows over the whole picture are drawn straight into the destination.
        const bool inPlace = m_WorldRows != 0 && world.pixelFormat == kQAVVimoY420PixelFormat;
        if (inPlace) {
            uint8_t* const own = world.baseAddress;
            world.baseAddress = destination;
            std::memset(SentinelWord(world), 0, 4);
            status = QAVVimoMoviesTask(m_Movie, 0);
            const uint8_t* drawnWord = SentinelWord(world);
            world.baseAddress = own;
            // The world's own word says what the drawing did, for the test below.
            std::memcpy(SentinelWord(world), drawnWord, 4);
        } else {
            // A zero word in the middle row the drawing must overwrite.
            std::memset(SentinelWord(world), 0, 4);
            status = QAVVimoMoviesTask(m_Movie, 0);
        }
        if (status != 0 && status != kQAVVimoCannotDrawFormat) {
            FillBlackDelivered(destination);
            return status;
        }
        if (TestGWorldForValidYUV()) {
            if (inPlace)
                return 0;
            // The bottom rows, as the RGB way takes them, so both ways frame a taller source alike.
            const QAVVimoPixMap& drawn = m_GWorld->PixMap();
            const int firstRow = std::max(0, drawn.bounds.bottom - m_Height);
            const int rows = std::min<int>(m_Height, drawn.bounds.bottom);
            if (drawn.pixelFormat == kQAVVimoY420PixelFormat) {
                CopyPlanes(drawn, firstRow, rows, destination);
                return 0;
            }
            const size_t rowBytes = size_t(m_Width) * 2;
            fillBlack2vuy(destination, PictureBytes(kQAVVimo2vuyPixelFormat, m_Width, m_Height));
            if (size_t(drawn.rowBytes) == rowBytes) {
                std::memcpy(destination, drawn.baseAddress + rowBytes * firstRow, rowBytes * rows);
            } else {
                const size_t copy = std::min(rowBytes, size_t(drawn.rowBytes));
                for (int y = 0; y < rows; ++y)
                    std::memcpy(destination + rowBytes * y,
                                drawn.baseAddress + std::ptrdiff_t(drawn.rowBytes) * (firstRow + y), copy);
            }
            return 0;
        }
    }
    // The RGB way: a frame that fails to draw must not leave the previous one in the world.
    m_GWorld->Fill(kOpaqueBlackARGB);
    status = QAVVimoMoviesTask(m_Movie, 0);
    if (status != 0) {
        FillBlackDelivered(destination);
        return status;
    }
    return DeliverFromTwoVUY(GetYUVFromPixMapTheTovarinWay(m_GWorld->PixMap(), TwoVUYTarget(destination), m_Height),
                             destination);
}

uint8_t* CMovieToYUV::TwoVUYTarget(uint8_t* destination)
{
    if (m_PixelFormat != kQAVVimoY420PixelFormat)
        return destination;
    m_TwoVUY.resize(PictureBytes(kQAVVimo2vuyPixelFormat, m_Width, m_Height));
    return m_TwoVUY.data();
}

int16_t CMovieToYUV::DeliverFromTwoVUY(int16_t status, uint8_t* destination)
{
    if (m_PixelFormat != kQAVVimoY420PixelFormat)
        return status;
    if (status != 0)
        FillBlackDelivered(destination);
    else
        TwoVUYToY420(m_TwoVUY.data(), destination, m_Width, m_Height, GetRowBytes());
    return status;
}

int32_t CMovieToYUV::GetRowBytes() const
{
    if (m_PixelFormat != kQAVVimoY420PixelFormat)
        return int32_t(m_Width) * 2;
    return m_WorldRows != 0 ? m_WorldRows : m_Width;
}

int32_t CMovieToYUV::UseWorldRows()
{
    if (m_Valid && m_DirectYUV && !m_IsAIC && m_PixelFormat == kQAVVimoY420PixelFormat && m_GWorld) {
        const QAVVimoPixMap& world = m_GWorld->PixMap();
        // The whole picture from the world's first row: what a copy would take is the world itself.
        if (world.pixelFormat == kQAVVimoY420PixelFormat && world.bounds.top == 0 && world.bounds.left == 0
            && world.bounds.right == m_Width && world.bounds.bottom == m_Height && world.rowBytes >= m_Width)
            m_WorldRows = world.rowBytes;
    }
    return GetRowBytes();
}

size_t CMovieToYUV::GetDeliveredBytes() const
{
    return m_PixelFormat == kQAVVimoY420PixelFormat ? PictureBytes(m_PixelFormat, GetRowBytes(), m_Height)
                                                    : PictureBytes(m_PixelFormat, m_Width, m_Height);
}

void CMovieToYUV::FillBlackDelivered(uint8_t* destination) const
{
    if (m_PixelFormat == kQAVVimoY420PixelFormat)
        FillBlackPicture(m_PixelFormat, destination, GetRowBytes(), m_Height);
    else
        FillBlackPicture(m_PixelFormat, destination, m_Width, m_Height);
}

void CMovieToYUV::CopyPlanes(const QAVVimoPixMap& drawn, int firstRow, int rows, uint8_t* destination) const
{
    // Whole line pairs from an even first row, so that each chroma row stays with its two luma rows.
    firstRow &= ~1;
    rows &= ~1;
    const int worldHeight = drawn.bounds.bottom;
    const size_t width = std::min<size_t>(size_t(m_Width), size_t(drawn.rowBytes));
    const size_t out = size_t(GetRowBytes());
    // Black under what the world does not cover.
    if (rows < m_Height || width < size_t(m_Width))
        FillBlackDelivered(destination);
    const uint8_t* luma = drawn.baseAddress;
    const uint8_t* cb = luma + std::ptrdiff_t(drawn.rowBytes) * worldHeight;
    const uint8_t* cr = cb + std::ptrdiff_t(drawn.rowBytes / 2) * (worldHeight / 2);
    uint8_t* outCb = destination + out * m_Height;
    uint8_t* outCr = outCb + (out / 2) * (m_Height / 2);
    for (int y = 0; y < rows; ++y)
        std::memcpy(destination + out * y, luma + std::ptrdiff_t(drawn.rowBytes) * (firstRow + y), width);
    for (int y = 0; y < rows / 2; ++y) {
        const std::ptrdiff_t in = std::ptrdiff_t(drawn.rowBytes / 2) * (firstRow / 2 + y);
        std::memcpy(outCb + (out / 2) * y, cb + in, width / 2);
        std::memcpy(outCr + (out / 2) * y, cr + in, width / 2);
    }
}

int16_t CMovieToYUV::DrawAICFrame(uint8_t* destination)
{
    const size_t frameBytes = size_t(m_Width) * 2 * m_Height;
    m_GWorld->Fill(kOpaqueBlackARGB);
    int16_t status = QAVVimoMoviesTask(m_Movie, 0);
    if (status != 0) {
        fillBlack2vuy(destination, frameBytes);
        return status;
    }
    // Drawn into the movie box, then scaled to the encode size by the 2D-graphics library.
    const QAVVimoPixMap& world = m_GWorld->PixMap();
    const QImage drawn(world.baseAddress, world.bounds.right, world.bounds.bottom, world.rowBytes,
                       QImage::Format_ARGB32_Premultiplied);
    if (m_ScaledImage.width() != m_Width || m_ScaledImage.height() != m_Height)
        m_ScaledImage = QImage(m_Width, m_Height, QImage::Format_ARGB32_Premultiplied);
    if (m_ScaledImage.isNull())
        return kYUVGammaWorldMissing;
    m_ScaledImage.fill(kOpaqueBlackARGB);
    QPainter painter(&m_ScaledImage);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QRect(0, 0, m_Width, m_Height), drawn);
    painter.end();
    QAVVimoPixMap scaled;
    scaled.pixelFormat = kQAVVimo32ARGBPixelFormat;
    scaled.bounds.right = m_Width;
    scaled.bounds.bottom = m_Height;
    scaled.baseAddress = m_ScaledImage.bits();
    scaled.rowBytes = int32_t(m_ScaledImage.bytesPerLine());
    scaled.gammaLevel = world.gammaLevel;
    size_t size = 0;
    status = QAVVimoCompressImage(scaled, scaled.bounds, kQAVVimoYUV2CodecType, kQAVVimoLosslessQuality, destination,
                                  frameBytes, &size);
    if (status == 0)
        RepackYUV2To2vuy(destination, size);
    return status;
}

uint8_t* CMovieToYUV::SentinelWord(const QAVVimoPixMap& pixMap) const
{
    if (m_MovieBox.top == m_WorldBounds.top && m_MovieBox.left == m_WorldBounds.left) {
        // The box is the world: the word half-way along the middle row ('2vuy'), the last four luma
        // bytes of the picture's middle row (planar rows can be longer than the picture).
        const int offset = pixMap.pixelFormat == kQAVVimoY420PixelFormat
                               ? std::min<int>(m_MovieBox.right, pixMap.rowBytes) - 4
                               : std::min<int>(m_MovieBox.right, pixMap.rowBytes - 4);
        return pixMap.baseAddress + std::ptrdiff_t(pixMap.rowBytes) * (m_MovieBox.bottom / 2) + offset;
    }
    const int row = (m_MovieBox.top + m_MovieBox.bottom) / 2;
    const int offset = std::min<int>((m_MovieBox.left * 2 + (m_MovieBox.right - m_MovieBox.left)) & ~3, pixMap.rowBytes - 4);
    return pixMap.baseAddress + std::ptrdiff_t(pixMap.rowBytes) * row + offset;
}

bool CMovieToYUV::TestGWorldForValidYUV()
{
    if (m_IsAIC)
        return true;
    if (!m_GWorld)
        return false;
    const QAVVimoPixMap& pixMap = m_GWorld->PixMap();
    if (pixMap.pixelFormat == kQAVVimo2vuyPixelFormat || pixMap.pixelFormat == kQAVVimoY420PixelFormat) {
        uint32_t sentinel = 0;
        std::memcpy(&sentinel, SentinelWord(pixMap), 4);
        if (sentinel != 0 && pixMap.gammaLevel == m_RequestedGamma)
            return true;
    }
    m_DirectYUV = false;
    SwitchGWorldToRGB();
    return false;
}

int16_t CMovieToYUV::SwitchGWorldToRGB()
{
    int16_t status = 0;
    auto world = MovieDrawWorld::Create(kQAVVimo32ARGBPixelFormat, m_WorldBounds, m_RequestedGamma, kOpaqueBlackARGB,
                                        &status);
    if (!world)
        return status;
    QAVVimoSetMovieGWorld(m_Movie, world->GetGWorld());
    m_GWorld = std::move(world);
    return 0;
}

int16_t CMovieToYUV::GetYUVFromPixMapTheTovarinWay(const QAVVimoPixMap& pixMap, uint8_t* destination, int16_t height)
{
    const QAVVimoPixMap* source = &pixMap;
    if (pixMap.gammaLevel != m_RequestedGamma) {
        if (!m_GammaGWorld) {
            int16_t status = 0;
            m_GammaGWorld = MovieDrawWorld::Create(kQAVVimo32ARGBPixelFormat, pixMap.bounds, m_RequestedGamma, 0,
                                                   &status);
            if (!m_GammaGWorld)
                return status ? status : kYUVGammaWorldMissing;
        }
        CorrectGammaToRequestedGamma(pixMap, m_GammaGWorld->PixMap());
        source = &m_GammaGWorld->PixMap();
    }
    const size_t frameBytes = size_t(m_Width) * 2 * m_Height;
    fillBlack2vuy(destination, frameBytes);
    // The bottom `height` rows: extra lines at the top of a taller source are cut.
    QAVVimoRect rect = source->bounds;
    rect.top = int16_t(std::max(0, rect.bottom - height));
    rect.right = int16_t(std::min<int>(rect.right, m_Width));
    size_t size = 0;
    const int16_t status = QAVVimoCompressImage(*source, rect, kQAVVimoYUV2CodecType, kQAVVimoHighQuality,
                                                destination, frameBytes, &size);
    if (status == 0)
        RepackYUV2To2vuy(destination, size);
    return status;
}

void CMovieToYUV::CorrectGammaToRequestedGamma(const QAVVimoPixMap& source, QAVVimoPixMap& destination)
{
    const int32_t s = source.gammaLevel ? source.gammaLevel : kGamma18;
    const int32_t r = m_RequestedGamma ? m_RequestedGamma : kGamma22;
    if (m_GammaTableSource != s) {
        const double exponent = double(s) / double(r);
        for (int i = 0; i < 256; ++i)
            m_GammaTable[i] = uint8_t(int(255.0 * std::pow(i / 255.0, exponent)));
        m_GammaTableSource = s;
    }
    const int w = std::min(source.bounds.right, destination.bounds.right);
    const int h = std::min(source.bounds.bottom, destination.bounds.bottom);
    for (int y = 0; y < h; ++y) {
        const uint8_t* in = source.baseAddress + std::ptrdiff_t(source.rowBytes) * y;
        uint8_t* out = destination.baseAddress + std::ptrdiff_t(destination.rowBytes) * y;
        for (int x = 0; x < w; ++x) {
            uint32_t p;
            std::memcpy(&p, in + x * 4, 4);
            p = (p & 0xFF000000u) | uint32_t(m_GammaTable[(p >> 16) & 0xFF]) << 16
                | uint32_t(m_GammaTable[(p >> 8) & 0xFF]) << 8 | m_GammaTable[p & 0xFF];
            std::memcpy(out + x * 4, &p, 4);
        }
    }
    destination.gammaLevel = m_RequestedGamma;
}

namespace {

// The movie time of an encoded frame. A movie whose clock counts coarsely (Matroska's milliseconds) has
// each frame stamped at its time rounded to the nearest unit, up to half a unit after it: the encoded
// frame's time is rounded the same way, so that the frame stamped half a millisecond late is still the one
// shown then, and none is shown twice while its neighbour is left out. A clock of fewer than ten units a
// frame keeps the time floored (the frame on screen then, never the nearest one still to come).
int64_t MovieTimeOfFrame(const CMovieToYUV* source, uint32_t frame, uint32_t rate100, int64_t timeOffset)
{
    // Film (23.976, 2397 here) is read at its exact rate, each frame at its middle: the rate in
    // hundredths would drift a frame in under three minutes, and a frame start in a time scale that
    // cannot hold it exactly may fall a tick before the frame.
    if (rate100 == 2397)
        return timeOffset + int64_t((__int128)source->GetMovieTimeScale() * (2 * int64_t(frame) + 1) * 1001 / 48000);
    const __int128 scale = source->GetMovieTimeScale();
    const __int128 units = scale * frame * 100;
    const bool fine = scale * 100 >= __int128(rate100) * 10;
    return timeOffset + int64_t(fine ? (units * 2 + rate100) / (__int128(rate100) * 2) : units / rate100);
}

} // namespace

CMoviePicturesAhead::CMoviePicturesAhead(CMovieToYUV* source, uint32_t rate100, int64_t timeOffset,
                                         uint32_t nextFrame, uint32_t endFrame, size_t frameBytes, size_t depth)
    : m_Source(source), m_Rate100(rate100), m_TimeOffset(timeOffset), m_EndFrame(endFrame),
      m_FrameBytes(frameBytes), m_Depth(std::max<size_t>(depth, 1))
{
    for (size_t i = 0; i < m_Depth; ++i)
        m_Free.emplace_back(m_FrameBytes);
    Start(nextFrame);
}

CMoviePicturesAhead::~CMoviePicturesAhead() { Stop(); }

void CMoviePicturesAhead::Start(uint32_t frame)
{
    m_Next = m_Expected = frame;
    m_Stop = false;
    m_Thread = std::thread([this] { Run(); });
}

void CMoviePicturesAhead::Stop()
{
    {
        std::lock_guard lock(m_Mutex);
        m_Stop = true;
    }
    m_Changed.notify_all();
    if (m_Thread.joinable())
        m_Thread.join();
    for (Read& read : m_Done)
        m_Free.push_back(std::move(read.bytes));
    m_Done.clear();
}

void CMoviePicturesAhead::Run()
{
    std::unique_lock lock(m_Mutex);
    for (;;) {
        m_Changed.wait(lock, [this] { return m_Stop || (!m_Free.empty() && m_Next < m_EndFrame); });
        if (m_Stop)
            return;
        Read read;
        read.frame = m_Next++;
        read.bytes = std::move(m_Free.back());
        m_Free.pop_back();
        lock.unlock();
        read.status = m_Source->MovieToYUV(MovieTimeOfFrame(m_Source, read.frame, m_Rate100, m_TimeOffset),
                                           read.bytes.data());
        if (read.status != 0) {
            // A frame that could not be read is black, never the bytes this buffer held before.
            m_Source->FillBlackDelivered(read.bytes.data());
        }
        lock.lock();
        m_Done.push_back(std::move(read));
        m_Changed.notify_all();
    }
}

int16_t CMoviePicturesAhead::Take(uint32_t m, FrameBytes& buffer)
{
    if (buffer.size() != m_FrameBytes)
        return kYUVPictureWithoutBuffer;
    std::unique_lock lock(m_Mutex);
    // The frame after the one taken last is on its way even while the thread is still reading it: only
    // another frame starts the reading again.
    if (m != m_Expected || m >= m_EndFrame) {
        lock.unlock();
        Stop();
        if (m >= m_EndFrame) {
            // Past the end of the encode: read here, and read ahead again from there on demand.
            m_Next = m_Expected = m;
            return m_Source->MovieToYUV(MovieTimeOfFrame(m_Source, m, m_Rate100, m_TimeOffset), buffer.data());
        }
        Start(m);
        lock.lock();
    }
    m_Changed.wait(lock, [this] { return !m_Done.empty(); });
    Read read = std::move(m_Done.front());
    m_Done.pop_front();
    m_Expected = read.frame + 1;
    buffer.swap(read.bytes);
    m_Free.push_back(std::move(read.bytes));
    m_Changed.notify_all();
    return read.status;
}

int16_t CYUVPicture::ReadYUVData(CMovieToYUV* source, uint32_t rate100, int64_t timeOffset)
{
    if (!m_Buffer)
        return kYUVPictureWithoutBuffer;
    if (!source || rate100 == 0)
        return kMovieToYUVNotSetUp;
    return source->MovieToYUV(MovieTimeOfFrame(source, m_FrameNum, rate100, timeOffset), m_Buffer);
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
    // Planes delivered in longer rows than the width need more.
    if (m_Source)
        m_FrameSize = std::max<uint32_t>(m_FrameSize, uint32_t(m_Source->GetDeliveredBytes()));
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
    if (m_Buffers[slot].empty())
        return kYUVPictureNotCreated;
    if (m_Ahead) {
        // The frame read ahead takes the slot's place; the slot's old bytes go back to be read into.
        const int16_t status = m_Ahead->Take(m, m_Buffers[slot]);
        auto picture = std::make_unique<CYUVPicture>(m_Buffers[slot].data(), m);
        picture->SetValid(status == 0);
        m_Pictures[slot] = std::move(picture);
        CountRead(m, status);
        return status;
    }
    uint8_t* buffer = m_Buffers[slot].data();
    auto picture = std::make_unique<CYUVPicture>(buffer, m);
    int16_t status = 0;
    if (m_Callback) {
        fillBlack2vuy(buffer, m_FrameSize);
        status = ReadFromCallback(m, buffer);
    } else {
        // A movie's frame covers the whole picture (its conversion fills what the movie does not);
        // a frame that could not be read is black, as a frame read ahead is.
        status = picture->ReadYUVData(m_Source, m_Rate100, m_TimeOffset);
        if (status != 0) {
            if (m_Source && m_Source->GetPixelFormat() == kQAVVimoY420PixelFormat)
                m_Source->FillBlackDelivered(buffer);
            else
                fillBlack2vuy(buffer, m_FrameSize);
        }
    }
    picture->SetValid(status == 0);
    m_Pictures[slot] = std::move(picture);
    if (!m_Callback)
        CountRead(m, status);
    return status;
}

void CYUVPictureBuffer::CountRead(uint32_t m, int16_t status)
{
    if (status == 0) {
        m_Unread.erase(m);
        return;
    }
    if (m_Unread.empty() && m_FirstReadFailure == 0)
        m_FirstReadFailure = status;
    m_Unread.insert(m);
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
    for (uint32_t i = 0; i < uint32_t(m_ReadCount) && uint64_t(first) + i < end; ++i) {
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

void CYUVPictureBuffer::ReadAheadOnThread(size_t depth)
{
    if (!m_Source || m_Callback || m_Ahead)
        return;
    const uint64_t end = uint64_t(m_FrameCount) + m_FirstFrame;
    m_Ahead = std::make_unique<CMoviePicturesAhead>(m_Source, m_Rate100, m_TimeOffset, m_LastFrameRead + 1,
                                                    uint32_t(std::min<uint64_t>(end, UINT32_MAX)), m_FrameSize, depth);
}

bool CYUVPictureBuffer::PictureInStock(uint32_t n) const { return FindYUVPictByFrameNum(n + m_FirstFrame) != nullptr; }

int CYUVPictureBuffer::GetItemCount() const
{
    return int(std::count_if(m_Pictures.begin(), m_Pictures.end(), [](const auto& p) { return p != nullptr; }));
}

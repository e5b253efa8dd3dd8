// Image descriptions of video rasters and the video buffer: row bytes, extensions, letterboxing,
// allocation with the spare row, fields, copies, scaling and the '2vuy' gamma tables.
#include "VexProAVOut/VexoOutputData.h"
#include "VexProAVOut/VexoVideoBuffer.h"
#include "VexoTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

VexoImageDescription description(uint32_t type, int width, int height)
{
    return VexoVideoBuffer::imageDescriptionForPixelType(type, width, height);
}

} // namespace

TEST(VexoImageDescription, DepthStrideAndRowBytesByPixelType)
{
    struct Case {
        uint32_t type;
        int width;
        int depth, stride, rowBytes;
    };
    const Case cases[] = {
        { k2vuy, 720, 24, 2, 1440 },           { k2vuy, 1920, 24, 2, 3840 },
        { vexoFourCC("r408"), 721, 32, 4, 2912 }, { vexoFourCC("r4fl"), 1, 128, 16, 32 },
        { vexoFourCC("raw "), 9, 32, 4, 64 },  { 32, 8, 32, 4, 32 },
        { 8, 33, 8, 1, 64 },                   { 0, 0, 32, 4, 0 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.depth, VexoVideoBuffer::pixelDepthForPixelType(c.type)) << vexoCodeText(c.type);
        EXPECT_EQ(c.stride, VexoVideoBuffer::componentStrideForPixelType(c.type)) << vexoCodeText(c.type);
        EXPECT_EQ(c.rowBytes, VexoVideoBuffer::rowBytesForWidth(c.width, c.type)) << vexoCodeText(c.type) << c.width;
    }
    VexoLogCapture log;
    EXPECT_EQ(0, VexoVideoBuffer::pixelDepthForPixelType(vexoFourCC("abcd")));
    EXPECT_EQ(0, VexoVideoBuffer::rowBytesForWidth(720, vexoFourCC("abcd")));
    EXPECT_TRUE(log.contains("Can't find depth for pixel type 'abcd'"));
    EXPECT_TRUE(log.contains("Can't find stride for pixel type 'abcd'"));
}

// The record is the 86-byte big-endian layout with its extensions behind it, and reads back.
TEST(VexoImageDescription, RecordLayoutAndRoundTrip)
{
    VexoImageDescription d = description(k2vuy, 720, 486);
    EXPECT_EQ(1440 * 486, d.dataSize);
    EXPECT_EQ(-1, d.clutID);
    std::vector<uint8_t> bytes = d.bytes();
    ASSERT_EQ(86u, bytes.size()) << "no extensions yet";
    EXPECT_EQ((std::vector<uint8_t> { 0, 0, 0, 86, '2', 'v', 'u', 'y' }), std::vector<uint8_t>(bytes.begin(), bytes.begin() + 8));
    EXPECT_EQ(720, bytes[32] << 8 | bytes[33]) << "width";
    EXPECT_EQ(486, bytes[34] << 8 | bytes[35]) << "height";
    EXPECT_EQ(24, bytes[82] << 8 | bytes[83]) << "depth";
    EXPECT_EQ(0xFFFF, bytes[84] << 8 | bytes[85]) << "colour table id";

    VexoVideoBuffer::validateImageDescriptionExtensions(d);
    d.gama = VexoVideoBuffer::kGammaVideo;
    bytes = d.bytes();
    EXPECT_EQ(86u + 10 + 16 + 12 + 12, bytes.size());
    const std::optional<VexoImageDescription> back = VexoImageDescription::fromBytes(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(d, *back);

    std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 1);
    EXPECT_FALSE(VexoImageDescription::fromBytes(cut)) << "an atom running past the end";
    EXPECT_FALSE(VexoImageDescription::fromBytes(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 85)));
}

TEST(VexoImageDescription, ValidationCompletesTheExtensions)
{
    struct Case {
        uint32_t type;
        int width, height;
        std::optional<VexoFieldInfo> fielBefore;
        VexoFieldInfo fiel;
        VexoPixelAspect pasp;
        std::optional<uint32_t> rowb;
    };
    const Case cases[] = {
        { k2vuy, 720, 486, std::nullopt, { 2, 14 }, { 640, 704 }, 1440 },
        { vexoFourCC("dvc "), 720, 480, std::nullopt, { 2, 14 }, { 640, 704 }, std::nullopt },
        { vexoFourCC("dvcp"), 720, 576, VexoFieldInfo { 2, 9 }, { 2, 14 }, { 768, 702 }, std::nullopt },
        { k2vuy, 720, 576, VexoFieldInfo { 2, 0 }, { 2, 9 }, { 768, 702 }, 1440 },
        { k2vuy, 720, 480, VexoFieldInfo { 2, 9 }, { 2, 9 }, { 640, 704 }, 1440 },
        { k2vuy, 1280, 720, std::nullopt, { 1, 9 }, { 1, 1 }, 2560 },
        { k2vuy, 1440, 1080, std::nullopt, { 2, 9 }, { 1920, 1440 }, 2880 },
        { k2vuy, 960, 540, std::nullopt, { 1, 9 }, { 1, 1 }, 1920 },
    };
    for (const Case& c : cases) {
        VexoImageDescription d = description(c.type, c.width, c.height);
        d.fiel = c.fielBefore;
        d.rowb = 12345; // a stale value is replaced
        VexoVideoBuffer::validateImageDescriptionExtensions(d);
        SCOPED_TRACE(vexoCodeText(c.type) + " " + std::to_string(c.width) + "x" + std::to_string(c.height));
        EXPECT_EQ(c.fiel, d.fiel);
        EXPECT_EQ(c.pasp, d.pasp);
        if (VexoVideoBuffer::isDVFormat(c.type))
            EXPECT_EQ(12345u, d.rowb) << "DV descriptions keep what they had";
        else
            EXPECT_EQ(c.rowb, d.rowb);
    }
    VexoImageDescription kept = description(k2vuy, 720, 480);
    kept.pasp = VexoPixelAspect { 10, 11 };
    VexoVideoBuffer::validateImageDescriptionExtensions(kept);
    EXPECT_EQ((VexoPixelAspect { 10, 11 }), kept.pasp);
}

TEST(VexoImageDescription, FormatChangeQuarterSizeAspectAndFieldOrder)
{
    VexoImageDescription hd = description(vexoFourCC("dvh6"), 1000, 1080);
    VexoVideoBuffer::imageDescriptionSetVideoFormat(hd, k2vuy);
    EXPECT_EQ(1280, hd.width);
    EXPECT_EQ(k2vuy, hd.cType);
    EXPECT_EQ(24, hd.depth);
    EXPECT_EQ(2560 * 1080, hd.dataSize);
    EXPECT_EQ((VexoPixelAspect { 1920, 1280 }), hd.pasp);

    VexoImageDescription sd = description(k2vuy, 720, 480);
    sd.fiel = VexoFieldInfo { 2, 14 };
    VexoVideoBuffer::imageDescriptionSetQuarterSize(sd);
    EXPECT_EQ(360, sd.width);
    EXPECT_EQ(240, sd.height);
    EXPECT_EQ(736 * 240, sd.dataSize);
    EXPECT_EQ((VexoFieldInfo { 1, 14 }), sd.fiel);

    VexoImageDescription d = description(k2vuy, 720, 486);
    EXPECT_FLOAT_EQ(0.90909094f, VexoVideoBuffer::pixelAspectRatioForImageDescription(d));
    d.pasp = VexoPixelAspect { 40, 33 };
    EXPECT_FLOAT_EQ(40.0f / 33.0f, VexoVideoBuffer::pixelAspectRatioForImageDescription(d));
    EXPECT_FLOAT_EQ(1.0940171f, VexoVideoBuffer::pixelAspectRatioForImageDescription(description(k2vuy, 360, 288)));

    struct Order {
        int height;
        std::optional<VexoFieldInfo> fiel;
        bool upper;
    };
    for (const Order& o : { Order { 480, std::nullopt, false }, Order { 486, std::nullopt, false },
                            Order { 576, std::nullopt, true }, Order { 480, VexoFieldInfo { 2, 9 }, true },
                            Order { 576, VexoFieldInfo { 2, 14 }, false } }) {
        VexoImageDescription f = description(k2vuy, 720, o.height);
        f.fiel = o.fiel;
        EXPECT_EQ(o.upper, VexoVideoBuffer::firstFieldIsUpperForImageDescription(f)) << o.height;
    }
}

TEST(VexoImageDescription, LetterboxingKeepsThePictureShape)
{
    struct Case {
        VexoRect window;
        VexoRect expected;
    };
    const VexoImageDescription d = description(k2vuy, 720, 486);
    for (const Case& c : { Case { { 0, 0, 800, 600 }, { 0, 3, 800, 597 } }, Case { { 0, 0, 800, 400 }, { 131, 0, 669, 400 } },
                           Case { { 100, 50, 900, 650 }, { 0, 3, 800, 597 } } })
        EXPECT_EQ(c.expected, VexoVideoBuffer::imageRectMaintainingPixelAspectRatio(c.window, d))
            << c.window.right << "x" << c.window.bottom;
    EXPECT_EQ((VexoRect { 0, 0, 0, 0 }), VexoVideoBuffer::imageRectMaintainingPixelAspectRatio({ 0, 0, 800, 600 },
                                                                                              description(k2vuy, 0, 0)));
}

// Own memory: black '2vuy', a spare row above upper-field-first 576-line pictures, row bytes from the
// description's data size when it asks for more.
TEST(VexoVideoBuffer, AllocationRowBytesAndSpareRow)
{
    VexoImageDescription lower = description(k2vuy, 720, 576);
    lower.fiel = VexoFieldInfo { 2, 14 };
    VexoVideoBuffer::Ptr a = VexoVideoBuffer::bufferForImageDescription(lower);
    ASSERT_TRUE(a);
    EXPECT_FALSE(a->hasRowAbove()) << "lower field first starts at the first row";
    VexoImageDescription upper = lower;
    upper.fiel = VexoFieldInfo { 2, 9 };
    VexoVideoBuffer::Ptr b = VexoVideoBuffer::bufferForImageDescription(upper);
    ASSERT_TRUE(b);
    EXPECT_TRUE(b->hasRowAbove()) << "upper field first starts at the second of 577 rows";
    // The spare row is readable and black like the picture (ASan would object to a read outside).
    const uint8_t* spare = b->baseAddress() - b->rowBytes();
    EXPECT_EQ((std::vector<uint8_t> { 0x80, 0x10, 0x80, 0x10 }), std::vector<uint8_t>(spare, spare + 4));
    EXPECT_EQ(0x10, b->baseAddress()[576 * 1440 - 1]);
    EXPECT_EQ(1440 * 576, b->dataSize());
    EXPECT_EQ(1440u, b->imageDescription().rowb);

    VexoLogCapture log;
    VexoImageDescription raw = description(vexoFourCC("raw "), 100, 10);
    raw.dataSize = 500 * 10;
    VexoVideoBuffer::Ptr r = VexoVideoBuffer::bufferForImageDescription(raw);
    ASSERT_TRUE(r);
    EXPECT_EQ(500, r->rowBytes()) << "the data size divides by the height";
    EXPECT_EQ(32u, r->pixelType()) << "'raw ' reports as 32";
    raw.dataSize = 500 * 10 + 3;
    EXPECT_EQ(416, VexoVideoBuffer::bufferForImageDescription(raw)->rowBytes()) << "it does not: the default stays";
    EXPECT_TRUE(log.contains("using default rowBytes of 416"));

    uint8_t memory[64 * 4] = {};
    VexoVideoBuffer::Ptr wrapper = VexoVideoBuffer::bufferWrapperForImageDescription(description(k2vuy, 16, 4), 64, memory);
    ASSERT_TRUE(wrapper);
    EXPECT_EQ(memory, wrapper->baseAddress());
    EXPECT_FALSE(wrapper->hasRowAbove());

    EXPECT_FALSE(VexoVideoBuffer::bufferForImageDescription(description(k2vuy, 32767, 32767), 70000))
        << "a raster beyond the 32-bit data size is refused";
}

TEST(VexoVideoBuffer, FieldsUsesAndCompressedCopy)
{
    struct Case {
        int width, height;
        std::optional<VexoFieldInfo> fiel;
        bool hasFields;
    };
    for (const Case& c : { Case { 1920, 1080, VexoFieldInfo { 1, 0 }, false }, Case { 1920, 1080, std::nullopt, true },
                           Case { 1280, 720, VexoFieldInfo { 2, 9 }, false }, Case { 720, 480, std::nullopt, true } }) {
        VexoImageDescription d = description(k2vuy, c.width, c.height);
        d.fiel = c.fiel;
        EXPECT_EQ(c.hasFields, VexoVideoBuffer::bufferForImageDescription(d)->hasFields()) << c.height;
    }

    VexoVideoBuffer::Ptr buffer = VexoVideoBuffer::bufferForImageDescription(description(k2vuy, 64, 8));
    {
        VexoOutputData slot;
        slot.setVideoBuffer(buffer);
        slot.setVideoBuffer(buffer);
        slot.setLocalVideoBuffer(buffer);
        EXPECT_EQ(2, buffer->useCount()) << "the same buffer set twice takes one use";
    }
    EXPECT_EQ(0, buffer->useCount()) << "a freed slot gives its uses back";
    {
        VexoLogCapture log;
        buffer->useRemove();
        EXPECT_EQ(0, buffer->useCount());
        EXPECT_TRUE(log.contains("useRemove: attempted to set count below zero!"));
    }

    buffer->setCompressedBufferSize(1000, vexoFourCC("dvc "));
    ASSERT_NE(nullptr, buffer->compressedBuffer());
    std::memset(buffer->compressedBuffer(), 7, 1000);
    buffer->setCompressedBufferSize(2000, vexoFourCC("dvc "));
    EXPECT_EQ(2000, buffer->compressedBufferSize());
    EXPECT_EQ(7, buffer->compressedBuffer()[999]) << "growing keeps the content";
    buffer->setCompressedBufferSize(0, vexoFourCC("dvc "));
    EXPECT_EQ(nullptr, buffer->compressedBuffer());
    EXPECT_EQ(0u, buffer->compressedFormat());
}

TEST(VexoVideoBuffer, CopiesByRowsAndFields)
{
    // Source rows carry their row number; the destination has other row bytes and fewer rows.
    VexoVideoBuffer::Ptr source = VexoVideoBuffer::bufferForImageDescription(description(k2vuy, 32, 6));
    for (int y = 0; y < 6; ++y)
        std::memset(source->baseAddress() + y * source->rowBytes(), 10 + y, size_t(source->rowBytes()));
    source->setGammaLevel(VexoVideoBuffer::kGamma18);
    auto fresh = [] { return VexoVideoBuffer::bufferForImageDescription(description(k2vuy, 16, 5)); };
    auto rows = [](const VexoVideoBuffer& b) {
        std::vector<int> r;
        for (int y = 0; y < b.height(); ++y)
            r.push_back(b.baseAddress()[y * b.rowBytes() + b.rowBytes() - 1]);
        return r;
    };
    VexoVideoBuffer::Ptr all = fresh();
    all->copyFromBuffer(*source);
    EXPECT_EQ((std::vector<int> { 10, 11, 12, 13, 14 }), rows(*all));
    EXPECT_EQ(VexoVideoBuffer::kGamma18, all->gammaLevel());
    VexoVideoBuffer::Ptr upper = fresh();
    upper->copyUpperFieldFromBuffer(*source);
    EXPECT_EQ((std::vector<int> { 10, 0x10, 12, 0x10, 14 }), rows(*upper));
    VexoVideoBuffer::Ptr lower = fresh();
    lower->copyLowerFieldFromBuffer(*source);
    EXPECT_EQ((std::vector<int> { 0x10, 11, 0x10, 13, 0x10 }), rows(*lower));

    // Field 1 of a lower-field-first (480-line, no 'fiel') buffer is the lower field.
    VexoVideoBuffer::Ptr ntscSource = VexoVideoBuffer::bufferForImageDescription(description(k2vuy, 8, 480));
    std::memset(ntscSource->baseAddress() + ntscSource->rowBytes(), 0x55, size_t(ntscSource->rowBytes()));
    VexoVideoBuffer::Ptr ntsc = VexoVideoBuffer::bufferForImageDescription(description(k2vuy, 8, 480));
    ntsc->copyField1FromBuffer(*ntscSource);
    EXPECT_EQ(0x55, ntsc->baseAddress()[ntsc->rowBytes()]);

    VexoLogCapture log;
    VexoVideoBuffer::Ptr argb = VexoVideoBuffer::bufferForImageDescription(description(32, 8, 5));
    argb->copyFromBuffer(*source);
    EXPECT_TRUE(log.contains("source buffer depth or type doesn't match destination buffer!"));
}

TEST(VexoVideoBuffer, ScalingMakesAValidScaledCopyOf2vuyOnly)
{
    // Left half white, right half black.
    VexoVideoBuffer::Ptr picture = VexoVideoBuffer::bufferForImageDescription(description(k2vuy, 64, 32));
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; x += 2)
            std::memcpy(picture->baseAddress() + y * picture->rowBytes() + x * 2, "\x80\xEB\x80\xEB", 4);
    picture->scaleBufferToWidth(32, 16);
    ASSERT_TRUE(picture->scaledBuffer());
    EXPECT_TRUE(picture->scaledBufferValid());
    const VexoVideoBuffer& scaled = *picture->scaledBuffer();
    EXPECT_EQ(32, scaled.width());
    EXPECT_EQ(16, scaled.height());
    EXPECT_NEAR(0xEB, scaled.baseAddress()[8 * scaled.rowBytes() + 2 * 4 + 1], 2);
    EXPECT_NEAR(0x10, scaled.baseAddress()[8 * scaled.rowBytes() + 2 * 28 + 1], 2);
    const VexoVideoBuffer* first = picture->scaledBuffer().get();
    picture->scaleBufferToWidth(32, 16);
    EXPECT_EQ(first, picture->scaledBuffer().get()) << "the same size keeps the scaled buffer";

    VexoLogCapture log;
    VexoVideoBuffer::Ptr argb = VexoVideoBuffer::bufferForImageDescription(description(32, 8, 8));
    argb->scaleBufferToWidth(4, 4);
    EXPECT_FALSE(argb->scaledBuffer());
    EXPECT_TRUE(log.contains("Can only scale '2vuy' buffers.  Existing buffer is '"));
}

TEST(VexoVideoBuffer, GammaTablesAndLumaConversion)
{
    std::array<uint8_t, 256> own {};
    const uint8_t* shared = VexoVideoBuffer::gammaTable(own, VexoVideoBuffer::kGammaVideo, VexoVideoBuffer::kGamma18);
    EXPECT_NE(own.data(), shared) << "2.2 to 1.8 is the process-wide table";
    EXPECT_EQ(shared, VexoVideoBuffer::gammaTable(own, VexoVideoBuffer::kGamma22, VexoVideoBuffer::kGamma18));
    for (int i : { 0, 15, 16, 235, 236, 255 })
        EXPECT_EQ(i, shared[i]) << "identity outside 16..235";
    const float exponent = 144179.0f / 117964.0f;
    EXPECT_EQ(int(std::floor(std::pow(float(100 - 16) / 219.0f, exponent) * 219.0f + 16.0f + 0.5f)), shared[100]);
    const uint8_t* back = VexoVideoBuffer::gammaTable(own, VexoVideoBuffer::kGamma18, VexoVideoBuffer::kGamma22);
    EXPECT_EQ(own.data(), back);
    EXPECT_GT(back[100], 100);

    // A 1280x720 buffer is at the video level; 2.2 is the same level, so nothing changes.
    VexoVideoBuffer::Ptr hd = VexoVideoBuffer::bufferForImageDescription(description(k2vuy, 1280, 720));
    EXPECT_EQ(VexoVideoBuffer::kGammaVideo, hd->gammaLevel());
    hd->baseAddress()[1] = 100;
    hd->convertToGamma(VexoVideoBuffer::kGamma22);
    EXPECT_EQ(100, hd->baseAddress()[1]);
    EXPECT_EQ(VexoVideoBuffer::kGammaVideo, hd->gammaLevel());
    hd->convertToGamma(VexoVideoBuffer::kGamma18);
    EXPECT_EQ(shared[100], hd->baseAddress()[1]) << "luma mapped";
    EXPECT_EQ(0x80, hd->baseAddress()[0]) << "chroma kept";
    EXPECT_EQ(VexoVideoBuffer::kGamma18, hd->gammaLevel());

    // From another buffer: chroma copied, luma mapped from the source's level.
    VexoVideoBuffer::Ptr source = VexoVideoBuffer::bufferForImageDescription(description(k2vuy, 64, 4));
    source->baseAddress()[0] = 0x70;
    source->baseAddress()[1] = 100;
    VexoVideoBuffer::Ptr target = VexoVideoBuffer::bufferForImageDescription(description(k2vuy, 64, 4));
    target->convertToGamma(VexoVideoBuffer::kGamma18, *source);
    EXPECT_EQ(0x70, target->baseAddress()[0]);
    EXPECT_EQ(shared[100], target->baseAddress()[1]);
    VexoLogCapture log;
    VexoVideoBuffer::Ptr other = VexoVideoBuffer::bufferForImageDescription(description(k2vuy, 64, 5));
    other->convertToGamma(VexoVideoBuffer::kGamma18, *source);
    EXPECT_TRUE(log.contains("Target and source buffers must match.  height 5 vs. 4"));
}

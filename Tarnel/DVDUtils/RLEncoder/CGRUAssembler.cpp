#include "DVDUtils/RLEncoder/CGRUAssembler.h"
#include "DVDUtils/RLEncoder/BigEndianBytes.h"

#include "CoreUtils/ImageUtils/DrellImageRep.h"
#include "DVDStandard/DVDContentProfiles.h"
#include "DVDUtils/RLEncoder/RLEncoders.h"
#include "DataObjects/adapter/DVDButtonInterface.h"
#include "NorvSupport/ToolSupport/TSDebug.h"

#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

// Pixels of a 32-bit picture are host-order words 0xAARRGGBB.
uint32_t WordAt(const RGBImageInfo& image, uint32_t x, uint32_t y)
{
    uint32_t word;
    std::memcpy(&word, image.pixels + size_t(y) * image.rowBytes + size_t(x) * 4, 4);
    return word;
}

// A failed picture check is logged; the caller goes on without the picture.
#define GRU_CHECK_FAILED(expression)                                                                         \
    _TSAssertionToLog(TSAssertionObject(), nullptr, __PRETTY_FUNCTION__, __FILE__, __LINE__,                 \
                      QStringLiteral("Assertion failed: %s"), expression)

uint8_t TruncatedByte(double value)
{
    return uint8_t(std::clamp(std::trunc(value), 0.0, 255.0));
}

} // namespace

void GRUPicture::make(uint32_t w, uint32_t h, uint32_t bits)
{
    buffer.assign(size_t(w) * h * (bits / 8), 0);
    width = w;
    height = h;
    bitsPerPixel = bits;
    bytesPerPixel = bits / 8;
    rowBytes = w * bytesPerPixel;
    pixels = buffer.empty() ? nullptr : buffer.data();
    dataSize = uint32_t(buffer.size());
}

// ---- CGRUColorMapper ----

bool CGRUColorMapper::CheckInput(uint32_t bits) const
{
    if (!mInputImageInfo || !mInputImageInfo->pixels)
        return false;
    const RGBImageInfo& in = *mInputImageInfo;
    if (in.bitsPerPixel != bits) {
        GRU_CHECK_FAILED(bits == 32 ? "mInputImageInfo->bitsPerPixel == 32" : "mInputImageInfo->bitsPerPixel == 8");
        return false;
    }
    // Every row must lie inside the buffer.
    const uint64_t rowNeed = uint64_t(in.width) * (bits / 8);
    if (in.rowBytes < rowNeed || (in.height > 0 && uint64_t(in.rowBytes) * (in.height - 1) + rowNeed > in.dataSize)) {
        GRU_CHECK_FAILED("mInputImageInfo->rowBytes * mInputImageInfo->height <= mInputImageInfo->imageBufferSize");
        return false;
    }
    return true;
}

bool CGRUColorMapper::CheckMatrix(const RGBImageInfo* matrix) const
{
    if (!matrix)
        return true;
    if (matrix->bitsPerPixel != 8 || !matrix->pixels) {
        GRU_CHECK_FAILED("transformMatrix->bitsPerPixel == 8");
        return false;
    }
    if (matrix->width != mInputImageInfo->width || matrix->height != mInputImageInfo->height ||
        matrix->rowBytes != mInputImageInfo->rowBytes || matrix->dataSize != mInputImageInfo->dataSize) {
        GRU_CHECK_FAILED("transformMatrix->imageBufferSize == mInputImageInfo->imageBufferSize");
        return false;
    }
    return true;
}

// One 8-bit output value per pixel of the 32-bit input, from its red, green and blue.
const RGBImageInfo* CGRUColorMapper::MapPixels(const std::function<uint8_t(uint32_t, uint32_t, uint32_t)>& value)
{
    if (!mInputImageInfo)
        return nullptr;
    if (!CheckInput(32)) {
        mOutput.make(0, 0, 8);
        return &mOutput;
    }
    const RGBImageInfo& in = *mInputImageInfo;
    mOutput.make(in.width, in.height, 8);
    for (uint32_t y = 0; y < in.height; ++y) {
        for (uint32_t x = 0; x < in.width; ++x) {
            const uint32_t w = WordAt(in, x, y);
            mOutput.buffer[size_t(y) * mOutput.rowBytes + x] = value((w >> 16) & 0xFF, (w >> 8) & 0xFF, w & 0xFF);
        }
    }
    return &mOutput;
}

const RGBImageInfo* CGRUColorMapper::TransformTo2Bit(uint8_t mode)
{
    return MapPixels([mode](uint32_t r, uint32_t g, uint32_t b) {
        return mode == 0 ? uint8_t(3 - (r + g + b) / 192) : uint8_t((b < 128 ? 2 : 0) + (r < 128 ? 1 : 0));
    });
}

const RGBImageInfo* CGRUColorMapper::TransformTo8Bit(uint8_t mode)
{
    return MapPixels([mode](uint32_t r, uint32_t g, uint32_t b) {
        return mode == 0 ? uint8_t((r + g + b) / 3) : uint8_t((r & 0xE0) | ((g & 0xE0) >> 3) | (b >> 6));
    });
}

const RGBImageInfo* CGRUColorMapper::TransformToGRUGrapicData(const RGBImageInfo* transformMatrix)
{
    if (!mInputImageInfo)
        return nullptr;
    if (!CheckInput(8) || !transformMatrix || !CheckMatrix(transformMatrix)) {
        mOutput.make(0, 0, 8);
        return &mOutput;
    }
    const RGBImageInfo& in = *mInputImageInfo;
    mOutput.make(in.width, in.height, 8);
    for (uint32_t y = 0; y < in.height; ++y) {
        const uint8_t* levels = in.pixels + size_t(y) * in.rowBytes;
        const uint8_t* sets = transformMatrix->pixels + size_t(y) * transformMatrix->rowBytes;
        uint8_t* out = mOutput.buffer.data() + size_t(y) * mOutput.rowBytes;
        for (uint32_t x = 0; x < in.width; ++x)
            out[x] = uint8_t(levels[x] + 4 * sets[x]);
    }
    return &mOutput;
}

const RGBImageInfo* CGRUColorMapper::CreateButtonMask(RGBImageInfo* transformMatrix, const _RECT& rect,
                                                      const BColorSet* set, uint8_t colorSetNumber)
{
    if (!mInputImageInfo)
        return nullptr;
    if (!CheckInput(8) || !CheckMatrix(transformMatrix)) {
        mOutput.make(0, 0, 8);
        return &mOutput;
    }
    bool belongs[4] = {true, true, true, true};
    if (set) {
        const uint8_t s[8] = {uint8_t(set->selection),      uint8_t(set->selection >> 8),
                              uint8_t(set->selection >> 16), uint8_t(set->selection >> 24),
                              uint8_t(set->action),         uint8_t(set->action >> 8),
                              uint8_t(set->action >> 16),    uint8_t(set->action >> 24)};
        belongs[0] = (s[2] >> 4) != 0 || (s[6] >> 4) != 0;
        belongs[1] = (s[2] & 15) != 0 || (s[6] & 15) != 0;
        belongs[2] = (s[3] >> 4) != 0 || (s[7] >> 4) != 0;
        belongs[3] = (s[3] & 15) != 0 || (s[7] & 15) != 0;
    }
    const RGBImageInfo& in = *mInputImageInfo;
    mOutput.make(in.width, in.height, 8);
    // The rectangle is cut to the picture.
    const int64_t left = std::max<int64_t>(rect.left, 0), top = std::max<int64_t>(rect.top, 0);
    const int64_t right = std::min<int64_t>(rect.right, int64_t(in.width) - 1);
    const int64_t bottom = std::min<int64_t>(rect.bottom, int64_t(in.height) - 1);
    for (int64_t y = top; y <= bottom; ++y) {
        for (int64_t x = left; x <= right; ++x) {
            const uint8_t level = in.pixels[size_t(y) * in.rowBytes + size_t(x)];
            if (level > 3 || !belongs[level])
                continue;
            mOutput.buffer[size_t(y) * mOutput.rowBytes + size_t(x)] = 1;
            if (transformMatrix)
                transformMatrix->pixels[size_t(y) * transformMatrix->rowBytes + size_t(x)] = colorSetNumber;
        }
    }
    return &mOutput;
}

// ---- CGRUButton ----

uint8_t CGRUButton::GetButtonSet() const
{
    return DVDButtonInterface(mClient).getButtonGroup(mButtonID);
}

_RECT CGRUButton::GetButtonRect() const
{
    DVDButtonInterface buttons(mClient);
    _RECT rect;
    if (buttons.isButtonInvisible(mButtonID)) {
        rect.left = 0;
        rect.right = -1;
        rect.top = 0;
        rect.bottom = -1;
        return rect;
    }
    const QRectF bounds = buttons.getButtonBounds(mButtonID);
    const auto x = float(bounds.x()), y = float(bounds.y()), w = float(bounds.width()), h = float(bounds.height());
    const auto toInt = [](float v) { return int32_t(std::clamp(v, -1.0e9f, 1.0e9f)); };
    rect.left = toInt(x);
    rect.top = toInt(y);
    rect.right = toInt(x + w - 1);
    rect.bottom = toInt(y + h - 1);
    return rect;
}

uint32_t CGRUButton::ProcessData(HD_GRU_BTNI_STRUCT* record, const RGBImageInfo* levels, RGBImageInfo* colorSets)
{
    CGRUColorMapper mapper(levels);
    const RGBImageInfo* mask = mapper.CreateButtonMask(colorSets, GetButtonRect(), nullptr, GetButtonSet());
    if (!mask || !mask->pixels)
        return GRUnit::kGraphicErr;
    CRLEncoder encoder;
    if (encoder.DoEncode(mask, 1, true, false) != 0)
        return GRUnit::kGraphicErr;
    try {
        mMaskData.assign(encoder.outputBuffer(), encoder.outputBuffer() + encoder.encodedLength());
    } catch (const std::bad_alloc&) {
        mMaskData.clear();
        return GRUnit::kOutOfMemory;
    }
    SetupBTNI(record);
    return 0;
}

void CGRUButton::SetupBTNI(HD_GRU_BTNI_STRUCT* record) const
{
    DVDButtonInterface buttons(mClient);
    std::memset(record->bytes, 0, sizeof record->bytes);
    if (buttons.isButtonAutoAction(mButtonID))
        record->bytes[0] = 0x40;
    const DVDOID neighbours[4] = {buttons.getButtonUp(mButtonID), buttons.getButtonDown(mButtonID),
                                  buttons.getButtonLeft(mButtonID), buttons.getButtonRight(mButtonID)};
    for (int i = 0; i < 4; ++i) {
        const uint8_t layout = neighbours[i] ? buttons.getButtonLayoutID(neighbours[i]) : 0xFF;
        const int32_t index = layout == 0xFF ? int32_t(mIndex) : int32_t(layout);
        record->bytes[4 + i] = uint8_t((index + 1) & 63);
    }
    for (int i = 0; i < 8; ++i)
        record->bytes[8 + i] = uint8_t(mCommand >> (56 - 8 * i));
}

// ---- CGRUAssembler ----

CGRUAssembler::CGRUAssembler(DVDMessageClient& client) : mClient(client)
{
    InitMembers();
}

CGRUAssembler::~CGRUAssembler() = default;

void CGRUAssembler::InitMembers()
{
    mLevelMode = 0;
    mColorInfo = 0;
    for (BColorSet& set : mColorSets)
        set = BColorSet{};
    mPalette.fill(0);
    mStartTime = mEndTime = 0;
    mButtonOffset = mNumSelectButtons = mForceSelect = mForceActivate = 0;
    std::fill(std::begin(mNormal), std::end(mNormal), HD_COLP_STRUCT{});
    std::fill(std::begin(mSelected), std::end(mSelected), HD_COLP_STRUCT{});
    std::fill(std::begin(mActivated), std::end(mActivated), HD_COLP_STRUCT{});
    mButtonInfo.clear();
}

uint32_t CGRUAssembler::SetNumButtons(uint8_t count)
{
    ReleaseButtons();
    if (count > GRUnit::kMaxButtons)
        return GRUnit::kTooManyButtons;
    try {
        for (uint8_t i = 0; i < count; ++i)
            mButtons.push_back(std::make_unique<CGRUButton>(mClient, i));
    } catch (const std::bad_alloc&) {
        ReleaseButtons();
        return GRUnit::kOutOfMemory;
    }
    return 0;
}

void CGRUAssembler::SetGraphicImage(const QImage& image)
{
    if (image.isNull()) {
        mImage.reset();
        return;
    }
    auto picture = std::make_shared<const QImage>(image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    auto rep = std::make_shared<DrellImageRep>(picture);
    rep->setSize(QSizeF(image.width(), image.height()));
    auto platformImage = std::make_shared<Platform::Image>(QSizeF(image.width(), image.height()));
    platformImage->addRepresentation(rep);
    mImage = std::move(platformImage);
}

void CGRUAssembler::SetSDColorInfo(const BColorInfo* colorInfo, const BColorSet* set0, const BColorSet* set1,
                                   const BColorSet* set2, const DVDPalette* palette)
{
    if (colorInfo)
        mColorInfo = *colorInfo;
    if (set0)
        mColorSets[0] = *set0;
    if (set1)
        mColorSets[1] = *set1;
    if (set2)
        mColorSets[2] = *set2;
    if (palette)
        mPalette = *palette;
}

void CGRUAssembler::SetTime(uint64_t start, uint64_t end)
{
    mStartTime = uint32_t(start / 300);
    mEndTime = start == end ? 0xFFFFFFFFu : uint32_t(end / 300);
}

bool CGRUAssembler::SetButton(uint64_t buttonID, uint64_t navigationCommand, uint8_t index)
{
    if (index >= mButtons.size())
        return false;
    mButtons[index]->Set(buttonID, navigationCommand);
    return true;
}

void CGRUAssembler::RGBToYCbCr(uint32_t color, uint8_t& y, uint8_t& cb, uint8_t& cr)
{
    const double r = (color >> 16) & 0xFF, g = (color >> 8) & 0xFF, b = color & 0xFF;
    y = TruncatedByte(0.257 * r + 0.504 * g + 0.098 * b + 16);
    cb = TruncatedByte(-0.148 * r - 0.291 * g + 0.439 * b + 128);
    cr = TruncatedByte(0.439 * r - 0.368 * g - 0.071 * b + 128);
}

void CGRUAssembler::SetPaletteEntry(HD_COLP_STRUCT* entry, uint32_t position, uint32_t color, uint8_t contrast)
{
    uint8_t* at = entry->bytes + 4 * (position & 3);
    at[0] = contrast;
    RGBToYCbCr(color, at[1], at[2], at[3]);
}

void CGRUAssembler::MapPaletteColorSet(const BColorInfo* colorInfo, HD_COLP_STRUCT* entry) const
{
    const BColorInfo c = *colorInfo;
    const uint8_t b0 = uint8_t(c), b1 = uint8_t(c >> 8), b2 = uint8_t(c >> 16), b3 = uint8_t(c >> 24);
    SetPaletteEntry(entry, 0, mPalette[b0 >> 4], uint8_t(b2 >> 4));
    SetPaletteEntry(entry, 1, mPalette[b0 & 15], uint8_t(b2 & 15));
    SetPaletteEntry(entry, 2, mPalette[b1 >> 4], uint8_t(b3 >> 4));
    SetPaletteEntry(entry, 3, mPalette[b1 & 15], uint8_t(b3 & 15));
}

void CGRUAssembler::SetupColorPalettes()
{
    std::fill(std::begin(mNormal), std::end(mNormal), HD_COLP_STRUCT{});
    std::fill(std::begin(mSelected), std::end(mSelected), HD_COLP_STRUCT{});
    std::fill(std::begin(mActivated), std::end(mActivated), HD_COLP_STRUCT{});
    for (int k = 0; k < 3; ++k) {
        MapPaletteColorSet(&mColorInfo, &mNormal[k]);
        MapPaletteColorSet(&mColorSets[k].selection, &mSelected[k]);
        MapPaletteColorSet(&mColorSets[k].action, &mActivated[k]);
    }
}

uint32_t CGRUAssembler::GenerateGRU(std::vector<uint8_t>& unit)
{
    unit.clear();
    if (!mResolution || mResolution->width() == 0 || mResolution->height() == 0)
        return GRUnit::kGraphicErr;
    try {
        CNSImage2RGBConverter converter(mImage);
        const RGBImageInfo& picture =
            converter.GetRGBImageInfo(mResolution->width(), mResolution->height(), 32, 0, 0, 0, 0);
        if (!picture.pixels)
            return GRUnit::kGraphicErr;
        GRUPicture colorSets;
        colorSets.make(picture.width, picture.height, 8);

        CGRUColorMapper levelMapper(&picture);
        GRUPicture levels;
        {
            const RGBImageInfo* out = levelMapper.TransformTo2Bit(mLevelMode);
            if (!out || !out->pixels)
                return GRUnit::kGraphicErr;
            levels.make(out->width, out->height, 8);
            std::memcpy(levels.buffer.data(), out->pixels, levels.buffer.size());
        }

        mButtonInfo.assign(mButtons.size(), HD_GRU_BTNI_STRUCT{});
        for (size_t i = 0; i < mButtons.size(); ++i) {
            if (const uint32_t status = mButtons[i]->ProcessData(&mButtonInfo[i], &levels, &colorSets); status != 0)
                return status;
        }

        CGRUColorMapper graphicMapper(&levels);
        const RGBImageInfo* graphic = graphicMapper.TransformToGRUGrapicData(&colorSets);
        if (!graphic || !graphic->pixels)
            return GRUnit::kGraphicErr;
        SetupColorPalettes();
        return AssembleGRU(graphic, unit);
    } catch (const std::bad_alloc&) {
        unit.clear();
        return GRUnit::kOutOfMemory;
    }
}

uint32_t CGRUAssembler::AssembleGRU(const RGBImageInfo* graphic, std::vector<uint8_t>& unit)
{
    unit.clear();
    const auto n = uint32_t(mButtons.size());
    if (n > GRUnit::kMaxButtons)
        return GRUnit::kTooManyButtons;
    if (mButtonInfo.size() != n)
        mButtonInfo.assign(n, HD_GRU_BTNI_STRUCT{});
    const uint32_t bodyLength = GRUnit::kBodyFixedSize + GRUnit::kButtonRecordSize * n;
    const uint32_t maskArea = GRUnit::kHeaderSize + bodyLength;
    uint64_t running = maskArea;
    for (uint32_t i = 0; i < n; ++i) {
        uint8_t* field = mButtonInfo[i].bytes;
        const uint64_t offset = running - maskArea;
        if (offset > 0x3FFFFFFF)
            return GRUnit::kGraphicErr;
        Put32(field, (Get32(field) & 0xC0000000u) | uint32_t(offset));
        running += mButtons[i]->MaskData().size();
    }
    const uint64_t graphicOffset = running;
    CRLEncoder encoder;
    if (!graphic || encoder.DoEncode(graphic, 8, true, false) != 0)
        return GRUnit::kGraphicErr;
    const uint64_t total = graphicOffset + encoder.encodedLength();
    if (total > UINT32_MAX)
        return GRUnit::kGraphicErr;
    try {
        unit.assign(size_t(total), 0);
    } catch (const std::bad_alloc&) {
        return GRUnit::kOutOfMemory;
    }
    uint8_t* out = unit.data();
    Put16(out, 0);
    Put32(out + 2, uint32_t(total));
    Put16(out + 6, GRUnit::kHeaderSize);
    Put16(out + 8, n == 0 ? 0 : maskArea);
    Put32(out + 10, uint32_t(graphicOffset));

    uint8_t* body = out + GRUnit::kHeaderSize;
    Put32(body, mStartTime);
    Put32(body + 4, mEndTime);
    Put32(body + 8, mEndTime);
    body[12] = mButtonOffset;
    body[13] = uint8_t(n);
    body[14] = mNumSelectButtons;
    body[15] = 0;
    body[16] = mForceSelect;
    body[17] = mForceActivate;
    std::memcpy(body + 18, mNormal, GRUnit::kColorTableSize);
    std::memcpy(body + 18 + GRUnit::kColorTableSize, mSelected, GRUnit::kColorTableSize);
    std::memcpy(body + 18 + 2 * GRUnit::kColorTableSize, mActivated, GRUnit::kColorTableSize);
    for (uint32_t i = 0; i < n; ++i)
        std::memcpy(body + GRUnit::kBodyFixedSize + GRUnit::kButtonRecordSize * i, mButtonInfo[i].bytes,
                    GRUnit::kButtonRecordSize);

    size_t at = maskArea;
    for (uint32_t i = 0; i < n; ++i) {
        const std::vector<uint8_t>& mask = mButtons[i]->MaskData();
        if (!mask.empty())
            std::memcpy(out + at, mask.data(), mask.size());
        at += mask.size();
    }
    if (encoder.encodedLength() > 0)
        std::memcpy(out + graphicOffset, encoder.outputBuffer(), encoder.encodedLength());
    return 0;
}

uint32_t CGRUAssembler::TestRLCodec(const RGBImageInfo* image, int bits, bool withLineEnds, bool remap,
                                    GRUPicture& decoded)
{
    if (!image || !mResolution)
        return 0;
    CRLEncoder encoder;
    if (encoder.DoEncode(image, bits, withLineEnds, remap) != 0)
        return 0;
    decoded.make(mResolution->width(), mResolution->height(), 8);
    CRLDecoder decoder;
    if (decoder.DoDecode(encoder.outputBuffer(), encoder.encodedLength(), bits, &decoded, withLineEnds, remap) != 0)
        return 0;
    return encoder.encodedLength();
}

#include "VEZISubpictureOverlayManager.h"

#include "DVDUtils/Rendering/QAVContentAdapter.h"
#include "DVDUtils/Rendering/QAVRendererImpl.h"
#include "DataObjects/DVDProject.h"
#include "NorvSupport/ToolSupport/TSDebug.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>

VEZISubpictureOverlayManager::VEZISubpictureOverlayManager(uint64_t contentOID, DVDProject* project)
    : mContentOID(contentOID), mProject(project)
{
}

VEZISubpictureOverlayManager::~VEZISubpictureOverlayManager() = default;

void VEZISubpictureOverlayManager::configureWithOutputContext(uint32_t* buffer, uint32_t width, uint32_t height,
                                                              uint32_t colorBytesPerRow, QAVRendererImpl* buttonHandler)
{
    // Rows shorter than the width would put the picture outside the caller's memory.
    if (!buffer || colorBytesPerRow < width * 4 || colorBytesPerRow % 4 != 0) {
        TSAssert(buffer && colorBytesPerRow >= width * 4 && colorBytesPerRow % 4 == 0);
        return;
    }
    m_renderingWidth = width;
    m_renderingHeight = height;
    m_colorBytesPerRow = colorBytesPerRow;
    m_composedWidth = colorBytesPerRow / 4;
    mTargetImageMemory = buffer;
    mTargetImage = QImage(reinterpret_cast<uchar*>(buffer), int(width), int(height), int(colorBytesPerRow),
                          QImage::Format_ARGB32_Premultiplied);
    mSourceImageMemory.assign(size_t(m_composedWidth) * height, 0);
    m_ButtonHandler = buttonHandler;
    _clearSourceImage();
}

uint32_t VEZISubpictureOverlayManager::premultiplyColorRef(uint32_t rgb, uint32_t alpha)
{
    if (alpha == 0)
        return 0;
    const uint32_t red = ((rgb >> 16) & 0xFF) * alpha / 255;
    const uint32_t green = ((rgb >> 8) & 0xFF) * alpha / 255;
    const uint32_t blue = (rgb & 0xFF) * alpha / 255;
    return alpha << 24 | red << 16 | green << 8 | blue;
}

namespace {

// The four entries of one colour information record, in key order.
void fillEntries(uint32_t* entries, const DVDPalette& palette, BColorInfo info)
{
    static constexpr DVDColorInfoField colors[4] = {DVDColorInfoField::PatternColor, DVDColorInfoField::Emphasis1Color,
                                                    DVDColorInfoField::Emphasis2Color,
                                                    DVDColorInfoField::BackgroundColor};
    static constexpr DVDColorInfoField contrasts[4] = {
        DVDColorInfoField::PatternContrast, DVDColorInfoField::Emphasis1Contrast,
        DVDColorInfoField::Emphasis2Contrast, DVDColorInfoField::BackgroundContrast};
    for (int key = 0; key < 4; ++key) {
        const uint32_t color = palette[DVDColorInfoGet(info, colors[key])];
        const uint32_t alpha = 17 * DVDColorInfoGet(info, contrasts[key]);
        entries[key] = VEZISubpictureOverlayManager::premultiplyColorRef(color, alpha);
    }
}

} // namespace

void VEZISubpictureOverlayManager::setColorTables(const DVDPalette& palette, BColorInfo normal,
                                                  const std::array<BColorInfo, 6>& highlight)
{
    fillEntries(&m_ColorIndex[0], palette, normal);
    for (int set = 0; set < 6; ++set)
        fillEntries(&m_ColorIndex[size_t(4 * set + 4)], palette, highlight[size_t(set)]);
}

void VEZISubpictureOverlayManager::setColorTables(DVDProject* project, uint64_t paletteOID, uint64_t normalOID,
                                                  uint64_t highlightOID)
{
    if (!project)
        return;
    DVDPalette palette{};
    if (auto* object = dynamic_cast<DVDColorPalette*>(project->getObjectByID(paletteOID)))
        object->get(&palette);
    BColorInfo normal = 0;
    if (auto* object = dynamic_cast<DVDColorInfo*>(project->getObjectByID(normalOID)))
        normal = object->get();
    std::array<BColorInfo, 6> highlight{};
    if (auto* object = dynamic_cast<DVDHighlightInfo*>(project->getObjectByID(highlightOID)))
        for (int set = 0; set < 6; ++set)
            object->getHighlightColorInfoWithColorSet(set, &highlight[size_t(set)]);
    setColorTables(palette, normal, highlight);
}

void VEZISubpictureOverlayManager::setUserImage(const QImage& picture, int32_t colorMapping,
                                                bool maintainAspectRatio, bool wide)
{
    m_ColorMapping = colorMapping;
    if (picture.isNull())
        _clearSourceImage();
    else
        _cacheSourceImage(picture, maintainAspectRatio, wide, VEZIPoint{0, 0});
}

void VEZISubpictureOverlayManager::setUserImage(const QImage& picture, int32_t colorMapping, const VEZIPoint& offset)
{
    m_ColorMapping = colorMapping;
    if (picture.isNull())
        _clearSourceImage();
    else
        _cacheSourceImage(picture, false, false, offset);
}

void VEZISubpictureOverlayManager::_clearSourceImage()
{
    for (uint32_t y = 0; y < m_renderingHeight; ++y)
        std::fill_n(mSourceImageMemory.begin() + ptrdiff_t(size_t(y) * m_composedWidth), m_renderingWidth,
                    keyWord(3));
}

void VEZISubpictureOverlayManager::_cacheSourceImage(const QImage& picture, bool maintainAspectRatio, bool wide,
                                                     const VEZIPoint& offset)
{
    if (mTargetImage.isNull())
        return;
    const double iw = picture.width();
    const double ih = picture.height();
    const double W = m_renderingWidth;
    const double H = m_renderingHeight;
    std::fill_n(mTargetImageMemory, size_t(m_composedWidth) * m_renderingHeight, 0xFFFFFFFFu);
    QRectF box;
    if (maintainAspectRatio) {
        if (!mProject)
            _TSAssertionToLog(TSAssertionObject(this), nullptr, __PRETTY_FUNCTION__, __FILE__, __LINE__,
                              QStringLiteral("mProject"));
        const QAVContentAdapter content(mContentOID, mProject);
        const DVDResolutionSpecPtr resolution = content.getResolutionSpec();
        const double sw = resolution ? resolution->width() : W;
        const double sh = resolution ? resolution->height() : H;
        // The width the content is displayed at: its height at the picture's aspect ratio.
        const double D = sh > 0 ? sh * content.getPictureAspectRatioFloat() : W;
        const double scale = wide ? std::min(W / iw, H / ih) : std::min(D / iw, H / ih);
        const double height = ih * scale;
        const double width = D > 0 ? scale * iw * sw / D : scale * iw;
        box = QRectF((W - width) / 2, (H - height) / 2, width, height);
    } else {
        box = QRectF(offset.x, offset.y, iw, ih);
    }
    {
        QPainter painter(&mTargetImage);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(box, picture);
    }
    convertSourceImage();
}

void VEZISubpictureOverlayManager::convertSourceImage()
{
    if (m_ColorMapping != kGreyLevels && m_ColorMapping != kChroma)
        return;
    for (uint32_t y = 0; y < m_renderingHeight; ++y) {
        const uint32_t* in = mTargetImageMemory + size_t(y) * m_composedWidth;
        uint32_t* out = mSourceImageMemory.data() + size_t(y) * m_composedWidth;
        for (uint32_t x = 0; x < m_renderingWidth; ++x) {
            const uint32_t red = (in[x] >> 16) & 0xFF, green = (in[x] >> 8) & 0xFF, blue = in[x] & 0xFF;
            uint32_t key;
            if (m_ColorMapping == kGreyLevels) {
                const uint32_t v = (red + green + blue) / 3;
                key = v <= 63 ? 0 : v <= 127 ? 1 : v <= 191 ? 2 : 3;
            } else {
                key = green >= 128 ? 3 : red >= 128 ? 1 : blue >= 128 ? 2 : 0;
            }
            out[x] = keyWord(key);
        }
    }
}

void VEZISubpictureOverlayManager::compositeRect(const QAVRect& rect, uint32_t group, bool activated)
{
    const double W = m_renderingWidth, H = m_renderingHeight;
    const double left = std::max<double>(0, rect.origin.x);
    const double right = std::min<double>(W, double(rect.origin.x) + rect.size.width);
    const double bottom = std::max<double>(0, rect.origin.y);
    const double top = std::min<double>(H, double(rect.origin.y) + rect.size.height);
    if (!(right > left) || !(top > bottom) || !mTargetImageMemory)
        return;
    const uint32_t firstRow = uint32_t(H - top);
    const uint32_t rows = std::min(uint32_t(top - bottom), m_renderingHeight - firstRow);
    const uint32_t firstColumn = uint32_t(left);
    const uint32_t columns = std::min(uint32_t(right - left), m_renderingWidth - firstColumn);
    const uint32_t add = 8 * group + (activated ? 8 : 4);
    for (uint32_t y = firstRow; y < firstRow + rows; ++y) {
        uint32_t* row = mTargetImageMemory + size_t(y) * m_composedWidth;
        for (uint32_t x = firstColumn; x < firstColumn + columns; ++x)
            row[x] = (row[x] & ~0xFFu) | ((row[x] + add) & 0xFFu);
    }
}

std::optional<uint32_t> VEZISubpictureOverlayManager::keyForColorCode(int32_t colorCode)
{
    static constexpr uint32_t kKeys[4] = {2, 1, 0, 3};
    if (colorCode < 0 || colorCode > 3)
        return std::nullopt;
    return kKeys[colorCode];
}

void VEZISubpictureOverlayManager::compositeTaggedImage(const QImage& tagged, const QRectF& rect)
{
    if (tagged.isNull() || !mTargetImageMemory || rect.isEmpty())
        return;
    const QRect area = rect.toRect();
    // Nearest pixels only: a blended edge would be no tag.
    const QImage picture = (tagged.size() == area.size() ? tagged : tagged.scaled(area.size(), Qt::IgnoreAspectRatio,
                                                                                  Qt::FastTransformation))
                               .convertToFormat(QImage::Format_ARGB32);
    const QRect clipped = area.intersected(QRect(0, 0, int(m_renderingWidth), int(m_renderingHeight)));
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        const QRgb* in = reinterpret_cast<const QRgb*>(picture.constScanLine(y - area.top()));
        uint32_t* out = mTargetImageMemory + size_t(y) * m_composedWidth;
        for (int x = clipped.left(); x <= clipped.right(); ++x) {
            const QRgb pixel = in[x - area.left()];
            if (qAlpha(pixel) <= 127 || qRed(pixel) != 255 || qGreen(pixel) != 0)
                continue;
            const int blue = qBlue(pixel);
            const int32_t code = blue == 6 ? 0 : blue == 4 ? 1 : blue == 2 ? 2 : blue == 8 ? 3 : -1;
            if (const std::optional<uint32_t> key = keyForColorCode(code))
                out[x] = (out[x] & 0xFFu) | *key << 24;
        }
    }
}

void VEZISubpictureOverlayManager::renderOverlay()
{
    if (!mTargetImageMemory)
        return;
    std::memcpy(mTargetImageMemory, mSourceImageMemory.data(), size_t(m_colorBytesPerRow) * m_renderingHeight);
    if (m_ButtonHandler) {
        QPainter painter(&mTargetImage);
        const QPainter::CompositionMode mode = painter.compositionMode();
        m_ButtonHandler->drawButtonsIntoContext(&painter, false, this);
        painter.setCompositionMode(mode);
    }
    _tintImage(m_ColorIndex);
}

VEZISubpictureOverlayManager::TintTable VEZISubpictureOverlayManager::exportTable(int32_t encoding)
{
    const uint32_t keys[4] = {0xFF000000u, encoding == kChroma ? 0xFFFF0000u : 0xFF4F4F4Fu,
                              encoding == kChroma ? 0xFF0000FFu : 0xFF8F8F8Fu, 0xFFFFFFFFu};
    TintTable table{};
    for (int entry = 0; entry < kTintEntries; ++entry)
        table[size_t(entry)] = keys[entry % 4];
    return table;
}

void VEZISubpictureOverlayManager::renderOverlayForExport(int32_t encoding)
{
    if (!mTargetImageMemory)
        return;
    std::memcpy(mTargetImageMemory, mSourceImageMemory.data(), size_t(m_colorBytesPerRow) * m_renderingHeight);
    if (m_ButtonHandler) {
        QPainter painter(&mTargetImage);
        m_ButtonHandler->drawButtonsIntoContext(&painter, false, this);
    }
    _tintImage(exportTable(encoding));
}

void VEZISubpictureOverlayManager::_tintImage(const TintTable& table)
{
    const size_t words = size_t(m_renderingHeight) * m_composedWidth;
    for (size_t i = 0; i < words; ++i) {
        const uint32_t word = mTargetImageMemory[i];
        const uint32_t key = word >> 24;
        const int32_t index = int32_t(word & 0xFF) + int32_t(key) - int32_t(kPlainIndex);
        // A word that is no plain or highlighted key word (row padding, a picture a button drew with
        // other values, overlapping highlights) keeps its key's normal colour instead of reading
        // outside the table.
        if (index >= 0 && index < kTintEntries)
            mTargetImageMemory[i] = table[size_t(index)];
        else
            mTargetImageMemory[i] = table[std::min<uint32_t>(key, 3)];
    }
}

#include "OpenGLCachedImage.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <cstdio>
#include <cstring>

namespace Lumivane {

namespace {

// Native 4:2:2 textures of the driver's YCbCr extension.
constexpr GLenum kYCbCrFormat = 0x8757;
constexpr GLenum kYCbCrType = 0x85BA;
constexpr GLenum kYCbCrTypeReversed = 0x85BB;
// Texture coordinates stay this far inside the picture so that filtering never reaches the border.
constexpr float kInset = 0.13f;

// Blending and current colour of a picture: premultiplied pictures take the colour premultiplied too.
// The frame buffer holds premultiplied pixels either way, so a picture of straight alpha still covers
// by source-over in alpha (its alpha plus what it leaves of the frame's): weighting the frame's alpha by
// the picture's own would leave a half-covered opaque frame partly transparent, and every reader of the
// premultiplied frame would see it brighter than drawn.
void setBlendAndColor(bool premultiplied, const float color[4])
{
    glEnable(GL_BLEND);
    if (premultiplied) {
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glColor4f(color[1] * color[0], color[2] * color[0], color[3] * color[0], color[0]);
    } else {
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glColor4f(color[1], color[2], color[3], color[0]);
    }
}

// The mask on unit 1; a premultiplied picture has its colour multiplied by the mask as well.
void bindMask(const OpenGLRendererTexture& mask, bool premultiplied)
{
    glActiveTexture(GL_TEXTURE1);
    mask.Bind();
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    if (premultiplied) {
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE);
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_PREVIOUS);
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, GL_TEXTURE);
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_ALPHA);
    }
}

// How a layer's picture and its mask go up.
OpenGLRendererTexture::Options pictureOptions(const ImageUpdate& u, bool premultiplied)
{
    OpenGLRendererTexture::Options o;
    o.premultiplied = premultiplied;
    o.useAlpha = u.useAlphaChannel;
    o.mipMap = u.mipMapping;
    o.nearest = u.nearestFiltering;
    return o;
}

OpenGLRendererTexture::Options maskOptions(const ImageUpdate& u)
{
    OpenGLRendererTexture::Options o;
    o.alphaOnly = true;
    o.mipMap = u.mipMapping;
    o.nearest = u.nearestFiltering;
    return o;
}

void disableTargets()
{
    glDisable(kTextureRectangleTarget);
    glDisable(GL_TEXTURE_2D);
}

// Saves what drawing changes and starts from units without textures.
void beginDraw()
{
    glPushAttrib(GL_ENABLE_BIT | GL_PIXEL_MODE_BIT | GL_TEXTURE_BIT | GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT);
    glDisable(GL_DEPTH_TEST);
    glActiveTexture(GL_TEXTURE1);
    disableTargets();
    glActiveTexture(GL_TEXTURE0);
    disableTargets();
}

void endDraw()
{
    glActiveTexture(GL_TEXTURE0);
    glPopAttrib();
}

// Opacity of picture and mask at one point. In pixel coordinates the point is the picture's; the mask
// is sampled at the same place of its own size, as drawing stretches it over the picture.
float imageOpacity(const ZPixelMap* picture, const ZPixelMap* mask, float s, float t, bool useImageAlpha,
                   bool pixelCoordinates)
{
    auto lookUp = [&](const ZPixelMap& map, float scaleX, float scaleY) {
        if (!pixelCoordinates)
            return PixelOpacity(map, s * float(map.width), t * float(map.height));
        return PixelOpacity(map, s * scaleX, t * scaleY);
    };
    float opacity = 1.0f;
    if (useImageAlpha && picture)
        opacity = lookUp(*picture, 1.0f, 1.0f);
    if (mask) {
        float sx = 1.0f, sy = 1.0f;
        if (picture && picture->width > 0 && picture->height > 0) {
            sx = float(mask->width) / float(picture->width);
            sy = float(mask->height) / float(picture->height);
        }
        opacity *= lookUp(*mask, sx, sy);
    }
    return opacity;
}

} // namespace

void LogLine(const char* text)
{
    std::printf("LMV: %s\n", text);
    std::fflush(stdout);
}

void HeldFrame::hold(ZFrame* frame)
{
    ZBitmapRef* ref = mServices && mServices->InitBitmapRef ? mServices->InitBitmapRef(frame) : nullptr;
    release();
    mRef = ref;
}

const ZPixelMap* HeldFrame::map() const
{
    return mRef && mServices->BitmapRefPixelMap ? mServices->BitmapRefPixelMap(mRef) : nullptr;
}

void HeldFrame::release()
{
    if (mRef && mServices->ReleaseBitmapRef)
        mServices->ReleaseBitmapRef(&mRef);
    mRef = nullptr;
}

OpenGLRendererTexture::OpenGLRendererTexture(const ZImageServicesAPI* services, uint32_t target_)
    : target(target_), held(services)
{
    glGenTextures(1, &name);
}

OpenGLRendererTexture::~OpenGLRendererTexture()
{
    if (name)
        glDeleteTextures(1, &name);
}

void OpenGLRendererTexture::Bind() const
{
    glEnable(target);
    glBindTexture(target, name);
}

bool OpenGLRendererTexture::Upload(ZFrame* frame, const Options& options)
{
    const ZImageServicesAPI* services = held.services();
    if (!services || !services->FramePixelMap || !services->Seed)
        return false;
    const ZPixelMap* current = services->FramePixelMap(frame);
    if (seed != 0 && current && seed == services->Seed(current))
        return false;
    held.hold(frame);
    const ZPixelMap* map = held.map();
    if (!map || !map->baseAddress)
        return false;
    seed = services->Seed(map);
    Options o = options;
    o.premultiplied = options.premultiplied || (services->AlphaKind && services->AlphaKind(map) == kZAlphaPremultiplied);
    const int32_t bytes = BytesPerPixel(map->pixelFormat);
    if (bytes > 0 && int64_t(map->rowBytes) < int64_t(map->width) * bytes) {
        LogLine("skipping image with inconsistent row bytes");
        return false;
    }
    if (bytes == 0)
        return false;
    UploadPixels(*map, o);
    return true;
}

void OpenGLRendererTexture::UploadPixels(const ZPixelMap& map, const Options& o)
{
    const int32_t bytes = BytesPerPixel(map.pixelFormat);
    if (bytes == 0 || map.width <= 0 || map.height <= 0 || !map.baseAddress)
        return;
    premultiplied = o.premultiplied;
    const bool mipMap = o.mipMap && target == GL_TEXTURE_2D;
    Bind();
    // Rows that are no whole number of pixels are packed first; others go up in place with their row length.
    std::vector<uint8_t> packed;
    const void* pixels = map.baseAddress;
    int32_t rowLength = map.rowBytes / bytes;
    if (map.rowBytes % bytes != 0) {
        packed.resize(size_t(map.width) * size_t(bytes) * size_t(map.height));
        for (int32_t y = 0; y < map.height; ++y)
            std::memcpy(packed.data() + size_t(y) * size_t(map.width) * bytes,
                        static_cast<const uint8_t*>(map.baseAddress) + size_t(y) * size_t(map.rowBytes),
                        size_t(map.width) * bytes);
        pixels = packed.data();
        rowLength = map.width;
    }
    const int32_t stride = rowLength * bytes;
    glPixelStorei(GL_UNPACK_ALIGNMENT, stride % 8 == 0 ? 8 : stride % 4 == 0 ? 4 : stride % 2 == 0 ? 2 : 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength < map.width ? map.width : rowLength);
    GLint internal = GL_RGBA;
    GLenum format = GL_BGRA, type = GL_UNSIGNED_BYTE;
    switch (map.pixelFormat) {
    case kZPixelMask8:
        internal = format = o.alphaOnly ? GL_ALPHA : GL_LUMINANCE;
        break;
    case kZPixel2vuy:
    case kZPixelYuvs:
        internal = format = kYCbCrFormat;
        type = map.pixelFormat == kZPixel2vuy ? kYCbCrType : kYCbCrTypeReversed;
        break;
    default:
        internal = o.alphaOnly ? GL_ALPHA : o.useAlpha ? GL_RGBA : GL_RGB;
        type = map.byteSwapped ? GL_UNSIGNED_INT_8_8_8_8 : GL_UNSIGNED_INT_8_8_8_8_REV;
        break;
    }
    if (mipMap && format != kYCbCrFormat)
        gluBuild2DMipmaps(target, internal, map.width, map.height, format, type, pixels);
    else
        glTexImage2D(target, 0, internal, map.width, map.height, 0, format, type, pixels);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    extentS = float(map.width);
    extentT = float(map.height);
    const bool mipMapped = mipMap && format != kYCbCrFormat;
    glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, o.nearest ? GL_NEAREST : GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER,
                    o.nearest ? GL_NEAREST : mipMapped ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
}

OpenGLRendererCachedImageRectangle::OpenGLRendererCachedImageRectangle(const ZImageServicesAPI* services,
                                                                       bool withMask, bool rage128,
                                                                       bool noClientStorage_)
    : picture(services, kTextureRectangleTarget), rage128Mode(rage128), noClientStorage(noClientStorage_)
{
    if (withMask)
        mask = std::make_unique<OpenGLRendererTexture>(services, kTextureRectangleTarget);
}

void OpenGLRendererCachedImageRectangle::Update(const ImageUpdate& u, bool& uploaded)
{
    uploaded = picture.Upload(static_cast<ZFrame*>(u.picture), pictureOptions(u, u.premultiplied));
    if (u.mask && u.maskDescription && mask && mask->Upload(static_cast<ZFrame*>(u.mask), maskOptions(u)))
        uploaded = true;
}

void OpenGLRendererCachedImageRectangle::ForgetTextures()
{
    picture.name = 0;
    if (mask)
        mask->name = 0;
}

float OpenGLRendererCachedImageRectangle::GetAlphaAt(float s, float t, bool useImageAlpha, bool pixelCoordinates) const
{
    return imageOpacity(picture.held.map(), mask ? mask->held.map() : nullptr, s, t, useImageAlpha, pixelCoordinates);
}

void OpenGLRendererCachedImageRectangle::Draw(const double rect[4], const float color[4], bool)
{
    const double t0 = rect[0], l = rect[1], t1 = rect[2], r = rect[3];
    beginDraw();
    if (rage128Mode && mask)
        LogLine("Rage128 does not support rectangular multitexture drawing");
    picture.Bind();
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, rage128Mode ? GL_REPLACE : GL_MODULATE);
    const bool withMask = mask && mask->seed != 0;
    if (withMask)
        bindMask(*mask, picture.premultiplied);
    glActiveTexture(GL_TEXTURE0);
    setBlendAndColor(picture.premultiplied, color);
    const float S = picture.extentS, T = picture.extentT;
    const float MS = withMask ? mask->extentS : 0, MT = withMask ? mask->extentT : 0;
    auto vertex = [&](double x, double y, float s, float t, float ms, float mt) {
        glMultiTexCoord2f(GL_TEXTURE0, s, t);
        if (withMask)
            glMultiTexCoord2f(GL_TEXTURE1, ms, mt);
        glVertex2d(x, y);
    };
    glBegin(GL_QUADS);
    vertex(l, t0, kInset, T - kInset, kInset, MT - kInset);
    vertex(l, t1, kInset, kInset, kInset, kInset);
    vertex(r, t1, S - kInset, kInset, MS - kInset, kInset);
    vertex(r, t0, S - kInset, T - kInset, MS - kInset, MT - kInset);
    glEnd();
    endDraw();
}

OpenGLRendererCachedImagePowerOfTwo::OpenGLRendererCachedImagePowerOfTwo(const ZImageServicesAPI* services,
                                                                         const CachedImagePlan& plan_,
                                                                         const ZPixelMap& description,
                                                                         bool separateMask_)
    : pictureBuffer(services), maskBuffer(services), plan(plan_), width(uint32_t(description.width)),
      height(uint32_t(description.height)), format(description.pixelFormat), separateMask(separateMask_)
{
    const size_t count = size_t(plan.columns) * plan.rows;
    for (size_t i = 0; i < count; ++i) {
        tiles.push_back(std::make_unique<OpenGLRendererTexture>(services, GL_TEXTURE_2D));
        if (separateMask)
            maskTiles.push_back(std::make_unique<OpenGLRendererTexture>(services, GL_TEXTURE_2D));
    }
}

void OpenGLRendererCachedImagePowerOfTwo::Update(const ImageUpdate& u, bool& uploaded)
{
    uploaded = false;
    if (separateMask && (!u.mask || !u.maskDescription))
        return;
    const ZImageServicesAPI* services = pictureBuffer.services();
    if (!services || !services->FramePixelMap || !services->Seed)
        return;
    const ZPixelMap* pictureMap = services->FramePixelMap(static_cast<ZFrame*>(u.picture));
    const ZPixelMap* maskMap = u.mask && u.maskDescription ? services->FramePixelMap(static_cast<ZFrame*>(u.mask))
                                                           : nullptr;
    const bool pictureMoved = pictureMap && services->Seed(pictureMap) != pictureSeed;
    const bool maskMoved = maskMap && services->Seed(maskMap) != maskSeed;
    if (!pictureMoved && !maskMoved)
        return;
    pictureBuffer.hold(static_cast<ZFrame*>(u.picture));
    if (maskMap)
        maskBuffer.hold(static_cast<ZFrame*>(u.mask));
    const ZPixelMap* picture = pictureBuffer.map();
    const ZPixelMap* mask = maskMap ? maskBuffer.map() : nullptr;
    uploaded = picture && fillTiles(u, *picture, mask);
    pictureSeed = picture ? services->Seed(picture) : 0;
    maskSeed = mask ? services->Seed(mask) : 0;
}

bool OpenGLRendererCachedImagePowerOfTwo::fillTiles(const ImageUpdate& u, const ZPixelMap& picture,
                                                    const ZPixelMap* mask)
{
    const ZImageServicesAPI* services = pictureBuffer.services();
    const bool premultiplied =
        u.premultiplied || (services->AlphaKind && services->AlphaKind(&picture) == kZAlphaPremultiplied);
    const int32_t bytes = BytesPerPixel(picture.pixelFormat);
    if (bytes == 0) {
        if (separateMask)
            LogLine("unhandled case in image pixel format");
        return false;
    }
    bool any = false;
    const int32_t rowBytes = int32_t(plan.tileWidth) * bytes;
    std::vector<uint8_t> pixels(size_t(rowBytes) * plan.tileHeight);
    std::vector<uint8_t> maskPixels(separateMask ? size_t(plan.tileWidth) * plan.tileHeight : 0);
    const TileBuffer tile {pixels.data(), rowBytes, plan.tileWidth, plan.tileHeight};
    const TileBuffer maskTile {maskPixels.data(), int32_t(plan.tileWidth), plan.tileWidth, plan.tileHeight};
    ZPixelMap tileMap {pixels.data(), rowBytes, int32_t(plan.tileWidth), int32_t(plan.tileHeight), picture.pixelFormat,
                       0, 0, 0, kZAlphaNone};
    const ZPixelMap maskMap {maskPixels.data(), int32_t(plan.tileWidth), int32_t(plan.tileWidth),
                             int32_t(plan.tileHeight), kZPixelMask8, 0, 0, 0, kZAlphaNone};
    const OpenGLRendererTexture::Options o = pictureOptions(u, premultiplied);
    for (uint32_t c = 0; c < plan.columns; ++c)
        for (uint32_t r = 0; r < plan.rows; ++r) {
            const size_t index = c + size_t(r) * plan.columns;
            if (!tiles[index])
                continue;
            std::fill(pixels.begin(), pixels.end(), 0);
            if (separateMask) {
                std::fill(maskPixels.begin(), maskPixels.end(), 0);
                const SplitResult split = CopyTileRegionAndMask(picture, *mask, c, r, tile, maskTile);
                if (split == SplitResult::BadPicture) {
                    LogLine("unhandled case in image pixel format");
                    return any;
                }
                tiles[index]->UploadPixels(tileMap, o);
                any = true;
                if (split == SplitResult::BadMask) {
                    LogLine("unhandled case in mask pixel format");
                    continue;
                }
                maskTiles[index]->UploadPixels(maskMap, maskOptions(u));
                continue;
            }
            if (!mask) {
                if (CopyTileRegion(picture, c, r, tile)) {
                    tiles[index]->UploadPixels(tileMap, o);
                    any = true;
                }
                continue;
            }
            // A picture or mask that premasking cannot take uploads nothing rather than whatever the
            // tile buffer held.
            if (!CopyTileRegionMasked(picture, *mask, c, r, tile, u.useAlphaChannel, premultiplied)) {
                if (!warned)
                    LogLine("Trying to alpha mask a layer without alpha. Should never get there");
                warned = true;
                return any;
            }
            OpenGLRendererTexture::Options masked = o;
            masked.useAlpha = true;
            tiles[index]->UploadPixels(tileMap, masked);
            any = true;
        }
    return any;
}

void OpenGLRendererCachedImagePowerOfTwo::ForgetTextures()
{
    for (auto* list : {&tiles, &maskTiles})
        for (auto& tile : *list)
            if (tile)
                tile->name = 0;
}

float OpenGLRendererCachedImagePowerOfTwo::GetAlphaAt(float s, float t, bool useImageAlpha, bool pixelCoordinates) const
{
    return imageOpacity(pictureBuffer.map(), maskSeed != 0 ? maskBuffer.map() : nullptr, s, t, useImageAlpha,
                        pixelCoordinates);
}

void OpenGLRendererCachedImagePowerOfTwo::Draw(const double rect[4], const float color[4], bool picking)
{
    const double t0 = rect[0], l = rect[1], t1 = rect[2], r = rect[3];
    if (tiles.empty() || plan.columns == 0 || plan.rows == 0 || width == 0 || height == 0)
        return;
    const double dx = (r - l) * plan.tileWidth / width, dy = (t1 - t0) * plan.tileHeight / height;
    if (!(dx > 0) || !(dy > 0))
        return;
    beginDraw();
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    if (picking) {
        // One quad in picture pixels: the feedback buffer then names the pixel under the pick point.
        const float W = float(width), H = float(height);
        tiles[0]->Bind();
        glBegin(GL_QUADS);
        glTexCoord2f(kInset, H - kInset);
        glVertex2d(l, t0);
        glTexCoord2f(kInset, kInset);
        glVertex2d(l, t1);
        glTexCoord2f(W - kInset, kInset);
        glVertex2d(r, t1);
        glTexCoord2f(W - kInset, H - kInset);
        glVertex2d(r, t0);
        glEnd();
        endDraw();
        return;
    }
    const float j = 0.1f / float(plan.tileWidth);
    for (uint32_t c = 0; c < plan.columns; ++c)
        for (uint32_t row = 0; row < plan.rows; ++row) {
            const size_t index = c + size_t(row) * plan.columns;
            OpenGLRendererTexture* tile = tiles[index].get();
            OpenGLRendererTexture* maskTile = separateMask ? maskTiles[index].get() : nullptr;
            if (!tile || tile->extentS == 0 || (separateMask && !maskTile))
                continue;
            glActiveTexture(GL_TEXTURE0);
            tile->Bind();
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
            setBlendAndColor(tile->premultiplied, color);
            const bool withMask = maskTile && maskTile->extentS != 0;
            if (withMask)
                bindMask(*maskTile, tile->premultiplied);
            double x0 = l + c * dx, x1 = x0 + dx;
            const double ytop = t1 - row * dy;
            double ybottom = ytop - dy;
            float s = 1, u = 1;
            if (x1 > r) {
                x1 = r;
                s = float((r - x0) / dx);
            }
            if (t0 > ybottom) {
                ybottom = t0;
                u = float((ytop - t0) / dy);
            }
            auto vertex = [&](double x, double y, float ts, float tt) {
                glMultiTexCoord2f(GL_TEXTURE0, ts, tt);
                if (withMask)
                    glMultiTexCoord2f(GL_TEXTURE1, ts, tt);
                glVertex2d(x, y);
            };
            glBegin(GL_QUADS);
            vertex(x0, ybottom, j, u - j);
            vertex(x0, ytop, j, j);
            vertex(x1, ytop, s - j, j);
            vertex(x1, ybottom, s - j, u - j);
            glEnd();
            if (withMask) {
                glActiveTexture(GL_TEXTURE1);
                disableTargets();
                glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
                glActiveTexture(GL_TEXTURE0);
            }
            disableTargets();
        }
    endDraw();
}

} // namespace Lumivane

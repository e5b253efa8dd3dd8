#include "VEZIMenuRendererButton.h"

#include "VEZIMenuAlignment.h"
#include "QAVMenuRendererPerformanceMonitor.h"
#include "QAVZephronShapeMaskImage.h"
#include "SXStackHandleClass.h"
#include "VEZIMenuRendererLayer.h"

#include "CoreUtils/VEZIGraphicUtilities.h"
#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDPixelScaleTransform.h"
#include "DataObjects/Menus/DVDButton.h"
#include "DataObjects/QAVPaneloftVersionChecker.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/adapter/DVDAssetInterface.h"
#include "DataObjects/adapter/DVDButtonInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "DataObjects/adapter/DVDThemeInterface.h"
#include "DataObjects/adapter/DVDVisualContentInterface.h"
#include "Graphics/GraphicsContext.h"
#include "Graphics/ImageRep.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/Log.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace {

// 4 × the width rounded up to whole 16-pixel blocks: shape, highlight and content bitmaps.
int32_t blockRowBytes(float width)
{
    const int32_t pixels = width > 0 ? int32_t(width) : 0;
    return 4 * ((pixels + 15) / 16 * 16);
}

// 4 × the width rounded up to a multiple of 16 bytes: shadow bitmaps.
int32_t shadowRowBytes(float width)
{
    const int32_t bytes = 4 * (width > 0 ? int32_t(width) : 0);
    return (bytes + 15) / 16 * 16;
}

QAVRect fromQRect(const QRectF& r)
{
    return QAVRect{{float(r.x()), float(r.y())}, {float(r.width()), float(r.height())}};
}

QRectF toQRect(const QAVRect& r) { return QRectF(r.origin.x, r.origin.y, r.size.width, r.size.height); }

VEZISize fromQSize(const QSizeF& s) { return {float(s.width()), float(s.height())}; }

// A zeroed bitmap of whole pixels over the memory, rows of rowBytes.
QImage makeBitmap(std::vector<uint32_t>& memory, float width, float height, int32_t rowBytes)
{
    const int w = width > 0 ? int(width) : 0;
    const int h = height > 0 ? int(height) : 0;
    memory.assign(size_t(rowBytes / 4) * size_t(h), 0);
    if (w == 0 || h == 0)
        return {};
    return QImage(reinterpret_cast<uchar*>(memory.data()), w, h, rowBytes, QImage::Format_ARGB32_Premultiplied);
}

// The pixel-scale questions answered from a project through the adapters.
class ProjectPixelScaleSource : public DVDPixelScaleSource {
public:
    explicit ProjectPixelScaleSource(DVDProject& project) : m_visual(project), m_assets(project) {}
    int32_t getClassID(DVDOID oid) const override { return m_visual.getClassID(oid); }
    VEZISize getAssetEncodedImageSize(DVDOID oid) const override { return fromQSize(m_assets.getAssetEncodedImageSize(oid)); }
    std::optional<_VideoAttributes> getAssetVideoAttributes(DVDOID oid) const override
    {
        // The video asset object keeps its own attribute record.
        _VideoAttributes attributes{};
        if (!m_assets.getAssetVideoAttributes(oid, &attributes))
            return std::nullopt;
        return attributes;
    }
    const DVDStandard* getDVDStandard() const override { return m_visual.getDVDStandard(); }
    DVDOID visualObjectIDFor(DVDOID oid) const override { return m_visual.visualObjectIDFor(oid); }
    DVDResolutionSpecPtr getResolutionSpec(DVDOID oid) const override { return m_visual.getResolutionSpec(oid); }
    int32_t getAspectRatio(DVDOID oid) const override { return m_visual.getAspectRatio(oid); }
    bool isNTSC() const override { return m_visual.isNTSC(); }

private:
    DVDVisualContentInterface m_visual;
    DVDAssetInterface m_assets;
};

// Holds the renderer's lock (waiting for a render in progress) until the end of the scope, also when
// an exception passes.
class RendererLock {
public:
    explicit RendererLock(VEZIMenuRenderer* renderer) : m_renderer(renderer)
    {
        if (m_renderer)
            m_renderer->lockAndFinish();
    }
    ~RendererLock()
    {
        if (m_renderer)
            m_renderer->unlock();
    }
    RendererLock(const RendererLock&) = delete;
    RendererLock& operator=(const RendererLock&) = delete;

private:
    VEZIMenuRenderer* m_renderer;
};

bool isMotionFormat(int32_t format)
{
    switch (format) {
    case 1: case 2: case 3: case 4: case 5: case 14: return true;
    default: return false;
    }
}

} // namespace

// ---- Arithmetic ---------------------------------------------------------------------------------------

QAVRect VEZIMenuRendererButton::scaledMaskRect(const QAVRect& shapeRect, const VEZISize& shapeSize,
                                               const QAVRect& mask)
{
    const float sx = shapeSize.width != 0 ? shapeRect.size.width / shapeSize.width : 1.0f;
    const float sy = shapeSize.height != 0 ? shapeRect.size.height / shapeSize.height : 1.0f;
    return QAVRect{{sx * mask.origin.x + shapeRect.origin.x, sy * mask.origin.y + shapeRect.origin.y},
                   {sx * mask.size.width, sy * mask.size.height}};
}

VEZISize VEZIMenuRendererButton::shrinkToMenu(VEZISize image, VEZISize menu)
{
    float w = image.width, h = image.height;
    if (w <= 0 || h <= 0 || menu.width <= 0 || menu.height <= 0)
        return image;
    if (w / h >= menu.width / menu.height) {
        if (menu.height < h) {
            w = w * (menu.height / h);
            h = menu.height;
        }
    } else if (menu.width < w) {
        h = h * (menu.width / w);
        w = menu.width;
    }
    return {w, h};
}

QAVRect VEZIMenuRendererButton::contentLayout(float xr, float yr, const VEZIPoint& offset)
{
    // An image without extent, or an area without one, is shown as it is.
    if (!(xr > 0) || !(yr > 0) || !std::isfinite(xr) || !std::isfinite(yr))
        return QAVRect{{0, 0}, {1, 1}};
    if (xr < yr) {
        const float ratio = yr / xr;
        const float t = ratio - 1;
        return QAVRect{{0, offset.y * t * 0.5f - t * 0.5f}, {1.0f, ratio}};
    }
    const float ratio = xr / yr;
    const float t = ratio - 1;
    return QAVRect{{offset.x * t * 0.5f - t * 0.5f, 0}, {ratio, 1.0f}};
}

void VEZIMenuRendererButton::drawImageInto(QImage& bitmap, const std::shared_ptr<Platform::Image>& image,
                                           const QRectF& destination, Platform::CompositingOperation operation)
{
    if (bitmap.isNull() || !image || destination.isEmpty())
        return;
    auto painter = std::make_shared<QPainter>(&bitmap);
    Platform::GraphicsContext::saveGraphicsState();
    Platform::GraphicsContext::setCurrentContext(Platform::GraphicsContext::initWithDrellworkContext(painter));
    image->drawInRect(destination, QRectF(), operation, 1.0);
    Platform::GraphicsContext::restoreGraphicsState();
    painter->end();
}

VEZIPoint VEZIMenuRendererButton::shadowOffsetVector(float offset, float angleTurns)
{
    const double a = double(angleTurns) * 2 * 3.141592654;
    return {float(offset * std::sin(a)), float(-offset * std::cos(a))};
}

// ---- Creation and tear-down ---------------------------------------------------------------------------

std::unique_ptr<VEZIMenuRendererButton> VEZIMenuRendererButton::initWithOID(uint64_t oid, DVDProject* project,
                                                                           VEZIMenuRenderer* renderer,
                                                                           const ShadowInfo& shadow)
{
    if (!project || !renderer)
        return nullptr;
    std::unique_ptr<VEZIMenuRendererButton> button(new VEZIMenuRendererButton);
    button->m_Project = project;
    button->m_ButtonOID = oid;
    button->m_MenuRenderer = renderer;
    button->mStackHandle = renderer->getStackHandleClass();
    button->m_NeedsReRead = renderer->isComplexNotificationInProgress();
    button->m_ShadowInfo = shadow;
    button->_calcShadowOffsetVector();
    button->m_IsLayeredMenu = renderer->isLayeredMenu();
    button->m_renderingState = renderer->getRenderingState();
    button->_readFromDO();
    if (Aligner* aligner = renderer->getAlignmentController())
        aligner->alignedObjectCreated(button.get());

    // The hidden selection layer lands just under the overlay and anchors the button's place.
    SXOpaqueStack stack = button->mStackHandle ? button->mStackHandle->getStackHandle() : nullptr;
    button->m_SelectionLayer.reset(
        VEZIMenuRendererLayer::initSelectionLayerAtIndex(renderer->getMaxLayerIndex(), stack, button->m_ShapeRect));
    if (button->m_SelectionLayer)
        button->m_SelectionLayer->setVisible(false);

    if (!button->m_IsLayeredMenu)
        button->_setContentAsset(DVDButtonInterface(*project).getButtonContentAsset(oid));
    if (!button->m_IsLayeredMenu)
        button->_renderText();
    button->_setSelected(DVDButtonInterface(*project).isSelected(oid));
    button->_setupListeners();
    // An export renderer draws a still model on the build thread: its buttons follow nothing.
    if (renderer->getRenderingState() != 4) {
        VEZIMenuRendererButton* self = button.get();
        DVDThemeInterface(*project).addObserverForShapeUpdated(
            button->m_shapeObservers, [self](const Platform::Notification& n) { self->_shapeUpdatedHandler(n); });
    }
    return button;
}

void VEZIMenuRendererButton::_shapeUpdatedHandler(const Platform::Notification& notification)
{
    const DVDOID shape = notification.userInfo.value(DVD_OID_Key).toULongLong();
    if (!m_Project || !m_MenuRenderer || shape == 0 || shape != m_ShapeOID)
        return;
    m_NeedsReRead = true;
    reReadButton();
    m_MenuRenderer->render();
}

VEZIMenuRendererButton::~VEZIMenuRendererButton()
{
    // A field still open calls this button back: it closes first.
    abandonTextEditSession();
    _closeListeners();
    if (m_Project)
        DVDThemeInterface(*m_Project).removeObserverForShapeUpdated(m_shapeObservers);
    showDropHighlight(false);
    if (Aligner* aligner = m_MenuRenderer ? m_MenuRenderer->getAlignmentController() : nullptr)
        aligner->alignedObjectRemoved(this);
    _releaseMotionStream();
    _releaseShapeShadow();
    m_SelectionLayer.reset();
    _deleteShapeLayers();
    m_StreamingMediaLayer.reset();
    m_TextShadowLayer.reset();
    m_TextImageLayer.reset();
    _releaseContentImage();
}

void VEZIMenuRendererButton::_readFromDO()
{
    const DVDButtonInterface buttons(*m_Project);
    const DVDAssetInterface assets(*m_Project);
    const uint64_t b = m_ButtonOID;
    m_IsTextOnlyButton = buttons.getButtonIsTextOnly(b);
    m_IsDropZoneButton = buttons.getButtonIsDropZone(b);
    m_Rotation = buttons.getButtonRotationForRendering(b);
    m_Visible = buttons.isButtonInvisible(b);
    m_Selected = buttons.isSelected(b);
    m_MotionButton = buttons.getButtonMotion(b);
    m_TextIsPartOfHighlight = buttons.getIsTextPartOfHighlight(b);
    m_TextHighlightColorCode = buttons.getTextHighlightColorCode(b);
    m_ButtonHighlightColorCode = buttons.getButtonHighlightColorCode(b);
    m_ShapeHasShadow = buttons.getButtonHasShadow(b);
    m_TextHasShadow = buttons.getButtonHasTextShadow(b);
    m_ShapeRect = fromQRect(buttons.getButtonRect(b));
    const QPointF offset = buttons.getButtonContentAssetOffset(b);
    m_CurrentImageOffset = {float(offset.x()), float(offset.y())};
    m_ButtonGroup = buttons.getButtonGroup(b) & 0xFF;
    m_ShapeOID = buttons.getButtonShapeAsset(b);
    if (m_ShapeOID != 0)
        m_IsPatchBasedButton = assets.getClassID(m_ShapeOID) != kShapeAssetClassID;
    m_ButtonBoundsRect = fromQRect(buttons.getButtonBounds(b));
    _updateInfoText();
    m_TextPositionID = buttons.getTextPosition(b);
    const QPointF textShift = buttons.getButtonTextPosition(b);
    m_TextShift = {float(textShift.x()), float(textShift.y())};
    _readTextFromDO(false);
    if (m_IsTextOnlyButton)
        _adjustTextObjectsBounds();
}

void VEZIMenuRendererButton::reReadButton()
{
    if (m_NeedsReRead) {
        _releaseTextLayers();
        m_NeedsReRead = false;
        _readFromDO();
        if (!m_IsLayeredMenu) {
            _setContentAsset(DVDButtonInterface(*m_Project).getButtonContentAsset(m_ButtonOID));
            _renderText();
        }
        _setSelected(m_Selected);
    }
    m_NeedsReRead = false;
}

void VEZIMenuRendererButton::menuAspectRatioChanged()
{
    _calcShapeScale();
    if (!m_NeedsReRead) {
        m_NeedsReRead = true;
        reReadButton();
    }
}

// ---- Selection ----------------------------------------------------------------------------------------

int32_t VEZIMenuRendererButton::selectionType() const
{
    if (m_IsTextOnlyButton)
        return kSelectionTextObject;
    if (m_IsDropZoneButton)
        return kSelectionDropZone;
    return kSelectionButton;
}

void VEZIMenuRendererButton::forceOff()
{
    m_Selected = false;
    m_Activated = false;
}

void VEZIMenuRendererButton::forceSelected()
{
    m_Selected = true;
    m_Activated = false;
}

void VEZIMenuRendererButton::forceActivated()
{
    m_Selected = false;
    m_Activated = true;
}

void VEZIMenuRendererButton::_setSelected(bool selected)
{
    m_Selected = selected;
    if (selected && m_MenuRenderer)
        m_MenuRenderer->setKeyButtonOID(m_ButtonOID);
}

void VEZIMenuRendererButton::setRect(const QAVRect& rect)
{
    DVDButtonInterface(*m_Project).setButtonRect(m_ButtonOID, toQRect(rect));
}

void VEZIMenuRendererButton::moveBy(const VEZISize& delta)
{
    DVDButtonInterface buttons(*m_Project);
    const QRectF rect = buttons.getButtonRect(m_ButtonOID);
    buttons.setButtonRect(m_ButtonOID, rect.translated(delta.width, delta.height));
}

// ---- Layer order --------------------------------------------------------------------------------------

std::vector<VEZIMenuRendererLayer*> VEZIMenuRendererButton::layers() const
{
    std::vector<VEZIMenuRendererLayer*> all;
    for (VEZIMenuRendererLayer* layer : {m_ShapeShadowLayer.get(), m_StreamingMediaLayer.get(),
                                         mImageWithMaskLayer.mLayer.get(), m_ShapeLayer.get(),
                                         m_TextShadowLayer.get(), m_TextImageLayer.get(), m_SelectionLayer.get()})
        if (layer)
            all.push_back(layer);
    return all;
}

void VEZIMenuRendererButton::insertBehindLayerIndex(int32_t index)
{
    if (!m_SelectionLayer)
        return;
    m_SelectionLayer->setLayerIndex(index);
    for (VEZIMenuRendererLayer* layer : {m_ShapeShadowLayer.get(), m_StreamingMediaLayer.get(),
                                         mImageWithMaskLayer.mLayer.get(), m_ShapeLayer.get(),
                                         m_TextShadowLayer.get(), m_TextImageLayer.get()})
        if (layer)
            layer->setLayerIndex(m_SelectionLayer->getLayerIndex() - 1);
}

int32_t VEZIMenuRendererButton::getButtonTopMostLayer() const
{
    for (VEZIMenuRendererLayer* layer : {m_TextShadowLayer.get(), m_TextImageLayer.get(), m_SelectionLayer.get()})
        if (layer)
            return layer->getLayerIndex();
    return m_MenuRenderer ? m_MenuRenderer->getMaxLayerIndex() : -1;
}

int32_t VEZIMenuRendererButton::getButtonBottomMostLayer() const
{
    for (VEZIMenuRendererLayer* layer : {m_ShapeShadowLayer.get(), mImageWithMaskLayer.mLayer.get(),
                                         m_ShapeLayer.get(), m_TextShadowLayer.get(), m_TextImageLayer.get(),
                                         m_SelectionLayer.get()})
        if (layer)
            return layer->getLayerIndex();
    return m_MenuRenderer ? m_MenuRenderer->getMaxLayerIndex() : -1;
}

// ---- Shape and content --------------------------------------------------------------------------------

std::unique_ptr<VEZIMenuRendererLayer> VEZIMenuRendererButton::makeImageLayer(const QImage& image, int32_t index,
                                                                              const QAVRect& rect,
                                                                              const QString& patchFile)
{
    if (!mStackHandle || image.isNull())
        return nullptr;
    return std::unique_ptr<VEZIMenuRendererLayer>(VEZIMenuRendererLayer::initWithImage(
        image.constBits(), image.width(), image.height(), int32_t(image.bytesPerLine()), index,
        mStackHandle->getStackHandle(), rect, patchFile));
}

void VEZIMenuRendererButton::_setContentAsset(uint64_t assetOID)
{
    if (m_IsLayeredMenu || (m_MenuRenderer && m_MenuRenderer->isComplexNotificationInProgress()))
        return;
    m_ContentOID = assetOID;
    const DVDAssetInterface assets(*m_Project);
    m_HasMotionContent =
        assetOID != 0 && !assets.getAssetFileName(assetOID).isEmpty() && isMotionFormat(assets.getAssetFormat(assetOID));
    // The content bitmap first, so that the content layer is made over its pixels.
    _createThumbnailImageFromAsset(assetOID);
    _createShapeLayers();
    _adjustButtonTimes();
}

void VEZIMenuRendererButton::_deleteShapeLayers()
{
    m_IsPatchBasedButton = false;
    m_PatchFile.clear();
    m_ShapeLayer.reset();
    mImageWithMaskLayer.mLayer.reset();
    m_ShapeImage = QImage();
    m_ShapeImageMemory.clear();
    mShapeMaskImage.reset();
    m_HighlightImage = QImage();
    m_HighlightImageMemory.clear();
}

void VEZIMenuRendererButton::_createShapeLayers()
{
    if (m_IsLayeredMenu)
        return;
    _deleteShapeLayers();
    if (m_IsTextOnlyButton)
        return;
    const DVDAssetInterface assets(*m_Project);
    const bool hasContent = m_ContentOID != 0;
    const bool bitmapShape = m_ShapeOID != 0 && assets.getClassID(m_ShapeOID) == kShapeAssetClassID;
    QImage& content = mImageWithMaskLayer.mRef;

    if (bitmapShape) {
        m_ShapeSize = fromQSize(assets.getButtonShapeBounds(m_ShapeOID));
        m_ShapeAspectRatio = m_ShapeSize.width != 0 ? m_ShapeSize.height / m_ShapeSize.width : 1.0f;
        m_ShapeColorBytesPerRow = blockRowBytes(m_ShapeSize.width);
        m_ShapeImage = makeBitmap(m_ShapeImageMemory, m_ShapeSize.width, m_ShapeSize.height, m_ShapeColorBytesPerRow);
        const QRectF shapeRect = assets.getButtonShapeShapeRect(m_ShapeOID);
        if (shapeRect.width() > 0 && shapeRect.height() > 0) {
            // The picture at its natural size in an image of the rectangle's size, then into the shape.
            std::vector<uint32_t> scratch;
            QImage intermediate = makeBitmap(scratch, float(shapeRect.width()), float(shapeRect.height()),
                                             blockRowBytes(float(shapeRect.width())));
            drawImageInto(intermediate, assets.getButtonShapeShapeImage(m_ShapeOID),
                     QRectF(0, 0, intermediate.width(), intermediate.height()),
                     Platform::CompositingOperation::SourceOver);
            if (!m_ShapeImage.isNull() && !intermediate.isNull()) {
                QPainter painter(&m_ShapeImage);
                painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
                painter.drawImage(shapeRect, intermediate);
            }
        }
        mShapeMaskImage = std::make_unique<QAVZephronShapeMaskImage>(m_ShapeOID, m_Project);
        m_MaskRect = mShapeMaskImage->rect();
        m_HighlightImage = makeBitmap(m_HighlightImageMemory, m_ShapeSize.width, m_ShapeSize.height,
                                      m_ShapeColorBytesPerRow);
        _redrawHighlightImage();
        m_ShapeLayer = makeImageLayer(m_ShapeImage, getButtonTopMostLayer(), m_ShapeRect, m_PatchFile);
        if (m_ShapeLayer) {
            m_ShapeLayer->setLayerPremultiplied(true);
            m_ShapeLayer->setUseBicubicResampling(true);
        }
        if (hasContent) {
            const int32_t index = m_ShapeLayer ? m_ShapeLayer->getLayerIndex() : getButtonTopMostLayer();
            mImageWithMaskLayer.mLayer = makeImageLayer(content, index, _scaledMaskRect(), m_PatchFile);
            if (VEZIMenuRendererLayer* layer = mImageWithMaskLayer.mLayer.get()) {
                layer->enableLayerMask(true);
                layer->setLayerMask(mShapeMaskImage.get());
                layer->setAlphaMode(gEnableButtonAlphaChannel, false, true);
            }
        }
    } else if (m_ShapeOID != 0) {
        m_PatchFile = assets.getAssetFileName(m_ShapeOID);
        m_ShapeSize = fromQSize(assets.getButtonShapeBounds(m_ShapeOID));
        m_MaskRect = QAVRect{{0, 0}, m_ShapeSize};
        m_ShapeColorBytesPerRow = blockRowBytes(m_ShapeSize.width);
        m_IsPatchBasedButton = true;
        m_HighlightImage = makeBitmap(m_HighlightImageMemory, m_ShapeSize.width, m_ShapeSize.height,
                                      m_ShapeColorBytesPerRow);
        _redrawHighlightImage();
        if (hasContent) {
            mImageWithMaskLayer.mLayer = makeImageLayer(content, getButtonTopMostLayer(), _scaledMaskRect(), m_PatchFile);
        } else if (mStackHandle) {
            mImageWithMaskLayer.mLayer.reset(VEZIMenuRendererLayer::initWithPatchFile(
                m_PatchFile, getButtonTopMostLayer(), mStackHandle->getStackHandle(), m_ShapeRect));
        }
        if (mImageWithMaskLayer.mLayer)
            mImageWithMaskLayer.mLayer->setFieldMode(1);
    } else {
        m_ShapeSize = m_ShapeRect.size;
        m_ShapeAspectRatio = m_ShapeSize.width != 0 ? m_ShapeSize.height / m_ShapeSize.width : 1.0f;
        if (hasContent)
            mImageWithMaskLayer.mLayer = makeImageLayer(content, getButtonTopMostLayer(), m_ShapeRect, QString());
    }

    if (mImageWithMaskLayer.mLayer)
        mImageWithMaskLayer.mLayer->setLayerPremultiplied(true);
    const bool background = m_MenuRenderer->getBackgroundLayersVisible();
    if (m_ShapeLayer)
        m_ShapeLayer->setVisible(background);
    applyContentVisibility();
    if (m_TextImageLayer)
        m_TextImageLayer->setVisible(background);
    if (m_TextShadowLayer)
        m_TextShadowLayer->setVisible(background);
    _renderShapeShadowForCurrentButtonSize();
    if (m_IsDropZoneButton)
        _setShapeLayerRotation(m_Rotation);
    _calcShapeScale();
    _offsetContentImage();
}

void VEZIMenuRendererButton::applyContentVisibility()
{
    const bool background = m_MenuRenderer->getBackgroundLayersVisible();
    const bool playing = m_MenuRenderer->isPlaying();
    if (VEZIMenuRendererLayer* layer = mImageWithMaskLayer.mLayer.get()) {
        if (m_HasMotionContent && m_MotionButton && m_MenuRenderer->loopDuration() != 0)
            layer->setVisible(background && !playing);
        else
            layer->setVisible(background);
    }
    if (m_StreamingMediaLayer)
        m_StreamingMediaLayer->setVisible(background && playing);
}

void VEZIMenuRendererButton::_releaseContentImage()
{
    mImageWithMaskLayer.mRef = QImage();
    mImageWithMaskLayer.mMemory.clear();
    mImageWithMaskLayer.mColorBytesPerRow = 0;
    mImageWithMaskLayer.mSize = {};
}

void VEZIMenuRendererButton::_createThumbnailImageFromAsset(uint64_t assetOID)
{
    if (mImageWithMaskLayer.mLayer)
        mImageWithMaskLayer.mLayer->removeMedia();
    _releaseContentImage();
    if (assetOID == 0)
        return;
    const DVDAssetInterface assets(*m_Project);
    VEZISize size = fromQSize(assets.getAssetEncodedImageSize(assetOID));
    if (!(size.width >= 1) || !(size.height >= 1)) {
        // Nothing to size the picture by: the content covers the shape area, empty.
        size = m_ShapeRect.size;
    }
    size = shrinkToMenu(size, m_MenuRenderer->size());
    size = {std::floor(size.width), std::floor(size.height)};
    mImageWithMaskLayer.mSize = size;
    mImageWithMaskLayer.mColorBytesPerRow = blockRowBytes(size.width);
    mImageWithMaskLayer.mRef =
        makeBitmap(mImageWithMaskLayer.mMemory, size.width, size.height, mImageWithMaskLayer.mColorBytesPerRow);
    _refreshThumbnailImageWithTime(DVDButtonInterface(*m_Project).getButtonStartFrame(m_ButtonOID));
    const QImage& image = mImageWithMaskLayer.mRef;
    if (mImageWithMaskLayer.mLayer && !image.isNull()) {
        mImageWithMaskLayer.mLayer->insertMedia(image.constBits(), image.width(), image.height(),
                                                int32_t(image.bytesPerLine()));
        _offsetContentImage();
    }
}

void VEZIMenuRendererButton::_refreshThumbnailImageWithTime(uint64_t time)
{
    if (m_ContentOID == 0 || mImageWithMaskLayer.mRef.isNull())
        return;
    QElapsedTimer timer;
    timer.start();
    const DVDAssetInterface assets(*m_Project);
    const QString file = assets.getAssetFileName(m_ContentOID);
    const QSizeF size(mImageWithMaskLayer.mRef.width(), mImageWithMaskLayer.mRef.height());
    std::shared_ptr<Platform::Image> thumbnail;
    if (QFileInfo(file).isReadable())
        thumbnail = assets.getAssetThumbnail(m_ContentOID, time, true, size, false);
    if (!thumbnail) {
        // The button keeps its empty content; the menu goes on loading.
        Platform::systemLog(QStringLiteral("VEZIMenuRendererButton: the content asset %1 of button %2 cannot be read\n")
                                .arg(m_ContentOID)
                                .arg(m_ButtonOID));
        return;
    }
    drawImageInto(mImageWithMaskLayer.mRef, thumbnail, QRectF(QPointF(0, 0), size), Platform::CompositingOperation::Copy);
    if (mImageWithMaskLayer.mLayer)
        mImageWithMaskLayer.mLayer->refresh();
    QAVMenuRendererPerformanceMonitor::getTheMonitor()->getRecorder().recordButtonThumbnailTime(double(timer.nsecsElapsed()) / 1e9);
}

VEZISize VEZIMenuRendererButton::_calcMaskToShapeScale() const
{
    return {m_ShapeSize.width != 0 ? m_ShapeRect.size.width / m_ShapeSize.width : 1.0f,
            m_ShapeSize.height != 0 ? m_ShapeRect.size.height / m_ShapeSize.height : 1.0f};
}

void VEZIMenuRendererButton::_offsetContentImage()
{
    if (m_ContentOID == 0)
        return;
    RendererLock lock(m_MenuRenderer);
    ProjectPixelScaleSource source(*m_Project);
    const VEZISize scale = DVDPixelScaleTransform::scalingForObject(m_ContentOID, m_MenuRenderer->menu(), &source);
    const float w = mImageWithMaskLayer.mSize.width, h = mImageWithMaskLayer.mSize.height;
    float xr, yr;
    if (m_ShapeOID != 0) {
        const VEZISize s = _calcMaskToShapeScale();
        xr = w * scale.width / (s.width * m_MaskRect.size.width);
        yr = h * scale.height / (s.height * m_MaskRect.size.height);
    } else {
        xr = w * scale.width / m_ShapeRect.size.width;
        yr = h * scale.height / m_ShapeRect.size.height;
    }
    const QAVRect layout = contentLayout(xr, yr, m_CurrentImageOffset);
    for (VEZIMenuRendererLayer* layer : {mImageWithMaskLayer.mLayer.get(), m_StreamingMediaLayer.get()})
        if (layer)
            layer->setImageLayoutWithBackgroundColor(0, layout.origin.x, layout.origin.y, layout.size.width,
                                                     layout.size.height);
}

void VEZIMenuRendererButton::_calcShapeScale()
{
    const DVDMenuInterface menus(*m_Project);
    const uint64_t menu = m_MenuRenderer->menu();
    QSizeF size;
    if (m_ShapeOID != 0) {
        const int32_t kind = menus.getClassID(m_ShapeOID);
        if (kind == kPatchAssetClassID)
            size = QSizeF(m_ShapeSize.width, m_ShapeSize.height);
        else if (kind == kShapeAssetClassID)
            size = DVDAssetInterface(*m_Project).getButtonShapeBounds(m_ShapeOID);
        else
            size = QSizeF(1, 1);
        size = menus.correctMenuSize(menu, size);
    } else if (m_ContentOID != 0) {
        const QSizeF encoded = DVDAssetInterface(*m_Project).getAssetEncodedImageSize(m_ContentOID);
        ProjectPixelScaleSource source(*m_Project);
        const VEZISize scale = DVDPixelScaleTransform::scalingForObject(m_ContentOID, menu, &source);
        size = QSizeF(encoded.width() * scale.width, encoded.height() * scale.height);
    } else {
        size = menus.correctMenuSize(menu, QSizeF(m_ButtonBoundsRect.size.width, m_ButtonBoundsRect.size.height));
    }
    if (size.width() > 0 && size.height() > 0)
        m_ShapeAspectRatio = float(size.height() / size.width());
}

// ---- Shadow -------------------------------------------------------------------------------------------

void VEZIMenuRendererButton::_calcShadowOffsetVector()
{
    m_ShadowOffsetVector = shadowOffsetVector(m_ShadowInfo.offset, m_ShadowInfo.angle);
}

void VEZIMenuRendererButton::setShadowInfo(const ShadowInfo& shadow)
{
    m_ShadowInfo = shadow;
    _calcShadowOffsetVector();
    _renderShapeShadowForCurrentButtonSize();
    if (!m_IsLayeredMenu && m_TextImageLayer)
        _renderText();
}

void VEZIMenuRendererButton::_releaseShapeShadow()
{
    m_ShapeShadowLayer.reset();
    m_ShapeShadowImage = QImage();
    m_ShapeShadowMemory.clear();
    m_ShapeShadowSize = {};
    m_ShapeShadowBytesPerRow = 0;
}

void VEZIMenuRendererButton::_renderShapeShadowForCurrentButtonSize()
{
    RendererLock lock(m_MenuRenderer);
    _releaseShapeShadow();
    if (m_ShapeOID == 0 || m_IsPatchBasedButton || !m_ShapeHasShadow || m_IsTextOnlyButton)
        return;
    const int32_t r = std::max(0, m_ShadowInfo.radius);
    const QAVRect& shape = m_ShapeRect;
    m_ShapeShadowSize = {float(int32_t(shape.size.width) + 2 * r), float(int32_t(shape.size.height) + 2 * r)};
    m_ShapeShadowBytesPerRow = shadowRowBytes(m_ShapeShadowSize.width);
    m_ShapeShadowImage =
        makeBitmap(m_ShapeShadowMemory, m_ShapeShadowSize.width, m_ShapeShadowSize.height, m_ShapeShadowBytesPerRow);
    if (m_ShapeShadowImage.isNull())
        return;
    const float sx = m_ShapeSize.width != 0 ? shape.size.width / m_ShapeSize.width : 1.0f;
    const float sy = m_ShapeSize.height != 0 ? shape.size.height / m_ShapeSize.height : 1.0f;
    const DVDAssetInterface assets(*m_Project);
    const auto place = [&](const QRectF& inShape) {
        return QRectF(sx * inShape.x() + r, sy * inShape.y() + r, sx * inShape.width(), sy * inShape.height());
    };
    drawImageInto(m_ShapeShadowImage, assets.getButtonShapeMaskImage(m_ShapeOID),
             place(assets.getButtonShapeMaskRect(m_ShapeOID)), Platform::CompositingOperation::SourceOver);
    drawImageInto(m_ShapeShadowImage, assets.getButtonShapeShapeImage(m_ShapeOID),
             place(assets.getButtonShapeShapeRect(m_ShapeOID)), Platform::CompositingOperation::SourceOver);
    VEZIGraphicUtilities::renderShadow(m_ShapeShadowMemory.data(), m_ShapeShadowImage.width(),
                                       m_ShapeShadowImage.height(), uint32_t(m_ShapeShadowBytesPerRow), r,
                                       m_ShadowInfo.opacity, m_ShadowInfo.color);
    const QAVRect where{{shape.origin.x - r + m_ShadowOffsetVector.x, shape.origin.y - r + m_ShadowOffsetVector.y},
                        m_ShapeShadowSize};
    m_ShapeShadowLayer = makeImageLayer(m_ShapeShadowImage, getButtonBottomMostLayer(), where, QString());
    if (m_ShapeShadowLayer) {
        m_ShapeShadowLayer->enableLayerMask(false);
        m_ShapeShadowLayer->setLayerPremultiplied(true);
        m_ShapeShadowLayer->setVisible(m_MenuRenderer->getBackgroundLayersVisible());
    }
    _setShapeLayerRotation(m_Rotation);
}

// ---- Rotation, size and visibility ------------------------------------------------------------------

void VEZIMenuRendererButton::_setShapeLayerRotation(float turns)
{
    VEZIMenuRendererLayer* content = mImageWithMaskLayer.mLayer.get();
    if (!m_IsDropZoneButton) {
        // Only drop zones turn their shape.
        for (VEZIMenuRendererLayer* layer : {m_ShapeShadowLayer.get(), m_StreamingMediaLayer.get(),
                                             m_ShapeLayer.get(), content})
            if (layer)
                layer->setRotation(0);
        return;
    }
    for (VEZIMenuRendererLayer* layer : {m_StreamingMediaLayer.get(), content})
        if (layer)
            layer->setRotation(turns);
    if (!m_ShapeLayer)
        return;
    if (m_ShapeShadowLayer)
        m_ShapeShadowLayer->setRotation(turns);
    m_ShapeLayer->setRotation(turns);
    // The content turns about the centre of the shape rectangle, not about its own.
    const QAVRect mask = _scaledMaskRect();
    const double a = double(turns) * 6.283185308;
    const double v = (mask.origin.x + mask.size.width / 2) - (m_ShapeRect.origin.x + m_ShapeRect.size.width / 2);
    const double w = (mask.origin.y + mask.size.height / 2) - (m_ShapeRect.origin.y + m_ShapeRect.size.height / 2);
    const double A = std::sin(a) * w + (std::cos(a) - 1) * v;
    const double B = -std::sin(a) * v + (std::cos(a) - 1) * w;
    for (VEZIMenuRendererLayer* layer : {content, m_StreamingMediaLayer.get()})
        if (layer)
            layer->setPosition(float(mask.origin.x + A), float(mask.origin.y + B));
}

void VEZIMenuRendererButton::_resizeShapeLayers(bool sizeChanged)
{
    {
        RendererLock lock(m_MenuRenderer);
        if (m_ShapeLayer)
            m_ShapeLayer->setBounds(m_ShapeRect);
        const QAVRect area = m_ShapeOID != 0 ? _scaledMaskRect() : m_ShapeRect;
        for (VEZIMenuRendererLayer* layer : {mImageWithMaskLayer.mLayer.get(), m_StreamingMediaLayer.get()})
            if (layer)
                layer->setBounds(area);
        _offsetContentImage();
        if (!sizeChanged && m_ShapeShadowLayer) {
            const float r = float(m_ShadowInfo.radius);
            m_ShapeShadowLayer->setBounds(QAVRect{{m_ShapeRect.origin.x - r + m_ShadowOffsetVector.x,
                                                   m_ShapeRect.origin.y - r + m_ShadowOffsetVector.y},
                                                  {m_ShapeRect.size.width + 2 * r, m_ShapeRect.size.height + 2 * r}});
        }
    }
    if (sizeChanged)
        _renderShapeShadowForCurrentButtonSize();
}

void VEZIMenuRendererButton::setBackgroundLayersVisible(bool visible)
{
    for (VEZIMenuRendererLayer* layer : {m_ShapeLayer.get(), m_ShapeShadowLayer.get()})
        if (layer)
            layer->setVisible(visible);
    const bool playing = m_MenuRenderer->isPlaying();
    if (VEZIMenuRendererLayer* content = mImageWithMaskLayer.mLayer.get())
        content->setVisible(m_StreamingMediaLayer ? visible && !playing : visible);
    if (m_StreamingMediaLayer)
        m_StreamingMediaLayer->setVisible(visible && playing);
    for (VEZIMenuRendererLayer* layer : {m_TextImageLayer.get(), m_TextShadowLayer.get()})
        if (layer)
            layer->setVisible(visible);
}

void VEZIMenuRendererButton::setMenuRenderingState(int32_t state)
{
    m_renderingState = state;
    if (state > 2)
        switchToLanguage(m_MenuRenderer->getMenuLanguageIndex());
}

// ---- Text ---------------------------------------------------------------------------------------------

QAVRect VEZIMenuRendererButton::calcTextRect(VEZISize textSize, bool textObject, int32_t position,
                                             const QAVRect& bounds, const QAVRect& shapeRect, const VEZIPoint& shift,
                                             float radius)
{
    const auto measure = [](float v) { return std::isnan(v) || v < 1 ? 3.0f : v; };
    const float tw = measure(textSize.width);
    const float th = measure(textSize.height);
    float x = 0, y = 0;
    if (textObject) {
        const QAVRect& b = bounds;
        switch (position) {
        case 2: x = b.origin.x + b.size.width - tw; break;
        case 3: x = b.origin.x; break;
        case 0: case 1: case 4: x = b.origin.x + (b.size.width - tw) / 2; break;
        default: x = 0; break;
        }
        y = b.origin.y + (b.size.height - th) / 2;
    } else {
        const QAVRect& s = shapeRect;
        const float centredX = s.origin.x + (s.size.width - tw) / 2;
        const float centredY = s.origin.y + (s.size.height - th) / 2;
        switch (position) {
        case 0: x = centredX + shift.x; y = s.origin.y + s.size.height + shift.y; break;
        case 1: x = centredX + shift.x; y = s.origin.y - th + shift.y; break;
        case 2: x = s.origin.x + s.size.width + shift.x; y = centredY + shift.y; break;
        case 3: x = s.origin.x - tw + shift.x; y = centredY + shift.y; break;
        case 4: x = centredX + shift.x; y = centredY + shift.y; break;
        default: break;
        }
    }
    x = std::max(x, 0.0f);
    y = std::max(y, 0.0f);
    // Grown by the shadow radius and made whole: the smallest enclosing pixel rectangle.
    const float left = std::floor(x - radius), top = std::floor(y - radius);
    const float right = std::ceil(x + tw + radius), bottom = std::ceil(y + th + radius);
    return QAVRect{{left, top}, {right - left, bottom - top}};
}

void VEZIMenuRendererButton::drawStyledText(QImage& bitmap, const DVDStyledText& text, const QRectF& box,
                                            float scale, const VEZICustomLayoutManager& layoutManager)
{
    if (bitmap.isNull() || text.isEmpty())
        return;
    QList<QTextLayout::FormatRange> formats;
    QFont baseFont;
    int alignment = kDVDAlignNatural;
    for (const DVDStyledText::Run& run : text.runs()) {
        QTextLayout::FormatRange range;
        range.start = int(run.start);
        range.length = int(run.length);
        const QVariantMap& a = run.attributes;
        if (a.contains(kDVDFontAttribute)) {
            range.format.setFont(a.value(kDVDFontAttribute).value<QFont>());
            if (run.start == 0)
                baseFont = range.format.font();
        }
        range.format.setForeground(a.contains(kDVDForegroundColorAttribute)
                                       ? a.value(kDVDForegroundColorAttribute).value<QColor>()
                                       : QColor(Qt::black));
        if (a.contains(kDVDBackgroundColorAttribute))
            range.format.setBackground(a.value(kDVDBackgroundColorAttribute).value<QColor>());
        if (run.start == 0 && a.contains(kDVDParagraphAlignmentAttribute))
            alignment = a.value(kDVDParagraphAlignmentAttribute).toInt();
        formats.append(range);
    }
    QString string = text.string();
    string.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(string, baseFont);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    switch (alignment) {
    case kDVDAlignRight: option.setAlignment(Qt::AlignRight); break;
    case kDVDAlignCenter: option.setAlignment(Qt::AlignHCenter); break;
    case kDVDAlignJustified: option.setAlignment(Qt::AlignJustify); break;
    default: option.setAlignment(Qt::AlignLeft); break;
    }
    layout.setTextOption(option);
    layout.setFormats(formats);
    double height = 0;
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(std::max(1.0, box.width()));
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();

    QPainter painter(&bitmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.scale(scale, scale);
    painter.setClipRect(box);
    layoutManager.showPackedGlyphs(&painter, layout, box.topLeft());
}

void VEZIMenuRendererButton::_readTextFromDO(bool editing)
{
    const DVDButtonInterface buttons(*m_Project);
    // The plain text while editing under an old text system; the text for rendering otherwise.
    const bool plain = editing && QAVPaneloftVersionChecker::isKeswoldPaneloft();
    m_Text = plain ? buttons.getButtonText(m_ButtonOID) : buttons.getButtonTextForRendering(m_ButtonOID);
    m_HasTextToDraw = !m_Text.string().isEmpty();
}

void VEZIMenuRendererButton::switchToLanguage(uint32_t languageIndex)
{
    m_LanguageIndex = languageIndex;
    const DVDButtonInterface buttons(*m_Project);
    m_Text = buttons.getButtonTextForRendering(m_ButtonOID, uint8_t(languageIndex & 0xFF));
    m_HasTextToDraw = !m_Text.string().isEmpty();
    if (m_IsTextOnlyButton)
        _adjustTextObjectsBounds();
    _renderText();
    _adjustTextLayer();
}

VEZISize VEZIMenuRendererButton::_calcTextSize() const
{
    if (!m_Project || !m_MenuRenderer)
        return {};
    const DVDVisualContentInterface content(*m_Project);
    std::shared_ptr<DVDResolutionSpec> spec =
        m_MenuRenderer->menu() != 0 ? content.getResolutionSpec(m_MenuRenderer->menu()) : nullptr;
    if (!spec)
        spec = content.getDefaultResolutionSpec();
    if (!spec)
        return {};
    return fromQSize(DVDButtonInterface::calcTextSizeForString(&m_Text, *spec));
}

QAVRect VEZIMenuRendererButton::_calcTextRect() const
{
    return calcTextRect(_calcTextSize(), m_IsTextOnlyButton, m_TextPositionID, m_ButtonBoundsRect, m_ShapeRect,
                        m_TextShift, float(std::max(0, m_ShadowInfo.radius)));
}

void VEZIMenuRendererButton::_adjustTextObjectsBounds()
{
    const VEZISize size = _calcTextSize();
    const QAVRect& b = m_ButtonBoundsRect;
    float x = 0;
    switch (m_TextPositionID) {
    case 2: x = b.origin.x + b.size.width - size.width; break;
    case 3: x = b.origin.x; break;
    default: x = b.origin.x + (b.size.width - size.width) / 2; break;
    }
    const float y = b.origin.y + (b.size.height - size.height) / 2;
    m_ButtonBoundsRect = QAVRect{{std::max(x, 0.0f), std::max(y, 0.0f)}, size};
}

void VEZIMenuRendererButton::_releaseTextLayers()
{
    RendererLock lock(m_MenuRenderer);
    m_TextImageLayer.reset();
    m_TextImage = QImage();
    m_TextImageMemory.clear();
    m_TextShadowLayer.reset();
    m_TextShadowImage = QImage();
    m_TextShadowMemory.clear();
}

void VEZIMenuRendererButton::_setTextLayerRotation(float turns)
{
    // A button's text never turns; a text object's does.
    const float applied = m_IsTextOnlyButton ? turns : 0.0f;
    for (VEZIMenuRendererLayer* layer : {m_TextImageLayer.get(), m_TextShadowLayer.get()})
        if (layer)
            layer->setRotation(applied);
}

void VEZIMenuRendererButton::_renderText()
{
    if (m_IsDropZoneButton)
        return;
    if (m_MenuRenderer && m_MenuRenderer->isComplexNotificationInProgress()) {
        m_NeedsReRead = true;
        return;
    }
    _releaseTextLayers();
    // While the text is edited in place the edit field shows it; only its shadow is drawn here.
    if (m_EditField) {
        if (!m_TextHasShadow || !m_HasTextToDraw || !mStackHandle || !m_MenuRenderer)
            return;
        // A menu-sized shadow under the edit field: the text drawn where the field shows it, moved by the
        // shadow vector, then blurred.
        const VEZISize size = m_MenuRenderer->size();
        const int32_t rowBytes = shadowRowBytes(size.width);
        m_TextShadowImage = makeBitmap(m_TextShadowMemory, size.width, size.height, rowBytes);
        if (m_TextShadowImage.isNull())
            return;
        const QAVRect r = _calcTextRect();
        const float radius = float(std::max(0, m_ShadowInfo.radius));
        const QRectF box(r.origin.x + radius + m_ShadowOffsetVector.x, r.origin.y + radius + m_ShadowOffsetVector.y,
                         r.size.width - 2 * radius, r.size.height - 2 * radius);
        drawStyledText(m_TextShadowImage, m_Text, box, 1, m_TextLayoutManager);
        VEZIGraphicUtilities::renderShadow(m_TextShadowMemory.data(), m_TextShadowImage.width(), m_TextShadowImage.height(),
                                           uint32_t(rowBytes), int32_t(radius), m_ShadowInfo.opacity, m_ShadowInfo.color);
        RendererLock lock(m_MenuRenderer);
        m_TextShadowLayer = makeImageLayer(m_TextShadowImage, getButtonTopMostLayer(), QAVRect{{0, 0}, size}, QString());
        if (!m_TextShadowLayer)
            return;
        m_TextShadowLayer->enableLayerMask(false);
        m_TextShadowLayer->setLayerPremultiplied(true);
        m_TextShadowLayer->setRotation(0);
        m_TextShadowLayer->setVisible(m_MenuRenderer->getBackgroundLayersVisible());
        return;
    }
    _redrawTextHighlightImage();
    if (!m_HasTextToDraw || !mStackHandle)
        return;
    const QAVRect r = _calcTextRect();
    const float radius = float(std::max(0, m_ShadowInfo.radius));
    const QRectF box(radius, radius, r.size.width - 2 * radius, r.size.height - 2 * radius);
    m_TextImageSize = r.size;
    m_TextImageBytesPerRow = shadowRowBytes(r.size.width);
    m_TextImage = makeBitmap(m_TextImageMemory, r.size.width, r.size.height, m_TextImageBytesPerRow);
    if (m_TextImage.isNull())
        return;
    float scale = 1;
    if (auto* model = dynamic_cast<DVDButton*>(DVDButtonInterface(*m_Project).getDataObject(m_ButtonOID)))
        scale = model->textScalingFactorForRendering();
    if (!(scale > 0))
        scale = 1;
    drawStyledText(m_TextImage, m_Text, box, scale, m_TextLayoutManager);

    // The scaled drawing is kept centred where the layer turns.
    const double k = (1.0 - scale) / 2.0;
    const double a = double(m_Rotation) * 6.283185308;
    const float X = float(r.origin.x + k * (r.size.width * std::cos(a) - r.size.height * std::sin(a)));
    const float Y = float(r.origin.y - k * (r.size.width * std::sin(a) + r.size.height * std::cos(a)));
    const bool background = m_MenuRenderer->getBackgroundLayersVisible();
    {
        RendererLock lock(m_MenuRenderer);
        m_TextImageLayer = makeImageLayer(m_TextImage, getButtonTopMostLayer(), QAVRect{{X, Y}, r.size}, QString());
        if (m_TextImageLayer) {
            m_TextImageLayer->enableLayerMask(false);
            m_TextImageLayer->setLayerPremultiplied(true);
        }
        if (m_TextHasShadow) {
            m_TextShadowMemory = m_TextImageMemory;
            m_TextShadowImage = QImage(reinterpret_cast<uchar*>(m_TextShadowMemory.data()), m_TextImage.width(),
                                       m_TextImage.height(), m_TextImageBytesPerRow,
                                       QImage::Format_ARGB32_Premultiplied);
            VEZIGraphicUtilities::renderShadow(m_TextShadowMemory.data(), m_TextShadowImage.width(),
                                               m_TextShadowImage.height(), uint32_t(m_TextImageBytesPerRow),
                                               int32_t(radius), m_ShadowInfo.opacity, m_ShadowInfo.color);
            m_TextShadowLayer = makeImageLayer(
                m_TextShadowImage, getButtonTopMostLayer(),
                QAVRect{{X + m_ShadowOffsetVector.x, Y + m_ShadowOffsetVector.y}, r.size}, QString());
            if (m_TextShadowLayer) {
                m_TextShadowLayer->enableLayerMask(false);
                m_TextShadowLayer->setLayerPremultiplied(true);
            }
        }
        _setTextLayerRotation(m_Rotation);
        for (VEZIMenuRendererLayer* layer : {m_TextImageLayer.get(), m_TextShadowLayer.get()})
            if (layer)
                layer->setVisible(background);
    }
}

void VEZIMenuRendererButton::_adjustTextLayer()
{
    if (m_IsLayeredMenu)
        return;
    const QAVRect r = _calcTextRect();
    if (m_EditField) {
        _adjustEditField(r);
        return;
    }
    if (m_TextImageLayer) {
        RendererLock lock(m_MenuRenderer);
        m_TextImageLayer->setBounds(r);
        if (m_TextShadowLayer)
            m_TextShadowLayer->setBounds(
                QAVRect{{r.origin.x + m_ShadowOffsetVector.x, r.origin.y + m_ShadowOffsetVector.y}, r.size});
    } else {
        _renderText();
    }
    _setTextLayerRotation(m_Rotation);
}

// ---- Model messages -----------------------------------------------------------------------------------

void VEZIMenuRendererButton::_updateInfoText()
{
    // The name is the editor's label beside the outline, unless the picture shows it already as the
    // button's caption (or shows the text that replaced it there): one caption per button.
    const DVDButtonInterface buttons(*m_Project);
    m_InfoText = m_IsTextOnlyButton || buttons.getButtonDrawsNameAsCaption(m_ButtonOID)
                     ? QString()
                     : buttons.getButtonName(m_ButtonOID);
}

namespace {
enum ButtonProperty : int32_t {
    kPropButtonShape = 26,
    kPropJumpWhenActivated = 82,
    kPropName = 101,
    kPropSelectedState = 116,
    kPropInvisibleButton = 265,
    kPropButtonRect = 269,
    kPropButtonGroup = 270,
    kPropText = 352,
    kPropTextPosition = 354,
    kPropTextboxAllignment = 355,
    kPropTextIsPartOfHighlight = 484,
    kPropTextHighlightColorCode = 485,
    kPropButtonHighlightColorCode = 486,
    kPropButtonContentAsset = 487,
    kPropButtonNormalState = 492,
    kPropButtonSelectedState = 493,
    kPropButtonActivatedState = 494,
    kPropHasShadow = 495,
    kPropButtonContentAssetOffset = 503,
    kPropButtonRotation = 504,
    kPropHasTextShadow = 519,
};
constexpr int32_t kMessagePropertyChanged = 4;
} // namespace

void VEZIMenuRendererButton::_setupListeners()
{
    // An export renderer draws a still model: its buttons follow nothing.
    if (!m_Project || !m_MenuRenderer || m_MenuRenderer->getRenderingState() == 4 || m_Listening)
        return;
    m_Listening = MethodsFromInterfaceLayer(*m_Project)
                      .addDVDObserver(
                          m_observers,
                          [this](const Platform::Notification& n) {
                              const auto message =
                                  n.userInfo.value(QStringLiteral("DVDMessage")).value<DVDMessagePtr>();
                              dataObjectMessageHandler(message.get());
                          },
                          kMessagePropertyChanged, m_ButtonOID);
}

void VEZIMenuRendererButton::_closeListeners()
{
    if (!m_Listening)
        return;
    m_Listening = false;
    m_observers.clear();
}

// ---- Text alignment written back ----------------------------------------------------------------------

namespace {

// The paragraph alignment of a text position: a text object's text runs towards its alignment, text
// beside a button away from the button.
int textFieldAlignment(bool textObject, int32_t position)
{
    if (position == 2)
        return textObject ? kDVDAlignRight : kDVDAlignLeft;
    if (position == 3)
        return textObject ? kDVDAlignLeft : kDVDAlignRight;
    return kDVDAlignCenter;
}

// The text with the paragraph alignment over its whole length, every other attribute kept.
DVDStyledText withParagraphAlignment(const DVDStyledText& text, int alignment)
{
    DVDStyledText aligned = text;
    for (const DVDStyledText::Run& run : text.runs()) {
        QVariantMap attributes = run.attributes;
        attributes.insert(kDVDParagraphAlignmentAttribute, alignment);
        aligned.setAttributes(run.start, run.length, attributes);
    }
    return aligned;
}

} // namespace

void VEZIMenuRendererButton::textAlignmentChanged(DVDButtonInterface& buttons)
{
    const uint64_t b = m_ButtonOID;
    m_TextPositionID = buttons.getTextPosition(b);
    const DVDStyledText text = buttons.getButtonText(b);
    const int alignment = textFieldAlignment(m_IsTextOnlyButton, m_TextPositionID);
    bool aligned = true;
    for (const DVDStyledText::Run& run : text.runs())
        aligned = aligned && run.attributes.value(kDVDParagraphAlignmentAttribute, -1).toInt() == alignment;
    // Writing an already aligned text again would only add an undo step.
    if (!text.isEmpty() && !aligned)
        buttons.setButtonText(b, withParagraphAlignment(text, alignment));
    m_ButtonBoundsRect = fromQRect(buttons.getButtonBounds(b));
    if (m_IsTextOnlyButton && m_Project->isUndoing()) {
        _adjustTextObjectsBounds();
        _adjustTextLayer();
    } else if (m_IsTextOnlyButton) {
        // The model rectangle is anchored on the alignment point; its message moves the display.
        const float radius = float(m_ShadowInfo.radius);
        const QAVRect r = _calcTextRect();
        const QRectF text(std::floor(r.origin.x + radius), std::floor(r.origin.y + radius),
                          std::ceil(std::max(0.0f, r.size.width - 2 * radius)),
                          std::ceil(std::max(0.0f, r.size.height - 2 * radius)));
        qreal x = text.x();
        if (m_TextPositionID == 2)
            x = text.x() + text.width() - 8;
        else if (m_TextPositionID == 0 || m_TextPositionID == 1 || m_TextPositionID == 4)
            x = text.x() + text.width() / 2 - 4;
        buttons.setButtonRect(b, QRectF(x, text.y(), 8, text.height()));
    }
    _renderText();
    if (m_TextIsPartOfHighlight)
        m_MenuRenderer->compositeOverlay();
}

void VEZIMenuRendererButton::dataObjectMessageHandler(const DVDMessage* message)
{
    if (!m_Project || !m_MenuRenderer)
        return;
    const DVDButtonInterface buttons(*m_Project);
    // The button's object left the model: the renderer drops this button with the child message.
    if (!buttons.getObjectPtr(m_ButtonOID))
        return;
    if (m_MenuRenderer->isComplexNotificationInProgress()) {
        m_NeedsReRead = true;
    } else if (message && message->getMessageType() == kMessagePropertyChanged) {
        const uint64_t b = m_ButtonOID;
        // The editor's outline and the cursor over the button follow a change of its place or state.
        Aligner* const aligner = m_MenuRenderer->getAlignmentController();
        const auto tellBounds = [this, aligner] {
            if (aligner)
                aligner->alignedObjectChangedBounds(this);
        };
        switch (message->getPropertyNameNr()) {
        case kPropButtonShape: {
            // A new shape rebuilds the shape, mask and highlight bitmaps and asks the decoder for the
            // content again at the new mask's size; a playing menu starts again from its beginning.
            const bool playing = m_MenuRenderer->isPlaying();
            if (playing)
                m_MenuRenderer->stopPlayback();
            m_ShapeOID = buttons.getButtonShapeAsset(b);
            if (!m_IsLayeredMenu) {
                // The streaming layer shows through the old shape's mask: it goes before the mask does.
                _releaseMotionStream();
                _createShapeLayers();
                _adjustButtonTimes();
            }
            _calcShapeScale();
            m_MenuRenderer->compositeOverlay();
            if (playing)
                m_MenuRenderer->startPlayback();
            m_MenuRenderer->correctLoopPointIfNecessary();
            break;
        }
        case kPropName:
            if (buttons.getButtonDrawsNameAsCaption(b)) {
                // The name is the caption: drawn again, with the bounds it takes.
                m_InfoText.clear();
                _readTextFromDO(false);
                m_ButtonBoundsRect = fromQRect(buttons.getButtonBounds(b));
                _renderText();
                _adjustTextLayer();
                m_MenuRenderer->compositeOverlay();
            } else {
                // The name is the label drawn with the outline.
                _updateInfoText();
            }
            if (aligner)
                aligner->alignedObjectChangedName(this);
            break;
        case kPropJumpWhenActivated:
            // The outline's label is asked again for the button's new link.
            _updateInfoText();
            if (aligner)
                aligner->alignedObjectChangedName(this);
            break;
        case kPropSelectedState:
            _setSelected(buttons.isSelected(b));
            m_MenuRenderer->compositeOverlay();
            // A layered menu's picture shows the layers of the state each button is in.
            if (m_IsLayeredMenu)
                m_MenuRenderer->refreshPhotoShopLayer();
            if (aligner)
                aligner->alignedObjectChangedStatus(this);
            // A selected button's knobs take the cursor where the mouse rests.
            m_MenuRenderer->resetCursorRects();
            break;
        case kPropButtonNormalState:
        case kPropButtonSelectedState:
        case kPropButtonActivatedState:
            // The layers a button names for a state: the picture shows them when the button is seen
            // in that state (an unselected button shows its normal ones in every view).
            if (m_IsLayeredMenu)
                m_MenuRenderer->refreshPhotoShopLayer();
            break;
        case kPropInvisibleButton:
            m_Visible = buttons.isButtonInvisible(b);
            m_MenuRenderer->compositeOverlay();
            break;
        case kPropButtonGroup:
            m_ButtonGroup = buttons.getButtonGroup(b) & 0xFF;
            m_MenuRenderer->compositeOverlay();
            break;
        case kPropButtonRect: {
            const QAVRect rect = fromQRect(buttons.getButtonRect(b));
            const bool sizeChanged =
                rect.size.width != m_ShapeRect.size.width || rect.size.height != m_ShapeRect.size.height;
            m_ShapeRect = rect;
            _resizeShapeLayers(sizeChanged);
            m_ButtonBoundsRect = fromQRect(buttons.getButtonBounds(b));
            if (m_IsTextOnlyButton)
                _adjustTextObjectsBounds();
            _adjustTextLayer();
            // A new size rebuilds the shape and content bitmaps; a move only moves the layers. A live resize
            // only stretches them until the mouse goes up, and a size the edit field's typing gave rebuilds nothing.
            if (sizeChanged && !m_IsInLiveResize && !m_InTextDidChangeNotification && !m_IsLayeredMenu
                && !m_IsTextOnlyButton)
                _restartingPlaybackAround([&] { _setContentAsset(buttons.getButtonContentAsset(b)); });
            if (!m_IsTextOnlyButton)
                m_MenuRenderer->compositeOverlay();
            m_MenuRenderer->resetTooltipRects();
            tellBounds();
            m_MenuRenderer->resetCursorRects();
            break;
        }
        case kPropText: {
            _readTextFromDO(false);
            m_ButtonBoundsRect = fromQRect(buttons.getButtonBounds(b));
            if (m_IsTextOnlyButton)
                _adjustTextObjectsBounds();
            _renderText();
            _adjustTextLayer();
            if (!m_IsTextOnlyButton) {
                m_MenuRenderer->resetTooltipRects();
                if (m_TextIsPartOfHighlight)
                    m_MenuRenderer->compositeOverlay();
            }
            tellBounds();
            if (!m_InTextDidChangeNotification)
                m_MenuRenderer->resetCursorRects();
            m_MenuRenderer->correctLoopPointIfNecessary();
            break;
        }
        case kPropTextPosition: {
            const QPointF shift = buttons.getButtonTextPosition(b);
            m_TextShift = {float(shift.x()), float(shift.y())};
            _adjustTextLayer();
            m_ButtonBoundsRect = fromQRect(buttons.getButtonBounds(b));
            if (m_IsTextOnlyButton)
                _adjustTextObjectsBounds();
            if (m_TextIsPartOfHighlight)
                m_MenuRenderer->compositeOverlay();
            m_MenuRenderer->resetTooltipRects();
            tellBounds();
            m_MenuRenderer->resetCursorRects();
            break;
        }
        case kPropTextboxAllignment:
        {
            DVDButtonInterface writer(*m_Project);
            textAlignmentChanged(writer);
        }
            m_MenuRenderer->resetTooltipRects();
            tellBounds();
            m_MenuRenderer->resetCursorRects();
            break;
        case kPropTextIsPartOfHighlight:
            m_TextIsPartOfHighlight = buttons.getIsTextPartOfHighlight(b);
            m_ButtonBoundsRect = fromQRect(buttons.getButtonBounds(b));
            m_MenuRenderer->resetTooltipRects();
            tellBounds();
            m_MenuRenderer->compositeOverlay();
            break;
        case kPropTextHighlightColorCode:
            m_TextHighlightColorCode = buttons.getTextHighlightColorCode(b);
            _redrawTextHighlightImage();
            m_MenuRenderer->compositeOverlay();
            break;
        case kPropButtonHighlightColorCode:
            m_ButtonHighlightColorCode = buttons.getButtonHighlightColorCode(b);
            _redrawHighlightImage();
            m_MenuRenderer->compositeOverlay();
            break;
        case kPropButtonContentAsset:
            _restartingPlaybackAround([&] { _setContentAsset(buttons.getButtonContentAsset(b)); });
            m_MenuRenderer->correctLoopPointIfNecessary();
            break;
        case kPropHasShadow:
            m_ShapeHasShadow = buttons.getButtonHasShadow(b);
            _renderShapeShadowForCurrentButtonSize();
            break;
        case kPropButtonContentAssetOffset: {
            const QPointF offset = buttons.getButtonContentAssetOffset(b);
            m_CurrentImageOffset = {float(offset.x()), float(offset.y())};
            _offsetContentImage();
            break;
        }
        case kPropButtonRotation:
            _readFromDO();
            _setShapeLayerRotation(m_Rotation);
            _renderText();
            break;
        case kPropHasTextShadow:
            m_TextHasShadow = buttons.getButtonHasTextShadow(b);
            _renderText();
            _adjustTextLayer();
            break;
        default:
            _motionPropertyChanged(message->getPropertyNameNr());
            break;
        }
    }
    if (!m_MenuRenderer->suspendRefresh())
        m_MenuRenderer->render();
}

// ---- Motion content: the pixel scale the stream is sized by --------------------------------------------

VEZISize VEZIMenuRendererButton::_contentPixelScale() const
{
    ProjectPixelScaleSource source(*m_Project);
    return DVDPixelScaleTransform::scalingForObject(m_ContentOID, m_MenuRenderer->menu(), &source);
}

// The menu renderer's picture of one model button: a normal DVD button, a text object or a drop zone.
// It reads its data from the model by object id, builds and owns its layers in the menu's layer-engine
// stack and the bitmaps those layers show: the shape (a bitmap shape drawn from its asset, or a
// layer-engine patch), the content image from an asset laid out to cover the shape, the shape's drop
// shadow and the hidden selection layer that anchors the button's place in the stack.
//
// Stack order of one button, bottom to top: shape shadow, streaming video, content, shape, text
// shadow, text image, selection.
//
// Geometry is in menu pixels, y down. Bitmaps are QImages over the button's own memory (32-bit
// premultiplied ARGB, zero-filled when made); their rows run y down as well and the layers read them
// top row first, so menu rectangles are drawn into them unflipped. Rotations are in turns. Main thread only; changes to the shadow, the
// layout and the bounds hold the renderer's lock.
#pragma once

#include "Runtime/NotificationCenter.h"
#include "VEZIMenuRenderer.h"

#include "DVDUtils/Preview/VEZIPreviewEditorServices.h"
#include "DVDUtils/Rendering/VEZICustomLayoutManager.h"
#include "DataObjects/DVDStyledTextProperty.h"
#include "Graphics/GraphicsContext.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <memory>
#include <vector>

class DVDButtonInterface;
class DVDMessage;
class QAVXNSTextView;
class QPainter;
class QTextDocument;
class VEZIMenuGesture;
class VEZICompositeDrawing;
class VEZISubpictureOverlayManager;
struct VEZIMenuEvent;
struct VEZIMenuRendererButtonGestures;
class VEZIMenuButtonResizeGesture;
class QAVZephronShapeMaskImage;
class SXStackHandleClass;
class VEZIMenuRendererLayer;

class VEZIMenuRendererButton : public VEZIAlignedObject {
public:
    enum SelectionType : int32_t { kSelectionButton = 1, kSelectionTextObject = 2, kSelectionDropZone = 3 };
    enum ShapeClass : int32_t { kShapeAssetClassID = 57, kPatchAssetClassID = 60 };

    // The content image as its layer shows it.
    struct QAVMRB_ImageLayer_ {
        QImage mRef; // over mMemory
        std::vector<uint32_t> mMemory;
        int32_t mColorBytesPerRow = 0;
        VEZISize mSize;
        std::unique_ptr<VEZIMenuRendererLayer> mLayer;
    };

    // Reads the button and builds its layers just under the renderer's overlay layer.
    static std::unique_ptr<VEZIMenuRendererButton> initWithOID(uint64_t oid, DVDProject* project,
                                                               VEZIMenuRenderer* renderer, const ShadowInfo& shadow);
    ~VEZIMenuRendererButton() override;
    VEZIMenuRendererButton(const VEZIMenuRendererButton&) = delete;
    VEZIMenuRendererButton& operator=(const VEZIMenuRendererButton&) = delete;

    uint64_t getOID() const { return m_ButtonOID; }
    uint64_t oid() const { return m_ButtonOID; }
    int32_t selectionType() const override;
    bool isDVDButton() const { return !m_IsTextOnlyButton && !m_IsDropZoneButton; }
    bool isTextOnly() const { return m_IsTextOnlyButton; }
    bool isDropZone() const { return m_IsDropZoneButton; }
    bool isPatchBased() const { return m_IsPatchBasedButton; }
    bool isSelected() const override { return m_Selected; }
    bool isActivated() const { return m_Activated; }
    void forceOff();
    void forceSelected();
    void forceActivated();
    SXStackHandleClass* getStackHandle() const { return mStackHandle; }

    // ---- Called by the renderer ----
    void setMenuRenderingState(int32_t state);
    void setBackgroundLayersVisible(bool visible);
    void setOutlineVisible(bool visible) { m_OutlineVisible = visible; }
    bool outlineIsVisible() const override { return m_OutlineVisible; }
    void setShadowInfo(const ShadowInfo& shadow);
    void menuAspectRatioChanged();
    // Reads the text of that disc language and renders it.
    void switchToLanguage(uint32_t languageIndex);
    // Moves the button's layers so that its selection layer is at the index (−1 or any index outside the
    // stack: on top) and every other layer of it directly beneath, in the button's order.
    void insertBehindLayerIndex(int32_t index);
    int32_t getButtonTopMostLayer() const;
    int32_t getButtonBottomMostLayer() const;
    void reReadButton();
    void setNeedsReRead() { m_NeedsReRead = true; }
    bool needsReRead() const { return m_NeedsReRead; }

    // ---- Model messages ----
    // Follows a property change of the model button: updates what the property affects and has the
    // renderer render unless its refresh is suspended. During a complex change it only notes that the
    // button must be read again. Messages about another object, or after the button's object left the
    // model, change nothing.
    void dataObjectMessageHandler(const DVDMessage* message);

    // ---- Editor geometry ----
    QAVRect rect() const { return m_ButtonBoundsRect; }
    // Where the text's bitmap lies on the menu: the text box grown by the shadow radius, whole pixels.
    QAVRect textArea() const { return _calcTextRect(); }
    // The text area the editor's cursor areas use: none, a button's text is moved and opened in place
    // like the rest of the button, so the pointer over it keeps the renderer's cursor.
    static QAVRect textRect() { return {}; }
    void setRect(const QAVRect& rect);
    void moveBy(const VEZISize& delta);
    QString getButtonDescription() const override { return m_InfoText; }
    QRectF alignedFrame() const override
    {
        return {m_ButtonBoundsRect.origin.x, m_ButtonBoundsRect.origin.y, m_ButtonBoundsRect.size.width,
                m_ButtonBoundsRect.size.height};
    }

    // ---- What the button shows ----
    QAVRect shapeRect() const { return m_ShapeRect; }
    QAVRect maskRect() const { return m_MaskRect; }
    VEZISize shapeSize() const { return m_ShapeSize; }
    float shapeAspectRatio() const { return m_ShapeAspectRatio; }
    VEZIPoint shadowOffsetVector() const { return m_ShadowOffsetVector; }
    float rotation() const { return m_Rotation; }
    uint64_t shapeOID() const { return m_ShapeOID; }
    uint64_t contentOID() const { return m_ContentOID; }
    VEZIMenuRendererLayer* selectionLayer() const { return m_SelectionLayer.get(); }
    VEZIMenuRendererLayer* shapeLayer() const { return m_ShapeLayer.get(); }
    VEZIMenuRendererLayer* contentLayer() const { return mImageWithMaskLayer.mLayer.get(); }
    VEZIMenuRendererLayer* shadowLayer() const { return m_ShapeShadowLayer.get(); }
    const QImage& shapeImage() const { return m_ShapeImage; }
    const QImage& contentImage() const { return mImageWithMaskLayer.mRef; }
    const QImage& shadowImage() const { return m_ShapeShadowImage; }
    const DVDStyledText& text() const { return m_Text; }
    bool hasTextToDraw() const { return m_HasTextToDraw; }
    VEZIMenuRendererLayer* textImageLayer() const { return m_TextImageLayer.get(); }
    VEZIMenuRendererLayer* textShadowLayer() const { return m_TextShadowLayer.get(); }
    const QImage& textImage() const { return m_TextImage; }
    const QImage& textShadowImage() const { return m_TextShadowImage; }
    // The button's layers bottom to top (those it has).
    std::vector<VEZIMenuRendererLayer*> layers() const;

    // ---- The arithmetic, for its readers ----
    // Where the shape's visible area lies on the menu: the mask rectangle scaled by shape rectangle ÷
    // shape size and moved to the shape rectangle.
    static QAVRect scaledMaskRect(const QAVRect& shapeRect, const VEZISize& shapeSize, const QAVRect& mask);
    // A content image's size shrunk (never grown) to the menu, keeping its aspect: a relatively wider
    // image is limited to the menu's height, a relatively taller one to its width.
    static VEZISize shrinkToMenu(VEZISize image, VEZISize menu);
    // The content layout in units of the layer's size (x, y, width, height) for an image whose
    // extents relative to the area are xr and yr, at the offset (each −1 … +1).
    static QAVRect contentLayout(float xr, float yr, const VEZIPoint& offset);
    // The shadow's displacement for a distance and a direction in turns.
    static VEZIPoint shadowOffsetVector(float offset, float angleTurns);
    // The text rectangle (see textArea) for a text of the size: a text object places it in its bounds by
    // the alignment (2 right, 3 left, else centred); a button beside its shape rectangle by the position
    // (0 below, 1 above, 2 right, 3 left, 4 centred on it) moved by the shift. A size below 1 (or not
    // a number) counts as 3; an origin left of or above the menu is pinned to 0.
    static QAVRect calcTextRect(VEZISize textSize, bool textObject, int32_t position, const QAVRect& bounds,
                                const QAVRect& shapeRect, const VEZIPoint& shift, float radius);
    // Draws the styled text into the bitmap: scaled by the factor in both directions, laid out in the
    // box (in scaled units) through the layout manager.
    static void drawStyledText(QImage& bitmap, const DVDStyledText& text, const QRectF& box, float scale,
                               const VEZICustomLayoutManager& layoutManager);
    // Draws a model image into a bitmap through the 2D graphics with the given compositing.
    static void drawImageInto(QImage& bitmap, const std::shared_ptr<Platform::Image>& image,
                              const QRectF& destination, Platform::CompositingOperation operation);

private:
    VEZIMenuRendererButton() = default;

    void _readFromDO();
    void _updateInfoText();
    void _setContentAsset(uint64_t assetOID);
    void _createShapeLayers();
    void _deleteShapeLayers();
    void _createThumbnailImageFromAsset(uint64_t assetOID);
    void _releaseContentImage();
    void _refreshThumbnailImageWithTime(uint64_t time);
    void _offsetContentImage();
    void _calcShapeScale();
    void _calcShadowOffsetVector();
    void _renderShapeShadowForCurrentButtonSize();
    void _releaseShapeShadow();
    void _setShapeLayerRotation(float turns);
    void _resizeShapeLayers(bool sizeChanged);
    void _setSelected(bool selected);
    VEZISize _calcMaskToShapeScale() const;
    QAVRect _scaledMaskRect() const { return scaledMaskRect(m_ShapeRect, m_ShapeSize, m_MaskRect); }
    // Makes a layer over the image at the index in the rectangle (the caller keeps the pixels).
    std::unique_ptr<VEZIMenuRendererLayer> makeImageLayer(const QImage& image, int32_t index, const QAVRect& rect,
                                                          const QString& patchFile);
    void applyContentVisibility();

    void _setupListeners();
    // A shape's file was replaced: the button that shows it reads it again and the menu is drawn.
    void _shapeUpdatedHandler(const Platform::Notification& notification);
    void _closeListeners();

    // ---- Text ----
    void _readTextFromDO(bool editing);
    VEZISize _calcTextSize() const;
    QAVRect _calcTextRect() const;
    void _adjustTextObjectsBounds();
    void _renderText();
    void _adjustTextLayer();
    void _setTextLayerRotation(float turns);
    void _releaseTextLayers();

    DVDProject* m_Project = nullptr;
    uint64_t m_ButtonOID = 0;
    VEZIMenuRenderer* m_MenuRenderer = nullptr;
    SXStackHandleClass* mStackHandle = nullptr;

    bool m_IsTextOnlyButton = false;
    bool m_IsDropZoneButton = false;
    bool m_IsPatchBasedButton = false;
    bool m_IsLayeredMenu = false;
    bool m_MotionButton = false;
    bool m_HasMotionContent = false;
    bool m_Visible = false; // the model's invisible flag itself
    bool m_Selected = false;
    bool m_Activated = false;
    bool m_OutlineVisible = true;
    bool m_NeedsReRead = false;
    bool m_Listening = false;
    int32_t m_renderingState = 0;
    uint32_t m_LanguageIndex = 0;

    QAVRect m_ShapeRect;
    QAVRect m_ButtonBoundsRect;
    QAVRect m_MaskRect;
    VEZISize m_ShapeSize;
    float m_ShapeAspectRatio = 1;
    VEZIPoint m_CurrentImageOffset;
    float m_Rotation = 0;
    uint32_t m_ButtonGroup = 0;
    int32_t m_ButtonHighlightColorCode = 0;
    int32_t m_TextHighlightColorCode = 0;
    bool m_TextIsPartOfHighlight = false;

    uint64_t m_ShapeOID = 0;
    uint64_t m_ContentOID = 0;
    QString m_PatchFile;
    std::unique_ptr<QAVZephronShapeMaskImage> mShapeMaskImage;
    QImage m_ShapeImage;
    std::vector<uint32_t> m_ShapeImageMemory;
    int32_t m_ShapeColorBytesPerRow = 0;
    QImage m_HighlightImage;
    std::vector<uint32_t> m_HighlightImageMemory;
    QAVMRB_ImageLayer_ mImageWithMaskLayer;

    ShadowInfo m_ShadowInfo;
    VEZIPoint m_ShadowOffsetVector;
    bool m_ShapeHasShadow = false;
    bool m_TextHasShadow = false;
    std::unique_ptr<VEZIMenuRendererLayer> m_ShapeShadowLayer;
    std::vector<uint32_t> m_ShapeShadowMemory;
    QImage m_ShapeShadowImage;
    VEZISize m_ShapeShadowSize;
    int32_t m_ShapeShadowBytesPerRow = 0;

    std::unique_ptr<VEZIMenuRendererLayer> m_SelectionLayer;
    std::unique_ptr<VEZIMenuRendererLayer> m_ShapeLayer;
    std::unique_ptr<VEZIMenuRendererLayer> m_StreamingMediaLayer;
    std::unique_ptr<VEZIMenuRendererLayer> m_TextImageLayer;
    std::unique_ptr<VEZIMenuRendererLayer> m_TextShadowLayer;

    QString m_InfoText;

    DVDStyledText m_Text;
    bool m_HasTextToDraw = false;
    int32_t m_TextPositionID = 0;
    VEZIPoint m_TextShift;
    std::vector<uint32_t> m_TextImageMemory;
    QImage m_TextImage;
    VEZISize m_TextImageSize;
    int32_t m_TextImageBytesPerRow = 0;
    std::vector<uint32_t> m_TextShadowMemory;
    QImage m_TextShadowImage;
    VEZICustomLayoutManager m_TextLayoutManager;
public:
    // ---- Editing in the view ----
    // Takes a press or release that hits the button (false when it does not).
    bool processMouse(const QPointF& point, bool mouseDown, const VEZIMenuEvent& event);
    // The bounds grown by 3 pixels, and a selected button's handles on them.
    bool pointInButton(const QPointF& point) const;
    // Handle 1 to 8 under the point, 0 for none: the alignment controller's outline when there is one
    // (a text object has no handles then), else the squares on the rectangle.
    int32_t isOnResizeHandle(const QPointF& point, const QAVRect& rect) const;
    // The handle square 1 to 8 (reading order: corners 1, 3, 6, 8; edges 2, 4, 5, 7) of the rectangle
    // under the point, 0 for none.
    static int32_t handleSquareAt(const QPointF& point, const QAVRect& rect);
    static QPointF selectionHandleLocation(int32_t handle, const QAVRect& rect);
    // Navigation socket 1 up, 2 down, 3 left, 4 right under the point, 0 for none.
    int32_t getNavigationSocketFromPoint(const QPointF& point) const;
    float _constrainedAspectRatio() const;
    void setLiveResize(bool live);
    bool isInLiveResize() const { return m_IsInLiveResize; }
    void setColor(const QColor& color);
    void setFont(const QFont& font);

    // ---- Highlight pictures and the overlay ----
    // The tag of a highlight colour code (red 255, green 0, blue 6, 4, 2, 8 for 0 to 3); none otherwise.
    static std::optional<QColor> highlightTagColor(int32_t colorCode);
    void renderIntoOverlayContext(QPainter* context, bool ignoreSelectSetting, VEZISubpictureOverlayManager* overlayManager);
    // The bounds with y up, for a selected button; empty otherwise.
    QAVRect getHighlightRect() const;
    const QImage& highlightImage() const { return m_HighlightImage; }
    const QImage& textHighlightImage() const { return m_TextHighlightImage; }
    void _redrawHighlightImage();
    void _redrawTextHighlightImage();

    // ---- In-place text editing ----
    QAVXNSTextView* beginTextEditSessionWithSelection(bool selectAll);
    bool endTextEditSession();
    // Closes the field without writing anything to the model (the button is leaving).
    void abandonTextEditSession();
    QAVXNSTextView* currentEditor() const;
    void controlTextDidChange();
    void handleEnterKey();

private:
    friend struct VEZIMenuRendererButtonGestures;
    friend class VEZIMenuButtonResizeGesture;
    class EditDelegate;
    void _mouseDown(const VEZIMenuEvent& event);
    bool _processAltKeyOnMouseDown(const VEZIMenuEvent& event, const QPointF& point, int32_t handle);
    void _handleTextMouseDown(const VEZIMenuEvent& event);
    void _handleTextMouseUp(const VEZIMenuEvent& event);
    void _moveOnFirstDrag(const VEZIMenuEvent& press, const VEZIMenuEvent& drag);
    void _click(const VEZIMenuEvent& press);
    void _resizeTo(int32_t handle, const QPointF& point, const VEZIMenuEvent& event,
                   VEZIMenuButtonResizeGesture& resize);
    Qt::Alignment _setupTextFieldAlignment();
    void _adjustEditField(const QAVRect& textRect);
    QVariantMap _getScaledButtonTextAttributes() const;
    // An empty field types in the button's text attributes.
    void _setEditFieldTypingAttributes();
    QAVRect fromModelBounds() const;

    bool m_IsInLiveResize = false;
    QImage m_TextHighlightImage;
    std::vector<uint32_t> m_TextHighlightImageMemory;
    // Shared pointers: their owners go with the button, whose other parts never see these classes.
    std::shared_ptr<QTextDocument> m_EditDocument;
    std::shared_ptr<QAVXNSTextView> m_EditField;
    std::shared_ptr<EditDelegate> m_EditDelegate;
    bool m_InTextDidChangeNotification = false;

public:
    // ---- Text alignment written back to the model ----
    // A new text position: the text's paragraph alignment follows it in the model, and a text object's
    // model rectangle is anchored on the alignment point (not while undoing).
    void textAlignmentChanged(DVDButtonInterface& buttons);

    // ---- The editor's drop highlight ----
    // An outline over the button's bounds from the renderer's alignment controller; none without one.
    void showDropHighlight(bool visible);
    bool isDropHighlightShown() const { return m_OverlayHighlightObject != nullptr; }

private:
    // The resize handle under the point: the alignment controller's answer when the renderer has one.
    int32_t _resizeHandleAt(const QPointF& point) const;
    std::shared_ptr<VEZICompositeDrawing> m_OverlayHighlightObject;

public:
    // ---- Motion content (VEZIMenuRendererButtonMotion.cpp) ----
    // A motion button whose content is a video asks the renderer for a decoded stream of it sized for
    // the button; once the renderer's decoder has configured the stream the button shows it in a
    // streaming layer, masked like the content layer, while the menu plays. Times are 27 MHz counts.
    void setLoopDuration(uint64_t duration);
    void startPlayback(uint64_t time);
    void stopPlayback();
    void setThumbnailFrame(uint64_t time);
    void scrubbingSessionStarted();
    void scrubbingSessionEnded();
    // The stream's configuration, handed on by the streaming client while the renderer starts its decoder.
    void streamReady(const _StreamConfig& config);
    // Takes the stream's newest frame (also from the decoder's thread, under the renderer's lock).
    void refresh();
    bool isMotionButton() const { return m_MotionButton; }
    bool hasMotionContent() const { return m_HasMotionContent; }
    bool isInScrubbingSession() const { return m_IsInScrubbingSession; }
    VEZIMenuRendererLayer* streamingLayer() const { return m_StreamingMediaLayer.get(); }
    // The stream asked of the renderer, if any, and the size it is decoded at.
    const std::shared_ptr<VEZIMenuRendererStreamingClient>& streamingClient() const { return m_StreamingClient; }
    VEZISize streamImageSize() const { return m_StreamImageSize; }
    // The virtual asset the stream plays (the content repeated from the start frame), kept while streamed.
    const std::shared_ptr<DVDVideoAsset>& streamedAsset() const { return m_StreamingVirtualVideoAsset; }

private:
    class StreamTarget;
    void _adjustButtonTimes();
    void _releaseMotionStream();
    // Follows the model's motion flag and start frame; false for any other property.
    bool _motionPropertyChanged(int32_t property);
    // Runs the change with the renderer's playback stopped, and starts playback again at the time it had
    // when it was playing (a stream may only be asked for or given back while the decoder stands).
    void _restartingPlaybackAround(const std::function<void()>& change);
    // The content asset's pixel scale in the renderer's menu.
    VEZISize _contentPixelScale() const;

    std::shared_ptr<DVDVideoAsset> m_StreamingVirtualVideoAsset;
    std::shared_ptr<VEZIMenuRendererStreamingClient> m_StreamingClient;
    std::shared_ptr<StreamTarget> m_StreamTarget;
    uint64_t m_LoopDuration = 0;
    bool m_IsInScrubbingSession = false;
    VEZISize m_StreamImageSize;
    Platform::ObserverGroup m_observers{this};
    // The shape-updated notification (a shared shape's file replaced), for the life of the button.
    Platform::ObserverGroup m_shapeObservers{this};
};

// The facade the viewer and the subtitle editor hold: it makes a VEZISubtitleEditorCompositor, owns
// it and forwards to it, reporting a missing compositor (see QAVRenderer). A group of menu-editing
// operations (z-order, grid, keys and plain mouse input, text editing in place) is answered here and
// never reaches the compositor; the canvas view sends its mouse input to the compositor itself.
//
//   QAVPreviewRenderer preview(canvas);
//   preview.setProject(project);
//   preview.setOID(trackID);
#pragma once

#include "DVDUtils/Rendering/QAVRenderer.h"
#include "DataObjects/DVDObjectID.h"

#include <QPointF>
#include <QRectF>
#include <qnamespace.h>

#include <memory>
#include <vector>

class QKeyEvent;
class QMouseEvent;
class QObject;
class VEZIAlignmentController;
class VEZIPreviewDelegate;
class VEZISubtitleEditorCompositor;
class VEZISubtitleEditorSPButtonObject;

class QAVPreviewRenderer : public QAVRenderer {
public:
    // Editor mode: a compositor without canvas or decoder.
    QAVPreviewRenderer();
    // Viewer mode on the canvas, with the compositor's own decoder.
    explicit QAVPreviewRenderer(QAVRenderCanvas* canvas);
    ~QAVPreviewRenderer() override;

    VEZISubtitleEditorCompositor* compositor() const;

    // ---- Playback ----
    bool isAtEndOfStream();
    bool isPlaying();
    void setSpeed(float speed);
    int32_t playbackState();
    bool setCurrentTime(uint64_t time, uint64_t endTime);
    bool setEndTime(uint64_t time);
    uint64_t endTime();
    bool setCurrentTime(uint64_t time);
    uint64_t currentTime();
    void pause();
    void stop();
    void play();
    int32_t getState();
    void setEndSCR(uint64_t time);
    int32_t playFromSCR(uint64_t time);
    int32_t playFromSCR(uint64_t time, uint64_t end);

    // ---- Editing ----
    std::vector<VEZISubtitleEditorSPButtonObject*> getSelection();
    QRectF calcSelectionRect();
    void moveSelectionBy(double dx, double dy);
    void sendSelectionToBack();
    void sendSelectionToFront();
    void sendSelectionForward();
    void sendSelectionBackward();
    void dragSelection(QPointF start);
    bool duplicateSelection(bool withOffset);
    bool duplicateSelectionWithOffset(QPointF offset);
    void deleteSelection();
    void selectionChanged();
    void selectAllButtons();
    void deselectAllButtons();
    bool hasSelection();
    void keyDown(QKeyEvent* event);
    void keyUp(QKeyEvent* event);
    void mouseDown(QPointF point, QMouseEvent* event);
    void mouseUp(QPointF point, QMouseEvent* event);
    void processMouse(QPointF point, bool down, Qt::KeyboardModifiers modifiers, int clickCount = 1,
                      const QMouseEvent* event = nullptr);
    void flagsChanged(Qt::KeyboardModifiers modifiers);
    DVDOID buttonHit(QPointF point);
    void convertButton(DVDOID button);
    void setKeyButtonOID(DVDOID button);
    DVDOID keyButtonOID();
    void broadcastPreviewButtonClick(DVDOID button);
    void buttonNavigationDragWithEvent(QPointF start, DVDOID button, int32_t socket);
    void resetCursorRects();
    void resetTooltipRects();
    const std::vector<std::unique_ptr<VEZISubtitleEditorSPButtonObject>>* getContents();
    VEZIAlignmentController* getAlignmentController();
    void setAlignmentController(std::shared_ptr<VEZIAlignmentController> controller);
    QPointF alignCoordinateToGrid(QPointF point);
    bool isGridActive();
    void setGridActive(bool active);
    QObject* getTextLayoutManager();
    void controlTextDidChange(QObject* notification);
    bool beginTextEditSession(QObject* object);
    bool endCurrentTextEditSession();
    bool endTextEditSession();

    // ---- The preview's own ----
    void setOID(DVDOID oid);
    void setOID(DVDOID oid, uint8_t languageIndex);
    DVDOID track();
    int32_t updateVideoBounds();
    bool streamChanged(DVDOID stream);
    int32_t setPreferredAngle(int32_t angle);
    int32_t setPreferredAudioStream(int32_t stream);
    int32_t setPreferredSubPictureStream(int32_t stream);
    int32_t setPreferredAngle(int32_t angle, int32_t audioStream, int32_t subPictureStream);
    void setSquarePixel(bool square);
    int32_t getSimulationDisplayMode();
    void setSimulationDisplayMode(int32_t mode);
    void setBackgroundAsset(DVDOID asset);
    void setBackgroundAssetStartFrame(uint64_t position);
    DVDOID getSubtitleClip();
    DVDOID getSubtitleProperty();
    void setSubtitleProperty(DVDOID subtitle);
    void hideSubtitleStream(bool hide);
    VEZIPreviewDelegate* delegate();
    void setDelegate(VEZIPreviewDelegate* delegate);
    void processFrame(uint64_t time);
    DVDOID getMenuHighlightInfoID();
    void handleEnterKey();
    void selectAdjacentSubtitleClip(bool next);
    void setButtonSelect(uint64_t button) override;
    void setButtonActive(uint64_t button) override;
    void setColor(const QColor& color) override;
    void setFont(const QFont& font) override;

protected:
    const char* sourceName() const override { return "Tarnel/DVDUtils/Preview/QAVPreviewRenderer"; }

private:
    void _createImpl(QAVRenderCanvas* canvas, bool withCanvas);
    void _clear();
};

// The facade the menu editor and the simulator hold: it makes a VEZIMenuRenderer, owns it and
// forwards to it, reporting a missing renderer (see QAVRenderer). The menu comes with setMenu;
// setProject reaches the renderer and changes nothing there.
//
// The operations the menu renderer does not offer (playback control, editing of its buttons, drop
// highlights, button thumbnails, video streams of buttons) are reported through the assertion log
// whenever they are called and answer zero.
//
//   QAVMenuRenderer menus(canvas);
//   menus.setRenderingState(3);
//   menus.setMenu(menuID, project);
#pragma once

#include "DVDUtils/Rendering/QAVRenderer.h"

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <qnamespace.h>

#include <memory>
#include <vector>

class QKeyEvent;
class QMouseEvent;
class QObject;
class SXStackHandleClass;
class VEZIMenuRenderer;
class VEZIMenuRendererButton;

class QAVMenuRenderer : public QAVRenderer {
public:
    QAVMenuRenderer();
    explicit QAVMenuRenderer(QAVRenderCanvas* canvas);
    ~QAVMenuRenderer() override;

    VEZIMenuRenderer* menuRenderer() const;

    // Forwarded as it is.
    void setMenu(uint64_t menu, DVDProject* project);
    bool isAtEndOfStream();
    bool isPlaying();
    uint64_t currentTime();
    void setMenu(uint64_t menu, DVDProject* project, uint32_t languageIndex);
    void setMenu(uint64_t menu, DVDProject* project, uint32_t languageIndex, uint64_t defaultButton);
    uint64_t menu();
    uint32_t getMenuLanguageIndex();
    uint64_t menuHighlightInfoID();
    bool isLayeredMenu();
    SXStackHandleClass* getStackHandleClass();
    uint32_t getMaxLayerIndex();
    uint32_t getMinLayerIndex();
    void activate();
    void deactivate();
    bool isComplexNotificationInProgress();
    void setKeyButtonOID(uint64_t button);
    uint64_t keyButtonOID();
    const std::vector<std::unique_ptr<VEZIMenuRendererButton>>* getContents();

    // ---- Not offered by the menu renderer ----
    void setSpeed(float speed);
    int32_t playbackState();
    bool setCurrentTime(uint64_t time, uint64_t endTime);
    bool setEndTime(uint64_t time);
    uint64_t endTime();
    bool setCurrentTime(uint64_t time);
    void pause();
    void stop();
    void play();
    void startPlayback();
    void stopPlayback();
    void startPlaybackWithTime(uint64_t time);
    void pausePlaybackWithTime(uint64_t time);
    std::vector<uint64_t> getSelection();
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
    void processMouse(QPointF point, bool down, Qt::KeyboardModifiers modifiers, int clickCount);
    void flagsChanged(Qt::KeyboardModifiers modifiers);
    uint64_t buttonHit(QPointF point);
    void convertButton(uint64_t button);
    void broadcastPreviewButtonClick(uint64_t button);
    void buttonNavigationDragWithEvent(QPointF start, uint64_t button, int32_t socket);
    void resetCursorRects();
    void resetTooltipRects();
    QObject* getAlignmentController();
    void setAlignmentController(QObject* controller);
    QPointF alignCoordinateToGrid(QPointF point);
    bool isGridActive();
    void setGridActive(bool active);
    QObject* getTextLayoutManager();
    void controlTextDidChange(QObject* notification);
    bool beginTextEditSession(QObject* object);
    bool endCurrentTextEditSession();
    bool endTextEditSession();
    QImage exportThumbnailImageWithSize(QSize size);
    QImage exportButtonThumbnailImage(uint64_t button, QSize size);
    QObject* getPreviewController();
    void setPreviewController(QObject* controller);
    void showDropHighlight(bool visible);
    void showDropHighlightByOID(uint64_t oid, bool visible);
    void dropHighlightReset();
    void refreshPhotoShopLayer();
    QObject* addVideoStream(const _StreamConfig* stream, QSize imageSize, bool useOriginal, int32_t pixelFormat, int32_t displayMode, uint64_t button);
    void removeVideoStream(QObject* streamed);
    MSDPipelineAdapter* multiStreamDecoder();

protected:
    const char* sourceName() const override { return "Tarnel/DVDUtils/MenuRenderer/QAVMenuRenderer"; }

private:
    void _createImpl(QAVRenderCanvas* canvas);
    void _clear();
    // An operation the menu renderer does not offer: always reported.
    void notOffered(const char* function, int line) const;
};

// The facade the menu editor and the simulator hold: it makes a VEZIMenuRenderer, owns it and
// forwards to it, reporting a missing renderer (see QAVRenderer). The menu comes with setMenu;
// setProject reaches the renderer and changes nothing there. Playback, editing, the preview
// controller, layered-menu refresh, the video streams of buttons and the thumbnails of the menu and of
// one button go straight to the renderer.
//
//   QAVMenuRenderer menus(canvas);
//   menus.setRenderingState(3);
//   menus.setMenu(menuID, project);
#pragma once

#include "DVDUtils/Rendering/QAVRenderer.h"

#include "CoreUtils/QAVScalingUtilities.h"

#include <QImage>
#include <QPointF>
#include <QSize>
#include <qnamespace.h>

#include <memory>
#include <vector>

class QKeyEvent;
class QMouseEvent;
class QObject;
class Aligner;
class VEZICustomLayoutManager;
class SXStackHandleClass;
class DVDVideoAsset;
class VEZIMenuPreviewController;
class VEZIMenuRenderer;
class VEZIMenuRendererButton;
class VEZIMenuRendererStreamClient;
class VEZIMenuRendererStreamingClient;
struct VEZIMenuEvent;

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

    // Playback.
    void setSpeed(float speed);
    int32_t playbackState();
    bool setCurrentTime(uint64_t time, uint64_t endTime);
    bool setEndTime(uint64_t time);
    uint64_t endTime();
    bool setCurrentTime(uint64_t time);
    void pause();
    void stop();
    void play();
    // False when the menu's decoder could not start (playback is stopped again).
    bool startPlayback();
    void stopPlayback();
    bool startPlaybackWithTime(uint64_t time);
    void pausePlaybackWithTime(uint64_t time);

    // Editing in the view.
    std::vector<VEZIMenuRendererButton*> getSelection();
    QAVRect calcSelectionRect();
    void moveSelectionBy(float dx, float dy);
    void sendSelectionToBack();
    void sendSelectionToFront();
    void sendSelectionForward();
    void sendSelectionBackward();
    void dragSelection(const VEZIMenuEvent& mouseDown);
    bool duplicateSelection(bool withOffset);
    bool duplicateSelectionWithOffset(QPointF offset);
    void deleteSelection();
    void selectionChanged();
    void selectAllButtons();
    void deselectAllButtons();
    bool hasSelection();
    void keyDown(QKeyEvent* event);
    void keyUp(QKeyEvent* event);
    bool processMouse(const QPointF& point, bool down, const VEZIMenuEvent& event);
    void flagsChanged(Qt::KeyboardModifiers modifiers);
    uint64_t buttonHit(QPointF point);
    void convertButton(uint64_t button);
    void broadcastPreviewButtonClick(uint64_t button);
    void buttonNavigationDragWithEvent(const VEZIMenuEvent& mouseDown, uint64_t button, int32_t socket);
    void resetCursorRects();
    void resetTooltipRects();
    VEZIPoint alignCoordinateToGrid(const VEZIPoint& point);
    bool isGridActive();
    void setGridActive(bool active);
    bool beginTextEditSession(VEZIMenuRendererButton* object);
    bool endCurrentTextEditSession();
    bool endTextEditSession();

    // The simulator's controller, layered menus and the video streams of buttons.
    void setPreviewController(VEZIMenuPreviewController* controller);
    void refreshPhotoShopLayer();
    std::shared_ptr<VEZIMenuRendererStreamingClient> addVideoStream(const std::shared_ptr<DVDVideoAsset>& asset,
                                                                    VEZISize imageSize, bool useOriginal,
                                                                    int32_t pixelFormat, int32_t displayMode,
                                                                    VEZIMenuRendererStreamClient* client);
    void removeVideoStream(const std::shared_ptr<VEZIMenuRendererStreamingClient>& client);
    MSDPipelineAdapter* multiStreamDecoder();

    // The view's plain mouse-down and mouse-up at a point (what no button took); a missing event
    // counts as a plain left-button event at the point.
    void mouseDown(QPointF point, QMouseEvent* event);
    void mouseUp(QPointF point, QMouseEvent* event);
    Aligner* getAlignmentController();
    void setAlignmentController(std::shared_ptr<Aligner> controller);
    VEZICustomLayoutManager* getTextLayoutManager();
    // The in-place editor's text changed (the notification itself is not read).
    void controlTextDidChange(QObject* notification);
    VEZIMenuPreviewController* getPreviewController();
    void showDropHighlight(bool visible);
    void showDropHighlightByOID(uint64_t oid, bool visible);
    void dropHighlightReset();

    // Thumbnails of the menu and of one button at any size, drawn headless (null without a menu or
    // OpenGL).
    QImage exportThumbnailImageWithSize(QSize size);
    QImage exportButtonThumbnailImage(uint64_t button, QSize size);

protected:
    const char* sourceName() const override { return "Tarnel/DVDUtils/MenuRenderer/QAVMenuRenderer"; }

private:
    void _createImpl(QAVRenderCanvas* canvas);
    void _clear();
};

// A canvas over a whole display: a frameless window covering the chosen screen, on top of the others,
// with an OpenGL context of its own. The simulator shows the disc on the display its user chose by
// name and, at the end, the disc's jacket picture through writeFrameBuffer, stretched over the display.
//
// The window is shown (the display taken) at the first makeCurrent while the application is active.
// When the application stops being active the window's pixels are saved and the window hidden; when
// the application becomes active again the window comes back with the saved pixels. There is no
// exclusive capture of a display on this platform: the window on top is all the canvas takes.
#pragma once

#include "DVDUtils/Canvases/QAVRenderCanvas.h"

#include <QImage>
#include <QSizeF>

#include <memory>
#include <mutex>
#include <vector>

class QOpenGLContext;
class QObject;
class QScreen;
class QWindow;

namespace qav::graphics {

// Pixels of a picture rendered for upload: premultiplied host-order 0xAARRGGBB words, rows padded to a
// multiple of 16 pixels.
class PixelData {
public:
    PixelData() = default;
    explicit PixelData(const QImage& image) { setImage(image); }
    ~PixelData() { clear(); }
    PixelData(const PixelData&) = delete;
    PixelData& operator=(const PixelData&) = delete;

    void clear();
    // Sizes the storage for w × h (false when it cannot be had; the data is then empty).
    bool build(uint32_t width, uint32_t height);
    // Renders the whole image into the pixels at its own size (source-over on transparent black).
    void setImage(const QImage& image);
    // (width, height).
    QSizeF getSize() const { return QSizeF(mWidth, mHeight); }
    uint32_t getColorBytesPerRow() const { return mColorBytesPerRow; }
    const unsigned char* getPixels() const { return mPixels.empty() ? nullptr : mPixels.data(); }

private:
    std::vector<unsigned char> mPixels;
    uint32_t mWidth = 0;
    uint32_t mHeight = 0;
    uint32_t mColorBytesPerRow = 0;
};

// A texture record: name (0 for none), target, row length in pixels, size.
struct OpenGLTexture {
    unsigned m_texture = 0;
    unsigned m_textureTarget = 0x84F5; // rectangle textures
    int32_t m_textureRowLength = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
};

} // namespace qav::graphics

struct FSOGLCanvas_Impl {
    qav::graphics::PixelData mPixelData;
    qav::graphics::OpenGLTexture mTexture;
};

class QAVFullScreenOpenGLCanvas : public QAVRenderCanvas {
public:
    // The name that picks the main display.
    static const QString kMainDisplayName;
    // Displays looked at, at most.
    static constexpr int kMaxDisplays = 8;

    // None when no display or no OpenGL context for it can be had.
    static QAVFullScreenOpenGLCanvas* create(const QString& deviceName);

    QString className() const override { return QStringLiteral("QAVFullScreenOpenGLCanvas"); }
    QAVRect frame() const override { return m_frame; }
    // Shows the window when the application is active (else remembers the wish), then makes the
    // context current on it.
    void makeCurrent() override;
    void doneCurrent() override;
    // Holds the frame lock until endFrame.
    void beginFrame(uint64_t time) override;
    void endFrame() override;
    void* _contextAuxiliary() const override;
    int32_t orientation() const override { return kOrientationOnScreen; }
    QAVViewingTransform* viewingTransform() const override { return m_viewingTransform.get(); }
    QColor videoBackgroundColor() const override { return QColor(Qt::black); }
    // Draws the image stretched over the whole display; none clears it to transparent black.
    void writeFrameBuffer(const QImage& image) override;
    bool hasCurrentContext() const override { return m_current; }

    // The display chosen for a name among `count` displays whose main one is `mainIndex`: the main
    // display for kMainDisplayName, else the first other one, else the main one.
    static int chooseDisplay(const QString& name, int mainIndex, int count);

    // State, for the simulator and the tests.
    QScreen* displayID() const { return m_displayID; }
    QWindow* window() const { return m_window.get(); }
    bool isActive() const { return m_active; }
    bool appIsActive() const { return m_appIsActive; }
    bool wantsToActivate() const { return m_wantsToActivate; }
    size_t savedPixelsSize() const { return m_savedPixels.size(); }
    // The saved screen: host-order ARGB words, the bottom row first.
    const std::vector<unsigned char>& savedPixels() const { return m_savedPixels; }
    const FSOGLCanvas_Impl& impl() const { return *m_impl; }
    // The application's activity changing (what the application's state signal delivers).
    void _appNotificationHandler(Qt::ApplicationState state);
    // The saved block's size for a display rectangle (w × h × 4 bytes).
    static size_t savedPixelsSizeFor(const QAVRect& frame);

protected:
    explicit QAVFullScreenOpenGLCanvas(const QString& deviceName);
    ~QAVFullScreenOpenGLCanvas() override;

private:
    bool init();
    QScreen* _getDisplayID(const QString& name) const;
    QAVRect _getDisplayFrame(QScreen* display) const;
    bool _createOpenGLContext(QScreen* display);
    void _registerForAppNotifications();
    void _unregisterForAppNotifications();
    bool _captureDisplay();
    void _releaseDisplay();
    bool _activate();
    void _deactivate();
    bool _allocateSavedPixels();
    void _deallocateSavedPixels();
    void _savePixels();
    void _restorePixels();
    // The window shown again has lost what it showed: the saved pixels go back once it is exposed.
    void _windowExposed();
    void setProjection(float width, float height);
    friend class FullScreenWindowWatcher;

    QScreen* m_displayID = nullptr;
    QString m_deviceName;
    QAVRect m_frame;
    std::unique_ptr<QWindow> m_window;
    std::unique_ptr<QOpenGLContext> m_openGLContext;
    bool m_active = false;
    int32_t m_oldSwapInterval = 0;
    std::unique_ptr<QAVViewingTransform> m_viewingTransform;
    std::unique_ptr<FSOGLCanvas_Impl> m_impl;
    bool m_appIsActive = false;
    bool m_wantsToActivate = false;
    std::vector<unsigned char> m_savedPixels;
    std::recursive_mutex m_frameMutex;
    std::unique_ptr<QObject> m_notificationReceiver;
    bool m_restorePending = false;
    bool m_current = false;
    // The low-level handle of the context, known once it has been current.
    void* m_nativeHandle = nullptr;
};

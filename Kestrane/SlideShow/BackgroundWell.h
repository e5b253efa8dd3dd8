// The audio well of the slideshow editor: it holds the slideshow's overall audio. Audio dropped on
// it (files from the file manager or project items from the bin: one audio, several audios, or a
// video with its audio) goes to its delegate; its picture dragged out and dropped anywhere outside
// the well gives the audio up (a poof where it was dropped, the path cleared, the action sent). It
// shows a theme glyph (an empty or a filled variant by the delegate's count of audio clips) or a
// short text drawn as its icon. A right click pops up the context menu its delegate gives.
#pragma once

#include "DataObjects/DVDObjectID.h"
#include "Utilities/KestraneTheme.h"

#include <QFrame>
#include <QPixmap>
#include <QPointer>
#include <functional>
#include <optional>

class BackgroundWell;
class QMenu;
class QMimeData;
class VEZIProject;

// The drag-out's private type: the picture being dragged, as PNG.
inline const QString kBackgroundWellDragType = QStringLiteral("application/x-vantaro-MySpecialType");

// What the well asks of its delegate (the slideshow editor).
class BackgroundWellDelegate {
public:
    virtual ~BackgroundWellDelegate() = default;
    // How many audio clips the overall audio has; none when the delegate cannot tell.
    virtual std::optional<int> numAudiosInWell() { return std::nullopt; }
    // Adds the dropped audio; false when something could not be added.
    virtual bool addSlideShowAudioFromWell(const QMimeData& drag, Qt::DropActions sourceActions) = 0;
    // The well's context menu (the delegate's, validated by it as it shows); none: no menu.
    virtual QMenu* menuForWell(BackgroundWell* well)
    {
        (void)well;
        return nullptr;
    }
};

class BackgroundWell : public QFrame {
public:
    // The theme's glyphs of the well, enabled and disabled; index 0 empty, 1 holding audio.
    static constexpr uint32_t kFileIconAtom = KestraneTheme::kAudioWellGlyph;
    static constexpr uint32_t kDisabledFileIconAtom = KestraneTheme::kDisabledAudioWellGlyph;

    explicit BackgroundWell(QWidget* parent = nullptr);
    ~BackgroundWell() override;

    BackgroundWellDelegate* delegate() const { return _delegate; }
    void setDelegate(BackgroundWellDelegate* delegate) { _delegate = delegate; }
    // Sent after a drag-out removed the file.
    void setAction(std::function<void(BackgroundWell*)> action) { m_action = std::move(action); }
    // The project drags are classified against: the current document's.
    VEZIProject* project() const;

    QString getFile() const { return mPathString; }
    void setFile(const QString& path) { mPathString = path; }
    void setImage(const QPixmap& image);
    QPixmap image() const { return m_image; }
    void setDefaultFileIcon(const QPixmap& icon) { _defaultFileIcon = icon; }
    void setDefaultDisabledFileIcon(const QPixmap& icon) { _defaultDisabledFileIcon = icon; }
    void setPathForFileIcon(const QString& path);
    void setCanDragOutImage(bool on) { canDragOutImage = on; }
    bool canDragOut() const { return canDragOutImage; }
    void setShowsNoAudioImage(bool on);
    bool showsNoAudioImage() const { return showNoAudioImage; }
    void setShowsFileIcon(bool on);
    bool showsFileIcon() const { return showFileIcon; }
    // The text drawn as the icons (bold 9 points, 7 points from the left); none: no change.
    void setDisplayString(const QString& text);
    void setDisplayStringFromNumAudioClips(int count) { setDisplayString(QString::number(count)); }
    // The icon shown now: the enabled or the disabled one.
    QPixmap currentIcon() const { return isEnabled() ? fileIcon : disabledFileIcon; }
    QPixmap currentFileIcon() const { return fileIcon; }
    QPixmap currentDisabledFileIcon() const { return disabledFileIcon; }
    // The glyph index _setFileIconGlyphs chose last (0 empty, 1 holding audio).
    int glyphIndex() const { return m_glyphIndex; }
    bool isHighlighted() const { return m_highlighted; }

    // ---- Drop destination ----
    static bool acceptsDragType(int32_t dragType);
    // The operation for the drag: copy for audio, none for anything else (highlighting the well).
    Qt::DropAction draggingEntered(const QMimeData& drag);
    void draggingExited();
    bool performDragOperation(Qt::DropActions sourceActions) const;
    void concludeDragOperation(const QMimeData& drag, Qt::DropActions sourceActions);

    // ---- Drag-out ----
    // The picture a drag-out carries.
    QImage dragPicture() const;
    // Starts the drag-out from the point (view coordinates) when the well allows it; false when no
    // drag started.
    bool startDragOut(const QPoint& at);
    // The drag-out ended at the point (global coordinates): inside the well nothing happens, outside
    // the audio goes (poof, path cleared, action sent).
    void draggedImageEndedAt(const QPoint& globalPoint, Qt::DropAction operation);
    QPointF dragOffsetPoint() const { return dragOffset; }

    // The icon's origin in the well: centred when smaller than the well both ways, else (0, 0).
    static QPointF iconOrigin(const QSizeF& bounds, const QSizeF& icon);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void _setFileIconGlyphs();
    QImage textIcon(const QString& text, const QColor& colour) const;

    QString mPathString;
    QPixmap fileIcon;
    QPixmap disabledFileIcon;
    QPixmap m_image;
    QPointF dragOffset;
    bool canDragOutImage = true;
    bool showNoAudioImage = true;
    bool showFileIcon = false;
    QPixmap _defaultFileIcon;
    QPixmap _defaultDisabledFileIcon;
    BackgroundWellDelegate* _delegate = nullptr;
    std::function<void(BackgroundWell*)> m_action;
    int m_glyphIndex = 0;
    bool m_highlighted = false;
    bool m_pressed = false;
    QPoint m_pressPoint;
};

// The platform's poof: a small cloud that puffs up and fades where something was dragged away.
class VEZIPoofAnimation : public QWidget {
public:
    static constexpr int kSize = 48;
    static constexpr int kDurationMs = 320;
    // Shows one at the global point (its centre); it deletes itself when done.
    static VEZIPoofAnimation* showAt(const QPoint& globalCentre);
    qreal progress() const { return m_progress; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    VEZIPoofAnimation();
    qreal m_progress = 0;
};

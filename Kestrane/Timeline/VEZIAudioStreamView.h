// The rows of a track's audio streams and subtitle streams.
//
// VEZIAudioStreamView takes audio files and audio clips whose format matches the stream's (all
// clips of an audio stream share one format), puts the first file of an empty row at the start of
// the track unless its recorded start timecode places it, and leaves the viewer alone on audio edits.
//
// VEZISubtitleStreamView takes pictures and subtitle files: a picture dropped on empty row space
// makes a new subtitle clip of the preferred length, a picture dropped on a subtitle clip becomes
// its image; a double click shows the clip under the mouse in the viewer's subtitle editor (making
// a clip first when there is none); its clips are labelled with their subtitle text.
// Main thread only.
#pragma once

#include "Timeline/VEZIStreamView.h"
#include <QStringList>

class VEZIAudioStreamView : public VEZIStreamView {
public:
    explicit VEZIAudioStreamView(QWidget* parent = nullptr);

    bool canHandleDragType(int32_t dragType) const override;
    bool projectItemHasCompatibleAsset(const VEZIProjectItem& item) const override;
    bool projectItemHasCompatibleMediaClip(const VEZIProjectItem& item) const override;
    DVDOID addClipForAsset(DVDOID asset, uint64_t time) override;
    bool checkIfClipIsLegal(DVDOID asset, uint64_t time) override;
    bool checkIfClipMatchesExistingClips(DVDOID clip, uint64_t time) override;
    uint64_t dropTimeForPoint(QPointF point) const override;
    uint64_t constrainAssetToSMPTETime(DVDOID asset, uint64_t defaultTime) const override;
    // Audio edits do not move the viewer.
    void updateViewerIfPlayCursorFallsWithinMediaClip(DVDOID) override {}
};

class VEZISubtitleStreamView : public VEZIStreamView {
public:
    explicit VEZISubtitleStreamView(QWidget* parent = nullptr);
    ~VEZISubtitleStreamView() override;

    void initWithTrackOwnerID(DVDOID track, DVDOID stream) override;

    bool canHandleDragType(int32_t dragType) const override;
    bool projectItemHasCompatibleAsset(const VEZIProjectItem& item) const override;
    bool projectItemHasCompatibleMediaClip(const VEZIProjectItem& item) const override;
    DVDOID addClipForAsset(DVDOID asset, uint64_t time) override;
    bool supportsDroppingAssetOntoMediaClipAtDVDTime(DVDOID asset, uint64_t time) const override;
    QString getMediaClipLabel(DVDOID clip) const override;
    int32_t indexForOID(DVDOID) const override { return 6; }

    // The default length is the preference "SubtitleLength" (5 s when unset).
    DVDOID addSubtitleClipAtTime(uint64_t time);
    DVDOID _addSubtitleClipAtTime(uint64_t time, bool showInEditor);
    bool updateClipWithAsset(DVDOID clip, DVDOID asset);
    // Trims the clip's head; a time before 0 trims it to 0.
    void resizeMediaClipHead(DVDOID clip, int64_t time);
    bool showClipInViewer(DVDOID clip) override;
    DVDOID _showSubtitleClipInEditor(int32_t index);
    // The double click: shows the clip at the point in the editor, making one where there is none.
    void doubleClickAtPoint(QPointF point, Qt::KeyboardModifiers modifiers);
    // Imports a subtitle file into the stream; the number of subtitles imported and the status.
    // The number of subtitles imported; status and the script's skipped lines (DVDSubTitleImporter) when asked.
    uint16_t importSubtitleFileAtPath(const QString& path, int32_t* status = nullptr, QStringList* lines = nullptr);
    void importSubtitleFile();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // Command-left and Command-right are the subtitle row's own (stepping between clips is left to
    // the subtitle editor); every other key goes to the row.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void handleSubtitleInfoChanged(const Platform::Notification& note);
    Platform::ObserverGroup m_infoObservers{this};
    uint64_t m_scrtimeClick = 0;
};

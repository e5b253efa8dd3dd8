// One row of the slideshow table: the ids of one slide (its picture asset, its clip in the
// slideshow's video stream 0, the slideshow) and the project they belong to. It keeps nothing of
// the slide but its thumbnail: times, duration, pause and files are asked of the adapter each time
// and changes go to the adapter, so a row always shows the model as it is (and edits are undo
// steps of the project).
#pragma once

#include "DataObjects/DVDObjectID.h"

#include <QList>
#include <QPixmap>
#include <QSizeF>
#include <QString>
#include <cstdint>
#include <vector>

class VEZIProject;

class DVDSlide {
public:
    DVDSlide(DVDOID imageOID, DVDOID clipID, VEZIProject* project, DVDOID track);

    VEZIProject* getProject() const { return m_Project; }
    void setProject(VEZIProject* project) { m_Project = project; }
    DVDOID getImageOID() const { return m_ImageOID; }
    void setImageOID(DVDOID oid) { m_ImageOID = oid; }
    DVDOID getClipID() const { return m_ClipID; }
    void setClipID(DVDOID oid) { m_ClipID = oid; }
    DVDOID getTrackID() const { return m_TrackID; }
    void setTrackID(DVDOID oid) { m_TrackID = oid; }

    // ---- Thumbnail ----
    // The cached thumbnail while it has the size; otherwise the clip's picture asked anew (possibly a
    // placeholder while the real one is made in the background).
    QPixmap getThumbnailWithSize(QSizeF size);
    QPixmap regenerateThumbnailWithSize(QSizeF size);
    void setThumbnail(const QPixmap& thumbnail) { m_Thumbnail = thumbnail; }
    const QPixmap& cachedThumbnail() const { return m_Thumbnail; }

    // ---- Times (DVD time) and the pause after the slide ----
    uint64_t getTime() const;
    void setTime(uint64_t time);
    uint64_t getDuration() const;
    void setDuration(uint64_t duration);
    // One change (one undo step) for all the clips.
    static void setDurations(uint64_t duration, const std::vector<DVDOID>& clips, DVDOID track, VEZIProject* project);
    bool getPause() const;
    void setPause(bool pause);

    // ---- Files ----
    // The picture's file; empty when the asset is gone.
    QString getImagePath() const;
    // The slide's own audio file (slideshows with a clip per slide only); empty when none.
    QString getAudioPath() const;

private:
    QPixmap thumbnail(QSizeF size, bool regenerate);

    VEZIProject* m_Project = nullptr;
    DVDOID m_ImageOID = 0;
    DVDOID m_ClipID = 0;
    DVDOID m_TrackID = 0;
    QPixmap m_Thumbnail;
};

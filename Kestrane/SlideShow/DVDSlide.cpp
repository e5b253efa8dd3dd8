#include "SlideShow/DVDSlide.h"

#include "DataObjects/DVDThumbnailImages.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDClipInterface.h"
#include "DataObjects/adapter/DVDSlideshowInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "Graphics/ImageRep.h"

namespace {
// A slideshow whose slides may carry their own audio clip.
constexpr int32_t kSlideAudioClipPerSlideMode = 3;
} // namespace

DVDSlide::DVDSlide(DVDOID imageOID, DVDOID clipID, VEZIProject* project, DVDOID track)
    : m_Project(project), m_ImageOID(imageOID), m_ClipID(clipID), m_TrackID(track)
{
}

QPixmap DVDSlide::thumbnail(QSizeF size, bool regenerate)
{
    if (!m_Thumbnail.isNull() && (regenerate || QSizeF(m_Thumbnail.deviceIndependentSize()) != size))
        m_Thumbnail = QPixmap();
    if (!m_Thumbnail.isNull())
        return m_Thumbnail;
    if (!m_Project)
        return QPixmap();
    const auto image = DVDClipInterface(*m_Project).getClipThumbnail(m_ClipID, 0, size, false, true);
    if (!image)
        return QPixmap();
    QPixmap picture = QPixmap::fromImage(DVDThumbnailImages::toQImage(*image));
    // Kept at the size asked for, whatever the picture's own, so that the next request finds it.
    if (!picture.isNull() && QSizeF(picture.size()) != size)
        picture = picture.scaled(size.toSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    m_Thumbnail = picture;
    return m_Thumbnail;
}

QPixmap DVDSlide::getThumbnailWithSize(QSizeF size)
{
    return thumbnail(size, false);
}

QPixmap DVDSlide::regenerateThumbnailWithSize(QSizeF size)
{
    return thumbnail(size, true);
}

uint64_t DVDSlide::getTime() const
{
    return m_Project ? DVDClipInterface(*m_Project).getClipStartTime(m_ClipID) : 0;
}

void DVDSlide::setTime(uint64_t time)
{
    if (m_Project)
        DVDClipInterface(*m_Project).moveClip(m_ClipID, time);
}

uint64_t DVDSlide::getDuration() const
{
    return m_Project ? DVDClipInterface(*m_Project).getClipDuration(m_ClipID) : 0;
}

void DVDSlide::setDuration(uint64_t duration)
{
    if (m_Project)
        DVDTrackInterface(*m_Project).changeSlideshowClipDuration(m_TrackID, m_ClipID, duration);
}

void DVDSlide::setDurations(uint64_t duration, const std::vector<DVDOID>& clips, DVDOID track, VEZIProject* project)
{
    if (project)
        DVDTrackInterface(*project).changeSlideshowClipDurations(track, clips, duration);
}

bool DVDSlide::getPause() const
{
    return m_Project && DVDSlideshowInterface(*m_Project).getPauseForSlide(m_TrackID, m_ClipID);
}

void DVDSlide::setPause(bool pause)
{
    if (m_Project)
        DVDSlideshowInterface(*m_Project).setPause(m_TrackID, pause, m_ClipID);
}

QString DVDSlide::getImagePath() const
{
    if (m_ImageOID == ~DVDOID(0) || !m_Project)
        return QString();
    MethodsFromInterfaceLayer ui(*m_Project);
    if (!ui.getObjectPtr(m_ImageOID))
        return QString();
    return ui.getAssetFileName(m_ImageOID);
}

QString DVDSlide::getAudioPath() const
{
    if (!m_Project)
        return QString();
    DVDTrackInterface tracks(*m_Project);
    if (DVDSlideshowInterface(*m_Project).getSlideShowAudioMode(m_TrackID) != kSlideAudioClipPerSlideMode)
        return QString();
    DVDOID stream = tracks.getTrackAudioStreamID(m_TrackID, 0);
    if (!isValidOID(stream))
        return QString();
    const int32_t index = tracks.getAudioClipIndexAtSlideshowClip(m_TrackID, m_ClipID, &stream);
    if (index < 0)
        return QString();
    const DVDOID clip = DVDStreamInterface(*m_Project).getStreamClipID(stream, uint32_t(index));
    const DVDOID asset = isValidOID(clip) ? DVDClipInterface(*m_Project).getClipAssetID(clip) : 0;
    if (!isValidOID(asset))
        return QString();
    return tracks.getAssetFileName(asset);
}

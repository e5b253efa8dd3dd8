#pragma once
// A new NTSC disc whose track "Slides" shows one flat picture per colour (or the pictures given), two
// seconds each, every slide transition off: the open-project slideshow the slideshow build tests start
// from.

#include "OpenProjectTestSupport.h"

#include "../../../Tarnel/tests/DataObjects/DiscTestSupport.h"

#include "DataObjects/Menus/DVDTransition.h"
#include "DataObjects/adapter/DVDClipInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"

#include <QColor>
#include <QImage>
#include <QStringList>
#include <QTemporaryDir>

#include <initializer_list>
#include <vector>

namespace CompilerTest {

// A 720 x 480 picture of one colour per colour.
inline std::vector<QImage> flatPictures(std::initializer_list<QColor> colours)
{
    std::vector<QImage> pictures;
    for (const QColor& colour : colours) {
        QImage picture(720, 480, QImage::Format_RGB32);
        picture.fill(colour);
        pictures.push_back(picture);
    }
    return pictures;
}

struct SlideTrackDisc {
    explicit SlideTrackDisc(std::initializer_list<QColor> colours) : SlideTrackDisc(flatPictures(colours)) {}
    explicit SlideTrackDisc(const std::vector<QImage>& pictures)
    {
        QStringList files;
        for (const QImage& picture : pictures) {
            files << dir.filePath(QStringLiteral("slide%1.png").arg(files.size()));
            EXPECT_TRUE(picture.save(files.back()));
        }
        addSlides(files);
    }
    // The picture files as they are, one slide each.
    explicit SlideTrackDisc(const QStringList& files) { addSlides(files); }

    DiscFixture f;
    QTemporaryDir dir;
    uint64_t second = 0;
    DVDOID track = 0;
    std::vector<DVDOID> slides;

private:
    void addSlides(const QStringList& files)
    {
        DVDProject& p = *f.project;
        DVDDiskInterface disc(p);
        disc.setNTSC(1);
        endTurn();
        second = disc.getDVDTimePerSecond();
        DVDTrackInterface tracks(p);
        track = disc.newTrack(~0u, true);
        tracks.createEmptyStreamsForTrack(track);
        tracks.setTrackName(track, QStringLiteral("Slides"));
        endTurn();
        int k = 0;
        for (const QString& file : files) {
            const DVDOID slide = tracks.newSlideshowClip(track, importAsset(p, file), 2 * second * k);
            EXPECT_TRUE(isValidOID(slide));
            endTurn();
            tracks.changeSlideshowClipDuration(track, slide, 2 * second);
            endTurn();
            slides.push_back(slide);
            ++k;
        }
        for (const DVDOID slide : slides)
            DVDClipInterface(p).setSlideTransitionMode(slide, DVDTransition::kModeOff);
        endTurn();
    }
};

} // namespace CompilerTest

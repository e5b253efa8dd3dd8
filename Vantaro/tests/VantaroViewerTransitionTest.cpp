// A slideshow's transition in the program's viewer: a red slide, then a green one, the red one with a
// transition of its own; played in the window's viewer, its picture in the middle of the transition
// shows both slides (a mix for a dissolve, part of each for a page flip), not black and not one alone.
#include <functional>
#include "ProgramWindowFixture.h"
#include "ColourSlideshow.h"

#include "Application/VEZIAppDelegate.h"
#include "DataObjects/Menus/DVDTransition.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDAssetFolderInterface.h"
#include "DataObjects/adapter/DVDClipInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "DataObjects/adapter/DVDTransitionInterface.h"
#include "SlideShow/DVDSlide.h"
#include "SlideShow/VEZIProjectSlideShowEditorModule.h"
#include "Viewer/QAVPreviewSubmodule.h"
#include "Viewer/VEZIPreviewView.h"
#include "Viewer/VEZIProjectPreviewModule.h"
#include "VEZIProjectDocument.h"
#include "VEZIProjectWorkspaceModule.h"

#include <QDir>
#include <QImage>
#include <gtest/gtest.h>

#include <iostream>
#include <vector>

namespace {

// What the pixels of a picture are, counted: mostly red, mostly green, a mix of both, black. The
// view's own background around the picture (the colour of its corner) is not counted.
struct ColourShares {
    double red = 0, green = 0, mixed = 0, black = 0;
};

ColourShares colourShares(const QImage& picture, const QRect& area)
{
    ColourShares shares;
    qint64 all = 0;
    const QRgb around = picture.pixel(0, 0);
    for (int y = area.top(); y <= area.bottom(); y += 2)
        for (int x = area.left(); x <= area.right(); x += 2) {
            const QRgb p = picture.pixel(x, y);
            if (p == around)
                continue;
            const int r = qRed(p), g = qGreen(p), b = qBlue(p);
            ++all;
            if (r < 24 && g < 24 && b < 24)
                shares.black += 1;
            else if (r > 200 && g < 60)
                shares.red += 1;
            else if (g > 200 && r < 60)
                shares.green += 1;
            else if (r > 40 && g > 40 && r < 215 && g < 215 && b < 60)
                shares.mixed += 1;
        }
    if (all > 0) {
        shares.red /= double(all);
        shares.green /= double(all);
        shares.mixed /= double(all);
        shares.black /= double(all);
    }
    return shares;
}

class ProgramViewerTransitionTest : public ProgramWindowFixture {
protected:
    // A slideshow of a red and a green picture, six seconds each, the red one with a transition of the
    // type for four seconds.
    DVDOID redThenGreen(const QString& type)
    {
        VEZIProject& project = *document->project();
        const uint64_t second = DVDDiskInterface(project).getDVDTimePerSecond();
        const ColourSlideshow made = makeColourSlideshow(project, home, {QColor(Qt::red), QColor(Qt::green)}, 6);
        slides = made.slides;
        const DVDOID slideshow = made.track;
        DVDClipInterface clips(project);
        DVDTransitionInterface transitions(project);
        clips.setSlideTransitionMode(slides[0], DVDTransition::kModeStill);
        programRunUntilIdle();
        transition = clips.getSlideTransitionID(slides[0]);
        transitions.setTransitionTypeKey(transition, type, false);
        programRunUntilIdle();
        transitions.setTransitionDuration(transition, 4 * second);
        programRunUntilIdle();
        EXPECT_EQ(transitions.getActualTransitionTypeKey(transition), type);
        EXPECT_TRUE(transitions.isActualTransitionActive(transition));
        return slideshow;
    }

    // Plays the slideshow in the window's viewer from its first slide and reads the viewer's picture
    // while playback is in the middle of the red slide's transition (between `first` and `last` tenths
    // of it).
    // With `shows`, the reading goes on through the window until a picture shows it (under load the view's
    // picture may still be the one of a moment before the playback time read beside it).
    QImage pictureInTheMiddleOfTheTransition(DVDOID slideshow, const char* name, int first, int last,
                                             const std::function<bool(const QImage&)>& shows = {})
    {
        VEZIProject& project = *document->project();
        EXPECT_NO_FATAL_FAILURE(doubleClickInOutline(slideshow));
        auto* editor = dynamic_cast<VEZIProjectSlideShowEditorModule*>(
            workspace->moduleWithClass(VEZIProjectSlideShowEditorModuleClassName, true));
        if (!editor) {
            ADD_FAILURE() << "no slideshow editor";
            return {};
        }
        EXPECT_TRUE(programWaitFor([&] { return editor->view()->isVisible(); }));
        editor->togglePlayStop(false);
        auto* viewer = dynamic_cast<VEZIProjectPreviewModule*>(
            QAVModule::editorForDocument(VEZIProjectPreviewModuleClassName, document, false));
        if (!viewer || !viewer->previewSubmodule()) {
            ADD_FAILURE() << "no viewer";
            return {};
        }
        view = viewer->previewSubmodule()->previewView();
        EXPECT_TRUE(programWaitFor([&] { return viewer->isPlaying(); })) << "the viewer plays";
        EXPECT_EQ(viewer->shownObject(), slideshow);

        const uint64_t end = DVDClipInterface(project).getClipEndTime(slides[0]);
        const uint64_t length = DVDTransitionInterface(project).getActualEffectiveTransitionDuration(transition);
        EXPECT_GT(length, 0u);
        const uint64_t start = end > length ? end - length : 0;
        const uint64_t from = start + length * uint64_t(first) / 10, to = start + length * uint64_t(last) / 10;
        QImage picture;
        uint64_t at = 0;
        EXPECT_TRUE(programWaitFor([&] {
            at = view->currentTime();
            if (at < from || at > to)
                return at > to;
            picture = view->readFrameBuffer().convertToFormat(QImage::Format_RGB32);
            return !shows || shows(picture);
        }, 60000)) << "playback reaches the transition";
        // Paused there, the viewer keeps showing the transition where playback got to.
        if (viewer->isPlaying())
            viewer->pause();
        EXPECT_TRUE(programWaitFor([&] { return !viewer->isPlaying(); }));
        programRunUntilIdle();
        paused = view->readFrameBuffer().convertToFormat(QImage::Format_RGB32);
        EXPECT_FALSE(picture.isNull()) << "no picture read inside the transition; playback was at " << at;
        const QString shot =
            programTestOutputFolder() + QStringLiteral("/viewer-transition-%1.png").arg(QLatin1String(name));
        picture.save(shot);
        std::cout << "viewer: " << shot.toStdString() << std::endl;
        return picture;
    }

    // The picture's rectangle in the read frame, its edge pixels left out.
    static QRect videoArea(VEZIPreviewView* view, const QImage& picture)
    {
        const qreal ratio = picture.devicePixelRatio() > 0 ? picture.devicePixelRatio() : 1;
        QRectF frame = view->videoFrame();
        frame = QRectF(frame.x() * ratio, frame.y() * ratio, frame.width() * ratio, frame.height() * ratio);
        QRect area = frame.toAlignedRect().intersected(picture.rect());
        if (area.isEmpty())
            area = picture.rect();
        return area.adjusted(2, 2, -2, -2);
    }

    std::vector<DVDOID> slides;
    DVDOID transition = 0;
    VEZIPreviewView* view = nullptr;
    QImage paused; // the viewer's picture once paused in the middle of the transition
};

} // namespace

TEST_F(ProgramViewerTransitionTest, ADissolveInTheMiddleMixesBothSlides)
{
    const DVDOID slideshow = redThenGreen(QStringLiteral("Dissolve"));
    ASSERT_TRUE(isValidOID(slideshow));
    const auto mixes = [this](const QImage& picture) {
        return colourShares(picture, videoArea(view, picture)).mixed > 0.9;
    };
    const QImage picture = pictureInTheMiddleOfTheTransition(slideshow, "dissolve", 3, 7, mixes);
    ASSERT_FALSE(picture.isNull());
    const ColourShares shares = colourShares(picture, videoArea(view, picture));
    EXPECT_GT(shares.mixed, 0.9) << "red " << shares.red << " green " << shares.green << " black " << shares.black;
    ASSERT_FALSE(paused.isNull());
    const ColourShares still = colourShares(paused, videoArea(view, paused));
    EXPECT_GT(still.mixed, 0.9) << "paused: red " << still.red << " green " << still.green << " black " << still.black;
}

TEST_F(ProgramViewerTransitionTest, APageFlipInTheMiddleShowsPartOfEachSlide)
{
    const DVDOID slideshow = redThenGreen(QStringLiteral("Page Flip"));
    ASSERT_TRUE(isValidOID(slideshow));
    const auto partOfEach = [this](const QImage& picture) {
        const ColourShares shares = colourShares(picture, videoArea(view, picture));
        return shares.black < 0.5 && shares.red > 0.03 && shares.green > 0.03;
    };
    const QImage picture = pictureInTheMiddleOfTheTransition(slideshow, "page-flip", 4, 8, partOfEach);
    ASSERT_FALSE(picture.isNull());
    const ColourShares shares = colourShares(picture, videoArea(view, picture));
    EXPECT_LT(shares.black, 0.5);
    EXPECT_GT(shares.red, 0.03) << "red " << shares.red << " green " << shares.green;
    EXPECT_GT(shares.green, 0.03) << "red " << shares.red << " green " << shares.green;
}

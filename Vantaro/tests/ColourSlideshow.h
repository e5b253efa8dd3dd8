// Slideshow fixtures of the window tests: a slideshow of full-frame pictures of plain colours, made
// through the model's adapters as the outline's new slideshow and a drop of the pictures make it, and
// the slideshow table's Transition submenu opened from its context menu.
#pragma once

#include "ProgramTestLoop.h"

#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDAssetFolderInterface.h"
#include "DataObjects/adapter/DVDClipInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "SlideShow/DVDSlide.h"

#include <QAction>
#include <QApplication>
#include <QColor>
#include <QContextMenuEvent>
#include <QImage>
#include <QMenu>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

struct ColourSlideshow {
    DVDOID track = 0;
    std::vector<DVDOID> slides;
};

// One 720x480 picture a colour (saved in `home` under the colour's name), a slide each, every slide
// `seconds` long.
inline ColourSlideshow makeColourSlideshow(VEZIProject& project, const QTemporaryDir& home,
                                           std::initializer_list<QColor> colours, uint64_t seconds)
{
    ColourSlideshow made;
    DVDTrackInterface tracks(project);
    made.track = DVDDiskInterface(project).newTrack(~0u, true);
    tracks.createEmptyStreamsForTrack(made.track);
    uint64_t at = 0;
    for (const QColor& colour : colours) {
        const QString file = home.filePath(colour.name().mid(1) + QStringLiteral(".png"));
        QImage picture(720, 480, QImage::Format_RGB32);
        picture.fill(colour);
        EXPECT_TRUE(picture.save(file));
        DVDOID asset = 0, unused = 0;
        DVDAssetFolderInterface(project).newAssetInMainFolder(file, &asset, &unused, 0, 0, true);
        const DVDOID clip = tracks.newSlideshowClip(made.track, asset, at);
        EXPECT_TRUE(isValidOID(clip));
        made.slides.push_back(clip);
        at = DVDClipInterface(project).getClipEndTime(clip);
    }
    DVDSlide::setDurations(seconds * DVDDiskInterface(project).getDVDTimePerSecond(), made.slides, made.track, &project);
    return made;
}

// The slideshow table's context menu at `at` of its viewport, and in it the Transition item (its
// submenu lists the transitions). Null where the menu does not open or has no such item.
struct TransitionMenu {
    QMenu* menu = nullptr;
    QAction* transitions = nullptr;
};

inline TransitionMenu openTransitionMenu(QWidget* port, QPoint at)
{
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, port->mapToGlobal(at));
    QApplication::sendEvent(port, &menuEvent);
    TransitionMenu opened;
    if (!programWaitFor([&] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; }))
        return opened;
    opened.menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    for (QAction* item : opened.menu->actions())
        if (item->data().toInt() == 99 && item->menu())
            opened.transitions = item;
    return opened;
}

// Thumbnails of a menu and of one of its buttons, drawn by an export-only menu renderer (offscreen,
// headless). A picture that cannot be drawn (no OpenGL) comes back blank at the asked size, so that
// a theme or style can still be saved.
#pragma once

#include "DataObjects/DVDObjectID.h"

#include <QImage>
#include <QSize>

class DVDProject;

class MenuFrameExporter {
public:
    static QImage exportThumbnailForMenu(DVDOID menu, DVDProject* project, QSize size);
    static QImage exportButtonThumbnailForButton(DVDOID button, DVDOID menu, DVDProject* project, QSize size);
};

// Fits an arrangement of windows to the primary screen's available area by moving the seams where
// their edges meet (SeamDragger): the arrangement's top-left corner goes to the area's, then its
// bottom-right corner to the area's. Windows whose minimum and maximum sizes are equal are moved,
// never resized.
#pragma once

#include <QList>

class QWidget;

void VEZIFitWindowsToScreen(const QList<QWidget*>& windows);

// A window placed before a window manager framed it (its frame is then its content's rectangle) may
// get its title bar above the screen and its bottom edge below it once the frame comes. From now on,
// each time the window shows, the first move or resize that comes with a known frame (one larger than
// the content) brings that frame inside the available area of the window's screen: smaller where the
// window is resizable and its frame is larger than the area, then moved, its top-left corner first.
// Once a showing: the author may move it partly off the screen afterwards. Without a window manager
// frames never come and nothing is done. Main thread only.
void VEZIKeepFrameOnScreenOnceFramed(QWidget* window);

// The window's frame brought inside the available area of its screen as above, now.
void VEZIFitFrameIntoScreen(QWidget* window);

// Moves a panel beside a project window, gap pixels from it, inside the screen's available area: to
// its right when there is room, else to its left, else over its right edge below its menu bar and
// tool bar. False (the panel left where it is) without a shown project window.
bool VEZIPlaceBesideWindow(QWidget* panel, const QWidget* projectWindow, int gap = 8);

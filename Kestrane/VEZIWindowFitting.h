// Fits an arrangement of windows to the primary screen's available area by moving the seams where
// their edges meet (SeamDragger): the arrangement's top-left corner goes to the area's, then its
// bottom-right corner to the area's. Windows whose minimum and maximum sizes are equal are moved,
// never resized.
#pragma once

#include <QList>

class QWidget;

void VEZIFitWindowsToScreen(const QList<QWidget*>& windows);

// Moves a panel beside a project window, gap pixels from it, inside the screen's available area: to
// its right when there is room, else to its left, else over its right edge below its menu bar and
// tool bar. False (the panel left where it is) without a shown project window.
bool VEZIPlaceBesideWindow(QWidget* panel, const QWidget* projectWindow, int gap = 8);

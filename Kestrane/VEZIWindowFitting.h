// Fits an arrangement of windows to the primary screen's available area by moving the seams where
// their edges meet (SeamDragger): the arrangement's top-left corner goes to the area's, then its
// bottom-right corner to the area's. Windows whose minimum and maximum sizes are equal are moved,
// never resized.
#pragma once

#include <QList>

class QWidget;

void VEZIFitWindowsToScreen(const QList<QWidget*>& windows);

// The main program's start-up: performance measurements, the log levels of the model's aspects,
// the fonts of the program's resources, the sleep-request disruptor, the assertion panel (through
// the application delegate), then the application's event loop. Files named on the command line
// are opened as if opened from outside.
#pragma once

#include <QRectF>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <utility>
#include <vector>

class QApplication;

namespace Vantaro {

// The thirteen pairs of a user-defaults key and the log aspect whose detail level it sets.
const std::vector<std::pair<QString, QString>>& logAspectTable();
// Sets every aspect's detail level from its default (0 when absent or not a number).
void setUpLogDetailLevels();
// Activates the font files of the program's "Fonts" resource folder for this process; the number
// activated (0 without the folder).
int activateResourceFonts();
// Rounds a rectangle out to whole units: an edge within 1/256 of a whole number snaps to it.
QRectF roundRectToWholePixels(const QRectF& rect);
// Every view region of the process (Glaze::Region) rounds the rectangles it is asked with so.
void installRegionClass();

// The launch measurements: memory use settles for 5 s after the first event-loop pass, then the
// figures go to the "Application" instrument of the performance context.
void startLaunchMeasurements();

// The program: everything up to and including the event loop. The application object must exist.
int run(QApplication& app, const QStringList& files);
// The program's entry.
int main(int argc, char** argv);

} // namespace Vantaro

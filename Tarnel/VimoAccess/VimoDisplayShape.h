// The shape a movie's pictures are shown at, and where a picture of one shape goes in a frame of
// another so that it keeps its shape.
//
//   const double shape = VimoDisplayAspect(1440, 1080, 4, 3);                 // 16:9
//   const bool wide = VimoIsWideDisplayAspect(shape);                         // true
//   const QAVVimoRect box = VimoShapeKeepingBox(shape, 720, 480, 4.0 / 3.0);  // rows 60 to 420
#pragma once

#include "Pellador/Vimo.h"

#include <cstdint>

struct VimoMovieInfo;

// Width over height as shown: the picture's size times the shape of its pixels (a missing or
// nonsensical pixel shape counts as square). 0 without a size.
double VimoDisplayAspect(uint32_t width, uint32_t height, int32_t pixelAspectH, int32_t pixelAspectV);
double VimoDisplayAspect(const VimoMovieInfo& info);

// Nearer 16:9 than 4:3 (the split lies between the two, so 3:2 counts as 4:3).
bool VimoIsWideDisplayAspect(double aspect);

// The box in a width × height frame shown at frameAspect that a picture shown at pictureAspect fills
// when it keeps its shape: bars above and below (letterbox) or at the sides (pillarbox), centred,
// on even lines and pixel pairs. The whole frame when either shape is unknown or the two differ by
// less than 15 %.
QAVVimoRect VimoShapeKeepingBox(double pictureAspect, int width, int height, double frameAspect);

// The shape the movie's pictures are shown at: its natural size times the pixel shape of its first
// video track. 0 without a movie or a size.
double VimoMovieDisplayAspect(QAVVimoMovie movie);

// Where the movie's pictures go in a width × height frame shown at frameAspect (VimoShapeKeepingBox
// of the movie's shape). The encoder and the preview both draw a movie through this box, so that the
// preview shows the bars the disc holds. The whole frame when frameAspect is 0.
QAVVimoRect VimoMovieShapeKeepingBox(QAVVimoMovie movie, int width, int height, double frameAspect);

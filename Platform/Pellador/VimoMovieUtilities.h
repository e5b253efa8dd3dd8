// Small movie helpers over the Pellador calls, shared by the movie sources and the compositing layers.
#pragma once

#include "Pellador/Vimo.h"

#include <cstdint>

// Disables every track of the movie whose media handler type is `mediaType` ('text', 'soun' …), in
// track order; the other tracks keep their state. Nothing happens without a movie.
void disableTracksOfType(QAVVimoMovie movie, uint32_t mediaType);

// Stretch plans made into virtual assets: the plan's segments appended in order. None when an
// append fails.
#pragma once

#include "DVDStandard/DVDContentProfiles.h"

#include <memory>

class DVDAudioStretchPlan;
class DVDProject;
class DVDVideoStretchPlan;
class DVDVirtualAudioAsset;
class DVDVirtualVideoAsset;

// tvSystem 1 PAL, 2 NTSC.
std::shared_ptr<DVDVirtualVideoAsset> DVDVirtualVideoAssetFromPlan(const DVDVideoStretchPlan& plan,
                                                                   bool includeVimoVideo, int32_t tvSystem,
                                                                   const DVDResolutionSpecPtr& resolution);
// The project opens the silence files.
std::shared_ptr<DVDVirtualAudioAsset> DVDVirtualAudioAssetFromPlan(const DVDAudioStretchPlan& plan,
                                                                   DVDProject* project);

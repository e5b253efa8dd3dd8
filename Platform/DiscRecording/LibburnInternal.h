// What the service's libburn files share among themselves.
#pragma once

#include "DiscRecording/DiscRecording.h"

#include <libburn/libburn.h>

namespace Platform::DiscRecording {

bool InitializeLibburn();
// The state of the grabbed drive and its medium.
void FillCapabilities(DriveInfo& info, const burn::burn_drive_info& drive);
void FillStatus(burn::burn_drive* drive, DriveStatus& status, const std::string& address);

} // namespace Platform::DiscRecording

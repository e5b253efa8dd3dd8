// Hooks of the meters for tests: where the kernel's process figures are read (the proc file
// system), and the wall clock. Tests point them at prepared files and a clock of their own to see
// how the meters behave when the figures are missing or time moves in known steps.
#pragma once

#include <string>

namespace pmr_private {

// The root folder of the proc file system ("/proc" unless changed). An empty root restores it.
std::string procRoot();
void setProcRoot(const std::string& root);

// The source of pmr_getCurrentTime; null restores the time of day.
using Clock = double (*)();
void setClock(Clock clock);

} // namespace pmr_private

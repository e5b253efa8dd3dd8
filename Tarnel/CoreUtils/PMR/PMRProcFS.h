// Where the meters read the kernel's process figures (the proc file system). Tests point it
// at a folder of prepared files to see how the meters behave when the figures are missing.
#pragma once

#include <string>

namespace pmr_private {

// The root folder of the proc file system ("/proc" unless changed). An empty root restores it.
std::string procRoot();
void setProcRoot(const std::string& root);

} // namespace pmr_private

// The bash completion of `valdor`, made at build time from the usage table:
// commands, each command's options, and file names by the extensions of the
// file expected at the cursor (folders are always offered, to walk into).
#pragma once

#include <string>

namespace valdor
{

// A script for bash's completion folder that defines and registers `_valdor`.
std::string BashCompletion();

} // namespace valdor

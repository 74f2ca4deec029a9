// The manual page valdor(1), made at build time from the usage table.
#pragma once

#include <string>

namespace valdor
{

// The page in man(7) markup; version as the program prints it.
std::string ManPage(const std::string& version);

} // namespace valdor

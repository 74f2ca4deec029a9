// File helpers the importers share.
#pragma once

#include <string>

class ZULDelegate;

namespace foreign
{

// Only regular files are opened: a pipe or device named by a damaged file could block the read.
bool IsRegularFile(const std::string& path);

// Asks the delegate where a sample file is now, or, for an empty question,
// where the samples' folder is; "" when it does not know.
std::string AskWhere(ZULDelegate& delegate, std::string question);

} // namespace foreign

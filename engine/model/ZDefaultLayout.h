// The player panel layout that a new instrument carries.
#pragma once

#include <string>

const std::string& DefaultPlayerLayoutXML();

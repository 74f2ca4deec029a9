// The module's identity as C strings and codes for JUCE's wrapper sources,
// which take them through their JucePlugin_* macros (see the *Entry.cpp files).
#pragma once

#include "identity/ModuleIdentity.h"

inline const char* ValdorRuntimePluginName()
{
    return valdor::identity::ThisModule().identity.name.c_str();
}
inline const char* ValdorRuntimeVendorName()
{
    return valdor::identity::ThisModule().identity.vendor.c_str();
}
inline int ValdorRuntimeUniqueId()
{
    return static_cast<int>(valdor::identity::ThisModule().identity.uniqueId);
}

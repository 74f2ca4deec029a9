// The VST2 entry point: JUCE's VST2 wrapper with the unique ID, the effect
// name and the vendor taken from the module's identity block when the module
// is loaded, and 255 as the vendor version.
#include "RuntimeIdentity.h"

#undef JucePlugin_Name
#define JucePlugin_Name ValdorRuntimePluginName()
#undef JucePlugin_Manufacturer
#define JucePlugin_Manufacturer ValdorRuntimeVendorName()
#undef JucePlugin_VSTUniqueID
#define JucePlugin_VSTUniqueID ValdorRuntimeUniqueId()

// The version reported to VST2 hosts, as it is (not re-encoded as decimal digits).
#undef JucePlugin_VersionCode
#define JucePlugin_VersionCode 0xff
#define JUCE_VST_RETURN_HEX_VERSION_NUMBER_DIRECTLY 1

// The wrapper's compile-time notes about version numbers do not apply to 255.
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-W#pragma-messages"
#include <juce_audio_plugin_client/juce_audio_plugin_client_VST2.cpp>
#pragma clang diagnostic pop

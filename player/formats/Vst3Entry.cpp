// The VST3 entry point: JUCE's VST3 wrapper, with the factory's vendor, the
// class names and the component and controller class IDs taken from the
// module's identity block when the module is loaded. The class IDs follow the
// VST2-compatible scheme (valdor::identity::Vst3ClassId), so a copy of the
// module patched with another identity is another plug-in to the host.
#include "RuntimeIdentity.h"

#include <juce_core/system/juce_CompilerWarnings.h>
#include <juce_core/system/juce_TargetPlatform.h>

#include <cstring>

// The SDK headers first, exactly as the wrapper includes them, so that the
// class-ID definition macro can be replaced before the wrapper uses it.
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

namespace
{

Steinberg::FUID ValdorClassId(const char* className, const Steinberg::TUID compiled)
{
    const bool component = std::strcmp(className, "JuceVST3Component") == 0;
    const bool controller = std::strcmp(className, "JuceVST3EditController") == 0;
    Steinberg::TUID id;
    if (component || controller)
    {
        const auto& identity = valdor::identity::ThisModule().identity;
        const auto bytes = valdor::identity::Vst3ClassId(controller, identity.uniqueId, identity.name);
        // Without COM-compatible IDs (all but Windows) the bytes are in text order.
        std::memcpy(id, bytes.data(), sizeof id);
    }
    else
        std::memcpy(id, compiled, sizeof id);
    return Steinberg::FUID::fromTUID(id);
}

} // namespace

#undef DEF_CLASS_IID
#define DEF_CLASS_IID(ClassName)                                                                             \
    const ::Steinberg::FUID ClassName::iid(ValdorClassId(#ClassName, ClassName##_iid));

#undef JucePlugin_Name
#define JucePlugin_Name ValdorRuntimePluginName()
#undef JucePlugin_Manufacturer
#define JucePlugin_Manufacturer ValdorRuntimeVendorName()

#include <juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp>

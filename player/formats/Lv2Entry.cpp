// The LV2 entry points: JUCE's LV2 wrapper, with the plug-in's URI and its
// window's taken from the module's identity block when a host asks for them
// (valdor::identity::Lv2PluginUri). LV2 hosts tell plug-ins apart by URI, so
// a copy of the module patched with another ID or name is another plug-in;
// the export writes the same URIs into the copy's Turtle files. The keys the
// wrapper uses inside one plug-in (parameters, state) stay those of the build.
#include "RuntimeIdentity.h"
#include "identity/Lv2Uri.h"

#define lv2_descriptor valdorWrappedLv2Descriptor
#define lv2ui_descriptor valdorWrappedLv2UiDescriptor
#include <juce_audio_plugin_client/juce_audio_plugin_client_LV2.cpp>
#undef lv2_descriptor
#undef lv2ui_descriptor

namespace
{

const std::string& PluginUri()
{
    // The build's identity as the build declares it: the identity image in
    // memory is the file's, patched or not.
    static const valdor::identity::PluginIdentity built{JucePlugin_PluginCode, JucePlugin_Name, {}};
    static const std::string uri =
        valdor::identity::Lv2PluginUri(JucePlugin_LV2URI, built, valdor::identity::ThisModule().identity);
    return uri;
}

// The wrapper's descriptor with another URI; the wrapper has one plug-in (index 0).
template <typename Descriptor> const Descriptor* WithUri(const Descriptor* wrapped, const std::string& uri)
{
    if (wrapped == nullptr) return nullptr;
    static const Descriptor descriptor = [&]
    {
        Descriptor copy = *wrapped;
        copy.URI = uri.c_str();
        return copy;
    }();
    return &descriptor;
}

} // namespace

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index)
{
    return WithUri(valdorWrappedLv2Descriptor(index), PluginUri());
}

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index)
{
    static const std::string uiUri = valdor::identity::Lv2UiUri(PluginUri());
    return WithUri(valdorWrappedLv2UiDescriptor(index), uiUri);
}

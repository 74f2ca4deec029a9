// The LV2 URI of a player module follows its identity: hosts tell LV2 plug-ins
// apart by URI alone, so a copy with another unique ID or name needs its own.
// The module computes it when a host asks for its descriptor; the export
// writes the same URI into the copy's Turtle files.
//
// No JUCE; no state; any thread.
#pragma once

#include "identity/IdentityBlock.h"

#include <string>

namespace valdor::identity
{

// baseUri when identity has the unique ID and name of baseIdentity (the
// identity the module was built with); otherwise baseUri, "/", the unique ID as
// eight lower-case hex digits, "-" and the name percent-encoded. The vendor
// plays no part, as in the VST3 class IDs.
std::string Lv2PluginUri(const std::string& baseUri, const PluginIdentity& baseIdentity,
                         const PluginIdentity& identity);

// The URI of the plug-in's window, beside the plug-in's own.
std::string Lv2UiUri(const std::string& pluginUri);

// text with every byte but A-Z a-z 0-9 - . _ ~ written as %XX (upper-case hex),
// so that it can stand in a URI or a Turtle IRI.
std::string PercentEncoded(const std::string& text);

} // namespace valdor::identity

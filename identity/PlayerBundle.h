// The edits that make a copied player bundle another plug-in, beyond the
// module's identity block: the LV2 Turtle files and the Mac bundle's resource
// file and property list. Used by the player export only.
#pragma once

#include "identity/IdentityBlock.h"

#include <filesystem>
#include <string>

namespace valdor::playerexport
{

// Rewrites the Turtle files of an LV2 bundle copied from a stock player: the
// plug-in's and its window's URIs, its name, its vendor and its binary's file
// name. stock: the identity the template module carries; copy: the one the
// copy's module now carries. Returns an error text, empty on success.
std::string RewriteLv2Bundle(const std::filesystem::path& bundle, const std::string& moduleFileName,
                             const identity::PluginIdentity& stock, const identity::PluginIdentity& copy);

// The reverse-domain bundle identifier of the Mac template.
inline constexpr const char* MacBundleIdentifier = "com.quenlabs.TAV";

// Writes the name, vendor and ID fields into Contents/Resources/TAV.rsrc and
// N into Contents/Info.plist of a copied Mac bundle. Returns an error text.
std::string PatchMacBundle(const std::filesystem::path& bundle, const std::string& fileStem,
                           const std::string& id, const std::string& name, const std::string& vendor);

} // namespace valdor::playerexport

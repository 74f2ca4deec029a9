// The identity of the running player module, read from its own file.
#pragma once

#include "identity/IdentityBlock.h"

#include <optional>
#include <string>

namespace valdor::identity
{

// The marker followed by the block as compiled into this module.
const uint8_t* CompiledImage();

// The identity in the compiled image (what a module carries before any patch).
PluginIdentity CompiledIdentity();

// Reads the block that follows this module's marker in the file at path (the
// first occurrence); nullopt when the file cannot be read or holds no marker.
std::optional<PluginIdentity> ReadModuleIdentity(const std::string& path);

struct ModuleIdentity
{
    std::string modulePath; // empty when the module file could not be determined
    PluginIdentity identity;
    bool fromFile = false; // false: the compiled identity is in force
};

// The module that holds this code and its identity; determined on first use
// (safe during static initialisation), then constant. Any thread.
const ModuleIdentity& ThisModule();

} // namespace valdor::identity

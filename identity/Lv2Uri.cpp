/*
 * Derives an LV2 plug-in URI from a module's identity, percent-encoding the name so that it can
 * stand in a URI.
 */
#include "identity/Lv2Uri.h"

#include <cstdio>

namespace valdor::identity
{

std::string PercentEncoded(const std::string& text)
{
    std::string encoded;
    for (const char c : text)
    {
        const auto byte = static_cast<unsigned char>(c);
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                                (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
                                byte == '~';
        if (unreserved)
        {
            encoded += c;
            continue;
        }
        char escape[4];
        // "%%" yields the percent sign; with two hex digits and the terminator this fills the
        // four-byte buffer, so a space becomes "%20".
        std::snprintf(escape, sizeof escape, "%%%02X", byte);
        encoded += escape;
    }
    return encoded;
}

std::string Lv2PluginUri(const std::string& baseUri, const PluginIdentity& baseIdentity,
                         const PluginIdentity& identity)
{
    if (identity.uniqueId == baseIdentity.uniqueId && identity.name == baseIdentity.name) return baseUri;
    char id[9];
    std::snprintf(id, sizeof id, "%08x", static_cast<unsigned>(identity.uniqueId));
    // For example, unique ID 0x41424344 and name "My Synth" give baseUri + "/41424344-My%20Synth".
    return baseUri + "/" + id + "-" + PercentEncoded(identity.name);
}

std::string Lv2UiUri(const std::string& pluginUri)
{
    // The suffix the framework's LV2 wrapper gives the window.
    return pluginUri + ":UI";
}

} // namespace valdor::identity

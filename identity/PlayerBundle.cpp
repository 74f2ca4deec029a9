/*
 * Rewrites the files inside a copied player bundle so that the copy presents its new identity.
 * RewriteLv2Bundle takes the plug-in URI from manifest.ttl, then edits every .ttl file in the
 * bundle folder in place: the URIs, the doap:name and foaf:name literals, and the lv2:binary
 * reference. PatchMacBundle overwrites fixed-offset fields of TAV.rsrc and edits Info.plist. Both
 * stop at the first failure with an error text and leave files already written changed.
 */
#include "identity/PlayerBundle.h"

#include "identity/ExportText.h"
#include "identity/Lv2Uri.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <vector>

namespace valdor::playerexport
{
namespace fs = std::filesystem;

namespace
{

bool ReadText(const fs::path& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream content;
    content << in.rdbuf();
    text = content.str();
    // The file is read whole as bytes; reaching end of file is not an error, only a bad stream is.
    return !in.bad();
}

bool WriteText(const fs::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    return static_cast<bool>(out);
}

// Every match of pattern replaced by what replacement makes of it.
std::string ReplaceMatches(const std::string& text, const std::regex& pattern,
                           const std::function<std::string(const std::smatch&)>& replacement)
{
    std::string result;
    auto from = text.cbegin();
    std::smatch match;
    while (std::regex_search(from, text.cend(), match, pattern))
    {
        result.append(from, match[0].first);
        result += replacement(match);
        from = match[0].second;
    }
    result.append(from, text.cend());
    return result;
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to)
{
    // The search resumes after the inserted text, so a replacement that contains from, or equals
    // it as when the copy keeps the stock ID and name, is not replaced again.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Writes text into bytes at offset after clearing size bytes with zeros; both clipped at the end.
void WriteField(std::vector<uint8_t>& bytes, size_t offset, size_t size, const std::string& text)
{
    for (size_t i = 0; i < size && offset + i < bytes.size(); ++i)
        bytes[offset + i] = i < text.size() ? static_cast<uint8_t>(text[i]) : 0;
}

} // namespace

std::string RewriteLv2Bundle(const fs::path& bundle, const std::string& moduleFileName,
                             const identity::PluginIdentity& stock, const identity::PluginIdentity& copy)
{
    std::string manifest;
    if (!ReadText(bundle / "manifest.ttl", manifest)) return "the player has no manifest.ttl";
    std::smatch subject;
    // The first <URI> followed by "a lv2:Plugin" supplies the URI that every other reference is
    // matched against.
    if (!std::regex_search(manifest, subject, std::regex(R"(<([^<>\s]+)>\s*a\s+lv2:Plugin)")))
        return "the player's manifest.ttl names no plug-in";
    const std::string oldUri = subject[1];
    const std::string newUri = identity::Lv2PluginUri(oldUri, stock, copy);

    // The plug-in's own URI and its window's; the framework's other keys
    // (parameters, state) stay shared by every copy of the same module.
    const std::vector<std::pair<std::string, std::string>> uris = {
        {"<" + oldUri + ">", "<" + newUri + ">"},
        {"<" + identity::Lv2UiUri(oldUri) + ">", "<" + identity::Lv2UiUri(newUri) + ">"}};
    // The literal body allows backslash escapes, so a name such as "a \"b\"" is replaced as a
    // whole rather than up to its first escaped quote.
    const std::regex quotedName(R"(doap:name\s+"(?:[^"\\]|\\.)*")");
    const std::regex quotedVendor(R"(foaf:name\s+"(?:[^"\\]|\\.)*")");
    const std::regex binary(R"(lv2:binary\s+<[^<>]*>)");

    std::error_code error;
    // Only the bundle folder itself is listed. A listing failure sets error and yields no entries,
    // and the check after the loop reports it.
    for (const auto& entry : fs::directory_iterator(bundle, error))
    {
        if (entry.path().extension() != ".ttl") continue;
        std::string text;
        if (!ReadText(entry.path(), text)) return "cannot read " + entry.path().filename().string();
        for (const auto& [from, to] : uris)
            text = ReplaceAll(text, from, to);
        text = ReplaceMatches(text, quotedName,
                              [&](const std::smatch&)
                              { return "doap:name \"" + TurtleString(copy.name) + "\""; });
        text = ReplaceMatches(text, quotedVendor,
                              [&](const std::smatch&)
                              { return "foaf:name \"" + TurtleString(copy.vendor) + "\""; });
        // The module file name stands inside an IRI, so it is percent-encoded: "My Synth.so"
        // becomes "My%20Synth.so".
        text = ReplaceMatches(text, binary,
                              [&](const std::smatch&)
                              { return "lv2:binary <" + identity::PercentEncoded(moduleFileName) + ">"; });
        if (!WriteText(entry.path(), text)) return "cannot write " + entry.path().filename().string();
    }
    if (error) return "cannot list the bundle's files (" + error.message() + ")";
    return {};
}

std::string PatchMacBundle(const fs::path& bundle, const std::string& fileStem, const std::string& id,
                           const std::string& name, const std::string& vendor)
{
    const fs::path resource = bundle / "Contents" / "Resources" / "TAV.rsrc";
    auto bytes = identity::ReadFileBytes(resource.string());
    if (!bytes) return "the player has no Contents/Resources/TAV.rsrc";
    const std::string title = vendor + ": " + name;
    std::string code;
    for (const char c : vendor)
        if (c != ' ' && code.size() < 4)
            code += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // WriteField clears each field before writing and clips at the file's end. A longer old title
    // therefore leaves no tail, and a short file is not overrun.
    WriteField(*bytes, 261, 34, title);
    WriteField(*bytes, 502, 34, title);
    WriteField(*bytes, 321, 4, id);
    WriteField(*bytes, 325, 4, code);
    if (!WriteText(resource, std::string(bytes->begin(), bytes->end()))) return "cannot write TAV.rsrc";

    const fs::path plist = bundle / "Contents" / "Info.plist";
    std::string text;
    // A missing or empty Info.plist is not an error; the patch ends successfully after TAV.rsrc is
    // written.
    if (!ReadText(plist, text) || text.empty()) return {};
    const std::string escaped = XmlText(fileStem);
    const std::string identifier = MacBundleIdentifier;
    if (const size_t at = text.find(identifier); at != std::string::npos)
        text.insert(at + identifier.size(), "." + escaped);
    // Only the last "TAV" in the text is replaced, and only after the identifier has gained the
    // escaped stem as a suffix.
    if (const size_t last = text.rfind("TAV"); last != std::string::npos) text.replace(last, 3, escaped);
    if (!WriteText(plist, text)) return "cannot write Info.plist";
    return {};
}

} // namespace valdor::playerexport

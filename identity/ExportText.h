// Text rules of the player export: what the identity block, file names,
// Turtle and property-list files can hold. No JUCE; no state; any thread.
#pragma once

#include <string>

namespace valdor::playerexport
{

// The longest prefix of text that has at most maxBytes bytes and does not end
// inside a UTF-8 character.
std::string CutUtf8(const std::string& text, size_t maxBytes);

// Empty when id can be a unique ID (exactly four printable ASCII characters);
// otherwise what is wrong with it and what to do.
std::string UniqueIdProblem(const std::string& id);

// A file name made from an instrument's name: path separators and control
// characters become "_", leading dots are dropped (no hidden files), and an
// empty result becomes "Untitled".
std::string FileNameFor(const std::string& name);

// path with extension (".vst3") appended unless it already ends with it in any letter case.
std::string WithExtension(const std::string& path, const std::string& extension);

// The contents of a Turtle string literal ("..."), escaped.
std::string TurtleString(const std::string& text);

// text with & < > " ' written as XML entities.
std::string XmlText(const std::string& text);

} // namespace valdor::playerexport

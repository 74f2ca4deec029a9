// The SFZ preprocessor and parser. The preprocessor copies the text of the
// file and its includes into one text without comments, with every defined
// $VARIABLE replaced; the parser then walks headers and opcodes in that text.
#include "import/ZSfzReader.h"

#include "import/ZImportFiles.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace fs = std::filesystem;

namespace sfz
{
namespace
{

// Each list is capped on its own.
constexpr size_t MaxRemembered =
    20; // skipped headers, stray words, unknown variables: the first ones tell enough

// Decides which characters may appear in $variable names and opcode names. The cast to unsigned
// char keeps std::isalnum defined for bytes above 127.
bool IsNameChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Leaves out '\n' on purpose, because a newline ends an opcode value in ValueEnd.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

// Text that is entirely whitespace gives an empty string.
std::string Trimmed(const std::string& text)
{
    size_t first = 0, last = text.size();
    while (first < last && std::isspace(static_cast<unsigned char>(text[first])))
        ++first;
    while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1])))
        --last;
    return text.substr(first, last - first);
}

// Include reads one file, and Scan appends its text to text, calling Include again for each
// #include. The defines map is shared by every file, so a #define made in an included file is
// visible after the include in the file that included it.
class Preprocessor
{
public:
    explicit Preprocessor(Document& document) : document(document) {}

    bool Include(const fs::path& path, const std::string& from, std::string& error)
    {
        // The depth limit is checked before the file is even opened.
        if (stack.size() >= static_cast<size_t>(MaxIncludeDepth))
            return Fail(error, "includes are nested deeper than " + std::to_string(MaxIncludeDepth) +
                                   " files at '" + path.string() + "'" + from);
        std::error_code ignored;
        // Comparing canonical paths lets the same file reached through different spellings count
        // as the same. Only files on the current include chain are checked, so including one file
        // twice in sequence is allowed.
        const fs::path canonical = fs::weakly_canonical(path, ignored);
        if (std::find(stack.begin(), stack.end(), canonical) != stack.end())
            return Fail(error, "'" + path.string() + "' includes itself" + from);
        if (!foreign::IsRegularFile(path.string()))
            return Fail(error, "cannot open '" + path.string() + "'" + from);
        // file_size reports an error as (uintmax_t)-1. Writing the test as MaxTextBytes -
        // text.size() cannot wrap, because Scan stops as soon as text passes MaxTextBytes. This is
        // only a pre-check; substitution can still grow the text, and Scan catches that.
        const uintmax_t size = fs::file_size(path, ignored);
        if (size == static_cast<uintmax_t>(-1) || size > MaxTextBytes - text.size())
            return Fail(error, "the text grows past " + std::to_string(MaxTextBytes >> 20) + " MB at '" +
                                   path.string() + "'" + from);
        std::ifstream stream(path, std::ios::binary);
        std::stringstream content;
        content << stream.rdbuf();
        // Checks the stream after the whole content has been read, so a read failure is reported
        // before anything is scanned.
        if (!stream) return Fail(error, "cannot read '" + path.string() + "'" + from);
        // Pushed before scanning so that a nested include of this same file is caught. It is
        // popped afterwards so that sibling includes may use the file again.
        stack.push_back(canonical);
        const bool ok = Scan(content.str(), path, error);
        stack.pop_back();
        return ok;
    }

    // The preprocessed output, which ReadFile hands to the Parser.
    std::string text;

private:
    static bool Fail(std::string& error, const std::string& message)
    {
        error = message;
        return false;
    }

    static std::string Where(const fs::path& file, int line)
    {
        return " (line " + std::to_string(line) + " of '" + file.string() + "')";
    }

    // $NAME replaced by its definition; an unknown one is kept as it stands.
    std::string Substituted(const std::string& in)
    {
        // A name is the '$' plus the longest run of name characters, and defines keys include the
        // '$'. So $AB followed by C is looked up as $ABC, never as $AB.
        std::string out;
        for (size_t i = 0; i < in.size(); ++i)
        {
            if (in[i] != '$' || i + 1 >= in.size() || !IsNameChar(in[i + 1]))
            {
                out += in[i];
                continue;
            }
            size_t end = i + 1;
            while (end < in.size() && IsNameChar(in[end]))
                ++end;
            const std::string name = in.substr(i, end - i);
            const auto found = defines.find(name);
            if (found != defines.end())
                out += found->second;
            else
            {
                out += name;
                if (document.undefinedVariables.size() < MaxRemembered &&
                    std::find(document.undefinedVariables.begin(), document.undefinedVariables.end(), name) ==
                        document.undefinedVariables.end())
                    document.undefinedVariables.push_back(name);
            }
            // The loop's own ++i then moves past the name.
            i = end - 1;
            // Stops early once the output passes the limit; the caller then reports the overflow.
            if (out.size() > MaxTextBytes) break;
        }
        return out;
    }

    // The rest of the line from at, without a trailing comment.
    static std::string RestOfLine(const std::string& in, size_t at, size_t& end)
    {
        end = in.find('\n', at);
        if (end == std::string::npos) end = in.size();
        std::string rest = in.substr(at, end - at);
        const size_t comment = rest.find("//");
        if (comment != std::string::npos) rest.erase(comment);
        return rest;
    }

    bool Scan(const std::string& in, const fs::path& file, std::string& error)
    {
        int line = 1;
        size_t i = 0;
        while (i < in.size())
        {
            const char c = in[i];
            // Jumps to the newline without copying the comment. The newline stays, so line
            // counting and value ends still work. std::min turns npos into the end of the text.
            if (c == '/' && i + 1 < in.size() && in[i + 1] == '/')
            {
                i = std::min(in.find('\n', i), in.size());
                continue;
            }
            if (c == '/' && i + 1 < in.size() && in[i + 1] == '*')
            {
                // The newlines inside the comment are counted for messages but not copied. The
                // parser's line numbers therefore refer to the combined text, not to the file.
                const size_t close = in.find("*/", i + 2);
                if (close == std::string::npos)
                    return Fail(error, "a comment is never closed" + Where(file, line));
                line += static_cast<int>(std::count(in.begin() + static_cast<std::ptrdiff_t>(i),
                                                    in.begin() + static_cast<std::ptrdiff_t>(close), '\n'));
                // A single space keeps the words on either side of the comment apart.
                text += ' ';
                i = close + 2;
                continue;
            }
            if (c == '#' && in.compare(i, 7, "#define") == 0)
            {
                size_t end = 0;
                std::istringstream words(RestOfLine(in, i + 7, end));
                std::string name;
                words >> name;
                std::string value;
                std::getline(words, value);
                // The value is substituted when it is defined, so later redefinitions of the
                // variables it uses do not change it. A name without a leading '$', or a bare "$",
                // is silently ignored.
                if (name.size() > 1 && name[0] == '$') defines[name] = Substituted(Trimmed(value));
                i = end;
                continue;
            }
            if (c == '#' && in.compare(i, 8, "#include") == 0)
            {
                size_t end = 0;
                const std::string rest = Trimmed(RestOfLine(in, i + 8, end));
                // The file name must be in double quotes. Anything after the closing quote is
                // ignored.
                const size_t close =
                    rest.size() > 1 && rest[0] == '"' ? rest.find('"', 1) : std::string::npos;
                if (close == std::string::npos)
                    return Fail(error, "an #include names no file in quotes" + Where(file, line));
                std::string name = Substituted(rest.substr(1, close - 1));
                std::replace(name.begin(), name.end(), '\\', '/');
                // The path is taken relative to the folder of the including file, after variables
                // and backslashes in it are resolved.
                if (!Include(file.parent_path() / name, Where(file, line), error)) return false;
                i = end;
                continue;
            }
            // A variable in ordinary text. A '$' not followed by a name character is passed
            // through unchanged by Substituted.
            if (c == '$')
            {
                size_t end = i + 1;
                while (end < in.size() && IsNameChar(in[end]))
                    ++end;
                text += Substituted(in.substr(i, end - i));
                i = end;
            }
            else
            {
                if (c == '\n') ++line;
                text += c;
                ++i;
            }
            // Checked after every step, because a substitution can grow the text far more than the
            // file size suggested.
            if (text.size() > MaxTextBytes)
                return Fail(error, "the text grows past " + std::to_string(MaxTextBytes >> 20) +
                                       " MB through #define" + Where(file, line));
        }
        return true;
    }

    Document& document;
    std::map<std::string, std::string> defines;
    std::vector<fs::path> stack; // the files being read, outermost first
};

// None is the level before the first header.
enum class Level
{
    None,
    Control,
    Global,
    Master,
    Group,
    Region,
    Other,
};

// Any header name not listed becomes Other, and the opcodes that follow it are dropped.
Level LevelOf(const std::string& header)
{
    if (header == "control") return Level::Control;
    if (header == "global") return Level::Global;
    if (header == "master") return Level::Master;
    if (header == "group") return Level::Group;
    if (header == "region") return Level::Region;
    return Level::Other;
}

// Where an opcode's value ends: at the end of the line, at a header, or before
// the blank that precedes the next "name=" (values such as sample paths may
// hold blanks).
size_t ValueEnd(const std::string& text, size_t from)
{
    size_t i = from;
    while (i < text.size() && text[i] != '\n' && text[i] != '<')
    {
        if (IsBlank(text[i]))
        {
            size_t word = i;
            while (word < text.size() && IsBlank(text[word]))
                ++word;
            size_t end = word;
            while (end < text.size() && IsNameChar(text[end]))
                ++end;
            // end > word requires at least one name character before the '='.
            if (end > word && end < text.size() && text[end] == '=') return i;
            i = word;
            continue;
        }
        ++i;
    }
    return i;
}

// Keeps one opcode list per level. A header clears its own list and the lists below it. Each
// finished region receives control, global, master, group and region opcodes in that order, so the
// more specific ones come later and win both when applied and in Region::Find.
class Parser
{
public:
    Parser(Document& document, const std::string& text) : document(document), text(text) {}

    bool Run(std::string& error)
    {
        size_t i = 0;
        while (i < text.size())
        {
            const char c = text[i];
            // The newline is counted before the whitespace check skips it.
            if (c == '\n') ++line;
            if (std::isspace(static_cast<unsigned char>(c)))
            {
                ++i;
                continue;
            }
            if (c == '<')
            {
                const size_t close = text.find('>', i);
                // The header must close on the same line; a newline before the '>' counts as not
                // closed.
                if (close == std::string::npos ||
                    std::find(text.begin() + static_cast<std::ptrdiff_t>(i),
                              text.begin() + static_cast<std::ptrdiff_t>(close),
                              '\n') != text.begin() + static_cast<std::ptrdiff_t>(close))
                {
                    error = "a header is not closed with '>' (line " + std::to_string(line) +
                            " of the text after includes)";
                    return false;
                }
                if (!Header(text.substr(i + 1, close - i - 1), error)) return false;
                i = close + 1;
                continue;
            }
            size_t nameEnd = i;
            while (nameEnd < text.size() && IsNameChar(text[nameEnd]))
                ++nameEnd;
            // Anything not shaped like name= is recorded as stray text up to the next whitespace
            // or '<', and at least one character is always consumed. For example, "=5" starts with
            // no name and is recorded as a stray word.
            if (nameEnd == i || nameEnd >= text.size() || text[nameEnd] != '=')
            {
                size_t wordEnd = i;
                while (wordEnd < text.size() && !std::isspace(static_cast<unsigned char>(text[wordEnd])) &&
                       text[wordEnd] != '<')
                    ++wordEnd;
                Remember(document.strayText, text.substr(i, std::max<size_t>(wordEnd - i, 1)));
                i = std::max(wordEnd, i + 1);
                continue;
            }
            const size_t valueEnd = ValueEnd(text, nameEnd + 1);
            if (!Store(
                    {text.substr(i, nameEnd - i), Trimmed(text.substr(nameEnd + 1, valueEnd - nameEnd - 1))},
                    error))
                return false;
            // Resumes at the newline, '<' or blank that ended the value, which the next turn of
            // the loop handles.
            i = valueEnd;
        }
        // Closes the last region when the text ends.
        return Flush(error);
    }

private:
    static void Remember(std::vector<std::string>& list, const std::string& word)
    {
        if (list.size() < MaxRemembered && std::find(list.begin(), list.end(), word) == list.end())
            list.push_back(word);
    }

    bool Header(const std::string& name, std::string& error)
    {
        // The region being read is closed first, using the inherited lists as they were before
        // this header changes them.
        if (!Flush(error)) return false;
        level = LevelOf(name);
        switch (level)
        {
        case Level::Control:
            control.clear();
            break;
        case Level::Global:
            global.clear();
            master.clear();
            group.clear();
            break;
        case Level::Master:
            master.clear();
            group.clear();
            break;
        case Level::Group:
            group.clear();
            // The group number counts group headers from 1, across the whole text; it is never
            // reset by global or master.
            ++groupNumber;
            break;
        case Level::Region:
            // Only the region's own list is cleared, so consecutive regions share the current
            // group opcodes.
            region.clear();
            regionLine = line;
            break;
        default:
            // The level stays Other, so Store drops opcodes until the next known header.
            Remember(document.otherHeaders, name);
            break;
        }
        return true;
    }

    bool Store(Opcode opcode, std::string& error)
    {
        switch (level)
        {
        case Level::Control:
            control.push_back(std::move(opcode));
            break;
        case Level::Global:
        case Level::None: // opcodes before any header count as global
            global.push_back(std::move(opcode));
            break;
        case Level::Master:
            master.push_back(std::move(opcode));
            break;
        case Level::Group:
            group.push_back(std::move(opcode));
            break;
        case Level::Region:
            region.push_back(std::move(opcode));
            break;
        default:
            break;
        }
        // Passing 0 rechecks the total after the opcode just stored.
        return Within(0, error);
    }

    bool Within(size_t adding, std::string& error)
    {
        // stored counts the opcodes already copied into finished regions, inherited ones included.
        // For example, three regions that each inherit 10 opcodes add 30.
        stored += adding;
        if (stored + control.size() + global.size() + master.size() + group.size() + region.size() <=
            MaxStoredOpcodes)
            return true;
        error = "the file holds too many regions and opcodes (more than " + std::to_string(MaxStoredOpcodes) +
                " after inheritance)";
        return false;
    }

    // Ends the region being read, if any.
    bool Flush(std::string& error)
    {
        // Only acts while a region is open. A region with no opcodes of its own is still emitted,
        // carrying only its inherited ones.
        if (level != Level::Region) return true;
        Region made;
        made.groupNumber = groupNumber;
        made.headerLine = regionLine;
        for (const auto* list : {&control, &global, &master, &group, &region})
            made.opcodes.insert(made.opcodes.end(), list->begin(), list->end());
        if (!Within(made.opcodes.size(), error)) return false;
        document.regions.push_back(std::move(made));
        region.clear();
        return true;
    }

    Document& document;
    const std::string& text;
    Level level = Level::None;
    std::vector<Opcode> control, global, master, group, region;
    int groupNumber = 0;
    int line = 1;
    int regionLine = 0;
    size_t stored = 0;
};

} // namespace

const std::string* Region::Find(const std::string& name) const
{
    // Searches from the end, so the last occurrence wins: the most specific level, or the later of
    // two equal opcodes.
    for (auto opcode = opcodes.rbegin(); opcode != opcodes.rend(); ++opcode)
        if (opcode->name == name) return &opcode->value;
    return nullptr;
}

bool ReadFile(const std::string& path, Document& document, std::string& error)
{
    // Resets the document, so the lists of a previous read do not carry over.
    document = Document{};
    Preprocessor preprocessor(document);
    if (!preprocessor.Include(fs::path(path), "", error)) return false;
    return Parser(document, preprocessor.text).Run(error);
}

int ParseNote(const std::string& value)
{
    // Returns a MIDI note from 0 to 127, or -1. Numbers may carry a '+' but never a '-', so even
    // "-0" is rejected.
    if (value.empty()) return -1;
    if (std::isdigit(static_cast<unsigned char>(value[0])) || value[0] == '-' || value[0] == '+')
    {
        size_t i = value[0] == '-' || value[0] == '+' ? 1 : 0;
        int number = 0;
        // At most five characters are read, as in "+0127". Anything longer fails the length check
        // below, which also keeps number from overflowing.
        for (; i < value.size() && i < 5; ++i)
        {
            if (!std::isdigit(static_cast<unsigned char>(value[i]))) return -1;
            number = number * 10 + (value[i] - '0');
        }
        if (i != value.size() || value[0] == '-' || number > 127) return -1;
        return number;
    }
    // Semitone offsets within an octave, indexed from 'a'.
    static constexpr int Steps[7] = {9, 11, 0, 2, 4, 5, 7}; // a b c d e f g
    const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(value[0])));
    if (letter < 'a' || letter > 'g') return -1;
    int note = Steps[letter - 'a'];
    size_t i = 1;
    // Only '#' and lowercase 'b' are accepted as accidentals after the letter.
    if (i < value.size() && value[i] == '#')
        ++note, ++i;
    else if (i < value.size() && value[i] == 'b')
        --note, ++i;
    if (i >= value.size()) return -1;
    const bool negative = value[i] == '-';
    if (negative) ++i;
    // Exactly one octave digit must remain, optionally after a '-'.
    if (i + 1 != value.size() || !std::isdigit(static_cast<unsigned char>(value[i]))) return -1;
    const int octave = (value[i] - '0') * (negative ? -1 : 1);
    // Octave -1 starts at note 0. "c4" gives 0 + 5·12 = 60, "c#4" gives 61, and "g#9" gives 128,
    // which is rejected.
    note += (octave + 1) * 12;
    return note >= 0 && note <= 127 ? note : -1;
}

} // namespace sfz

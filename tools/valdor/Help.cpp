/*
 * Builds every help text valdor prints from two static tables: one of options, and one of commands
 * that each name their files and the options they take. FindCommand and FindOption search those
 * tables by name. UsageText, CommandUsage and Synopsis look up each option a command lists through
 * FindOption and use the result directly, so each listed name is expected to be in OptionHelps.
 * WrappedSynopsis, Wrapped, Indented and Padded lay text out within TextWidth columns. Synopsis
 * joins WrappedSynopsis's lines back into one.
 */
#include "Help.h"

#include "Arguments.h"

#include <algorithm>
#include <cstdio>

namespace valdor
{
namespace
{

// Widest line, in columns, that WrappedSynopsis and Wrapped aim for; a single word longer than the
// room left still goes on a line of its own, unbroken.
constexpr size_t TextWidth = 96;

std::string Number(double value)
{
    char text[32];
    // %.10g prints whole limits without a decimal point or trailing zeros, so 48000 reads "48000"
    // and 0.5 reads "0.5".
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

// The synopsis split into lines no wider than TextWidth: the first starts with
// prefix, the others are indented under the first file name.
std::string WrappedSynopsis(const CommandHelp& command, const std::string& prefix)
{
    // The words are "valdor", the command name, each file name, then each option in brackets with
    // its value name, for example "[--rate HZ]" or "[--pcm16]" for a flag.
    std::vector<std::string> words{"valdor", std::string(command.name)};
    for (const FileHelp& file : command.files)
        words.emplace_back(file.name);
    for (std::string_view name : command.options)
    {
        const OptionHelp* option = FindOption(name);
        words.push_back("[" + std::string(name) +
                        (option->value.empty() ? "" : " " + std::string(option->value)) + "]");
    }
    // Continuation lines start under the first file name: with prefix "usage: " (7), "valdor" (6)
    // and "render" (6), plus the two joining spaces, that is 21 columns.
    const std::string indent(prefix.size() + words[0].size() + words[1].size() + 2, ' ');
    std::string text = prefix + words[0];
    // Offset in text where the current line begins, so text.size() - lineStart is that line's
    // width so far.
    size_t lineStart = 0;
    for (size_t i = 1; i < words.size(); ++i)
    {
        // The 1 counts the joining space; a word that would pass TextWidth starts a new, indented
        // line instead.
        if (text.size() - lineStart + 1 + words[i].size() > TextWidth)
        {
            text += "\n";
            lineStart = text.size();
            text += indent + words[i];
        }
        else
            text += " " + words[i];
    }
    // Each synopsis ends in a newline, so UsageText can stack them, and Synopsis removes it.
    return text + "\n";
}

// A summary's lines after the first, indented by indent.
std::string Indented(std::string_view text, size_t indent)
{
    std::string out;
    for (char c : text)
    {
        out += c;
        // A summary without '\n' comes back unchanged; UsageText passes 14, which is the 2-space
        // margin plus the 12-column name, so later lines sit under the summary's first word.
        if (c == '\n') out.append(indent, ' ');
    }
    return out;
}

std::string Padded(std::string text, size_t width)
{
    // Text already at or past width is returned as it is, with no space added, so a long name runs
    // straight into what follows.
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

// text broken into lines no wider than TextWidth, the later ones indented by indent columns
// (the first is taken to start there too).
std::string Wrapped(const std::string& text, size_t indent)
{
    std::string out;
    // The caller has already placed the first word at column indent, so counting starts there
    // rather than at 0.
    size_t column = indent;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        const size_t length = end - start;
        // A word is moved down only when this line already holds one, so a word wider than the
        // room left still goes on a line of its own.
        if (column > indent && column + 1 + length > TextWidth)
        {
            out += "\n" + std::string(indent, ' ');
            column = indent;
        }
        else if (column > indent)
        {
            out += ' ';
            ++column;
        }
        out.append(text, start, length);
        column += length;
        // Skips the space after the word; after the last word end equals text.size(), so start
        // passes the end and the loop stops.
        start = end + 1;
    }
    return out;
}

std::string OptionWithValue(const OptionHelp& option)
{
    // "--rate HZ", or only the name for a flag such as "--pcm16"; its length sets the option
    // column's width in CommandUsage.
    return std::string(option.name) + (option.value.empty() ? "" : " " + std::string(option.value));
}

} // namespace

const std::vector<OptionHelp>& OptionHelps()
{
    // A default-constructed Arguments supplies the defaults shown, so the help states the parser's
    // own starting values; the static table below is built from them once, on the first call.
    const Arguments defaults;
    static const std::vector<OptionHelp> options = {
        {"--samples", "DIR", "look for missing sample files in DIR and its subfolders"},
        {"--exported", "",
         "save self-contained, with the sample data inside (implied by an OUT ending in .zul)"},
        {"--drop-missing", "", "save even when samples are missing, without them"},
        {"--rate", "HZ",
         "sample rate, a whole number from " + Number(MinRate) + " to " + Number(MaxRate) + " (default " +
             Number(defaults.rate) + ")"},
        {"--block", "FRAMES",
         "frames per processing block, from 1 to " + Number(MaxBlock) + " (default " +
             Number(defaults.block) + ")"},
        {"--channels", "N",
         "output channels, an even number from 2 to " + Number(MaxChannels) + " (default " +
             Number(defaults.channels) + ")"},
        {"--tail", "SECONDS",
         "seconds after the last event, from 0 to " + Number(MaxTailSeconds) + " (default " +
             Number(defaults.tail) + ")"},
        {"--pcm16", "", "write 16-bit integers instead of 32-bit float"},
        {"--format", "FORMAT",
         "what to export (required): vst3, lv2 or vst2 for a player of that format with the instrument inside, "
         "zul for the instrument file alone"},
        {"--name", "NAME",
         "the player's name (required; at most 16 bytes are kept) and the name of the files written"},
        {"--vendor", "VENDOR", "the player's vendor name (required; at most 16 bytes are kept)"},
        {"--id", "ABCD", "the player's unique ID, four ASCII letters, digits or punctuation (default: random)"},
        {"--preset", "BANK:PROGRAM", "the SF2 preset to import (default: the file's first preset)"},
        {"--sample-folder", "DIR",
         "where an SF2's samples are written as WAV files (default: \"NAME Samples\" beside OUT.qd2)"},
        {"--list-presets", "",
         "list an SF2's presets (BANK:PROGRAM NAME) instead of importing; give no OUT.qd2"},
    };
    return options;
}

const std::vector<CommandHelp>& CommandHelps()
{
    // Each entry gives the name, the files with the extensions the shell completes, the option
    // names (each looked up in OptionHelps), a summary whose '\n' marks a break in the usage text,
    // and an example without the leading "valdor".
    static const std::vector<CommandHelp> commands = {
        {"new",
         {{"OUT.qd2", {"qd2"}, "the project file to write"}},
         {},
         "save a new instrument (one \"Default Group\") as a project file",
         "new Piano.qd2"},
        {"info",
         {{"INSTRUMENT", {"qd2", "zul"}, "a project (.qd2) or exported (.zul) instrument"}},
         {"--samples"},
         "print an instrument (.qd2 project or .zul exported file) as JSON",
         "info Piano.qd2 --samples ~/Samples"},
        {"save",
         {{"INSTRUMENT", {"qd2", "zul"}, "a project (.qd2) or exported (.zul) instrument"},
          {"OUT",
           {"qd2", "zul"},
           "the file to write: a project file, or self-contained when it ends in .zul"}},
         {"--exported", "--drop-missing", "--samples"},
         "save an instrument as a project file, or self-contained with --exported;\n"
         "nothing is written while samples are missing",
         "save Piano.qd2 Piano.zul"},
        {"render",
         {{"INSTRUMENT", {"qd2", "zul"}, "a project (.qd2) or exported (.zul) instrument"},
          {"MIDIFILE", {"mid"}, "a Standard MIDI File (format 0 or 1)"},
          {"OUT.wav", {"wav"}, "the WAV file to write, or - for standard output"}},
         {"--rate", "--block", "--channels", "--tail", "--pcm16", "--samples"},
         "play a Standard MIDI File through an instrument into a WAV file\n"
         "(32-bit float, or 16-bit integers with --pcm16)",
         "render Piano.qd2 song.mid song.wav --rate 48000 --pcm16"},
        {"import-exs",
         {{"EXSFILE", {"exs"}, "an EXS24 instrument"}, {"OUT.qd2", {"qd2"}, "the project file to write"}},
         {"--samples"},
         "append an EXS24 instrument to a new instrument and save it as a\nproject file",
         "import-exs Piano.exs Piano.qd2 --samples ~/Piano-Samples"},
        {"import",
         {{"FILE",
           {"sfz", "sf2", "dspreset", "exs"},
           "an SFZ, SF2, DecentSampler or EXS24 instrument, recognised by its content"},
          {"OUT.qd2", {"qd2"}, "the project file to write"}},
         {"--samples", "--preset", "--sample-folder", "--list-presets"},
         "import an SFZ, SF2, DecentSampler or EXS24 instrument into a new\n"
         "instrument and save it as a project file; what cannot be imported is listed on stderr",
         "import Piano.sf2 Piano.qd2 --preset 0:1"},
        {"export",
         {{"INSTRUMENT", {"qd2", "zul"}, "a project (.qd2) or exported (.zul) instrument"},
          {"OUTDIR", {}, "the folder to write into (made when missing)"}},
         {"--format", "--name", "--vendor", "--id", "--samples"},
         "copy the shipped player as a plug-in of its own with the instrument\n"
         "inside, or write the self-contained instrument file alone",
         "export Piano.qd2 ~/.vst3 --format vst3 --name \"Grand Piano\" --vendor Me --id GRPN"},
    };
    return commands;
}

const CommandHelp* FindCommand(std::string_view name)
{
    // A linear search that returns the first match; the pointer is into a function-local static,
    // so it stays valid for the rest of the program.
    for (const CommandHelp& command : CommandHelps())
        if (command.name == name) return &command;
    return nullptr;
}

const OptionHelp* FindOption(std::string_view name)
{
    for (const OptionHelp& option : OptionHelps())
        if (option.name == name) return &option;
    return nullptr;
}

std::string_view HelpSummary()
{
    return "shows a command's files, its options with their ranges and defaults, and an example";
}

std::string Synopsis(const CommandHelp& command)
{
    // Built from the wrapped form so the word list is made in one place; pop_back drops its final
    // newline.
    std::string line = WrappedSynopsis(command, "");
    line.pop_back();
    std::string joined;
    for (size_t i = 0; i < line.size(); ++i)
    {
        if (line[i] != '\n')
        {
            joined += line[i];
            continue;
        }
        // Each line break becomes one space, and the indentation spaces after it are skipped, so
        // the words end up single-spaced on one line.
        joined += ' ';
        while (i + 1 < line.size() && line[i + 1] == ' ')
            ++i;
    }
    return joined;
}

const std::vector<std::pair<int, std::string_view>>& ExitStatuses()
{
    static const std::vector<std::pair<int, std::string_view>> statuses = {
        {0, "success"},
        {1, "the job failed (one line on stderr names the file and the reason)"},
        {2, "a usage error, or an output that is one of the inputs"},
    };
    return statuses;
}

std::string UsageText()
{
    std::string text;
    for (const CommandHelp& command : CommandHelps())
        text += WrappedSynopsis(command, text.empty() ? "usage: " : "       ");
    text += "       valdor help [COMMAND]\n"
            "       valdor --version\n\n";
    for (const CommandHelp& command : CommandHelps())
        text += "  " + Padded(std::string(command.name), 12) + Indented(command.summary, 14) + "\n";
    // Of the options, only --samples is described in the general text, with the same value name
    // and text as its table entry.
    text +=
        "\n  " + OptionWithValue(*FindOption("--samples")) + "  " + FindOption("--samples")->text + "\n\n" +
        Wrapped("\"valdor help COMMAND\" (or \"valdor COMMAND --help\") " + std::string(HelpSummary()) + ".",
                0) +
        "\nexit status:";
    // "exit status:" is 12 characters, so the first code follows it after one space and later
    // codes are indented 13 to sit under it.
    for (const auto& [code, meaning] : ExitStatuses())
        text +=
            (code == 0 ? " " : "             ") + std::to_string(code) + " " + std::string(meaning) + "\n";
    return text;
}

std::string CommandUsage(const CommandHelp& command)
{
    // An indent of 0 leaves the summary's line breaks as they are.
    std::string text = WrappedSynopsis(command, "usage: ") + "\n" + Indented(command.summary, 0) + "\n\n";
    // Width of the longest file name: names are padded to width + 2 after the 2-space margin, so
    // their descriptions wrap at column width + 4 and line up.
    size_t width = 0;
    for (const FileHelp& file : command.files)
        width = std::max(width, file.name.size());
    for (const FileHelp& file : command.files)
        text += "  " + Padded(std::string(file.name), width + 2) +
                Wrapped(std::string(file.text), width + 4) + "\n";
    if (!command.options.empty())
    {
        // The option column gets its own width, taken from the longest "name VALUE" among this
        // command's options.
        width = 0;
        for (std::string_view name : command.options)
            width = std::max(width, OptionWithValue(*FindOption(name)).size());
        text += "\n";
        for (std::string_view name : command.options)
        {
            const OptionHelp& option = *FindOption(name);
            text +=
                "  " + Padded(OptionWithValue(option), width + 2) + Wrapped(option.text, width + 4) + "\n";
        }
    }
    // Every command usage ends with its example run, written after "valdor".
    return text + "\nexample: valdor " + std::string(command.example) + "\n";
}

} // namespace valdor

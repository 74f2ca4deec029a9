// What `valdor` tells about itself: its commands, their files and options, as
// one table from which the usage texts, the argument parser's list of options,
// the man page and the shell completion are all made.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace valdor
{

// One file named on the command line.
struct FileHelp
{
    std::string_view name;                    // as shown in the synopsis: "INSTRUMENT"
    std::vector<std::string_view> extensions; // completed by the shell, without the dot
    std::string_view text;
};

struct OptionHelp
{
    std::string_view name;  // "--rate"
    std::string_view value; // "HZ", empty for a flag
    std::string text;       // what it does, its range and default
};

struct CommandHelp
{
    std::string_view name;
    std::vector<FileHelp> files;
    std::vector<std::string_view> options;
    std::string_view summary; // one sentence; '\n' marks where the usage text breaks it
    std::string_view example; // the arguments after "valdor"
};

const std::vector<CommandHelp>& CommandHelps();
const std::vector<OptionHelp>& OptionHelps();
// Null when there is no such command or option.
const CommandHelp* FindCommand(std::string_view name);
const OptionHelp* FindOption(std::string_view name);

// What `valdor help` does.
std::string_view HelpSummary();

// "valdor render INSTRUMENT MIDIFILE OUT.wav [--rate HZ] ...", on one line.
std::string Synopsis(const CommandHelp& command);
// The exit statuses, one "code: meaning" entry each.
const std::vector<std::pair<int, std::string_view>>& ExitStatuses();

// The general usage text and one command's usage, each ending with a newline.
std::string UsageText();
std::string CommandUsage(const CommandHelp& command);

} // namespace valdor

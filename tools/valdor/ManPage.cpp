/*
 * Builds the valdor(1) manual page as roff text from the command, option and exit-status tables,
 * so the page lists the same commands, files, options and examples as the usage texts. Every piece
 * of table text passes through Escaped before it is placed between requests.
 */
#include "ManPage.h"

#include "Help.h"

#include <vector>

namespace valdor
{
namespace
{

// Text as roff prints it literally: backslashes and minus signs escaped, and
// no line that starts like a request.
std::string Escaped(std::string_view text)
{
    std::string out;
    for (char c : text)
    {
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else if (c == '\n')
            out += ' ';
        else
            out += c;
    }
    // The zero-width \& keeps a leading dot or quote from being read as a request.
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
    return out;
}

} // namespace

std::string ManPage(const std::string& version)
{
    std::string page = ".TH VALDOR 1 \"\" \"valdor " + version +
                       "\" \"User Commands\"\n"
                       ".SH NAME\n"
                       "valdor \\- create, inspect, save, render and import sampled instruments\n"
                       ".SH SYNOPSIS\n";
    // Each synopsis hangs under "valdor", filled to the page's width.
    std::vector<std::string> synopses;
    for (const CommandHelp& command : CommandHelps())
        synopses.push_back(Synopsis(command).substr(std::string_view("valdor ").size()));
    // help and --version are not in the command table, so their synopses are added here.
    synopses.insert(synopses.end(), {"help [COMMAND]", "--version"});
    for (const std::string& synopsis : synopses)
        page += ".SY valdor\n" + Escaped(synopsis) + "\n.YS\n";
    page += ".SH DESCRIPTION\n"
            "Each command reads the files it is given and writes one output. An output is replaced only when "
            "it is complete, and an output that is one of the command's inputs is refused.\n"
            ".SH COMMANDS\n";
    for (const CommandHelp& command : CommandHelps())
    {
        // The summary gets its closing period here.
        page += ".SS " + Escaped(command.name) + "\n" + Escaped(command.summary) + ".\n";
        for (const FileHelp& file : command.files)
            page += ".TP\n.I " + Escaped(file.name) + "\n" + Escaped(file.text) + "\n";
        for (std::string_view name : command.options)
        {
            const OptionHelp& option = *FindOption(name);
            page += ".TP\n";
            // .BI alternates bold and italic: the option name is bold, and the quoted value " HZ"
            // starts with a space, so the italic value is set apart from the name.
            page += option.value.empty()
                        ? ".B " + Escaped(option.name)
                        : ".BI " + Escaped(option.name) + " \" " + Escaped(option.value) + "\"";
            page += "\n" + Escaped(option.text) + "\n";
        }
        page += ".PP\nExample:\n.RS\n.B valdor " + Escaped(command.example) + "\n.RE\n";
    }
    page += ".SS help\n\\fBvaldor help\\fR \\fICOMMAND\\fR (or \\fBvaldor\\fR \\fICOMMAND\\fR "
            "\\fB\\-\\-help\\fR) " +
            Escaped(HelpSummary()) + ".\n.SH \"EXIT STATUS\"\n";
    for (const auto& [code, meaning] : ExitStatuses())
        page += ".TP\n.B " + std::to_string(code) + "\n" + Escaped(meaning) + "\n";
    return page;
}

} // namespace valdor

/*
 * Turns the program's arguments into a ParseOutcome that holds exactly one result: parsed
 * Arguments, a usage error, a help request or a version request. ParseArguments checks the first
 * word for version or help, finds the command's shape with FindCommand, and scans the rest for
 * help words before parsing anything. It then walks the words, splitting "--opt=value" from "--opt
 * value" and checking each option against FindOption and the command's own option list. Valued
 * options go to ApplyOption, which checks ranges with the decimal parsers below. Last come the
 * positional count, the required export options and the save output's file type.
 */
#include "Arguments.h"

#include "Help.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string_view>

namespace valdor
{
namespace
{

// Plain decimal text: digits, with a sign and a decimal point only where
// allowed; hexadecimal, exponents, "inf", "nan" and spaces are refused.
bool IsPlainDecimal(std::string_view text, bool signAndFraction)
{
    // With signAndFraction one leading sign and one point are allowed, so "-1.5" and "1." pass,
    // while "1.2.3" and "." do not.
    size_t i = 0;
    if (signAndFraction && i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t digits = 0;
    bool point = false;
    for (; i < text.size(); ++i)
    {
        if (text[i] >= '0' && text[i] <= '9')
            ++digits;
        else if (text[i] == '.' && signAndFraction && !point)
            point = true;
        else
            return false;
    }
    // At least one digit is required, so "", "+" and "." are refused.
    return digits > 0;
}

template <typename T> bool ParseInteger(std::string_view text, T low, T high, T& value)
{
    T parsed{};
    // Signs are refused here, so "-1" never reaches from_chars.
    if (!IsPlainDecimal(text, false)) return false;
    // A number too large for T, such as "99999999999" for an int, makes from_chars report an
    // error, so it is refused rather than wrapped.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (error != std::errc() || end != text.data() + text.size() || parsed < low || parsed > high)
        return false;
    // value is written only on success, so a refused text leaves the field as it was.
    value = parsed;
    return true;
}

bool ParseSeconds(std::string_view text, double& value)
{
    if (!IsPlainDecimal(text, true)) return false;
    // text is not empty here, because IsPlainDecimal needs a digit. A minus sign is left in place
    // and refused by the range check; "-0" parses as negative zero, which compares equal to 0.0
    // and so passes.
    if (text[0] == '+') text.remove_prefix(1); // from_chars takes no plus sign
    double parsed = 0.0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), parsed, std::chars_format::fixed);
    if (error != std::errc() || end != text.data() + text.size() || parsed < 0.0 || parsed > MaxTailSeconds)
        return false;
    value = parsed;
    return true;
}

// Only text is lowered, so end must be given in lower case, as ".qd2" and ".zul" are.
bool EndsWithNoCase(std::string_view text, std::string_view end)
{
    if (text.size() < end.size()) return false;
    for (size_t i = 0; i < end.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[text.size() - end.size() + i])) != end[i])
            return false;
    return true;
}

bool IsHelpWord(std::string_view word)
{
    return word == "-h" || word == "--help";
}

bool ApplyExportOption(std::string_view option, const std::string& value, Arguments& arguments,
                       std::string& error)
{
    if (option == "--format")
    {
        // The match is exact, so "VST3" is refused.
        if (value != "vst3" && value != "lv2" && value != "vst2" && value != "zul")
        {
            error = "--format needs vst3, lv2, vst2 or zul, not '" + value + "'";
            return false;
        }
        arguments.format = value;
        return true;
    }
    if (option == "--id")
    {
        // The id is stored as given; RunExport checks it only when a player format is chosen.
        arguments.id = value;
        return true;
    }
    // An empty text or one of spaces alone is refused; tabs are not treated as spaces.
    if (value.find_first_not_of(' ') == std::string::npos)
    {
        error = std::string(option) + " needs a text that is not empty";
        return false;
    }
    (option == "--name" ? arguments.name : arguments.vendor) = value;
    return true;
}

// Stores one option's value; false with a message when it is not acceptable.
bool ApplyOption(std::string_view option, const std::string& value, Arguments& arguments, std::string& error)
{
    if (option == "--samples")
    {
        // "--samples=" yields an empty value, which is refused here.
        if (value.empty())
        {
            error = "--samples needs a folder";
            return false;
        }
        arguments.samples = value;
        return true;
    }
    if (option == "--sample-folder")
    {
        if (value.empty())
        {
            error = "--sample-folder needs a folder";
            return false;
        }
        arguments.sampleFolder = value;
        return true;
    }
    if (option == "--preset")
    {
        // "3:17" gives bank 3 and program 17; "3:" fails on the empty program, and "1:2:3" fails
        // because "2:3" is not plain decimal.
        const size_t colon = value.find(':');
        int bank = 0, program = 0;
        if (colon == std::string::npos ||
            !ParseInteger(std::string_view(value).substr(0, colon), 0, 16383, bank) ||
            !ParseInteger(std::string_view(value).substr(colon + 1), 0, 127, program))
        {
            error = "--preset needs BANK:PROGRAM, a bank from 0 to 16383 and a program from 0 to 127, not '" +
                    value + "'";
            return false;
        }
        arguments.preset = std::make_pair(bank, program);
        return true;
    }
    if (option == "--format" || option == "--name" || option == "--vendor" || option == "--id")
        return ApplyExportOption(option, value, arguments, error);
    // Each branch parses straight into its Arguments field.
    bool ok = true;
    if (option == "--rate")
        ok = ParseInteger(value, MinRate, MaxRate, arguments.rate);
    else if (option == "--block")
        ok = ParseInteger(value, 1, MaxBlock, arguments.block);
    else if (option == "--channels")
        ok = ParseInteger(value, 2, MaxChannels, arguments.channels) && arguments.channels % 2 == 0;
    else if (option == "--tail")
        ok = ParseSeconds(value, arguments.tail);
    // On failure the message is chosen by option; the last branch covers --tail.
    if (ok) return true;
    if (option == "--rate")
        error = "--rate needs a whole number of hertz from " + std::to_string(MinRate) + " to " +
                std::to_string(MaxRate);
    else if (option == "--block")
        error = "--block needs a whole number of frames from 1 to " + std::to_string(MaxBlock);
    else if (option == "--channels")
        error = "--channels needs an even number from 2 to " + std::to_string(MaxChannels);
    else
        error =
            "--tail needs a number of seconds from 0 to " + std::to_string(static_cast<int>(MaxTailSeconds));
    // The rejected text is quoted at the end of every message.
    error += ", not '" + value + "'";
    return false;
}

} // namespace

ParseOutcome ParseArguments(int argc, const char* const* argv)
{
    ParseOutcome outcome;
    // words holds argv[1] onward; the program name is dropped.
    std::vector<std::string> words(argv + 1, argv + argc);
    if (words.empty())
    {
        outcome.error = "no command given";
        return outcome;
    }
    // The version is recognised only as the first word.
    if (words[0] == "-V" || words[0] == "--version")
    {
        outcome.version = true;
        return outcome;
    }
    // "-h", "--help" or a lone "help" first asks for help on every command, which an empty help
    // name means.
    if (IsHelpWord(words[0]) || (words[0] == "help" && words.size() == 1))
    {
        outcome.help = "";
        return outcome;
    }
    const bool helpCommand = words[0] == "help";
    if (helpCommand && words.size() > 2)
    {
        // The count is of the words after "help", so "help a b" reports 2.
        outcome.error = "'help' takes one command, " + std::to_string(words.size() - 1) + " given";
        return outcome;
    }
    // For "help CMD" the command is the second word, otherwise the first.
    const std::string& name = helpCommand ? words[1] : words[0];
    const CommandHelp* shape = FindCommand(name);
    if (!shape)
    {
        outcome.error = "unknown command '" + name + "'";
        return outcome;
    }
    // A help request wins over whatever else is wrong on the line.
    bool helpAsked = helpCommand;
    // The scan stops at "--", so a "-h" after it is a file, but it also catches option values:
    // "--name -h" asks for help.
    for (size_t i = 1; i < words.size() && words[i] != "--"; ++i)
        helpAsked = helpAsked || IsHelpWord(words[i]);
    if (helpAsked)
    {
        outcome.help = name;
        return outcome;
    }

    Arguments arguments;
    // The help cases have all returned, so words[0] is the command itself.
    arguments.command = words[0];
    bool optionsEnded = false;
    for (size_t i = 1; i < words.size(); ++i)
    {
        const std::string& word = words[i];
        // After "--", a lone "-" and words not starting with '-' are all positional.
        if (optionsEnded || word.size() < 2 || word[0] != '-')
        {
            arguments.positional.push_back(word);
            continue;
        }
        if (word == "--")
        {
            optionsEnded = true;
            continue;
        }
        // "--name value" or "--name=value".
        const size_t equals = word.find('=');
        // Without '=', substr(0, npos) takes the whole word.
        const std::string option = word.substr(0, equals);
        const OptionHelp* known = FindOption(option);
        // The option must be known at all and also listed for this command.
        if (!known || std::find(shape->options.begin(), shape->options.end(), option) == shape->options.end())
        {
            outcome.error = "'" + option + "' is not an option of '" + arguments.command + "'";
            return outcome;
        }
        std::string value;
        if (known->value.empty())
        {
            // A flag written as "--pcm16=x" is refused.
            if (equals != std::string::npos)
            {
                outcome.error = option + " takes no value";
                return outcome;
            }
            (option == "--exported"       ? arguments.exported
             : option == "--pcm16"        ? arguments.pcm16
             : option == "--list-presets" ? arguments.listPresets
                                          : arguments.dropMissing) = true;
            continue;
        }
        // "--name=" gives an empty value for ApplyOption to judge, and the next word is taken as
        // the value even if it starts with '-'.
        if (equals != std::string::npos)
            value = word.substr(equals + 1);
        else if (i + 1 < words.size())
            value = words[++i];
        else
        {
            outcome.error = option + " needs a value";
            return outcome;
        }
        // ApplyOption writes its message straight into outcome.error.
        if (!ApplyOption(option, value, arguments, outcome.error)) return outcome;
    }
    // Listing a SoundFont's presets reads one file and writes none.
    const size_t fileCount = shape->files.size() - (arguments.listPresets ? 1 : 0);
    if (arguments.positional.size() != fileCount)
    {
        outcome.error = "'" + arguments.command + "' takes " + std::to_string(fileCount) +
                        (fileCount == 1 ? " file" : " files") + ", " +
                        std::to_string(arguments.positional.size()) + " given";
        return outcome;
    }
    // An empty word is positional because it is shorter than two characters, so it is caught here.
    for (const std::string& path : arguments.positional)
        if (path.empty())
        {
            outcome.error = "a file name is empty";
            return outcome;
        }
    // The three are checked in this order, and only the first one missing is reported.
    if (arguments.command == "export")
        for (const auto& [option, value] : {std::pair{"--format", &arguments.format},
                                            std::pair{"--name", &arguments.name},
                                            std::pair{"--vendor", &arguments.vendor}})
            if (value->empty())
            {
                outcome.error = std::string("'export' needs ") + option;
                return outcome;
            }
    // The file type named by the output of `save` decides how it is saved.
    if (arguments.command == "save")
    {
        // The output is the command's second file.
        const std::string& out = arguments.positional[1];
        if (arguments.exported && EndsWithNoCase(out, ".qd2"))
        {
            outcome.error = "--exported writes a self-contained .zul file, not the project file '" + out +
                            "'; name the output .zul or leave out --exported";
            return outcome;
        }
        // Case is ignored, so an output ending in ".ZUL" also turns on the export even without the
        // flag.
        if (EndsWithNoCase(out, ".zul")) arguments.exported = true;
    }
    outcome.arguments = std::move(arguments);
    return outcome;
}

} // namespace valdor

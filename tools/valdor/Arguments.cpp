#include "Arguments.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace valdor
{
namespace
{

struct CommandShape
{
    const char* name;
    size_t positionalCount;
    std::vector<std::string_view> options;
};

const std::vector<CommandShape>& Commands()
{
    static const std::vector<CommandShape> commands = {
        {"new", 1, {}},
        {"info", 1, {"--samples"}},
        {"save", 2, {"--exported", "--samples"}},
        {"render", 3, {"--rate", "--block", "--channels", "--tail", "--pcm16", "--samples"}},
        {"import-exs", 2, {"--samples"}},
    };
    return commands;
}

bool TakesValue(std::string_view option)
{
    return option != "--exported" && option != "--pcm16";
}

template <typename T> bool ParseInteger(std::string_view text, T low, T high, T& value)
{
    T parsed{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (error != std::errc() || end != text.data() + text.size() || parsed < low || parsed > high)
        return false;
    value = parsed;
    return true;
}

bool ParseSeconds(const std::string& text, double& value)
{
    if (text.empty()) return false;
    char* end = nullptr;
    const double parsed = std::strtod(text.c_str(), &end);
    if (*end != '\0' || !std::isfinite(parsed) || parsed < 0.0 || parsed > MaxTailSeconds) return false;
    value = parsed;
    return true;
}

// Stores one option's value; false with a message when it is not acceptable.
bool ApplyOption(std::string_view option, const std::string& value, Arguments& arguments, std::string& error)
{
    if (option == "--samples")
    {
        if (value.empty())
        {
            error = "--samples needs a folder";
            return false;
        }
        arguments.samples = value;
        return true;
    }
    bool ok = true;
    if (option == "--rate")
        ok = ParseInteger(value, MinRate, MaxRate, arguments.rate);
    else if (option == "--block")
        ok = ParseInteger(value, 1, MaxBlock, arguments.block);
    else if (option == "--channels")
        ok = ParseInteger(value, 2, MaxChannels, arguments.channels) && arguments.channels % 2 == 0;
    else if (option == "--tail")
        ok = ParseSeconds(value, arguments.tail);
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
    error += ", not '" + value + "'";
    return false;
}

} // namespace

const char* UsageText()
{
    return "usage: valdor new OUT.qd2\n"
           "       valdor info INSTRUMENT [--samples DIR]\n"
           "       valdor save INSTRUMENT OUT [--exported] [--samples DIR]\n"
           "       valdor render INSTRUMENT MIDIFILE OUT.wav [--rate HZ] [--block FRAMES] [--channels N]\n"
           "                     [--tail SECONDS] [--pcm16] [--samples DIR]\n"
           "       valdor import-exs EXSFILE OUT.qd2 [--samples DIR]\n"
           "\n"
           "  new         save a new instrument (one \"Default Group\") as a project file\n"
           "  info        print an instrument (.qd2 project or .zul exported file) as JSON\n"
           "  save        save an instrument as a project file, or self-contained with --exported\n"
           "  render      play a Standard MIDI File through an instrument into a WAV file\n"
           "              (defaults: 44100 Hz, blocks of 512 frames, 2 channels, 2 s tail,\n"
           "              32-bit float; --pcm16 writes 16-bit integers)\n"
           "  import-exs  append an EXS24 instrument to a new instrument and save it as a\n"
           "              project file\n"
           "\n"
           "  --samples DIR  look for missing sample files in DIR and its subfolders\n";
}

ParseOutcome ParseArguments(int argc, const char* const* argv)
{
    ParseOutcome outcome;
    std::vector<std::string> words(argv + 1, argv + argc);
    if (words.empty())
    {
        outcome.error = "no command given";
        return outcome;
    }
    if (words[0] == "-h" || words[0] == "--help" || words[0] == "help") return outcome;

    const CommandShape* shape = nullptr;
    for (const CommandShape& candidate : Commands())
        if (words[0] == candidate.name) shape = &candidate;
    if (!shape)
    {
        outcome.error = "unknown command '" + words[0] + "'";
        return outcome;
    }

    Arguments arguments;
    arguments.command = words[0];
    bool optionsEnded = false;
    for (size_t i = 1; i < words.size(); ++i)
    {
        const std::string& word = words[i];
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
        if (word == "-h" || word == "--help") return ParseOutcome{};

        // "--name value" or "--name=value".
        const size_t equals = word.find('=');
        const std::string option = word.substr(0, equals);
        bool known = false;
        for (std::string_view allowed : shape->options)
            known = known || allowed == option;
        if (!known)
        {
            outcome.error = "'" + option + "' is not an option of '" + arguments.command + "'";
            return outcome;
        }
        std::string value;
        if (!TakesValue(option))
        {
            if (equals != std::string::npos)
            {
                outcome.error = option + " takes no value";
                return outcome;
            }
            (option == "--exported" ? arguments.exported : arguments.pcm16) = true;
            continue;
        }
        if (equals != std::string::npos)
            value = word.substr(equals + 1);
        else if (i + 1 < words.size())
            value = words[++i];
        else
        {
            outcome.error = option + " needs a value";
            return outcome;
        }
        if (!ApplyOption(option, value, arguments, outcome.error)) return outcome;
    }
    if (arguments.positional.size() != shape->positionalCount)
    {
        outcome.error = "'" + arguments.command + "' takes " + std::to_string(shape->positionalCount) +
                        (shape->positionalCount == 1 ? " file" : " files") + ", " +
                        std::to_string(arguments.positional.size()) + " given";
        return outcome;
    }
    for (const std::string& path : arguments.positional)
        if (path.empty())
        {
            outcome.error = "a file name is empty";
            return outcome;
        }
    outcome.arguments = std::move(arguments);
    return outcome;
}

} // namespace valdor

/*
 * Builds the text of a bash completion script from the help tables. Options whose value is "DIR"
 * complete folders, other valued options complete nothing, and flags appear only in the option
 * lists. Each command gets its options plus --help, and each of its file slots gets an extended
 * glob made from that slot's extensions. At run time the script counts the positional words before
 * the cursor, skipping options and their values, to choose the slot's pattern.
 */
#include "Completion.h"

#include "Help.h"

#include <cctype>

namespace valdor
{
namespace
{

std::string Joined(const std::vector<std::string>& words)
{
    std::string text;
    for (const std::string& word : words)
        text += (text.empty() ? "" : " ") + word;
    return text;
}

// An extended glob matching names that end in one of extensions, in any case:
// "*.@([qQ][dD]2|[zZ][uU][lL])".
std::string ExtensionPattern(const std::vector<std::string_view>& extensions)
{
    // {"qd2", "zul"} gives "*.@([qQ][dD]2|[zZ][uU][lL])"; digits and other non-letters are copied
    // as they are.
    std::string pattern = "*.@(";
    for (size_t i = 0; i < extensions.size(); ++i)
    {
        if (i > 0) pattern += '|';
        for (char c : extensions[i])
        {
            // The cast to unsigned char keeps isalpha and the case calls defined for bytes above
            // 127.
            const auto u = static_cast<unsigned char>(c);
            if (std::isalpha(u))
                pattern += std::string("[") + static_cast<char>(std::tolower(u)) +
                           static_cast<char>(std::toupper(u)) + "]";
            else
                pattern += c;
        }
    }
    return pattern + ")";
}

} // namespace

std::string BashCompletion()
{
    // Options whose value is a folder, and those whose value is a number.
    std::vector<std::string> commands, folderOptions, numberOptions;
    for (const CommandHelp& command : CommandHelps())
        commands.emplace_back(command.name);
    // Flags, whose value is empty, fall into neither list.
    for (const OptionHelp& option : OptionHelps())
        if (option.value == "DIR")
            folderOptions.emplace_back(option.name);
        else if (!option.value.empty())
            numberOptions.emplace_back(option.name);

    std::string optionCases, fileCases;
    for (const CommandHelp& command : CommandHelps())
    {
        std::vector<std::string> options(command.options.begin(), command.options.end());
        options.emplace_back("--help");
        // Each command gives a line such as "        save) words=\"... --help\" ;;".
        optionCases += "        " + std::string(command.name) + ") words=\"" + Joined(options) + "\" ;;\n";
        for (size_t i = 0; i < command.files.size(); ++i)
            fileCases += "        " + std::string(command.name) + ":" + std::to_string(i) + ") pattern='" +
                         ExtensionPattern(command.files[i].extensions) + "' ;;\n";
    }
    const auto alternatives = [](const std::vector<std::string>& words)
    {
        std::string text;
        for (const std::string& word : words)
            text += (text.empty() ? "" : "|") + word;
        return text;
    };
    // Folder and number options together form the list of options that take a value, which the
    // script's counting loop steps over.
    std::vector<std::string> valueOptions = folderOptions;
    valueOptions.insert(valueOptions.end(), numberOptions.begin(), numberOptions.end());
    const std::string valueAlternatives = alternatives(valueOptions);

    // In the counting loop a valued option also skips "=" and its value when written as
    // --opt=value. extglob is enabled only for the compgen calls and then restored from the saved
    // "shopt -p" line. IFS is a newline so that file names with spaces stay whole.
    return "# bash completion of valdor; made at build time from the program's usage table.\n"
           "_valdor()\n"
           "{\n"
           "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
           "    COMPREPLY=()\n"
           "    if ((COMP_CWORD == 1)); then\n"
           "        COMPREPLY=($(compgen -W \"" +
           Joined(commands) +
           " help --help --version\" -- \"$cur\"))\n"
           "        return\n"
           "    fi\n"
           "    local command=${COMP_WORDS[1]} words= pattern=\n"
           "    if [[ $command == help ]]; then\n"
           "        ((COMP_CWORD == 2)) && COMPREPLY=($(compgen -W \"" +
           Joined(commands) +
           "\" -- \"$cur\"))\n"
           "        return\n"
           "    fi\n"
           "    # \"--option=value\" reaches us as three words: --option, = and value.\n"
           "    [[ $prev == = ]] && prev=${COMP_WORDS[COMP_CWORD-2]}\n"
           "    [[ $cur == = ]] && cur=\n"
           "    case $prev in\n"
           "        " +
           alternatives(folderOptions) +
           ") COMPREPLY=($(compgen -d -- \"$cur\")); return ;;\n"
           "        " +
           alternatives(numberOptions) +
           ") return ;; # a number\n"
           "    esac\n"
           "    if [[ $cur == -* ]]; then\n"
           "        case $command in\n" +
           optionCases +
           "        esac\n"
           "        COMPREPLY=($(compgen -W \"$words\" -- \"$cur\"))\n"
           "        return\n"
           "    fi\n"
           "    # Which of the command's files is at the cursor: count the words before it\n"
           "    # that are neither options nor their values.\n"
           "    local i index=0\n"
           "    for ((i = 2; i < COMP_CWORD; i++)); do\n"
           "        case ${COMP_WORDS[i]} in\n"
           "            " +
           valueAlternatives +
           ") [[ ${COMP_WORDS[i+1]} == = ]] && ((i++)); ((i++)) ;;\n"
           "            -*) ;;\n"
           "            *) ((index++)) ;;\n"
           "        esac\n"
           "    done\n"
           "    case $command:$index in\n" +
           fileCases +
           "        *) return ;;\n"
           "    esac\n"
           "    local restore\n"
           "    restore=$(shopt -p extglob)\n"
           "    shopt -s extglob\n"
           "    local IFS=$'\\n'\n"
           "    COMPREPLY=($(compgen -d -- \"$cur\"; compgen -f -X \"!$pattern\" -- \"$cur\"))\n"
           "    eval \"$restore\"\n"
           "}\n"
           "complete -o filenames -F _valdor valdor\n";
}

} // namespace valdor

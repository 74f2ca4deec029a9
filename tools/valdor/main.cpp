// `valdor`: the command line of the sampler engine (new, info, save, render, import, import-exs,
// export).
#include "Arguments.h"
#include "Commands.h"
#include "Help.h"
#include "valdor/Version.h"

#include <cstdio>

// Parses the command line once and acts on the outcome in a fixed priority. A version request
// prints the version. A help request prints the usage of the named command, or the general usage
// when no command matches. A parse failure prints the error followed by the usage and exits with
// 2. Otherwise the command name picks its runner, whose return value becomes the exit status; any
// name not listed here falls through to rendering.
int main(int argc, char** argv)
{
    const valdor::ParseOutcome outcome = valdor::ParseArguments(argc, argv);
    if (outcome.version)
    {
        std::printf("valdor %s\n", VALDOR_DISPLAY_VERSION);
        return 0;
    }
    if (outcome.help)
    {
        const valdor::CommandHelp* command = valdor::FindCommand(*outcome.help);
        std::fputs((command ? valdor::CommandUsage(*command) : valdor::UsageText()).c_str(), stdout);
        return 0;
    }
    if (!outcome.arguments)
    {
        std::fprintf(stderr, "valdor: %s\n%s", outcome.error.c_str(), valdor::UsageText().c_str());
        return 2;
    }
    const valdor::Arguments& arguments = *outcome.arguments;
    if (arguments.command == "new") return valdor::RunNew(arguments);
    if (arguments.command == "info") return valdor::RunInfo(arguments);
    if (arguments.command == "save") return valdor::RunSave(arguments);
    if (arguments.command == "import-exs") return valdor::RunImportExs(arguments);
    if (arguments.command == "export") return valdor::RunExport(arguments);
    if (arguments.command == "import") return valdor::RunImport(arguments);
    return valdor::RunRender(arguments);
}

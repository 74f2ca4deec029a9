// `valdor`: the command line of the sampler engine (new, info, save, render, import-exs).
#include "Arguments.h"
#include "Commands.h"

#include <cstdio>

int main(int argc, char** argv)
{
    const valdor::ParseOutcome outcome = valdor::ParseArguments(argc, argv);
    if (!outcome.arguments)
    {
        if (outcome.error.empty())
        {
            std::fputs(valdor::UsageText(), stdout);
            return 0;
        }
        std::fprintf(stderr, "valdor: %s\n%s", outcome.error.c_str(), valdor::UsageText());
        return 2;
    }
    const valdor::Arguments& arguments = *outcome.arguments;
    if (arguments.command == "new") return valdor::RunNew(arguments);
    if (arguments.command == "info") return valdor::RunInfo(arguments);
    if (arguments.command == "save") return valdor::RunSave(arguments);
    if (arguments.command == "import-exs") return valdor::RunImportExs(arguments);
    return valdor::RunRender(arguments);
}

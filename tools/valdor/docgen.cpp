// `valdor-docgen MANPAGE COMPLETION`: writes the manual page and the bash
// completion of `valdor` from its usage table (run by the build).
#include "Completion.h"
#include "ManPage.h"
#include "valdor/Version.h"

#include <cstdio>
#include <string>

namespace
{

bool WriteText(const char* path, const std::string& text)
{
    FILE* file = std::fopen(path, "wb");
    if (!file) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && written;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fputs("usage: valdor-docgen MANPAGE COMPLETION\n", stderr);
        return 2;
    }
    for (const auto& [path, text] : {std::pair{argv[1], valdor::ManPage(VALDOR_DISPLAY_VERSION)},
                                     std::pair{argv[2], valdor::BashCompletion()}})
        if (!WriteText(path, text))
        {
            std::fprintf(stderr, "valdor-docgen: cannot write '%s'\n", path);
            return 1;
        }
    return 0;
}

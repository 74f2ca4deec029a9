/*
 * Two file helpers: a regular-file test where an empty path or a filesystem error gives false, and
 * a bounded question to the delegate.
 */
#include "import/ZImportFiles.h"

#include "ZUL/ZULDelegate.h"

#include <filesystem>
#include <system_error>

namespace foreign
{

bool IsRegularFile(const std::string& path)
{
    std::error_code error;
    return !path.empty() && std::filesystem::is_regular_file(std::filesystem::path(path), error);
}

std::string AskWhere(ZULDelegate& delegate, std::string question)
{
    char answer[ZULDelegate::WhereIsSampleAnswerSize] = {};
    delegate.WhereIsSample(question, answer);
    // Forcing the last byte to a terminator keeps the string bounded even if the delegate fills
    // the whole buffer.
    answer[sizeof answer - 1] = '\0';
    return answer;
}

} // namespace foreign

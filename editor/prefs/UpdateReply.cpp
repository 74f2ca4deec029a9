/*
 * Turns the server's HTTP status and reply bytes into a verdict and the text of the message box.
 * Judge first reduces the body to its shown line, then decides whether the server answered, and
 * only then compares the leading version numbers.
 */
#include "prefs/UpdateReply.h"

namespace UpdateReply
{
namespace
{
bool IsSuccess(int statusCode)
{
    return statusCode >= 200 && statusCode < 300;
}

bool IsPrintable(char c)
{
    // Space through tilde; tabs and every byte of 0x80 or above, so each byte of a UTF-8
    // character, are dropped.
    return c >= 0x20 && c < 0x7f;
}
} // namespace

juce::String ShownLine(const std::string& body)
{
    // With no line break, npos keeps the whole body.
    const std::string firstLine = body.substr(0, body.find_first_of("\r\n"));
    std::string shown;
    for (const char c : firstLine.substr(0, ShownLimit))
        if (IsPrintable(c)) shown += c;
    return juce::String(shown);
}

float LeadingNumber(const juce::String& text)
{
    const char* const digits = "0123456789";
    juce::String number = text.initialSectionContainingOnly(digits);
    const juce::String rest = text.substring(number.length());
    // Only the first dot counts: "2.56.1" reads as 2.56.
    if (rest.startsWithChar('.')) number << '.' << rest.substring(1).initialSectionContainingOnly(digits);
    return number.getFloatValue();
}

UpdateVerdict Judge(int statusCode, const std::string& body, const juce::String& editorVersion)
{
    const juce::String line = ShownLine(body);
    // A server's error page may come with a success status and still say so.
    const bool isAnswer = IsSuccess(statusCode) && body.find("404 Not Found") == std::string::npos &&
                          juce::CharacterFunctions::isDigit(line[0]);
    if (!isAnswer) return {UpdateOutcome::unreachable, UnreachableMessage};
    // Compared in single precision, as both are written with two decimals.
    if (!(LeadingNumber(editorVersion) < LeadingNumber(line)))
        return {UpdateOutcome::upToDate, LatestMessage + editorVersion};
    // Editor "2.55", line "2.56": 2.55 < 2.56, so out of date, and the message quotes the whole
    // shown line.
    return {UpdateOutcome::outOfDate, NewerMessage + line + GoToWebsiteQuestion};
}
} // namespace UpdateReply

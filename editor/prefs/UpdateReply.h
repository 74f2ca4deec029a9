// What the update server's answer means for the user. The server answers a
// plain text whose leading number is the newest editor version ("2.56").
// Only a successful HTTP reply that starts with a number counts as an answer;
// anything else (an error page, a captive portal, no reply) means the server
// was not reached. What is shown of the reply is bounded and printable,
// because the server controls it.
//
// Threads: any (pure functions).
#pragma once

#include <juce_core/juce_core.h>

#include <string>

enum class UpdateOutcome
{
    unreachable,
    upToDate,
    outOfDate
};

struct UpdateVerdict
{
    UpdateOutcome outcome = UpdateOutcome::unreachable;
    juce::String message; // the text of the box the user sees
};

namespace UpdateReply
{
// How much of the reply is read at most, and how much of its first line is shown.
inline constexpr int ReadLimit = 4096;
inline constexpr int ShownLimit = 64;

inline constexpr const char* UnreachableMessage = "Unable to reach update server.";
inline constexpr const char* LatestMessage = "You are using the latest version: ";
inline constexpr const char* NewerMessage = "You are out of date, a newer version is available: ";
inline constexpr const char* GoToWebsiteQuestion = "\nGo to update website now?";

// The reply's first line, cut to ShownLimit bytes, printable ASCII only.
juce::String ShownLine(const std::string& body);
// The leading decimal number of text ("2.56abc" -> 2.56); 0 when it has none.
float LeadingNumber(const juce::String& text);
// statusCode: the HTTP status (0 or less: no reply); body: the reply's first
// bytes (at most ReadLimit); editorVersion: the running editor's version.
UpdateVerdict Judge(int statusCode, const std::string& body, const juce::String& editorVersion);
} // namespace UpdateReply

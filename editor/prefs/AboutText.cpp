#include "prefs/AboutText.h"

#include "prefs/CUpdateCheck.h"
#include "prefs/EditorVersion.h"

// The engine's number is divided by 100 and shown with two decimals, so 255 reads "2.55".
juce::String AboutText(int engineVersion)
{
    juce::String text;
    text << "\nEngine Version: " << juce::String(engineVersion / 100.0, 2) << "\n"
         << "Editor Version: " << EditorVersion << "\n"
         << "\nMade by the Valdor Sampler developers, free to use and share.\n"
         << "News, help and updates: " << CUpdateCheck::ProjectWebsite;
    return text;
}

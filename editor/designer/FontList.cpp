/*
 * A singleton that reads and naturally sorts the typeface names; Names creates it on first call.
 */
#include "designer/FontList.h"

JUCE_IMPLEMENT_SINGLETON(FontList)

FontList::FontList()
{
    names = juce::Font::findAllTypefaceNames();
    names.sortNatural();
}

const juce::StringArray& FontList::Names()
{
    return getInstance()->names;
}

// The factory that JUCE's plug-in wrappers call.
#include "CTAV.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new CTAV();
}

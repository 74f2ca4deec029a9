// The standalone program's audio and MIDI devices: JUCE's device module with
// ALSA. The code that the plug-in formats share is built without ALSA (a
// plug-in never opens devices, so its modules need no ALSA library); this
// copy, linked into the standalone program only, stands in for that one there.
#include <juce_audio_devices/juce_audio_devices.cpp>

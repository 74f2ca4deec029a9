// The editor program's entry point.
#include "app/CEditorApp.h"

START_JUCE_APPLICATION(CEditorApp)

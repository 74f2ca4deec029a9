/*
BEGIN_JUCE_MODULE_DECLARATION

 ID:                 ui
 vendor:             valdor
 name:               Valdor Sampler user interface
 description:        Widgets, built-in artwork and the instrument panel shared by the player and the editor.
 dependencies:       juce_audio_utils juce_gui_basics
 minimumCppStandard: 20

END_JUCE_MODULE_DECLARATION
*/

// One include for everything the module offers. A target that links
// valdor::ui compiles the module's sources in its own JUCE configuration; it
// links an engine variant (ZUL or ZULPlayer), whose headers the panel uses.
// The layout library comes with the module.
#pragma once

#include "ui/panel/CNoteButtonMessage.h"
#include "ui/panel/CPlayerGUI.h"
#include "ui/panel/ControlActions.h"
#include "ui/skin/BuiltInImages.h"
#include "ui/util/MessageThreadCall.h"
#include "ui/widgets/CKnob.h"
#include "ui/widgets/CLoadingComponent.h"
#include "ui/widgets/CLookAndFeel.h"
#include "ui/widgets/CPlayerKeyboard.h"
#include "ui/widgets/CSpinner.h"
#include "ui/widgets/RFader.h"
#include "ui/widgets/RLevelMeter.h"

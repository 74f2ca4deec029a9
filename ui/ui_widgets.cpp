// The module's widgets and built-in artwork, compiled in the linking target.
#include "ui/skin/BuiltInImages.cpp"
#include "ui/widgets/CKnob.cpp"
#include "ui/widgets/CLoadingComponent.cpp"
#include "ui/widgets/CLookAndFeel.cpp"
#include "ui/widgets/CPlayerKeyboard.cpp"
#include "ui/widgets/CSpinner.cpp"
#include "ui/widgets/RFader.cpp"
#include "ui/widgets/RLevelMeter.cpp"

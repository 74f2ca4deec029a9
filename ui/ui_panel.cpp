// The module's instrument panel and the actions of its controls, compiled in the linking target.
#include "ui/panel/CPlayerGUI.cpp"
#include "ui/panel/ControlActions.cpp"

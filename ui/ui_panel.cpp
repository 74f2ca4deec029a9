// The module's instrument panel, its editing operations and the actions of its controls, compiled in the
// linking target.
#include "ui/panel/CPlayerGUI.cpp"
#include "ui/panel/CPlayerGUIEditing.cpp"
#include "ui/panel/ControlActions.cpp"

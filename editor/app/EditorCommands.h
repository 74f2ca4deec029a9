// The editor's command identifiers: every menu entry, toolbar button and
// shortcut runs through these.
#pragma once

namespace EditorCommand
{
enum : int
{
    save = 4097,
    saveAs = 4098,
    exportInstrument = 4099,
    addGroup = 4100,
    addSamples = 4101,
    toggleView = 4104,
    guiEditor = 4106,
    importExs = 4107,
    preferences = 4108,
    exit = 4109,
    about = 4110,
    documentation = 4111,
    checkForUpdates = 4112,
    newInstrument = 4113,
    open = 4114,
    recentFile0 = 4115, // 4115 to 4117: the recent projects
    recentFileCount = 3,
    undo = 4118,
    redo = 4119,
    importForeign = 4120, // SFZ, SF2 and DecentSampler
    first = 4097,
    last = 4120
};
}

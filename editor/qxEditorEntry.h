// The mission editor's way in for the program, free of any window-system header.
#pragma once

#include <cstdint>

// Runs the editor alone over the program's arguments until its main window closes: a new mission, or the
// first argument that is not a switch opened as a mission file. 0 after an orderly end; 1 when the editor
// cannot start (no display, or the named file does not open).
int32_t RunMissionEditorAlone(int argc, char** argv);

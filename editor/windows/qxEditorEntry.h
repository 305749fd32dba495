// The mission editor's way in for the program, free of any window-system header. The program links only the
// editor's window-free part; the windows come in a module (wxWidgets and GTK with them) that the program loads
// when the editor first starts, whose one C entry hands over the two functions below.
#pragma once

#include <cstdint>

// Runs the editor alone over the program's arguments until its main window closes: a new mission, or the
// first argument that is not a switch opened as a mission file. 0 after an orderly end; 1 when the editor
// cannot start (no display, or the named file does not open).
int32_t RunMissionEditorAlone(int argc, char** argv);

class qxEditorGame;
class qxEditorGameLink;
class qxEditorShared;

// Runs the editor inside the running game, over the program's arguments, until its loop ends: its main window
// closed, or the game quit (changed missions are offered for saving first). Its idle passes run the game's
// frames through the link; shared holds the values the game world reads and is cleared when the editor ends;
// services run the edited missions in the game. Once per process: the window system starts once. 0 after an
// orderly end; 1 when the editor cannot start.
int32_t RunMissionEditorInGame(int argc, char** argv, qxEditorGameLink& game, qxEditorShared& shared,
                               qxEditorGame& services);

// The module's entry point, found by this name: the editor's two ways in.
struct qxEditorEntryPoints
{
    int32_t (*runAlone)(int argc, char** argv);
    int32_t (*runInGame)(int argc, char** argv, qxEditorGameLink& game, qxEditorShared& shared, qxEditorGame& services);
};
inline constexpr char kEditorModuleEntry[] = "qxEditorModuleEntryPoints";
using qxEditorModuleEntry = const qxEditorEntryPoints* (*)();

// The program's entry: the command line, the file sources, the engine with its window and devices, the front
// end, the main loop with the settings autosave, and the shutdown.
#pragma once

#include "base/qxString.h"

#include <cstdint>

class qxEngine;
class qxSoundInstance;
class qxWindow;

// The start-up arguments, for the mission editor, which starts over them.
struct qxStartupArguments
{
    int argc = 0;
    char** argv = nullptr;
    qxString commandLine;
};

// "Intro1.AVI", "Intro2.AVI", ... from the file sources, up to the first number that does not exist; each is
// played when it opens and skipped when it does not. The number of movie files found (up to the one playing
// when the window was closed). The movies play on the engine's devices and stop once it no longer runs.
int32_t PlayIntroMovies(qxEngine& engine, qxWindow* window);

// The engine with its devices (the front end has let go of its menus' targets before: no texture outlives the
// video device that made it), then the texture and sound loaders start-up installed.
void ShutdownEngine(qxEngine& engine);

// 0 after an orderly shutdown; 1 when no window can be opened. With "-ME" the mission editor runs alone and its
// result is returned (0, or 1 when it cannot start).
int32_t RunMorvane(int argc, char** argv);

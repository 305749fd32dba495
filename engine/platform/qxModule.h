// Parts of the program that bring large libraries (FFmpeg for movies, wxWidgets and GTK for the mission editor)
// live in modules of their own, loaded on first use, so that a run which never needs them never maps them.
#pragma once

#include <string>
#include <vector>

// Where a module is looked for: beside the running program first (where it is installed), then where this build
// wrote it, so that programs run from any folder of the build tree find it too.
std::vector<std::string> ModulePlaces(const std::string& fileName, const std::string& builtPath);

// The address of `entry` in the first place whose module loads and has it, or null with every place's reason in
// `reasons` (joined by "; "; a module without the entry is named with `missingEntry`). A loaded module is never
// unloaded: what it made may outlive the call, and the libraries it brings are not written to be unloaded.
void* LoadModuleEntry(const std::vector<std::string>& places, const char* entry, const char* missingEntry,
                      std::string& reasons);

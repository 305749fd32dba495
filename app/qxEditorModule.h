// qxEditorModule: the mission editor's windows, loaded from their module when the editor first starts, so that
// wxWidgets and GTK are mapped only in runs that use the editor.
#pragma once

#include "editor/windows/qxEditorEntry.h"

#include <string>

// The editor's ways in from its module (beside the program, then where this build wrote it), or null with the
// reasons in error.
const qxEditorEntryPoints* LoadMissionEditor(std::string& error);

// The editor module's entry point: the editor's windows behind a C name that dlsym finds.
#include "editor/windows/qxEditorEntry.h"

namespace
{
constexpr qxEditorEntryPoints kEntryPoints{&RunMissionEditorAlone, &RunMissionEditorInGame};
} // namespace

extern "C" __attribute__((visibility("default"))) const qxEditorEntryPoints* qxEditorModuleEntryPoints()
{
    return &kEntryPoints;
}

// Loading the mission editor's module through the platform's module loader.
#include "app/qxEditorModule.h"

#include "platform/qxModule.h"

// Finds the editor module's entry function by name and calls it for the table of entry points;
// when it cannot be found, the loader's reasons are wrapped into one message.
const qxEditorEntryPoints* LoadMissionEditor(std::string& error)
{
    std::string reasons;
    const auto entry = reinterpret_cast<qxEditorModuleEntry>(LoadModuleEntry(
        ModulePlaces(MORVANE_EDITOR_MODULE_NAME, MORVANE_EDITOR_MODULE_BUILT), kEditorModuleEntry, "editor", reasons));
    if (entry != nullptr)
        return entry();
    error = "the mission editor's module does not load (" + reasons + ")";
    return nullptr;
}

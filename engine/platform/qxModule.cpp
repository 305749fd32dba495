// Finding and loading the program's modules through the dynamic linker.
#include "platform/qxModule.h"

#include <climits>
#include <dlfcn.h>
#include <unistd.h>

// Builds an ordered list of paths to try, then walks it until one module both loads and exports
// the wanted symbol. The folder comes from the running executable, not the working directory; if
// it can't be read, only the built path is left. Failed tries add to one text, which stays filled
// even when a later path succeeds.
std::vector<std::string> ModulePlaces(const std::string& fileName, const std::string& builtPath)
{
    std::vector<std::string> places;
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    const std::string program = length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
    const size_t slash = program.rfind('/');
    if (slash != std::string::npos)
        places.push_back(program.substr(0, slash + 1) + fileName);
    if (places.empty() || places.front() != builtPath)
        places.push_back(builtPath);
    return places;
}

void* LoadModuleEntry(const std::vector<std::string>& places, const char* entry, const char* missingEntry,
                      std::string& reasons)
{
    for (const std::string& place : places)
    {
        // A second load of the same module only counts up a reference.
        void* const module = dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (module == nullptr)
        {
            const char* const why = dlerror();
            reasons += (reasons.empty() ? "" : "; ") + (why != nullptr ? std::string(why) : place);
            continue;
        }
        void* const address = dlsym(module, entry);
        // RTLD_NODELETE keeps the module mapped after this close, so the address found above stays
        // valid for the caller.
        dlclose(module);
        if (address != nullptr)
            return address;
        reasons += (reasons.empty() ? "" : "; ") + place + " has no " + missingEntry;
    }
    return nullptr;
}

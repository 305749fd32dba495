// The movie decoder lives in a module of its own: FFmpeg and the hundred-odd libraries its codecs bring would
// otherwise be mapped and relocated at every start of the program, though most runs show no movie. The module
// is loaded when the first movie opens and stays loaded for the rest of the run.
#include "qxMovieModule.h"

#include "qxFfmpegMovieDecoder.h"

#include <climits>
#include <dlfcn.h>
#include <unistd.h>

std::vector<std::string> MovieModulePlaces()
{
    std::vector<std::string> places;
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    const std::string program = length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
    const size_t slash = program.rfind('/');
    if (slash != std::string::npos)
        places.push_back(program.substr(0, slash + 1) + MORVANE_MOVIE_MODULE_NAME);
    if (places.empty() || places.front() != MORVANE_MOVIE_MODULE_BUILT)
        places.emplace_back(MORVANE_MOVIE_MODULE_BUILT);
    return places;
}

std::unique_ptr<qxMovieDecoder> OpenMovieDecoderIn(const std::vector<std::string>& places, qxMovieSource source,
                                                   int32_t audioRate, std::string& error)
{
    std::string reasons;
    for (const std::string& place : places)
    {
        // Never unloaded: decoders it made may outlive this call, and FFmpeg's libraries are not written to be
        // unloaded. A second load of the same module only counts up a reference.
        void* const module = dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (module == nullptr)
        {
            const char* const why = dlerror();
            reasons += (reasons.empty() ? "" : "; ") + (why != nullptr ? std::string(why) : place);
            continue;
        }
        const auto entry = reinterpret_cast<qxMovieModuleEntry>(dlsym(module, kMovieModuleEntry));
        dlclose(module);
        if (entry == nullptr)
        {
            reasons += (reasons.empty() ? "" : "; ") + place + " has no decoder";
            continue;
        }
        return std::unique_ptr<qxMovieDecoder>(entry(&source, audioRate, &error));
    }
    error = "movies cannot be shown: the movie module does not load (" + reasons + ")";
    return nullptr;
}

std::unique_ptr<qxMovieDecoder> qxMovieDecoder::Open(qxMovieSource source, int32_t audioRate, std::string& error)
{
    return OpenMovieDecoderIn(MovieModulePlaces(), std::move(source), audioRate, error);
}

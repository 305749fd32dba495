// The movie decoder lives in a module of its own: FFmpeg and the hundred-odd libraries its codecs bring would
// otherwise be mapped and relocated at every start of the program, though most runs show no movie. The module
// is loaded when the first movie opens and stays loaded for the rest of the run.
#include "platform/qxMovieModule.h"

#include "platform/qxFfmpegMovieDecoder.h"
#include "platform/qxModule.h"

std::vector<std::string> MovieModulePlaces()
{
    return ModulePlaces(MORVANE_MOVIE_MODULE_NAME, MORVANE_MOVIE_MODULE_BUILT);
}

std::unique_ptr<qxMovieDecoder> OpenMovieDecoderIn(const std::vector<std::string>& places, qxMovieSource source,
                                                   int32_t audioRate, std::string& error)
{
    std::string reasons;
    const auto entry =
        reinterpret_cast<qxMovieModuleEntry>(LoadModuleEntry(places, kMovieModuleEntry, "decoder", reasons));
    if (entry != nullptr)
        return std::unique_ptr<qxMovieDecoder>(entry(&source, audioRate, &error));
    error = "movies cannot be shown: the movie module does not load (" + reasons + ")";
    return nullptr;
}

std::unique_ptr<qxMovieDecoder> qxMovieDecoder::Open(qxMovieSource source, int32_t audioRate, std::string& error)
{
    return OpenMovieDecoderIn(MovieModulePlaces(), std::move(source), audioRate, error);
}

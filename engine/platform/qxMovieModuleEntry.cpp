// The movie module's entry point: the FFmpeg decoder behind a C name that dlsym finds.
#include "platform/qxFfmpegMovieDecoder.h"

extern "C" __attribute__((visibility("default"))) qxMovieDecoder* qxMovieModuleOpenDecoder(qxMovieSource* source,
                                                                                           int32_t audioRate,
                                                                                           std::string* error)
{
    return OpenFfmpegMovieDecoder(std::move(*source), audioRate, *error).release();
}

// Where the movie decoder's module is looked for, and opening a decoder through a module at given places.
// qxMovieDecoder::Open uses the default places; tests name their own.
#pragma once

#include "platform/qxMovieDecoder.h"

#include <string>
#include <vector>

// Beside the running program first (where it is installed), then where this build wrote the module, so programs
// run from any folder of the build tree find it too.
std::vector<std::string> MovieModulePlaces();

// The first place whose module loads opens the movie; when none loads, null with every place's reason in error.
std::unique_ptr<qxMovieDecoder> OpenMovieDecoderIn(const std::vector<std::string>& places, qxMovieSource source,
                                                   int32_t audioRate, std::string& error);

// The movie decoder over FFmpeg, called directly. The game reaches it through qxMovieDecoder::Open, which loads
// it as a module when the first movie opens, so that FFmpeg's many libraries cost nothing to a run that shows
// none; programs that link the decoder in (the fuzz target) call this.
#pragma once

#include "platform/qxMovieDecoder.h"

std::unique_ptr<qxMovieDecoder> OpenFfmpegMovieDecoder(qxMovieSource source, int32_t audioRate, std::string& error);

// The module's one entry point, looked up by this name. It takes the source over and hands the decoder's
// ownership to the caller; null with the reason in error.
inline constexpr char kMovieModuleEntry[] = "qxMovieModuleOpenDecoder";
using qxMovieModuleEntry = qxMovieDecoder* (*)(qxMovieSource* source, int32_t audioRate, std::string* error);

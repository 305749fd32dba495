// Log lines of the audio code ("DS8Audio: ...", "OGGLOADER: ..."): level 0 errors, 3 information.
#pragma once

#include "qxString.h"

#include <cstdint>

void AudioLog(int32_t level, const qxString& text);

// Log lines of the audio code.
#include "qxAudioLog.h"

#include <cstdio>

void AudioLog(int32_t level, const qxString& text)
{
    std::fprintf(stderr, "[%d] %s\n", level, NarrowString(text).c_str());
}

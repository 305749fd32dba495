// qxSilenceDecoder: the "Default" sound.
#include "audio/qxSoundDecoder.h"

#include <cstring>

// Describes one second of 16-bit mono silence, 22050 frames of 2 bytes making 44100, and answers a
// read of positive size in full with zeros.
qxSilenceDecoder::qxSilenceDecoder()
{
    name = "Default";
    format.formatTag = 1;
    format.channels = 1;
    format.samplesPerSec = 22050;
    format.avgBytesPerSec = 44100;
    format.blockAlign = 2;
    format.bitsPerSample = 16;
    dataLength = 44100;
}

int32_t qxSilenceDecoder::Read(void* buffer, int32_t bytes)
{
    if (bytes <= 0)
        return 0;
    std::memset(buffer, 0, static_cast<size_t>(bytes));
    return bytes;
}

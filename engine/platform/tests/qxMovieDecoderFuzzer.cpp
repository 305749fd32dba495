// Fuzz target: arbitrary bytes as a movie file, decoded to the end (or a frame limit) with its sound, read
// ahead of the pictures and not.
#include "platform/qxFfmpegMovieDecoder.h"
#include "platform/tests/qxMovieMemorySource.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string error;
    std::unique_ptr<qxMovieDecoder> decoder = OpenFfmpegMovieDecoder(MemoryMovieSource(data, size), 44100, error);
    if (decoder == nullptr)
        return 0;
    qxMovieFrame frame;
    std::vector<int16_t> pcm;
    for (int32_t i = 0; i < 64; ++i)
    {
        decoder->ReadAhead(i % 2 == 0 ? 1.0 : 0.0);
        if (!decoder->NextFrame(frame))
            break;
        if (frame.pixels.size() != static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height))
            __builtin_trap();
        decoder->TakeAudio(pcm);
    }
    decoder->GetDamage();
    return 0;
}

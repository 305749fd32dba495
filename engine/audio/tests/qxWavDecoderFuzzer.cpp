// Fuzz target: the WAV reader on arbitrary bytes, read across its end with loops, sought and decoded whole.
#include "audio/DS8Audio.h"
#include "audio/qxSoundData.h"
#include "audio/qxWavDecoder.h"
#include "base/qxMemoryStream.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int32_t length = static_cast<int32_t>(std::min<size_t>(size, INT32_MAX));
    qxWavDecoder decoder("Fuzz.WAV", std::make_unique<qxMemoryStream>("Fuzz.WAV", data, length));
    decoder.SetLoop(3);
    std::vector<uint8_t> buffer(4099);
    for (int32_t i = 0; i < 6; ++i)
        decoder.Read(buffer.data(), static_cast<int32_t>(buffer.size()) - i * 513);
    decoder.Seek(0.25f);
    decoder.GetPosition();
    decoder.GetLength();
    decoder.Read(buffer.data(), 17);
    decoder.Seek(0.0f);
    std::unique_ptr<qxSoundData> sound(DS8Audio::DecodeSound(decoder, false));
    return 0;
}

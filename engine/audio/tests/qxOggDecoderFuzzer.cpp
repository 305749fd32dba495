// Fuzz target: the OGG reader on arbitrary bytes: opening, reads with loops past damage, seeking, the length,
// and a whole decode.
#include "audio/DS8Audio.h"
#include "audio/qxOggDecoder.h"
#include "audio/qxSoundData.h"
#include "base/qxMemoryStream.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int32_t length = static_cast<int32_t>(std::min<size_t>(size, INT32_MAX));
    qxOggDecoder decoder("Fuzz.OGG", std::make_unique<qxMemoryStream>("Fuzz.OGG", data, length));
    decoder.SetLoop(2);
    std::vector<uint8_t> buffer(4096);
    // Bounded: a small file may decode to a great deal of PCM.
    for (int32_t i = 0; i < 64; ++i)
    {
        if (decoder.Read(buffer.data(), static_cast<int32_t>(buffer.size()) - (i % 7) * 3) == 0 && decoder.IsAtEnd())
            break;
    }
    decoder.Seek(0.5f);
    decoder.Seek(-1.0f);
    decoder.GetPosition();
    decoder.GetLength();
    decoder.Read(buffer.data(), 1);
    // Whole, as the device decodes a sound that is not streamed; bounded by the length the file gives.
    qxOggDecoder whole("Fuzz.OGG", std::make_unique<qxMemoryStream>("Fuzz.OGG", data, length));
    if (whole.dataLength <= (1 << 22))
    {
        const std::unique_ptr<qxSoundData> sound(DS8Audio::DecodeSound(whole, false));
    }
    return 0;
}

// Fuzz target: the OGG reader on arbitrary bytes: opening, reads with loops, seeking and the length.
#include "qxMemoryStream.h"
#include "qxOggDecoder.h"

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
        decoder.Read(buffer.data(), static_cast<int32_t>(buffer.size()) - (i % 7) * 3);
    decoder.Seek(0.5f);
    decoder.GetPosition();
    decoder.GetLength();
    decoder.Read(buffer.data(), 1);
    return 0;
}

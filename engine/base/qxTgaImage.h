// The uncompressed 32-bit TGA picture the program writes (screenshots, generated world images): the 18-byte
// header {0, 0, 2, five zeros, x 0, y 0, width, height, 32 bits, descriptor 0}, then the pixels from the
// bottom row up, as descriptor 0 says.
#pragma once

#include <cstdint>
#include <vector>

class qxWriter;

// The pixels are A8R8G8B8 values, width x height of them, the top row first. False (nothing written) when the
// sizes do not fit the header or the pixel count does not match.
bool WriteTgaImage(qxWriter& out, int32_t width, int32_t height, const std::vector<uint32_t>& pixels);

// Fuzz target for a game folder's font file: the bytes are checked as the registration checks them, then
// drawn through the FreeType rasteriser as the fonts draw them (every size class the game uses, bold and
// regular, the characters of its texts and some beyond). Whatever the bytes, nothing may read or write out
// of bounds or hang; a damaged file is refused or draws empty characters.
#include "platform/qxGlyphRasterizer.h"
#include "platform/tests/qxScratchFolder.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const qxScratchFolder folder;
    if (!folder.Write("Font.TTF", data, size))
        return 0;
    const std::string path = (folder.Path() / "Font.TTF").string();
    IsIntactFontFile(path);

    constexpr int32_t kSide = 48;
    std::vector<uint32_t> pixels(kSide * kSide);
    const qxGlyphRaster raster{pixels.data(), kSide, kSide};
    const auto rasterizer = CreateFreeTypeFileRasterizer(path);
    const int32_t sizes[] = {5, 16, 41};
    for (size_t i = 0; i < 3; ++i)
    {
        if (!rasterizer->SelectFont("HUD Font", sizes[i], i == 1))
            continue;
        for (uint32_t character : {0x20u, 0x41u, 0x67u, 0xE9u, 0x161u, 0x2022u, 0xFFFDu, 0x1F600u})
        {
            int32_t width = 0;
            int32_t height = 0;
            rasterizer->Measure(character, width, height);
            rasterizer->Draw(character, static_cast<int32_t>(i) * 7 - 5, kSide - height, raster);
        }
    }
    return 0;
}

// Fuzz target for material files: any bytes parse without a fault, and the tree holds only what the
// attachment rules allow (every technique in a style, every pass in a technique).
#include "render/qxProgramCache.h"
#include "render/qxShaderDefinition.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    qxProgramCache programs;
    qxShaderDefinition definition(programs, nullptr, u"Fuzz.QXS");
    definition.Parse(data, static_cast<int32_t>(size));
    size_t elements = 0;
    for (const qxShaderStyle& style : definition.styles)
    {
        ++elements;
        for (const qxShaderTechnique& technique : style.techniques)
        {
            ++elements;
            for (int32_t pass = 0; pass < 32; ++pass)
            {
                const qxShaderPass* const found = technique.FindPass(pass);
                if ((found == nullptr) != technique.passes.empty())
                    std::abort();
            }
            for (const qxShaderPass& pass : technique.passes)
            {
                elements += 1 + pass.fragments.size();
                for (const qxShaderFragment& fragment : pass.fragments)
                    fragment.HasMappableStates();
            }
        }
    }
    // Each element needs at least three bytes ("<a>"): more means something was made from nothing.
    if (elements > size / 3 + 1)
        std::abort();
    return 0;
}

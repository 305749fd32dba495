// qxFixedFunctionState: a missing parameter counts as (0, 0, 0, 1), except that a value whose parameter
// has been missing from the start keeps its initial zero.
#include "render/qxFixedFunctionState.h"

#include <algorithm>
#include <cstring>

namespace
{

// Holds the fixed-function register values and refreshes them from parameter snapshots, reporting
// whether anything changed. Values pass two filters: Track drops a snapshot already seen, and
// Store drops values equal to those in the registers. Between them, Fetch turns a parameter into
// four floats and stands in for a missing one. Registers and source memory describe the same
// state, so code that overwrites a register directly must also reset its source, as ResetMatrices
// does.
constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

uint32_t Channel(float value)
{
    // The fraction is cut off, so 0.5 gives 127 and 1.0 gives 255. Only the low byte is kept, so
    // inputs belong in 0..1.
    return static_cast<uint32_t>(static_cast<int32_t>(value * 255.0f)) & 0xFFu;
}

} // namespace

qxFixedFunctionState::qxFixedFunctionState()
{
    // The fog colour starts white; the fog runs from 1 to 10000 in view-space depth.
    std::fill_n(m_registers.begin() + 4 * qxFixedFogColor, 4, 1.0f);
    m_registers[4 * qxFixedFogRange] = 1.0f;
    m_registers[4 * qxFixedFogRange + 1] = 10000.0f;
    m_lightTypes.fill(0);
}

qxFixedFunctionState& qxFixedFunctionState::Get()
{
    // Built on the first call and shared by every caller after that.
    static qxFixedFunctionState state;
    return state;
}

bool qxFixedFunctionState::Store(int32_t firstRegister, const float* values, int32_t count)
{
    float* const target = m_registers.data() + 4 * firstRegister;
    // The comparison is by bits, so 0.0 and -0.0 count as different. The position is in registers
    // but count is in floats, and the caller keeps both within the array.
    if (std::memcmp(target, values, sizeof(float) * static_cast<size_t>(count)) == 0)
        return false;
    std::memcpy(target, values, sizeof(float) * static_cast<size_t>(count));
    return true;
}

bool qxFixedFunctionState::Track(Source& source, const qxParamSnapshot& param)
{
    // The first call passes because known is still false. Two missing parameters in a row count as
    // equal whatever their change counts.
    if (source.known && param.record == source.record &&
        (param.record == nullptr || param.changeCount == source.changeCount))
        return false;
    source.known = true;
    source.record = param.record;
    source.changeCount = param.changeCount;
    return true;
}

bool qxFixedFunctionState::Fetch(Source& source, const qxParamSnapshot& param, float (&out)[4])
{
    if (!Track(source, param))
        return false;
    if (param.record == nullptr)
    {
        // A parameter never seen leaves the register alone; one that existed and then vanished
        // yields the default once, after which Track filters it.
        if (!source.found)
            return false;
        out[0] = out[1] = out[2] = 0.0f;
        out[3] = 1.0f;
        return true;
    }
    source.found = true;
    // A parameter with fewer than four floats is padded with zeros, so three floats give w = 0,
    // not the 1 of a missing parameter.
    for (int32_t i = 0; i < 4; ++i)
        out[i] = param.floats != nullptr && i < param.count ? param.floats[i] : 0.0f;
    return true;
}

bool qxFixedFunctionState::SetMatrix(int32_t firstRegister, const qxParamSnapshot& matrix)
{
    const bool texture = firstRegister >= qxFixedTextureMatrices;
    // Registers 0, 4 and 8 give slots 0, 1 and 2; texture register 58 gives slot 2 of the other
    // table.
    const int32_t slot = texture ? (firstRegister - qxFixedTextureMatrices) / 4 : firstRegister / 4;
    if (slot < 0 || slot >= (texture ? 8 : 3) || firstRegister % 2 != 0)
        return false;
    Source& source = firstRegister < qxFixedTextureMatrices ? m_matrixSources[static_cast<size_t>(slot)]
                                                            : m_textureSources[static_cast<size_t>(slot)];
    if (!Track(source, matrix))
        return false;
    // A matrix that is missing or has fewer than sixteen floats becomes the identity.
    if (matrix.record == nullptr || matrix.floats == nullptr || matrix.count < 16)
        return Store(firstRegister, kIdentity, 16);
    return Store(firstRegister, matrix.floats, 16);
}

bool qxFixedFunctionState::SetMaterial(const qxParamSnapshot& emissive, const qxParamSnapshot& shininess)
{
    bool changed = false;
    float value[4];
    if (Fetch(m_emissive, emissive, value))
    {
        // The data's emissive colour is the material's ambient reflectance; diffuse takes the rest.
        const float diffuse[4] = {1.0f - value[0], 1.0f - value[1], 1.0f - value[2], 1.0f};
        const float specular[4] = {1.0f, 1.0f, 1.0f, 0.0f};
        // Every store runs: each register takes its value whether or not an earlier one changed.
        const bool ambient = Store(qxFixedMaterialAmbient, value, 4);
        const bool diffuseChanged = Store(qxFixedMaterialDiffuse, diffuse, 4);
        const bool specularChanged = Store(qxFixedMaterialSpecular, specular, 4);
        changed = ambient || diffuseChanged || specularChanged;
    }
    if (Fetch(m_shininess, shininess, value))
    {
        // A shininess of 0.5 becomes a specular power of 8.
        const float power[4] = {16.0f * value[0], 0.0f, 0.0f, 0.0f};
        // Store stands on the left of the || so that it runs even when changed is already true;
        // SetLight relies on the same order.
        changed = Store(qxFixedMaterialPower, power, 4) || changed;
    }
    return changed;
}

bool qxFixedFunctionState::SetFogColor(const qxParamSnapshot& colour)
{
    float value[4];
    // The order matters: value is filled only when Fetch returns true.
    return Fetch(m_fogColor, colour, value) && Store(qxFixedFogColor, value, 4);
}

bool qxFixedFunctionState::SetLight(int32_t index, const qxFixedLightParams& light)
{
    if (index < 0 || index >= 8)
        return false;
    const int32_t base = qxFixedLights + 4 * index;
    auto& sources = m_lightSources[static_cast<size_t>(index)];
    // A new type counts as a change although no register holds it, because the type decides which
    // shader text is generated.
    bool changed = m_lightTypes[static_cast<size_t>(index)] != light.type;
    m_lightTypes[static_cast<size_t>(index)] = light.type;
    float value[4];
    if (Fetch(sources[0], light.diffuse, value))
        changed = Store(base, value, 4) || changed;
    if (Fetch(sources[1], light.specular, value))
    {
        // Only the first light shines specular, at twice its colour.
        const float scale = index == 0 ? 2.0f : 0.0f;
        // A first light of 0.4 stores 0.8; the others store zeros in all four components.
        const float specular[4] = {value[0] * scale, value[1] * scale, value[2] * scale, value[3] * scale};
        changed = Store(base + 1, specular, 4) || changed;
    }
    if (Fetch(sources[2], light.ambient, value))
        changed = Store(base + 2, value, 4) || changed;
    if (Fetch(sources[3], light.direction, value))
    {
        // The parameter points towards the light; the light travels the other way.
        const float direction[4] = {-value[0], -value[1], -value[2], 0.0f};
        changed = Store(base + 3, direction, 4) || changed;
    }
    return changed;
}

void qxFixedFunctionState::ResetMatrices()
{
    for (int32_t i = 0; i < 3; ++i)
    {
        // Forgetting the source makes the next SetMatrix accept a record it has already seen;
        // otherwise Track would drop it and the identity would stay. Texture matrices are not
        // reset.
        m_matrixSources[static_cast<size_t>(i)] = Source();
        Store(4 * i, kIdentity, 16);
    }
}

uint32_t qxFixedFunctionState::GetPackedFogColor() const
{
    const float* const colour = GetRegister(qxFixedFogColor);
    // Alpha goes in the top byte, then red, green and blue: opaque red gives 0xFFFF0000.
    return Channel(colour[3]) << 24 | Channel(colour[0]) << 16 | Channel(colour[1]) << 8 | Channel(colour[2]);
}

// Helpers of the strip effects' tests: a recording device that also notes the float parameter a strip sets
// before each draw ("Alpha" of a skid-mark range, "Timer" of a trail record), and read-back of the indices
// a strip wrote.
#pragma once

#include "core/qxIndexBuffer.h"
#include "effects/tests/qxEffectsDrawRecorder.h"

#include <cstdint>
#include <string>
#include <vector>

class qxStripDevice : public qxDrawRecordingDevice
{
  public:
    explicit qxStripDevice(const char16_t* parameter, uint32_t mask = ~0u)
        : m_parameter(RegisterShaderParamName(parameter)), m_mask(mask)
    {
    }

    void DrawIndexed(qxRange indices, qxRange vertices, int32_t primitiveType) override
    {
        const qxShaderParam* const value = GetBoundShader()->FindParamInChain(m_parameter);
        values.push_back(value != nullptr ? value->value.number : -1.0f);
        qxDrawRecordingDevice::DrawIndexed(indices, vertices, primitiveType);
    }

    std::vector<float> values;

  protected:
    uint32_t MaskOf(const std::string&) const override { return m_mask; }

  private:
    int32_t m_parameter;
    uint32_t m_mask;
};

inline std::vector<uint32_t> ReadIndices(qxIndexBuffer& buffer, int32_t first, int32_t count)
{
    std::vector<uint32_t> out;
    if (buffer.Lock({first, count}, qxLockRead) == nullptr)
        return out;
    for (int32_t i = 0; i < count; ++i)
        out.push_back(*buffer.GetElement(i));
    buffer.Unlock();
    return out;
}

// "<first index>/<count> <first vertex>/<count>" of each recorded draw.
inline std::vector<std::string> DrawRanges(const std::vector<std::string>& draws)
{
    std::vector<std::string> out;
    for (const std::string& draw : draws)
    {
        const size_t base = draw.rfind(" base ");
        const size_t tex = draw.find(" tex ");
        const size_t ranges = draw.find(' ', tex + 5);
        out.push_back(draw.substr(ranges + 1, base - ranges - 1));
    }
    return out;
}

// Helpers of the effects' renderer tests: a material with a settable pass mask, and a headless device that
// hands such materials out by file name and notes each indexed draw with the material, pass, texture, ranges
// and base vertex.
#pragma once

#include "core/qxNullVideoDevice.h"
#include "core/qxVertexBuffer.h"
#include "render/qxShader.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class qxMaskShader : public qxShader
{
  public:
    qxMaskShader(std::string name, uint32_t mask) : name(std::move(name)), mask(mask) {}
    int32_t FindStyleIndexById(uint32_t) override { return -2; }
    bool BeginPass(int32_t, int32_t) override { return true; }
    int32_t GetFragmentCount(int32_t, int32_t) override { return 1; }
    bool ApplyFragment(int32_t, int32_t, int32_t) override { return true; }
    uint32_t GetPassMask(uint32_t) const override { return mask; }

    std::string name;
    uint32_t mask;
};

class qxDrawRecordingDevice : public qxNullVideoDevice
{
  public:
    qxShader* LoadShader(const qxString& name) override
    {
        const std::string file = NarrowString(name);
        return new qxMaskShader(file, MaskOf(file));
    }
    void SetShader(qxShader* shader, int32_t pass, uint32_t style) override
    {
        qxNullVideoDevice::SetShader(shader, pass, style);
        m_pass = pass;
    }
    void DrawIndexed(qxRange indices, qxRange vertices, int32_t primitiveType) override
    {
        auto* const shader = static_cast<qxMaskShader*>(GetBoundShader());
        const qxShaderParam* const texture = shader->FindParamInChain(RegisterShaderParamName(u"Tex0"));
        draws.push_back(shader->name + " pass " + std::to_string(m_pass) + " tex " +
                        std::to_string(texture != nullptr ? reinterpret_cast<uintptr_t>(texture->value.pointer) : 0) +
                        " " + std::to_string(indices.first) + "/" + std::to_string(indices.count) + " " +
                        std::to_string(vertices.first) + "/" + std::to_string(vertices.count) + " base " +
                        std::to_string(GetStreamSource(0)->GetBaseVertex()));
        qxNullVideoDevice::DrawIndexed(indices, vertices, primitiveType);
    }

    std::vector<std::string> draws;

  protected:
    virtual uint32_t MaskOf(const std::string&) const { return ~0u; }

  private:
    int32_t m_pass = 0;
};

// The vertices a renderer wrote, read back from the buffer as the test's layout.
template <typename Vertex> std::vector<Vertex> ReadVertices(qxVertexBuffer& buffer, int32_t first, int32_t count)
{
    const auto* bytes = static_cast<const uint8_t*>(buffer.Lock({first, count}, qxLockRead));
    std::vector<Vertex> out(static_cast<size_t>(count));
    std::memcpy(out.data(), bytes, out.size() * sizeof(Vertex));
    buffer.Unlock();
    return out;
}

// qxFixedFunctionState: the state every lighting description shares, kept as the vertex registers the
// generated fixed-function shaders read: the three matrices, the material derived from "MatEmissive" and
// "MatShininess", the fog colour and eight lights. Each value is copied from its parameter only when the
// parameter or its change count differs from the one it came from, and then only when the bytes differ.
#pragma once

#include "render/qxFixedFunctionGLSL.h"

#include <array>
#include <cstdint>

// A parameter as the state reads it: its record (identity and change count) and its floats. A null
// record is a parameter missing from the chain.
struct qxParamSnapshot
{
    const void* record = nullptr;
    int32_t changeCount = 0;
    const float* floats = nullptr;
    int32_t count = 0;
};

struct qxFixedLightParams
{
    int32_t type = 0x7FFFFFFF;
    qxParamSnapshot ambient;
    qxParamSnapshot diffuse;
    qxParamSnapshot specular;
    qxParamSnapshot direction;
};

class qxFixedFunctionState
{
  public:
    qxFixedFunctionState();

    // Each returns whether a register changed. Matrices come in the parameters' layout, which is the
    // registers' (the generated code multiplies as the HLSL programs do); a missing one gives the identity.
    bool SetMatrix(int32_t firstRegister, const qxParamSnapshot& matrix);
    bool SetMaterial(const qxParamSnapshot& emissive, const qxParamSnapshot& shininess);
    bool SetFogColor(const qxParamSnapshot& colour);
    bool SetLight(int32_t index, const qxFixedLightParams& light);
    // The next SetMatrix of world, view and projection sends again (after a device reset).
    void ResetMatrices();

    const float* GetRegisters() const { return m_registers.data(); }
    const float* GetRegister(int32_t index) const { return m_registers.data() + 4 * index; }
    // The fog colour as the render state carries it: A, R, G, B bytes of value x 255, truncated.
    uint32_t GetPackedFogColor() const;

    static qxFixedFunctionState& Get();

  private:
    struct Source
    {
        const void* record = nullptr;
        int32_t changeCount = 0;
        bool found = false;
        bool known = false; // copied at least once, for matrices: the identity counts
    };

    // Whether the parameter or its change count differs from the one the value came from (noting the new one).
    static bool Track(Source& source, const qxParamSnapshot& param);
    // The parameter's four floats when it is new or changed; false when nothing is to be copied.
    static bool Fetch(Source& source, const qxParamSnapshot& param, float (&out)[4]);
    bool Store(int32_t firstRegister, const float* values, int32_t count);

    std::array<float, qxFixedRegisterCount * 4> m_registers{};
    std::array<Source, 3> m_matrixSources{}; // world, view, projection
    std::array<Source, 8> m_textureSources{};
    Source m_emissive;
    Source m_shininess;
    Source m_fogColor;
    std::array<std::array<Source, 4>, 8> m_lightSources{};
    std::array<int32_t, 8> m_lightTypes{};
};

// qxRecordingVideoBackend: the device backend without a card, for tests of the shader system above the
// device. It records every call in order, answers format checks from a table the test sets, and keeps the
// constants it is given so that a test can read what a program would see.
#pragma once

#include "render/qxShaderLibrary.h"
#include "render/qxVideoBackend.h"

#include <map>
#include <set>
#include <string>
#include <vector>

class qxRecordingVideoBackend : public qxVideoBackend
{
  public:
    qxShaderLibrary& GetShaderLibrary() override { return m_shaderLibrary; }
    void SetRenderState(int32_t state, uint32_t value) override;
    void SetSamplerState(int32_t stage, int32_t type, uint32_t value) override;
    void SetTextureStageState(int32_t stage, int32_t type, uint32_t value) override;
    void SetTextureStage(int32_t stage, qxTexture* texture) override;
    void SetSoftwareVertexProcessing(bool on) override;
    void MoveBoundBuffersToSystemMemory() override;
    void SetVertexConstants(int32_t first, int32_t count, const qxShaderParam* param, const void* data,
                            int32_t bytes) override;
    void SetPixelConstants(int32_t first, int32_t count, const qxShaderParam* param, const void* data,
                           int32_t bytes) override;
    void SetIntegerConstants(const char* uniform, int32_t first, int32_t count, const int32_t* words) override;
    bool CheckFormat(int32_t usage, int32_t resourceType, int32_t d3dFormat) override;
    int32_t ChooseTextureFormat(int32_t d3dFormat, int32_t usage, int32_t resourceType) override;
    int32_t ChooseDepthFormat(int32_t d3dFormat, int32_t renderTargetFormat) override;
    uint32_t CreateProgram(const char* vertexSource, const char* fragmentSource) override;
    void DeleteProgram(uint32_t program) override;
    void SetProgram(uint32_t program) override;

    // Every call, in order, as "Name arguments" (for example "SetRenderState 22 1").
    const std::vector<std::string>& Calls() const { return m_calls; }
    void ClearCalls() { m_calls.clear(); }
    // Device formats CheckFormat refuses (every other one is supported).
    void SetUnsupported(int32_t d3dFormat) { m_unsupported.insert(d3dFormat); }
    // Register values as last set: 4 floats per register.
    const std::vector<float>& VertexConstants() const { return m_vertexConstants; }
    const std::vector<float>& PixelConstants() const { return m_pixelConstants; }
    // An integer uniform's words as last set (4 a register); empty when never set.
    std::vector<int32_t> IntegerConstants(const std::string& uniform) const;
    // Sources of each program made, by id - 1.
    const std::vector<std::pair<std::string, std::string>>& Programs() const { return m_programs; }
    uint32_t GetProgram() const { return m_program; }
    qxTexture* GetStageTexture(int32_t stage) const;

  private:
    qxShaderLibrary m_shaderLibrary;
    void Record(std::string call);
    void StoreConstants(std::vector<float>& bank, int32_t first, int32_t count, const void* data, int32_t bytes);

    std::vector<std::string> m_calls;
    std::set<int32_t> m_unsupported;
    std::vector<float> m_vertexConstants = std::vector<float>(256 * 4, 0.0f);
    std::vector<float> m_pixelConstants = std::vector<float>(128 * 4, 0.0f);
    std::map<std::string, std::vector<int32_t>> m_integers;
    std::vector<std::pair<std::string, std::string>> m_programs;
    std::vector<qxTexture*> m_stages = std::vector<qxTexture*>(16, nullptr);
    uint32_t m_program = 0;
};

// qxVideoBackend: what the shader system asks of the video device beyond the public slots: cached render,
// sampler and texture-stage states (in the numbering material files carry), texture stages, shader
// constants, format checks and GPU programs. Nothing above the device touches the graphics library.
#pragma once

#include <cstdint>

class qxShaderLibrary;
class qxTexture;
struct qxShaderParam;

class qxVideoBackend
{
  public:
    virtual ~qxVideoBackend() = default;

    // The materials loaded on this device, their detail level and their programs; they live as long as it.
    virtual qxShaderLibrary& GetShaderLibrary() = 0;

    // Each goes to the card only when it differs from the cached value.
    virtual void SetRenderState(int32_t state, uint32_t value) = 0;
    virtual void SetSamplerState(int32_t stage, int32_t type, uint32_t value) = 0;
    virtual void SetTextureStageState(int32_t stage, int32_t type, uint32_t value) = 0;
    // Binds the handle's current frame with its sampler settings; the same texture again does nothing.
    virtual void SetTextureStage(int32_t stage, qxTexture* texture) = 0;
    virtual void SetSoftwareVertexProcessing(bool on) = 0;
    virtual void MoveBoundBuffersToSystemMemory() = 0;

    // Uploads `bytes` (at most count x 16) of the parameter into registers first .. first + count - 1,
    // skipping the upload while the range is tracked to the same parameter and change count, or the bytes
    // equal what the registers hold.
    virtual void SetVertexConstants(int32_t first, int32_t count, const qxShaderParam* param, const void* data,
                                    int32_t bytes) = 0;
    virtual void SetPixelConstants(int32_t first, int32_t count, const qxShaderParam* param, const void* data,
                                   int32_t bytes) = 0;

    // Bool and int constants, which live in integer uniforms of their own, by the uniform's name: registers
    // first .. first + count - 1 of it take 4 words each. The values are kept by name for every program that
    // has that uniform, as the float registers are; unchanged values are not sent again.
    virtual void SetIntegerConstants(const char* uniform, int32_t first, int32_t count, const int32_t* words) = 0;

    // Whether the card takes the device format for the usage and resource type (cached until Init).
    virtual bool CheckFormat(int32_t usage, int32_t resourceType, int32_t d3dFormat) = 0;
    virtual int32_t ChooseTextureFormat(int32_t d3dFormat, int32_t usage, int32_t resourceType) = 0;
    virtual int32_t ChooseDepthFormat(int32_t d3dFormat, int32_t renderTargetFormat) = 0;

    // A program from a vertex and a fragment source (GLSL 3.30 bodies; the device supplies the version line
    // and qx_FixClip, which vertex sources apply to their output position). 0 when it does not build.
    virtual uint32_t CreateProgram(const char* vertexSource, const char* fragmentSource) = 0;
    virtual void DeleteProgram(uint32_t program) = 0;
    virtual void SetProgram(uint32_t program) = 0;
};

// qxTextureStageProgram: a fixed-function texture-stage description (.QXLS named as a pixel program): the
// cascade of colour and alpha operations with the texture each stage binds. The device runs it as a
// fragment shader generated from these settings.
#pragma once

#include "render/qxShaderProgram.h"

#include <cstdint>
#include <map>
#include <vector>

class qxTexture;
class qxVideoDevice;

struct qxTextureStage
{
    qxString texture; // a texture parameter, empty for none
    int32_t resultArg = 1;
    int32_t colorOp = 4;
    int32_t colorArg0 = 1;
    int32_t colorArg1 = 2;
    int32_t colorArg2 = 0;
    int32_t alphaOp = 4;
    int32_t alphaArg0 = 1;
    int32_t alphaArg1 = 2;
    int32_t alphaArg2 = 0;
};

class qxTextureStageProgram : public qxPixelProgram
{
  public:
    // What the fixed-function emulation offers: 8 blend stages, 8 simultaneous textures.
    static constexpr int32_t kMaxBlendStages = 8;
    static constexpr int32_t kMaxTextures = 8;

    qxTextureStageProgram() = default;
    static qxTextureStageProgram* Load(qxVideoDevice* device, const qxString& path);
    void Parse(const uint8_t* bytes, int32_t length, const qxString& path);

    // Room for the terminating stage, and the last stage with a texture within the texture units.
    bool IsValid(int32_t maxBlendStages = kMaxBlendStages, int32_t maxTextures = kMaxTextures) const;

    // Programs the stage cascade and binds each stage's texture; a missing texture is reported at every apply.
    void Apply(qxShaderParams* params, qxBindingCache& cache) override;
    void PreloadTextures(qxShaderParams* params, qxBindingCache& cache) override;
    std::shared_ptr<const qxTranslatedShader> GetGLSL(uint32_t cubeStages) override;

    std::vector<qxTextureStage> stages;
    qxVideoDevice* device = nullptr;

  private:
    // The texture of stage i, looked up through its cache word.
    qxTexture* StageTexture(int32_t stage, qxShaderParams* params, qxBindingCache& cache);

    std::vector<int32_t> m_textureIds;
    std::map<uint32_t, std::shared_ptr<const qxTranslatedShader>> m_glsl;
};

// qxLightingProgram: a fixed-function lighting description (.QXLS named as a vertex program). It says
// which shader parameters feed the transforms, the lights and the texture coordinates; the device runs it
// as a vertex shader generated from these settings.
#pragma once

#include "render/qxShaderProgram.h"

#include <array>
#include <cstdint>
#include <map>
#include <vector>

class qxVideoDevice;

struct qxFixedLight
{
    int32_t type = 0x7FFFFFFF; // D3DLIGHTTYPE: 1 point, 2 spot, 3 directional
    qxString ambient;
    qxString diffuse;
    qxString specular;
    qxString direction; // towards the light
};

struct qxFixedCoordStage
{
    qxString transform;         // a matrix parameter, empty for none
    int32_t texCoordSource = 0; // the coordinate index with a D3DTSS_TCI_ generation flag
};

class qxLightingProgram : public qxVertexProgram
{
  public:
    qxLightingProgram() = default;
    // Reads the description; one with errors keeps what was read ("%s contains errors" at warning level).
    static qxLightingProgram* Load(qxVideoDevice* device, const qxString& path);
    void Parse(const uint8_t* bytes, int32_t length, const qxString& path);

    // Sends the transforms, material, fog and lights from the block's parameters (missing ones silently).
    void Apply(qxShaderParams* params, qxBindingCache& cache) override;
    std::shared_ptr<const qxTranslatedShader> GetGLSL(const int32_t* textureTransforms) override;
    uint32_t GetCubeStages() const override;

    // At most 8 are used; later records are ignored.
    std::vector<qxFixedLight> lights;
    bool lighting = false;
    bool fog = false;
    bool specular = false;
    std::vector<qxFixedCoordStage> stages;
    qxVideoDevice* device = nullptr;

  private:
    void RegisterNames();

    bool m_registered = false;
    std::vector<int32_t> m_ids; // world, view, projection, emissive, shininess, fog colour, stages, 4 per light
    std::map<std::array<int32_t, 4>, std::shared_ptr<const qxTranslatedShader>> m_glsl;
};

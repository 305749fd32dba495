// qxShaderDefinition: one loaded material file (.QXS), shared by every shader instance of that file. The
// file is a flat XML vocabulary: styles hold techniques for detail levels, techniques hold passes by render
// pass number, passes hold fragments, and a fragment is one draw with its programs and fixed states. The
// states keep the Direct3D 9 numbering the files are written in.
#pragma once

#include "base/qxString.h"
#include "render/qxShaderProgram.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class qxProgramCache;
class qxVideoDevice;

struct qxShaderFragment
{
    qxVertexProgram* vertexProgram = nullptr;
    qxPixelProgram* pixelProgram = nullptr;
    int32_t culling = 3;
    float depthBias = 0.0f;
    float slopeDepthBias = 0.0f;
    bool depthWrite = true;
    int32_t depthTest = 4;
    int32_t alphaTest = 8;
    uint8_t alphaRef = 255;
    bool stencilEnable = false;
    int32_t stencilFail = 1;
    int32_t stencilDepthFail = 1;
    int32_t stencilPass = 1;
    int32_t stencilTest = 8;
    bool twoSidedStencil = false;
    int32_t backStencilFail = 1;
    int32_t backStencilDepthFail = 1;
    int32_t backStencilPass = 1;
    int32_t backStencilTest = 8;
    uint8_t stencilRef = 255;
    uint8_t stencilMask = 255;
    uint8_t stencilWriteMask = 255;
    bool alphaBlend = false;
    int32_t srcBlend = 5;
    int32_t destBlend = 6;
    bool separateAlphaBlend = false;
    int32_t srcBlendAlpha = 2;
    int32_t destBlendAlpha = 1;
    int32_t blendOp = 1;
    std::array<int32_t, 4> textureTransform{};

    // Every state holds a value the device can map (no keyword fell outside its table).
    bool HasMappableStates() const;
};

struct qxShaderPass
{
    int32_t index = 0;
    std::vector<qxShaderFragment> fragments;
};

struct qxShaderTechnique
{
    int32_t detailId = -1;
    bool validated = false;
    std::vector<qxShaderDefine> defines;
    std::vector<qxShaderPass> passes;

    // The pass drawn for render pass p: the first whose index (AND 31, as the pass mask counts it) is p, else
    // the first pass; null without passes.
    const qxShaderPass* FindPass(int32_t pass) const;
    int32_t FindPassIndex(int32_t pass) const;
};

struct qxShaderStyle
{
    qxString name;
    uint32_t id = 0;
    std::vector<qxShaderTechnique> techniques;
};

// The id of a style name: HashBytes from 0 over the name's UTF-16 units as little-endian bytes.
uint32_t ShaderStyleId(const qxString& name);

class qxShaderDefinition
{
  public:
    // Fragments compile their programs into `programs`, which must outlive the definition.
    qxShaderDefinition(qxProgramCache& programs, qxVideoDevice* device, const qxString& path);
    // Gives every fragment's pixel program and then its vertex program back to their caches.
    ~qxShaderDefinition();

    qxShaderDefinition(const qxShaderDefinition&) = delete;
    qxShaderDefinition& operator=(const qxShaderDefinition&) = delete;

    // Reads and parses the file; a file with errors keeps what was read before them.
    static std::unique_ptr<qxShaderDefinition> Load(qxProgramCache& programs, qxVideoDevice* device,
                                                    const qxString& path);
    // Parses a document already in memory (the loader's second half).
    void Parse(const uint8_t* bytes, int32_t length);

    qxVideoDevice* GetDevice() const { return m_device; }
    const qxString& GetName() const { return m_name; }

    std::vector<qxShaderStyle> styles;
    int32_t references = 0;
    int32_t detailLevel = 0;

  private:
    void OnElement(const qxString& element, const std::vector<std::pair<qxString, qxString>>& attributes);
    void ReadFragment(qxShaderTechnique& technique, qxShaderFragment& fragment,
                      const std::vector<std::pair<qxString, qxString>>& attributes);

    qxProgramCache& m_programs;
    qxVideoDevice* m_device;
    qxString m_name;
};

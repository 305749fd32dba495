// qxTextureStageProgram: reading and the validity check against the emulated card's limits.
#include "render/qxTextureStageProgram.h"

#include "base/qxLog.h"
#include "core/qxTexture.h"
#include "render/qxFixedFunctionFile.h"
#include "render/qxFixedFunctionGLSL.h"
#include "render/qxProgramConstants.h"
#include "render/qxShaderKeywords.h"
#include "render/qxShaderParams.h"
#include "render/qxVideoBackend.h"
#include "render/qxXmlReader.h"

#include <algorithm>
#include <utility>

// Reads a cascade of texture stages from XML, checks it against stage and texture limits, and
// feeds it to the backend or to a shader generator. Load creates the program and has Parse fill
// stages; Apply and PreloadTextures then find each stage's texture through StageTexture, which
// needs the caller's parameters and binding cache. The parameter ids and generated shaders are
// kept in the program, so stages should be final before it is first used. Load returns a program
// even when parsing fails, so a non-null result does not prove that the file was good.
qxTextureStageProgram* qxTextureStageProgram::Load(qxVideoDevice* device, const qxString& path)
{
    auto* const program = new qxTextureStageProgram();
    program->device = device;
    const std::vector<uint8_t> bytes = ReadFixedFunctionFile(path);
    program->Parse(bytes.data(), static_cast<int32_t>(bytes.size()), path);
    return program;
}

void qxTextureStageProgram::Parse(const uint8_t* bytes, int32_t length, const qxString& path)
{
    const bool ok = qxXmlReader::Parse(bytes, length, [this](const qxString& element, const qxXmlAttributes& list) {
        if (!ElementIs(element, "Stage"))
            return;
        // Stages are numbered by their order in the file and added to those already present. An
        // attribute that is left out keeps the default from qxTextureStage, and an unknown one is
        // ignored.
        qxTextureStage& stage = stages.emplace_back();
        for (const auto& [name, value] : list)
        {
            if (AttributeIs(name, "Texture"))
                stage.texture = value;
            else if (AttributeIs(name, "ColorOp"))
                stage.colorOp = ParseTextureOpKeyword(value);
            else if (AttributeIs(name, "AlphaOp"))
                stage.alphaOp = ParseTextureOpKeyword(value);
            else if (AttributeIs(name, "ResultArg"))
                stage.resultArg = ParseTextureArgKeyword(value);
            else if (AttributeIs(name, "AlphaArg0"))
                stage.alphaArg0 = ParseTextureArgKeyword(value);
            else if (AttributeIs(name, "AlphaArg1"))
                stage.alphaArg1 = ParseTextureArgKeyword(value);
            else if (AttributeIs(name, "AlphaArg2"))
                stage.alphaArg2 = ParseTextureArgKeyword(value);
            else if (AttributeIs(name, "ColorArg0"))
                stage.colorArg0 = ParseTextureArgKeyword(value);
            else if (AttributeIs(name, "ColorArg1"))
                stage.colorArg1 = ParseTextureArgKeyword(value);
            else if (AttributeIs(name, "ColorArg2"))
                stage.colorArg2 = ParseTextureArgKeyword(value);
        }
    });
    if (!ok)
        LogWarning("%s contains errors", path);
}

bool qxTextureStageProgram::IsValid(int32_t maxBlendStages, int32_t maxTextures) const
{
    // A count equal to the limit fails because one stage must stay free for the terminator: with a
    // limit of 8, seven stages pass and eight do not.
    if (static_cast<int32_t>(stages.size()) >= maxBlendStages)
        return false;
    for (int32_t i = static_cast<int32_t>(stages.size()) - 1; i >= 0; --i)
    {
        // Only the last textured stage matters, as earlier ones have lower indices. If that is
        // stage 4 and maxTextures is 4, the check fails; without textures it passes.
        if (!stages[static_cast<size_t>(i)].texture.IsEmpty())
            return i < maxTextures;
    }
    return true;
}

qxTexture* qxTextureStageProgram::StageTexture(int32_t stage, qxShaderParams* params, qxBindingCache& cache)
{
    // Ids are registered on first use and rebuilt only when the number of stages changes.
    if (m_textureIds.size() != stages.size())
    {
        m_textureIds.clear();
        for (const qxTextureStage& record : stages)
            m_textureIds.push_back(RegisterShaderParamName(record.texture));
    }
    // The cache belongs to the caller and is indexed by stage, so it must be grown before the
    // lookup below.
    if (cache.size() < stages.size())
        cache.resize(stages.size());
    const int32_t id = m_textureIds[static_cast<size_t>(stage)];
    if (id < 0 || params == nullptr)
        return nullptr;
    // Not remembered: a texture set later is found at the next apply; the miss is said once, then counted.
    const qxShaderParam* const param =
        FindBoundParam(cache[static_cast<size_t>(stage)], id, params, "PixelShader", false);
    return param != nullptr && (param->flags & qxParamCreated) != 0 ? TextureOf(*param) : nullptr;
}

void qxTextureStageProgram::Apply(qxShaderParams* params, qxBindingCache& cache)
{
    qxVideoBackend* const backend = BackendOf(device);
    if (backend == nullptr)
        return;
    backend->SetRenderState(60, 0xFFFFFFFFu);
    const int32_t count = std::min<int32_t>(static_cast<int32_t>(stages.size()), 8);
    for (int32_t i = 0; i < count; ++i)
    {
        const qxTextureStage& stage = stages[static_cast<size_t>(i)];
        const std::pair<int32_t, int32_t> states[] = {
            {1, stage.colorOp},   {26, stage.colorArg0}, {2, stage.colorArg1},
            {3, stage.colorArg2}, {4, stage.alphaOp},    {27, stage.alphaArg0},
            {5, stage.alphaArg1}, {6, stage.alphaArg2},  {28, stage.resultArg}};
        // Each pair holds a state number and its value; all nine are sent for each stage, so none
        // carries over from the program applied before.
        for (const auto& [type, value] : states)
            backend->SetTextureStageState(i, type, static_cast<uint32_t>(value));
        if (qxTexture* const texture = StageTexture(i, params, cache))
            backend->SetTextureStage(i, texture);
    }
    // The stage after the last gets value 1 in states 1 and 4, the ones that carry colorOp and
    // alphaOp above. With three stages that is stage 3; with eight there is no slot left to write.
    if (count < 8)
    {
        backend->SetTextureStageState(count, 1, 1);
        backend->SetTextureStageState(count, 4, 1);
    }
}

void qxTextureStageProgram::PreloadTextures(qxShaderParams* params, qxBindingCache& cache)
{
    for (int32_t i = 0; i < static_cast<int32_t>(stages.size()); ++i)
    {
        if (qxTexture* const texture = StageTexture(i, params, cache))
            texture->Preload();
    }
}

std::shared_ptr<const qxTranslatedShader> qxTextureStageProgram::GetGLSL(uint32_t cubeStages)
{
    // The reference is to the map slot itself, so the assignment below stores the shader for later
    // calls with the same cubeStages. Each distinct value gets its own shader, generated once.
    auto& shader = m_glsl[cubeStages];
    if (shader == nullptr)
        shader = std::make_shared<const qxTranslatedShader>(GenerateFixedPixelShader(*this, cubeStages));
    return shader;
}

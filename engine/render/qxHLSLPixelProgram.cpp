// qxHLSLPixelProgram: pixel programs compile for the card's target, lowered by the file's directive.
#include "render/qxHLSLPixelProgram.h"

#include "core/qxTexture.h"
#include "core/qxVideoDevice.h"
#include "render/qxShaderCompiler.h"
#include "render/qxShaderParams.h"

// Builds a pixel program from an HLSL file and feeds it its parameters. Create compiles the source
// and passes the result to this constructor, which derives the constant table from it. Apply and
// PreloadTextures then walk that table with a binding cache supplied by the caller. The shader
// must not be null, as it is dereferenced here.
qxHLSLPixelProgram::qxHLSLPixelProgram(qxVideoDevice* device, const qxString& target,
                                       std::shared_ptr<const qxTranslatedShader> shader)
    : m_device(device), m_target(target), m_shader(std::move(shader)), m_constants(RegisterProgramConstants(*m_shader))
{
}

void qxHLSLPixelProgram::Apply(qxShaderParams* params, qxBindingCache& cache)
{
    UploadProgramConstants(m_constants, params, cache, BackendOf(m_device), false);
}

void qxHLSLPixelProgram::PreloadTextures(qxShaderParams* params, qxBindingCache& cache)
{
    if (params == nullptr)
        return;
    // Entry k of the cache belongs to constant k. It grows when too short and is not cut when
    // longer.
    if (cache.size() < m_constants.size())
        cache.resize(m_constants.size());
    for (size_t k = 0; k < m_constants.size(); ++k)
    {
        // Types 11 to 14, both ends included, are the ones looked up as textures.
        if (m_constants[k].type < 11 || m_constants[k].type > 14)
            continue;
        // Not remembered, as nothing is bound: the miss is said once, then counted.
        const qxShaderParam* const param =
            FindBoundParam(cache[k], m_constants[k].paramId, params, "PixelShader", false);
        // A parameter that is missing, not yet created or without a texture is passed over.
        if (param != nullptr && (param->flags & qxParamCreated) != 0)
        {
            if (qxTexture* const texture = TextureOf(*param))
                texture->Preload();
        }
    }
}

qxHLSLPixelProgram* qxHLSLPixelProgram::Create(qxVideoDevice* device, const qxString& path,
                                               const std::vector<qxShaderDefine>& defines,
                                               qxShaderTranslator& translator, const ResourceFactory& shaders)
{
    // Without a device, version 20 picks the target, so a program can still be built.
    const int32_t version = device != nullptr ? device->GetPixelShaderVersion() : 20;
    qxShaderCompiler compiler(shaders, path, qxShaderCompiler::PixelTargetFor(version));
    if (!compiler.HasSource())
        return nullptr;
    auto shader = compiler.Compile(translator, qxShaderStage::Pixel, defines);
    // The target is read back from the compiler, since the file's directive may have lowered the
    // one asked for.
    return shader != nullptr ? new qxHLSLPixelProgram(device, compiler.GetTarget(), std::move(shader)) : nullptr;
}

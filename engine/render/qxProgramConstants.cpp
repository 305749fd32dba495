// Program constants. A sampler is bound only when its parameter really holds a texture, never whatever
// else a parameter of the same name happens to hold.
#include "render/qxProgramConstants.h"

#include "base/qxLog.h"
#include "core/qxVideoDevice.h"
#include "render/qxHLSLTranslator.h"
#include "render/qxShaderParams.h"
#include "render/qxVideoBackend.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Carries parameter values from a parameter block to the registers, uniforms and texture stages a
// translated shader expects. RegisterProgramConstants first turns the shader's table into
// parameter ids. UploadProgramConstants then walks that table, and FindBoundParam finds each
// parameter, keeping its place in a binding so that later uploads can skip the chain walk. The
// type of the constant decides whether TextureOf, IntegersOf or DataOf reads the value.
qxVideoBackend* BackendOf(qxVideoDevice* device)
{
    return device != nullptr ? device->GetBackend() : nullptr;
}

std::vector<qxProgramConstant> RegisterProgramConstants(const qxTranslatedShader& shader)
{
    std::vector<qxProgramConstant> constants;
    for (const qxTranslatedConstant& constant : shader.constants)
    {
        constants.push_back({RegisterShaderParamName(qxString(constant.name.c_str())), constant.firstRegister,
                             constant.registerCount, constant.type, constant.uniform});
    }
    return constants;
}

// State 2 means found, with owner and index giving the place; state 1 is a remembered miss;
// otherwise the chain is searched. The owner is dereferenced on a hit, so a binding must not be
// used after its block is gone.
const qxShaderParam* FindBoundParam(qxBinding& binding, int32_t id, qxShaderParams* params, const char* what,
                                    bool remember)
{
    if (binding.state == 2 && binding.owner != nullptr)
    {
        const auto& list = binding.owner->GetParams();
        // The owner's list may have changed since the place was stored, so both the range and the
        // id are checked before the index is believed.
        if (binding.index >= 0 && binding.index < static_cast<int32_t>(list.size()) &&
            list[static_cast<size_t>(binding.index)].id == id)
            return &list[static_cast<size_t>(binding.index)];
        binding = qxBinding();
    }
    if (binding.state == 1 || params == nullptr)
        return nullptr;
    const qxShaderParam* const param = params->FindParamInChain(id);
    if (param == nullptr || param->owner == nullptr)
    {
        if (what != nullptr && binding.misses.Count())
            PrintLevel2Message("%s Constant %s not found%s", qxString(what), GetShaderParamName(id),
                               binding.misses.Tail());
        // Without this the next call searches again, and so can find a parameter that was added in
        // the meantime.
        if (remember)
            binding.state = 1;
        return nullptr;
    }
    binding.state = 2;
    binding.owner = param->owner;
    // An index checked against the id still works after the list moves its elements, which a
    // stored address would not.
    binding.index = param->owner->FindLocalParamIndex(id);
    return param;
}

qxTexture* TextureOf(const qxShaderParam& param)
{
    if ((param.flags & qxParamTypeMask) != qxParamTexture)
        return nullptr;
    return static_cast<qxTexture*>(const_cast<void*>(param.value.pointer));
}

const void* DataOf(const qxShaderParam& param, int32_t limit, int32_t& bytes)
{
    // The type bits double as the size in bytes for plain data: 64 with a limit of 48 gives 48
    // bytes. A float is stored in the parameter itself, so the address returned for it lasts only
    // as long as the parameter.
    const uint32_t type = param.flags & qxParamTypeMask;
    if (type == qxParamFloat)
    {
        bytes = std::min(4, limit);
        return &param.value.number;
    }
    if (type == qxParamTexture || param.value.pointer == nullptr)
    {
        bytes = 0;
        return nullptr;
    }
    bytes = std::min(static_cast<int32_t>(type), limit);
    return param.value.pointer;
}

std::vector<int32_t> IntegersOf(const qxShaderParam& param, int32_t type, int32_t registers)
{
    std::vector<int32_t> words(static_cast<size_t>(std::max(0, registers)) * 4, 0);
    if (words.empty())
        return words;
    int32_t bytes = 0;
    const void* const data = DataOf(param, static_cast<int32_t>(words.size()) * 4, bytes);
    if (data == nullptr)
        return words;
    if ((param.flags & qxParamTypeMask) == qxParamFloat)
    {
        const float value = param.value.number;
        // The bound of 2.0e9 lies below the largest 32-bit integer, since casting a float outside
        // the range is undefined. As an int 3.9 gives 3 and NaN gives 0; as a bool 0.5 gives 1.
        words[0] = type == 1                                           ? (value != 0.0f ? 1 : 0)
                   : std::isfinite(value) && std::fabs(value) < 2.0e9f ? static_cast<int32_t>(value)
                                                                       : 0;
        return words;
    }
    // Dividing and multiplying by 4 drops a partial last word: 10 bytes copy as 8.
    std::memcpy(words.data(), data, static_cast<size_t>(bytes) / 4 * 4);
    if (type == 1)
    {
        for (int32_t& word : words)
            word = word != 0 ? 1 : 0;
    }
    return words;
}

void UploadProgramConstants(const std::vector<qxProgramConstant>& constants, qxShaderParams* params,
                            qxBindingCache& cache, qxVideoBackend* backend, bool vertex)
{
    if (params == nullptr)
        return;
    // Word k belongs to constant k, so a cache must stay with one constant table: a remembered
    // miss holds no id that would reveal a different one.
    if (cache.size() < constants.size())
        cache.resize(constants.size());
    for (size_t k = 0; k < constants.size(); ++k)
    {
        const qxProgramConstant& constant = constants[k];
        const qxShaderParam* const param =
            FindBoundParam(cache[k], constant.paramId, params, vertex ? "VertexShader" : "PixelShader", true);
        // The lookup comes before the backend test, so missing constants are logged even when
        // nothing can be bound.
        if (param == nullptr || (param->flags & qxParamCreated) == 0 || backend == nullptr)
            continue;
        if (constant.type >= 11 && constant.type <= 14)
        {
            // A parameter without a texture leaves the stage as it was; it is not cleared.
            if (qxTexture* const texture = TextureOf(*param))
                backend->SetTextureStage(constant.firstRegister, texture);
            continue;
        }
        if (!constant.uniform.empty())
        {
            const std::vector<int32_t> words = IntegersOf(*param, constant.type, constant.registerCount);
            backend->SetIntegerConstants(constant.uniform.c_str(), constant.firstRegister, constant.registerCount,
                                         words.data());
            continue;
        }
        int32_t bytes = 0;
        // A register is 16 bytes, so 4 registers accept at most 64. The parameter may supply
        // fewer, which is why the byte count is passed on beside the register count.
        const void* const data = DataOf(*param, constant.registerCount * 16, bytes);
        if (data == nullptr)
            continue;
        if (vertex)
            backend->SetVertexConstants(constant.firstRegister, constant.registerCount, param, data, bytes);
        else
            backend->SetPixelConstants(constant.firstRegister, constant.registerCount, param, data, bytes);
    }
}

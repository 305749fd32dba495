// qxLightingProgram: reading. Elements apply to the most recent record, nesting is not tracked.
#include "render/qxLightingProgram.h"

#include "base/qxLog.h"
#include "core/qxVideoDevice.h"
#include "render/qxFixedFunctionFile.h"
#include "render/qxFixedFunctionGLSL.h"
#include "render/qxFixedFunctionState.h"
#include "render/qxProgramConstants.h"
#include "render/qxShaderKeywords.h"
#include "render/qxShaderParams.h"
#include "render/qxVideoBackend.h"
#include "render/qxXmlReader.h"

#include <algorithm>
#include <cstring>

// Reads a fixed-function lighting description from XML and plays it as a generated vertex shader
// with its registers. Load has Parse fill the public fields; the first Apply turns the parameter
// names in them into ids, and each Apply with a backend copies the current parameter values into
// the shared qxFixedFunctionState and uploads its registers. GetGLSL generates the shader text
// from the same fields and caches it. Neither the ids nor the cached shaders are rebuilt, so the
// fields must be complete before the first Apply or GetGLSL.
qxLightingProgram* qxLightingProgram::Load(qxVideoDevice* device, const qxString& path)
{
    auto* const program = new qxLightingProgram();
    program->device = device;
    const std::vector<uint8_t> bytes = ReadFixedFunctionFile(path);
    program->Parse(bytes.data(), static_cast<int32_t>(bytes.size()), path);
    return program;
}

void qxLightingProgram::Parse(const uint8_t* bytes, int32_t length, const qxString& path)
{
    // The callback sees one element at a time and appends to the fields straight away, which is
    // why a description that fails halfway keeps its earlier records.
    const bool ok = qxXmlReader::Parse(bytes, length, [this](const qxString& element, const qxXmlAttributes& list) {
        if (ElementIs(element, "Root"))
        {
            for (const auto& [name, value] : list)
            {
                if (AttributeIs(name, "Lighting"))
                    lighting = value.ToInt() != 0;
            }
        }
        else if (ElementIs(element, "Stage"))
        {
            qxFixedCoordStage& stage = stages.emplace_back();
            // A stage without TexCoordSource reads the coordinate set of its own position: the
            // third Stage element gets 3 - 1 = 2.
            stage.texCoordSource = static_cast<int32_t>(stages.size()) - 1;
            for (const auto& [name, value] : list)
            {
                if (AttributeIs(name, "TexCoordSource"))
                    stage.texCoordSource = ParseTexCoordSource(value);
                if (AttributeIs(name, "TexTransform"))
                    stage.transform = value;
            }
        }
        else if (ElementIs(element, "Fogging"))
        {
            // The element's presence is enough; its attributes are not looked at.
            fog = true;
        }
        else if (ElementIs(element, "Specular"))
        {
            specular = true;
        }
        else if (ElementIs(element, "Light"))
        {
            qxFixedLight& light = lights.emplace_back();
            for (const auto& [name, value] : list)
            {
                if (AttributeIs(name, "Type"))
                    light.type = ParseLightTypeKeyword(value);
                else if (AttributeIs(name, "Ambient"))
                    light.ambient = value;
                else if (AttributeIs(name, "Diffuse"))
                    light.diffuse = value;
                else if (AttributeIs(name, "Specular"))
                    light.specular = value;
                else if (AttributeIs(name, "Direction"))
                    light.direction = value;
            }
        }
    });
    if (!ok)
        LogWarning("%s contains errors", path);
}

// Fills m_ids in the fixed order that Apply indexes by number: 0 to 5 for the names listed first,
// then one id per stage, then four per light. With two stages the first light starts at 6 + 2 = 8.
// A change of order here needs the same change in Apply.
void qxLightingProgram::RegisterNames()
{
    m_registered = true;
    m_ids.clear();
    for (const char16_t* name : {u"World", u"View", u"Proj", u"MatEmissive", u"MatShininess", u"FogColor"})
        m_ids.push_back(RegisterShaderParamName(name));
    // Stages past the eighth are registered too, because Apply counts the whole stage list when it
    // works out where the lights begin.
    for (const qxFixedCoordStage& stage : stages)
        m_ids.push_back(RegisterShaderParamName(stage.transform));
    for (const qxFixedLight& light : lights)
    {
        for (const qxString* name : {&light.ambient, &light.diffuse, &light.specular, &light.direction})
            m_ids.push_back(RegisterShaderParamName(*name));
    }
}

void qxLightingProgram::Apply(qxShaderParams* params, qxBindingCache& cache)
{
    qxVideoBackend* const backend = BackendOf(device);
    if (backend == nullptr)
        return;
    if (!m_registered)
        RegisterNames();
    const bool hardware = device != nullptr && (device->GetCaps() & qxCapsHardwareTransform) != 0;
    backend->SetSoftwareVertexProcessing(!hardware);
    if (!hardware)
        backend->MoveBoundBuffersToSystemMemory();
    // The cache belongs to the caller and has one slot per id, at the same index as in m_ids. It
    // is only ever grown here.
    if (cache.size() < m_ids.size())
        cache.resize(m_ids.size());
    // Looks up the parameter for one slot of m_ids and describes its current value. A negative id,
    // a parameter that is not found or one without the created flag gives an empty snapshot, so
    // the setters still run. The count is in floats: 64 bytes of data give 16, a full 4x4 matrix.
    const auto snapshot = [&](size_t word) {
        qxParamSnapshot result;
        const int32_t id = m_ids[word];
        const qxShaderParam* const param = id < 0 ? nullptr : FindBoundParam(cache[word], id, params, nullptr, true);
        if (param == nullptr || (param->flags & qxParamCreated) == 0)
            return result;
        int32_t bytes = 0;
        result.record = param;
        result.changeCount = param->changeCount;
        result.floats = static_cast<const float*>(DataOf(*param, 64, bytes));
        result.count = result.floats != nullptr ? bytes / 4 : 0;
        return result;
    };
    qxFixedFunctionState& state = qxFixedFunctionState::Get();
    state.SetMatrix(qxFixedWorld, snapshot(0));
    state.SetMatrix(qxFixedView, snapshot(1));
    state.SetMatrix(qxFixedProj, snapshot(2));
    const size_t stageCount = std::min<size_t>(stages.size(), 8);
    for (size_t i = 0; i < stageCount; ++i)
    {
        // Texture matrices lie four apart, so stage 2 goes to qxFixedTextureMatrices + 8, and its
        // parameter is slot 6 + 2 = 8 of m_ids.
        state.SetMatrix(qxFixedTextureMatrices + 4 * static_cast<int32_t>(i), snapshot(6 + i));
        backend->SetTextureStageState(static_cast<int32_t>(i), 11, static_cast<uint32_t>(stages[i].texCoordSource));
    }
    state.SetMaterial(snapshot(3), snapshot(4));
    state.SetFogColor(snapshot(5));
    if (fog)
    {
        const float start = 1.0f;
        const float end = 10000.0f;
        uint32_t startBits = 0;
        uint32_t endBits = 0;
        // Render states take 32-bit integers, so the floats are passed as their bit patterns; a
        // plain conversion would change the bits.
        std::memcpy(&startBits, &start, 4);
        std::memcpy(&endBits, &end, 4);
        backend->SetRenderState(28, 1);
        backend->SetRenderState(35, 3);
        backend->SetRenderState(36, startBits);
        backend->SetRenderState(37, endBits);
        // Read after SetFogColor above, so the packed colour comes from this block's parameter.
        backend->SetRenderState(34, state.GetPackedFogColor());
    }
    else
    {
        backend->SetRenderState(28, 0);
    }
    if (lighting)
    {
        backend->SetRenderState(137, 1);
        backend->SetRenderState(29, specular ? 1 : 0);
        const size_t lightCount = std::min<size_t>(lights.size(), 8);
        for (size_t i = 0; i < lightCount; ++i)
        {
            // Uses the full stage count, not the capped one, to match RegisterNames. With two
            // stages, light 1 starts at 6 + 2 + 4 = 12 and takes slots 12 to 15.
            const size_t word = 6 + stages.size() + 4 * i;
            qxFixedLightParams light;
            light.type = lights[i].type;
            light.ambient = snapshot(word);
            light.diffuse = snapshot(word + 1);
            light.specular = snapshot(word + 2);
            light.direction = snapshot(word + 3);
            state.SetLight(static_cast<int32_t>(i), light);
        }
    }
    else
    {
        backend->SetRenderState(137, 0);
    }
    // Comes last, so the registers are sent after the matrices, material, fog colour and lights
    // have been set. Each register is 16 bytes, four floats.
    backend->SetVertexConstants(0, qxFixedRegisterCount, nullptr, state.GetRegisters(), qxFixedRegisterCount * 16);
}

// Generates one shader per combination of the four texture transform values and returns the same
// object for it afterwards. That keeps the address stable for the linked program table. A null
// pointer shares its entry with four zeros.
std::shared_ptr<const qxTranslatedShader> qxLightingProgram::GetGLSL(const int32_t* textureTransforms)
{
    std::array<int32_t, 4> key{};
    if (textureTransforms != nullptr)
        std::copy(textureTransforms, textureTransforms + 4, key.begin());
    // Indexing inserts a null entry for a new key, which the next lines fill in place.
    auto& shader = m_glsl[key];
    if (shader == nullptr)
        shader = std::make_shared<const qxTranslatedShader>(GenerateFixedVertexShader(*this, key.data()));
    return shader;
}

// Builds a mask with bit i set when stage i uses one of two coordinate generation modes, which sit
// in the upper 16 bits of texCoordSource. A source of 0x30001 at stage 2 masks to 0x30000 and sets
// bit 2, value 4. The material shader passes the mask to the pixel program's GetGLSL.
uint32_t qxLightingProgram::GetCubeStages() const
{
    uint32_t cube = 0;
    for (size_t i = 0; i < stages.size() && i < 8; ++i)
    {
        const int32_t generation = stages[i].texCoordSource & 0xFFFF0000;
        if (generation == 0x10000 || generation == 0x30000)
            cube |= 1u << i;
    }
    return cube;
}

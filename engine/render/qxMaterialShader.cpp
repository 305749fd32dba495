// qxMaterialShader: fragment application on the device.
#include "render/qxMaterialShader.h"

#include "render/qxFragmentStates.h"
#include "render/qxLinkedPrograms.h"
#include "render/qxProgramConstants.h"
#include "render/qxVideoBackend.h"

// Gives a drawable its material shader: style, pass and fragment calls are forwarded to
// m_instance, which gets this object as its applier. BindFragment then runs both programs with
// this object as the parameter block, links them and sets the states. ValidateDevice judges the
// program that BindFragment stored last, so it has to follow the bind of the same fragment.
qxMaterialShader::qxMaterialShader(qxVideoDevice* device, const qxString& name)
    : m_backend(BackendOf(device)),
      m_instance(m_backend != nullptr ? &m_backend->GetShaderLibrary() : nullptr, device, name)
{
    m_instance.SetApplier(this);
}

qxMaterialShader::~qxMaterialShader() = default;

qxShader* qxMaterialShader::Load(qxVideoDevice* device, const qxString& name)
{
    return new qxMaterialShader(device, name);
}

qxShaderParams* qxMaterialShader::SetParent(qxShaderParams* parent)
{
    // Compared before the base call, which replaces the parent; setting the same parent again
    // keeps the bindings.
    if (parent != GetParent())
        m_instance.ResetBindings();
    return qxShaderParams::SetParent(parent);
}

int32_t qxMaterialShader::FindStyleIndexById(uint32_t styleId)
{
    return m_instance.FindStyleIndexById(styleId);
}

bool qxMaterialShader::BeginPass(int32_t pass, int32_t styleIndex)
{
    return m_instance.BeginPass(pass, styleIndex);
}

int32_t qxMaterialShader::GetFragmentCount(int32_t pass, int32_t styleIndex)
{
    return m_instance.GetFragmentCount(pass, styleIndex);
}

bool qxMaterialShader::ApplyFragment(int32_t pass, int32_t fragment, int32_t styleIndex)
{
    return m_instance.ApplyFragment(pass, fragment, styleIndex);
}

qxShader* qxMaterialShader::Clone() const
{
    // The clone is built from device and name alone, so parameters, parent and selected style are
    // not carried over.
    const qxShaderDefinition* const definition = m_instance.GetDefinition();
    return definition != nullptr ? new qxMaterialShader(definition->GetDevice(), definition->GetName()) : nullptr;
}

bool qxMaterialShader::BindFragment(const qxShaderFragment& fragment, qxFragmentBindings& bindings)
{
    fragment.vertexProgram->Apply(this, bindings.vertex);
    fragment.pixelProgram->Apply(this, bindings.pixel);
    if (m_backend == nullptr)
        return true;
    const auto vertex = fragment.vertexProgram->GetGLSL(fragment.textureTransform.data());
    // The vertex side's cube stages shape the pixel text, so both sides agree on those
    // coordinates.
    const auto pixel = fragment.pixelProgram->GetGLSL(fragment.vertexProgram->GetCubeStages());
    m_lastProgram = GetLinkedProgram(*m_backend, vertex, pixel);
    m_backend->SetProgram(m_lastProgram);
    // Sent after both programs have applied, so a state that they also write ends with the
    // fragment's value.
    ApplyFragmentStates(fragment, *m_backend);
    return true;
}

bool qxMaterialShader::ValidateDevice(const qxShaderFragment& fragment)
{
    return fragment.HasMappableStates() && (m_backend == nullptr || m_lastProgram != 0);
}

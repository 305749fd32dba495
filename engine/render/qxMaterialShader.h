// qxMaterialShader: the shader instance a drawable holds: a material file's instance (style, techniques,
// binding caches) that is also the drawable's parameter block, bound to the video device. Each applied
// fragment feeds both programs from this block and its parents, binds the pair's linked device program
// and sends the fragment's states.
#pragma once

#include "render/qxShader.h"
#include "render/qxShaderInstance.h"

#include <cstdint>

class qxVideoBackend;
class qxVideoDevice;

class qxMaterialShader : public qxShader, public qxFragmentApplier
{
  public:
    // The material file's definition comes from the device's shader library; a device without a backend
    // gives an instance that draws nothing.
    qxMaterialShader(qxVideoDevice* device, const qxString& name);
    ~qxMaterialShader() override;

    // The loader the device calls for LoadShader (qxGLVideo::SetShaderLoader).
    static qxShader* Load(qxVideoDevice* device, const qxString& name);

    // A different parent empties every binding cache: parameters are found again along the new chain.
    qxShaderParams* SetParent(qxShaderParams* parent) override;

    int32_t FindStyleIndexById(uint32_t styleId) override;
    bool BeginPass(int32_t pass, int32_t styleIndex) override;
    int32_t GetFragmentCount(int32_t pass, int32_t styleIndex) override;
    bool ApplyFragment(int32_t pass, int32_t fragment, int32_t styleIndex) override;

    // A new instance of the same file; null for an instance without a file.
    qxShader* Clone() const override;
    qxString GetName() const override { return m_instance.GetName(); }
    bool SelectStyle(const qxString& name) override { return m_instance.SelectStyle(name); }
    bool SetStyleIndex(int32_t index) override { return m_instance.SetStyleIndex(index); }
    bool SelectStyleById(uint32_t id) override { return m_instance.SelectStyleById(id); }
    void SelectTechniqueForDetail(int32_t level) override { m_instance.SelectTechniqueForDetail(level); }
    int32_t HasValidatedTechnique(int32_t, uint32_t styleId) const override
    {
        return m_instance.HasValidatedTechnique(styleId);
    }
    void BindAllConstants() override { m_instance.BindAllConstants(); }
    uint32_t GetPassMask(uint32_t styleId) const override { return m_instance.GetPassMask(styleId); }
    int32_t ValidateCurrentTechnique() override { return m_instance.ValidateCurrentTechnique(); }
    qxShaderInstance& GetInstance() { return m_instance; }

    bool BindFragment(const qxShaderFragment& fragment, qxFragmentBindings& bindings) override;
    bool ValidateDevice(const qxShaderFragment& fragment) override;

  private:
    qxVideoBackend* m_backend;
    qxShaderInstance m_instance;
    uint32_t m_lastProgram = 0;
};

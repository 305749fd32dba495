// qxShaderInstance: what one drawable's use of a material file keeps: the current style, the technique
// chosen per style, and per fragment the caches of which parameter feeds which program constant. It
// chooses techniques for its library's detail level, validates them by applying their fragments, and fails
// over forward in document order. Applying a fragment to the device goes through qxFragmentApplier, so the
// choice logic runs without a device.
#pragma once

#include "render/qxShaderDefinition.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class qxShaderLibrary;
class qxVideoDevice;

struct qxFragmentBindings
{
    qxBindingCache vertex;
    qxBindingCache pixel;
};

class qxFragmentApplier
{
  public:
    virtual ~qxFragmentApplier() = default;
    // Binds the fragment's programs, constants and states; false when it cannot (a program is missing).
    virtual bool BindFragment(const qxShaderFragment& fragment, qxFragmentBindings& bindings) = 0;
    // Whether the device can draw what was applied last (programs linked, every state mappable).
    virtual bool ValidateDevice(const qxShaderFragment& fragment) = 0;
};

class qxShaderInstance
{
  public:
    // Resolves the name through the shader factory (with its warning) and shares the library's definition of
    // that path, loading it the first time. Without a file (or a library) the instance exists and draws
    // nothing. The library must outlive the instance.
    qxShaderInstance(qxShaderLibrary* library, qxVideoDevice* device, const qxString& name);
    ~qxShaderInstance();

    qxShaderInstance(const qxShaderInstance&) = delete;
    qxShaderInstance& operator=(const qxShaderInstance&) = delete;

    void SetApplier(qxFragmentApplier* applier) { m_applier = applier; }
    qxShaderDefinition* GetDefinition() const { return m_definition; }
    qxString GetName() const;
    int32_t GetCurrentStyle() const { return m_currentStyle; }
    // The technique index of a style (-1 when none can be used).
    int32_t GetTechnique(int32_t style) const;

    bool SelectStyle(const qxString& name);
    bool SetStyleIndex(int32_t index);
    bool SelectStyleById(uint32_t id);
    void SelectTechniqueForDetail(int32_t level);
    // -1 without a definition, for an unknown style or a dead one; else whether any technique validated.
    int32_t HasValidatedTechnique(uint32_t styleId) const;
    // Applies every fragment of every pass of the current technique (pass i for i below the pass count).
    void BindAllConstants();
    // Bit (index AND 31) per pass of the style's current technique.
    uint32_t GetPassMask(uint32_t styleId) const;
    int32_t ValidateCurrentTechnique();

    // -1 without a definition or for an unknown id; -2 for id 0 (the current style).
    int32_t FindStyleIndexById(uint32_t id) const;
    bool BeginPass(int32_t pass, int32_t styleIndex);
    int32_t GetFragmentCount(int32_t pass, int32_t styleIndex) const;
    bool ApplyFragment(int32_t pass, int32_t fragment, int32_t styleIndex);
    // Empties every binding cache (a new parent block).
    void ResetBindings();
    const qxFragmentBindings* GetBindings(int32_t style, int32_t technique, int32_t pass, int32_t fragment) const;

  private:
    struct PassState
    {
        int32_t index = 0;
        std::vector<qxFragmentBindings> fragments;
    };
    struct TechniqueState
    {
        std::vector<PassState> passes;
    };
    struct StyleState
    {
        int32_t technique = 0;
        std::vector<TechniqueState> techniques;
    };

    int32_t ResolveStyle(int32_t styleIndex) const;
    bool SelectFirstStyle(const std::function<bool(const qxShaderStyle&)>& matches);
    bool SelectAndValidate(int32_t style, int32_t pass);
    bool Validate(qxShaderTechnique& technique, int32_t pass);
    bool Apply(const qxShaderFragment& fragment, qxFragmentBindings& bindings);

    qxShaderLibrary* m_library = nullptr;
    qxShaderDefinition* m_definition = nullptr;
    int32_t m_currentStyle = -1;
    std::vector<StyleState> m_styles;
    qxFragmentApplier* m_applier = nullptr;
};

// qxShaderParams: a block of named shader inputs (matrices, textures, floats). Blocks form chains through
// their parents, so a shader finds a parameter in its own block or in the block of the object it draws for.
// Names are interned once in a global registry; blocks compare small integer ids, never strings.
#pragma once

#include "base/qxString.h"

#include <cstdint>
#include <vector>

class qxMatrix;
class qxShaderParams;
class qxTexture;

// Interns the name (a trailing "[0]" removed) and returns its id, adding it with count 1 when new; -1 for an
// empty name. Ids count from 0 and are never reused.
int32_t RegisterShaderParamName(const qxString& name);
// The registered name of the id, or an empty string.
qxString GetShaderParamName(int32_t id);
// The registry entry's reference count, 0 when the id is not registered.
int32_t GetShaderParamNameCount(int32_t id);

// Value sizes and type codes kept in the low 30 bits of qxShaderParam::flags.
enum : uint32_t
{
    qxParamFloat = 4,
    qxParamTexture = 0x18,
    qxParamMatrix = 0x40,
    qxParamLocal = 1u << 30,
    qxParamCreated = 1u << 31,
    qxParamTypeMask = (1u << 30) - 1,
};

struct qxShaderParam
{
    qxString name;
    int32_t id = -1;
    // 0: the 4-byte value is held here; anything else: a pointer to data the caller owns.
    int32_t kind = 0;
    int32_t reserved = 0;
    // Counts every set; the device skips constant uploads while it is unchanged.
    int32_t changeCount = 0;
    union {
        float number;
        const void* pointer;
    } value{};
    uint32_t flags = 0;
    qxShaderParams* owner = nullptr;
};

class qxShaderParams
{
  public:
    qxShaderParams() = default;
    // Drops every parameter's registry reference. Virtual: owners hold blocks of derived kinds through this type.
    virtual ~qxShaderParams();

    qxShaderParams(const qxShaderParams&) = delete;
    qxShaderParams& operator=(const qxShaderParams&) = delete;

    virtual qxShaderParams* SetParent(qxShaderParams* parent);
    qxShaderParams* GetParent() const { return m_parent; }

    // Adds a record for the name unless this block has one; the registry entry counts one more either way.
    int32_t AddParam(const qxString& name, int32_t kind, bool local);
    void RemoveParam(int32_t id);
    int32_t FindLocalParamIndex(int32_t id) const;
    // This block, then each parent.
    qxShaderParam* FindParamInChain(int32_t id);
    // As FindParamInChain from `start`, but a local parameter of any block other than `start` is passed over.
    static qxShaderParam* FindSettableParam(int32_t id, qxShaderParams* start);

    void SetParam(int32_t id, const void* pointer, uint32_t typeBits);
    void SetMatrix(int32_t id, const qxMatrix* matrix);
    void SetTexture(int32_t id, qxTexture* texture);
    void SetFloat(int32_t id, float value);

    const std::vector<qxShaderParam>& GetParams() const { return m_params; }

  private:
    qxShaderParam* FindSettable(int32_t id, uint32_t typeBits);

    qxShaderParams* m_parent = nullptr;
    std::vector<qxShaderParam> m_params;
};

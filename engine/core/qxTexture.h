// qxTexture: the handle callers hold on a device texture. Each caller has a handle of its own (with its own
// sampler settings) over a texture resource the device shares between handles.
#pragma once

#include "base/qxPoint.h"
#include "base/qxRect.h"
#include "base/qxString.h"
#include "core/qxVideoTypes.h"

#include <cstdint>

// Sampler address modes and filters, numbered as the material files give them.
enum : int32_t
{
    qxAddressWrap = 1,
    qxAddressClamp = 3,
    qxFilterNone = 0,
    qxFilterPoint = 1,
    qxFilterLinear = 2,
};

class qxTexture
{
  public:
    explicit qxTexture(int32_t kind) : m_kind(kind) {}
    virtual ~qxTexture() = default;

    qxTexture(const qxTexture&) = delete;
    qxTexture& operator=(const qxTexture&) = delete;

    // An animated texture answers the frame for the current time; every other handle answers itself.
    virtual qxTexture* GetCurrentFrame() { return this; }
    // Surface size: the texels the device holds, which may exceed the image.
    virtual float GetWidth() const { return 0.0f; }
    virtual float GetHeight() const { return 0.0f; }
    virtual qxPoint GetSize() const { return {GetWidth(), GetHeight()}; }
    virtual int32_t GetImageWidth() const { return 0; }
    virtual int32_t GetImageHeight() const { return 0; }
    virtual qxIntPoint GetImageSize() const { return {GetImageWidth(), GetImageHeight()}; }
    virtual int32_t GetLevelCount() const { return 1; }
    virtual void SetAddressU(int32_t) {}
    virtual void SetAddressV(int32_t) {}
    virtual void SetAddressW(int32_t) {}
    // Linear mip filtering (true) or none.
    virtual void SetMipmapping(bool) {}
    // Stored as value - 1.5.
    virtual void SetLodBias(float) {}
    virtual void Preload() {}
    // Linear minification and magnification (true) or point.
    virtual void SetFiltering(bool) {}
    virtual int32_t GetFormat() const = 0;
    virtual qxLockedRect Lock(const qxIntRect* /*rect*/, int32_t /*level*/) { return {}; }
    virtual void Unlock(int32_t /*level*/) {}
    // Converts pixels of `sourceFormat` and copies them into the whole level.
    virtual void Upload(const qxIntRect& /*sourceRect*/, int32_t /*level*/, const qxLockedRect& /*source*/,
                        int32_t /*sourceFormat*/)
    {
    }
    // A new handle on the same resource and name, with default sampler settings.
    virtual qxTexture* Clone() { return this; }
    virtual bool IsValid() const { return true; }
    // A cube's face 0..5 (kind qxTextureCubeFace) as a render target, owned by the cube's resource; null for
    // any other texture or face.
    virtual qxTexture* GetCubeFace(int32_t /*face*/) { return nullptr; }

    int32_t GetKind() const { return m_kind; }
    const qxString& GetName() const { return m_name; }
    void SetName(const qxString& name) { m_name = name; }

  protected:
    int32_t m_kind;
    qxString m_name;
    int32_t m_addressU = qxAddressWrap;
    int32_t m_addressV = qxAddressWrap;
    int32_t m_addressW = qxAddressWrap;
    int32_t m_minFilter = qxFilterLinear;
    int32_t m_magFilter = qxFilterLinear;
    int32_t m_mipFilter = qxFilterLinear;
    float m_mipLodBias = -1.5f;
    int32_t m_maxAnisotropy = 1;
};

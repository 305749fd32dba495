// qxGLTexture: the GL device's texture handles (2-D, cube, volume, their faces and slices, render surfaces)
// over a texture resource shared by a handle and its clones.
#pragma once

#include "core/qxTexture.h"

#include <cstdint>
#include <memory>
#include <vector>

class qxGLVideo;
class qxGLTexture;

// One texture on the card, shared by every handle on it.
struct qxGLTextureResource
{
    qxGLVideo* device = nullptr;
    uint32_t name = 0;   // GL texture
    uint32_t target = 0; // GL_TEXTURE_2D, _CUBE_MAP or _3D
    int32_t kind = 0;
    int32_t d3dFormat = 0;
    int32_t usage = 0;
    int32_t pool = 0;
    int32_t imageWidth = 0;
    int32_t imageHeight = 0;
    int32_t width = 0; // surface size (a cube's edge)
    int32_t height = 0;
    int32_t depth = 1;
    int32_t levels = 1;
    int32_t references = 0;
    std::vector<std::unique_ptr<qxGLTexture>> parts; // cube faces or volume slices
    std::vector<uint8_t> staging;                    // the locked level
};

class qxGLTexture : public qxTexture
{
  public:
    // `part` is the face or slice index of a part handle, -1 for the whole texture.
    qxGLTexture(int32_t kind, qxGLTextureResource* resource, int32_t part = -1);
    ~qxGLTexture() override;

    float GetWidth() const override;
    float GetHeight() const override;
    int32_t GetImageWidth() const override;
    int32_t GetImageHeight() const override;
    int32_t GetLevelCount() const override { return m_resource->levels; }
    void SetAddressU(int32_t mode) override { m_addressU = mode; }
    void SetAddressV(int32_t mode) override { m_addressV = mode; }
    void SetAddressW(int32_t mode) override { m_addressW = mode; }
    void SetMipmapping(bool on) override { m_mipFilter = on ? qxFilterLinear : qxFilterNone; }
    void SetLodBias(float value) override { m_mipLodBias = value - 1.5f; }
    void SetFiltering(bool linear) override { m_minFilter = m_magFilter = linear ? qxFilterLinear : qxFilterPoint; }
    int32_t GetFormat() const override;
    qxLockedRect Lock(const qxIntRect* rect, int32_t level) override;
    void Unlock(int32_t level) override;
    void Upload(const qxIntRect& sourceRect, int32_t level, const qxLockedRect& source, int32_t sourceFormat) override;
    qxTexture* Clone() override;
    bool IsValid() const override { return m_resource->name != 0; }
    qxTexture* GetCubeFace(int32_t face) override { return m_kind == qxTextureCube ? GetPart(face) : nullptr; }

    // Level 0's image rectangle as a 24-bit BMP file; false when it cannot be read or written.
    bool SaveToFile(const char* path);
    // A volume's depth in slices (1 for every other kind).
    int32_t GetDepth() const { return m_resource->depth; }
    // Face i of a cube, slice i of a volume; null otherwise.
    qxGLTexture* GetPart(int32_t index) const;

    qxGLTextureResource* GetResource() const { return m_resource; }
    int32_t GetPartIndex() const { return m_part; }
    int32_t GetAddressU() const { return m_addressU; }
    int32_t GetAddressV() const { return m_addressV; }
    int32_t GetAddressW() const { return m_addressW; }
    int32_t GetMinFilter() const { return m_minFilter; }
    int32_t GetMagFilter() const { return m_magFilter; }
    int32_t GetMipFilter() const { return m_mipFilter; }
    float GetMipLodBias() const { return m_mipLodBias; }
    int32_t GetMaxAnisotropy() const { return m_maxAnisotropy; }

  private:
    void UploadLevel(int32_t level, const void* bits, int32_t pitch, bool compressedRows);
    int32_t LevelWidth(int32_t level) const;
    int32_t LevelHeight(int32_t level) const;

    qxGLTextureResource* m_resource;
    int32_t m_part;
    int32_t m_lockedLevel = -1;
};

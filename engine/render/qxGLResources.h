// GPU resources of the GL video device: textures (2-D, cube, volume, their faces and slices, render
// surfaces), vertex and index buffers with their CPU copies, shared vertex declarations and depth-stencil
// surfaces. Only the device and its tests see these types; callers hold the engine's abstract handles.
#pragma once

#include "qxDepthStencil.h"
#include "qxIndexBuffer.h"
#include "qxTexture.h"
#include "qxVertexBuffer.h"
#include "qxVertexDeclaration.h"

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
    bool owned = true;                               // the back buffer's surfaces wrap a texture the device owns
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

    // Level 0's image rectangle as a 24-bit BMP file; false when it cannot be read or written.
    bool SaveToFile(const char* path);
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

// Vertex and index buffers keep a CPU copy: locks point into it (so read-only locks work), unlocks upload
// the locked range.
class qxGLVertexBuffer : public qxVertexBuffer
{
  public:
    qxGLVertexBuffer(qxGLVideo* device, int32_t stride, int32_t count, int32_t usage, int32_t pool);
    ~qxGLVertexBuffer() override;
    bool IsValid() const override { return m_buffer != 0; }
    // Null for a range outside the buffer.
    void* Lock(qxRange range, uint32_t flags) override;
    void* GetElement(int32_t index) override;
    void Unlock() override;

    uint32_t GetName() const { return m_buffer; }
    // The device is going away: drop the GL buffer and never call back.
    void Abandon();
    int32_t GetUsage() const { return m_usage; }
    int32_t GetPool() const { return m_pool; }

  private:
    qxGLVideo* m_device;
    uint32_t m_buffer = 0;
    int32_t m_usage;
    int32_t m_pool;
    std::vector<uint8_t> m_copy;
    qxRange m_locked{0, -1};
    uint32_t m_lockFlags = 0;
};

class qxGLIndexBuffer : public qxIndexBuffer
{
  public:
    qxGLIndexBuffer(qxGLVideo* device, int32_t count, bool is16Bit, int32_t usage, int32_t pool);
    ~qxGLIndexBuffer() override;
    bool IsValid() const override { return m_buffer != 0; }
    void* Lock(qxRange range, uint32_t flags) override;
    uint32_t* GetElement(int32_t index) override;
    void Unlock() override;
    bool Is16Bit() const override { return m_16Bit; }

    uint32_t GetName() const { return m_buffer; }
    void Abandon();
    int32_t GetUsage() const { return m_usage; }
    int32_t GetPool() const { return m_pool; }

  private:
    void WriteBackSlot();

    qxGLVideo* m_device;
    uint32_t m_buffer = 0;
    bool m_16Bit;
    int32_t m_usage;
    int32_t m_pool;
    std::vector<uint8_t> m_copy;
    qxRange m_locked{0, -1};
    uint32_t m_lockFlags = 0;
    // A 16-bit buffer hands out a 32-bit slot and stores it back on the next GetElement or Unlock; it
    // starts empty so that the first call writes nothing back.
    int32_t m_slotIndex = -1;
    uint32_t m_slot = 0;
};

// The layout shared by every declaration handle with the same element list.
struct qxGLSharedDeclaration
{
    qxGLVideo* device = nullptr;
    int32_t references = 0;
    std::vector<qxVertexElement> elements;
};

class qxGLVertexDeclaration : public qxVertexDeclaration
{
  public:
    explicit qxGLVertexDeclaration(qxGLSharedDeclaration* shared);
    ~qxGLVertexDeclaration() override;
    const std::vector<qxVertexElement>& GetElements() const override { return m_shared->elements; }
    qxGLSharedDeclaration* GetShared() const { return m_shared; }

  private:
    qxGLSharedDeclaration* m_shared;
};

class qxGLDepthStencil : public qxDepthStencil
{
  public:
    qxGLDepthStencil(qxGLVideo* device, int32_t width, int32_t height, int32_t d3dFormat, bool discard);
    ~qxGLDepthStencil() override;
    bool IsValid() const { return m_renderbuffer != 0; }
    uint32_t GetName() const { return m_renderbuffer; }
    void Abandon();

  private:
    qxGLVideo* m_device;
    uint32_t m_renderbuffer = 0;
};

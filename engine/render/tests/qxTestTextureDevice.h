// A headless device for texture tests: its textures keep their levels with a padded pitch (so a copy that
// ignores the pitch shows), expose their sampler settings, record uploads, and can be made in a format other
// than the one asked for, as a device without that format would.
#pragma once

#include "core/qxNullVideoDevice.h"
#include "core/qxTexture.h"
#include "render/qxQXTLoader.h"
#include "render/qxTextureFormats.h"

#include <memory>
#include <vector>

struct qxTestTextureData
{
    qxTextureDesc desc;
    int32_t format = 0;
    std::vector<std::vector<uint8_t>> levels;
    std::vector<int32_t> pitches;
    struct Upload
    {
        int32_t level;
        qxIntRect rect;
        int32_t pitch;
        int32_t sourceFormat;
        std::vector<uint8_t> bytes;
    };
    std::vector<Upload> uploads;
};

class qxTestTexture : public qxTexture
{
  public:
    qxTestTexture(qxVideoDevice* device, std::shared_ptr<qxTestTextureData> data)
        : qxTexture(qxTexture2D), m_device(device), m_data(std::move(data))
    {
    }
    ~qxTestTexture() override { m_device->ForgetTexture(this); }

    float GetWidth() const override { return static_cast<float>(m_data->desc.surfaceWidth); }
    float GetHeight() const override { return static_cast<float>(m_data->desc.surfaceHeight); }
    int32_t GetImageWidth() const override { return m_data->desc.imageWidth; }
    int32_t GetImageHeight() const override { return m_data->desc.imageHeight; }
    int32_t GetLevelCount() const override { return static_cast<int32_t>(m_data->levels.size()); }
    void SetAddressU(int32_t mode) override { m_addressU = mode; }
    void SetAddressV(int32_t mode) override { m_addressV = mode; }
    void SetMipmapping(bool on) override { m_mipFilter = on ? qxFilterLinear : qxFilterNone; }
    void SetLodBias(float value) override { m_mipLodBias = value - 1.5f; }
    int32_t GetFormat() const override { return m_data->format; }
    qxLockedRect Lock(const qxIntRect*, int32_t level) override
    {
        if (level < 0 || level >= GetLevelCount())
            return {};
        return {m_data->levels[static_cast<size_t>(level)].data(), m_data->pitches[static_cast<size_t>(level)]};
    }
    void Upload(const qxIntRect& rect, int32_t level, const qxLockedRect& source, int32_t sourceFormat) override
    {
        const auto* bytes = static_cast<const uint8_t*>(source.bits);
        const int32_t rows = GetUploadRows(sourceFormat, rect.bottom - rect.top);
        const size_t size = static_cast<size_t>(source.pitch) * static_cast<size_t>(rows);
        m_data->uploads.push_back({level, rect, source.pitch, sourceFormat, {bytes, bytes + size}});
    }
    qxTexture* Clone() override
    {
        auto* const clone = new qxTestTexture(m_device, m_data);
        clone->SetName(m_name);
        return clone;
    }

    const qxTestTextureData& Data() const { return *m_data; }
    int32_t AddressU() const { return m_addressU; }
    int32_t AddressV() const { return m_addressV; }
    int32_t MipFilter() const { return m_mipFilter; }
    float LodBias() const { return m_mipLodBias; }

  private:
    qxVideoDevice* m_device;
    std::shared_ptr<qxTestTextureData> m_data;
};

class qxTestTextureDevice : public qxNullVideoDevice
{
  public:
    // Rows of every level get this many bytes more than the level's widest row needs.
    static constexpr int32_t kPitchPadding = 40;

    qxTexture* CreateTexture(const qxTextureDesc& desc) override
    {
        ++created;
        auto data = std::make_shared<qxTestTextureData>();
        data->desc = desc;
        data->format = fallbackFormat >= 0 ? fallbackFormat : desc.format;
        int32_t width = std::max(1, desc.surfaceWidth);
        int32_t height = std::max(1, desc.surfaceHeight);
        for (int32_t level = 0; level < std::max(1, desc.levels); ++level)
        {
            // 16 bytes a texel holds a DXT3/5 block row of a 4-texel-wide level and every plain format.
            const int32_t pitch = width * 16 + kPitchPadding;
            data->pitches.push_back(pitch);
            data->levels.emplace_back(static_cast<size_t>(pitch) * static_cast<size_t>(height), 0xEE);
            width = std::max(1, width / 2);
            height = std::max(1, height / 2);
        }
        return new qxTestTexture(this, std::move(data));
    }

    int32_t created = 0;
    // When not negative, every texture is made in this format whatever was asked.
    int32_t fallbackFormat = -1;
};

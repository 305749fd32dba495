// qxAnimatedTexture: a flip-book texture. It owns a list of frame handles and shows them at a fixed rate, so a
// stage bound with it gets the frame for the current time.
#pragma once

#include "core/qxTexture.h"

#include <cstdint>
#include <memory>
#include <vector>

class qxClockSource;

class qxAnimatedTexture : public qxTexture
{
  public:
    // Takes the frames. The clock must outlive the texture.
    explicit qxAnimatedTexture(std::vector<std::unique_ptr<qxTexture>> frames);
    qxAnimatedTexture(std::vector<std::unique_ptr<qxTexture>> frames, const qxClockSource& clock);
    ~qxAnimatedTexture() override;

    qxTexture* GetCurrentFrame() override;
    float GetWidth() const override;
    float GetHeight() const override;
    int32_t GetImageWidth() const override;
    int32_t GetImageHeight() const override;
    int32_t GetLevelCount() const override;
    int32_t GetFormat() const override;
    bool IsValid() const override { return !m_frames.empty(); }

    void SetRate(float framesPerSecond) { m_rate = framesPerSecond; }
    float GetRate() const { return m_rate; }
    int32_t GetFrameCount() const { return static_cast<int32_t>(m_frames.size()); }

  private:
    const qxTexture* First() const { return m_frames.empty() ? nullptr : m_frames.front().get(); }

    std::vector<std::unique_ptr<qxTexture>> m_frames;
    const qxClockSource* m_clock;
    float m_rate = 30.0f;
};

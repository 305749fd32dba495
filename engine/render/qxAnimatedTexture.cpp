// qxAnimatedTexture: the frame for the current time; sizes and format are the first frame's.
#include "render/qxAnimatedTexture.h"

#include "base/qxClockSource.h"

#include <cmath>

// Picks one of its owned frames from the clock and the rate each time it is asked, keeping no
// playback position of its own. Null frames are dropped on construction, so later code needs to
// check only for an empty list. Sizes, level count and format come from the first frame, whichever
// one is showing.
qxAnimatedTexture::qxAnimatedTexture(std::vector<std::unique_ptr<qxTexture>> frames)
    : qxAnimatedTexture(std::move(frames), qxClockSource::System())
{
}

qxAnimatedTexture::qxAnimatedTexture(std::vector<std::unique_ptr<qxTexture>> frames, const qxClockSource& clock)
    : qxTexture(qxTexture2D), m_frames(std::move(frames)), m_clock(&clock)
{
    std::erase(m_frames, nullptr);
}

qxAnimatedTexture::~qxAnimatedTexture() = default;

qxTexture* qxAnimatedTexture::GetCurrentFrame()
{
    if (m_frames.empty())
        return nullptr;
    const double seconds = static_cast<double>(m_clock->Milliseconds()) / 1000.0;
    const double index = std::floor(seconds * static_cast<double>(m_rate));
    const double count = static_cast<double>(m_frames.size());
    // Wraps by floor, so a negative rate plays backwards: with 4 frames, index 45 gives 45 - 11 *
    // 4 = 1 and index -1 gives 3. The range test below sends NaN to frame 0.
    const double wrapped = index - std::floor(index / count) * count;
    const auto frame = static_cast<size_t>(wrapped >= 0.0 && wrapped < count ? wrapped : 0.0);
    return m_frames[frame]->GetCurrentFrame();
}

float qxAnimatedTexture::GetWidth() const
{
    return First() != nullptr ? First()->GetWidth() : 0.0f;
}

float qxAnimatedTexture::GetHeight() const
{
    return First() != nullptr ? First()->GetHeight() : 0.0f;
}

int32_t qxAnimatedTexture::GetImageWidth() const
{
    return First() != nullptr ? First()->GetImageWidth() : 0;
}

int32_t qxAnimatedTexture::GetImageHeight() const
{
    return First() != nullptr ? First()->GetImageHeight() : 0;
}

int32_t qxAnimatedTexture::GetLevelCount() const
{
    return First() != nullptr ? First()->GetLevelCount() : 1;
}

int32_t qxAnimatedTexture::GetFormat() const
{
    return First() != nullptr ? First()->GetFormat() : qxFormatUnknown;
}

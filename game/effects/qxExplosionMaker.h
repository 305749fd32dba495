// The explosion kinds and the flashes: every kind is a set of flip-book animations found under
// "Textures\FX\Explosion*\" and a family of explosion sounds; the explosion maker is the particle group of the
// flashes, each of which plays its own copy of one animation and ends when the copy is done.
#pragma once

#include "core/qxTexture.h"
#include "effects/qxParticle.h"

#include <cstdint>
#include <memory>
#include <vector>

class qxVideoDevice;
struct qxRenderPayload;

// One flip-book. It is a texture whose every query is answered by its current frame, so whoever binds it
// draws the frame for the time played. Copies share the frame textures.
class qxExplosionAnimation : public qxTexture
{
  public:
    static constexpr float kFrameRate = 20.0f; // frames per second
    using Frames = std::vector<std::unique_ptr<qxTexture>>;

    // The frames must not be empty (a kind without frames has no animation at all).
    qxExplosionAnimation(std::shared_ptr<const Frames> frames, float offsetX, float offsetY);

    // A copy at its start: same frames, rate and offset; time 0, frame 0, not done.
    std::unique_ptr<qxExplosionAnimation> CloneAnimation() const;
    // The frame is the time played x the rate, held at the last frame, which stays for one more frame period
    // before the animation is done.
    void Advance(float dt);

    bool IsDone() const { return m_done; }
    int32_t GetFrame() const { return m_frame; }
    int32_t GetFrameCount() const { return static_cast<int32_t>(m_frames->size()); }
    float GetDuration() const { return static_cast<float>(GetFrameCount()) / kFrameRate; }
    // The sprite offset, as fractions of the sprite's size.
    float GetOffsetX() const { return m_offsetX; }
    float GetOffsetY() const { return m_offsetY; }

    qxTexture* GetCurrentFrame() override;
    float GetWidth() const override { return Current().GetWidth(); }
    float GetHeight() const override { return Current().GetHeight(); }
    int32_t GetImageWidth() const override { return Current().GetImageWidth(); }
    int32_t GetImageHeight() const override { return Current().GetImageHeight(); }
    int32_t GetLevelCount() const override { return Current().GetLevelCount(); }
    int32_t GetFormat() const override { return Current().GetFormat(); }
    bool IsValid() const override { return Current().IsValid(); }

  private:
    const qxTexture& Current() const { return *(*m_frames)[static_cast<size_t>(m_frame)]; }

    std::shared_ptr<const Frames> m_frames;
    float m_offsetX;
    float m_offsetY;
    float m_time = 0.0f; // seconds played
    int32_t m_frame = 0;
    bool m_done = false;
};

struct qxExplosionKind
{
    int32_t id = 0;
    // Shared by every kind: the choice among them is random.
    std::vector<std::shared_ptr<const qxExplosionAnimation>> animations;
    // Names as the audio device resolves them; a pattern that matched nothing stands as the only name, and
    // the audio device then plays its fallback.
    std::vector<qxString> sounds;
    float duration = 0.0f; // of the first animation; 0 without one
    float flashSize = 100.0f;
};

// A flash carries its own copy of the animation it shows, freed when the flash ends or is reused.
class qxExplosionFlash : public qxParticle
{
  public:
    // One sprite (0, 0)-(1, 1) at (-50, -50), 100 wide and high, additive.
    void Reset() override;
    // Restarts the particle with a copy of the animation as its texture and one square sprite of the size
    // placed by the animation's offset.
    void Show(const qxExplosionAnimation& animation, float size);
    // Frees the copy.
    void Clear();

    std::unique_ptr<qxExplosionAnimation> animation;
};

class qxExplosionMaker : public qxParticleGroup
{
    QX_DECLARE_CLASS(qxExplosionMaker)
    QX_DECLARE_MESSAGE_MAP(qxExplosionMaker, qxParticleGroup)

  public:
    // The five kinds' ids (general, rocket, grenade and mine, missile, air strike).
    static constexpr int32_t kKindCount = 5;
    static constexpr float kOffsetX = 0.078125f;
    static constexpr float kOffsetY = -0.1796875f;

    // The renderer outlives the maker (null: flashes are never drawn).
    explicit qxExplosionMaker(qxParticleRenderer* renderer);
    ~qxExplosionMaker() override;

    // Fills the table once (a second call does nothing). Folders and sounds come from the game folder; a
    // game folder without explosion textures gives kinds without animations, whose explosions have no flash.
    void LoadKinds(qxVideoDevice& video);
    // The kind of the id, or the first (the general one) for an id not in the table; null before LoadKinds.
    const qxExplosionKind* FindKind(int32_t id) const;
    const std::vector<qxExplosionKind>& GetKinds() const { return m_kinds; }

    // A new flash (never refused) showing a copy of a random animation of the kind; null when the kind has
    // no animation.
    qxExplosionFlash* NewFlash(const qxExplosionKind& kind);

    // Moves the flashes, advances their animations and ends the finished ones.
    void Update(float dt) override;

  protected:
    std::unique_ptr<qxParticle> CreateParticle() override;

  private:
    void OnRender(const qxRenderPayload& render, const qxMessageContext& context);

    qxParticleRenderer* m_renderer;
    std::vector<qxExplosionKind> m_kinds;
};

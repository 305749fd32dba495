// Particles and particle groups: camera-facing sprites (smoke, fire, blood, flashes, light halos) owned by a
// group that pools them and moves them every step, and drawn by the particle renderer.
#pragma once

#include "base/qxColor.h"
#include "base/qxVector3.h"
#include "core/qxMessageMap.h"
#include "core/qxMessageReceiver.h"
#include "core/qxTypedObject.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class qxParticleRenderer;
class qxTexture;
struct qxRenderPayload;
struct qxStepPayload;

// One quad drawn at a particle: its texture rectangle, then its rectangle in the view plane in half units
// (the quad spans 2x .. 2(x + width) and 2y .. 2(y + height) around the particle).
struct qxParticleSprite
{
    float tu0 = 0.0f;
    float tv0 = 0.0f;
    float tu1 = 1.0f;
    float tv1 = 1.0f;
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

// Render modes: which particle material draws it.
enum : int16_t
{
    qxParticleModulate = 0,
    qxParticleAdditive = 1,
};

class qxParticle
{
  public:
    static constexpr uint16_t kMoving = 0x1;   // the group moves it
    static constexpr uint16_t kVisible = 0x2;  // the renderer draws it
    static constexpr uint16_t kReserved = 0x4; // set by Reset, read by nobody
    static constexpr uint16_t kStop = 0x8;     // after its next move, moving is cleared
    static constexpr uint16_t kOnce = 0x10;    // drawn in one gather, then visible is cleared
    static constexpr uint16_t kGathered = 0x20;

    qxParticle() = default;
    virtual ~qxParticle() = default;

    // Back to the starting state: at the origin, still, unturned, mode 0, white and opaque, moving, visible
    // and bit 2 set, stop and once cleared (other bits kept), no sprites. Kinds add their own after this.
    virtual void Reset();
    // The largest distance of a sprite's far corner from the particle.
    void UpdateRadius();
    // Every sprite becomes a square of side s centred on the particle.
    void SetSpriteSize(float s);
    void AddSprite(float x, float y, float width, float height);

    qxVector3 position;
    float radius = 0.0f;
    qxVector3 velocity;
    float angle = 0.0f; // radians, in the view plane
    qxColor colour{1.0f, 1.0f, 1.0f, 1.0f};
    qxTexture* texture = nullptr;
    int16_t renderMode = qxParticleModulate;
    uint16_t flags = 0;
    std::vector<qxParticleSprite> sprites;
};

// A pool of particles that moves its live ones. Live particles are kept oldest first; released ones are
// reused last-released first. Particles are made only while none is free, and freed only with the group.
class qxParticleGroup : public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxParticleGroup)
    QX_DECLARE_MESSAGE_MAP(qxParticleGroup, qxMessageReceiver)

  public:
    static constexpr int32_t kDefaultMaximum = 1000;
    // NewParticle modes: none when full; recycle the oldest when full; always (may grow past the maximum).
    static constexpr int32_t kNoneWhenFull = 0;
    static constexpr int32_t kRecycleOldest = 1;
    static constexpr int32_t kAlwaysNew = 2;

    qxParticleGroup();
    ~qxParticleGroup() override;

    // Moves every moving particle: velocity gains acceleration x dt, then position gains velocity x dt.
    virtual void Update(float dt);
    // A reset particle at the end of the live list, or null (mode 0 on a full group).
    virtual qxParticle* NewParticle(int32_t mode);
    // Back to the free list; false when it was not live here.
    bool ReleaseParticle(qxParticle* particle);
    // The live particle at the index to the free list (the later ones move up).
    void RemoveAt(size_t index);
    // Every live particle to the free list, in order.
    void ReleaseAll();

    const std::vector<qxParticle*>& GetLive() const { return m_live; }
    const std::vector<qxParticle*>& GetFree() const { return m_free; }
    size_t GetCreatedCount() const { return m_owned.size(); }

    qxVector3 acceleration;
    int32_t maximum = kDefaultMaximum;

  protected:
    // A new particle of the group's kind, reset.
    virtual std::unique_ptr<qxParticle> CreateParticle();
    // Moves the particles the keep function refuses to the free list, keeping the others' order; every live
    // particle is handed to it exactly once.
    template <typename Keep> void AgeAndRelease(Keep keep)
    {
        size_t kept = 0;
        for (size_t i = 0; i < m_live.size(); ++i)
        {
            qxParticle* const particle = m_live[i];
            if (keep(*particle))
                m_live[kept++] = particle;
            else
                m_free.push_back(particle);
        }
        m_live.resize(kept);
    }

  private:
    void OnUpdate(const qxStepPayload& update, const qxMessageContext& context);

    std::vector<std::unique_ptr<qxParticle>> m_owned;
    std::vector<qxParticle*> m_live;
    std::vector<qxParticle*> m_free;
};

// A group whose particles all carry one texture and render mode, drawn by the renderer in pass 4 (the light
// halos).
class qxParticleGroupImpl : public qxParticleGroup
{
    QX_DECLARE_CLASS(qxParticleGroupImpl)
    QX_DECLARE_MESSAGE_MAP(qxParticleGroupImpl, qxParticleGroup)

  public:
    static constexpr int32_t kRenderPass = 4;

    // The group owns the texture; the renderer outlives it (null: it is never drawn).
    qxParticleGroupImpl(std::unique_ptr<qxTexture> texture, int16_t renderMode, qxParticleRenderer* renderer);
    ~qxParticleGroupImpl() override;

    qxParticle* NewParticle(int32_t mode) override;
    qxTexture* GetTexture() const { return m_texture.get(); }
    int16_t GetRenderMode() const { return m_renderMode; }

  protected:
    std::unique_ptr<qxParticle> CreateParticle() override;
    // Stamps the group's texture and render mode.
    void Stamp(qxParticle& particle) const;

  private:
    void OnRender(const qxRenderPayload& render, const qxMessageContext& context);

    std::unique_ptr<qxTexture> m_texture;
    int16_t m_renderMode;
    qxParticleRenderer* m_renderer;
};

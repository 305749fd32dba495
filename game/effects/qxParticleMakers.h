// The particle makers: groups with a particle kind of their own whose update ages the particles and releases
// the spent ones. Blood drops, flames, smoke puffs and sparks; emitters take particles with NewParticle and
// set position, velocity and, where they want, opacity and size.
#pragma once

#include "effects/qxParticle.h"

#include <cstdint>
#include <memory>

struct qxDecalBatch;
class qxDecalRenderer;
class qxVideoDevice;

// The makers' common part: a textured group that empties itself on a game reset.
class qxParticleMaker : public qxParticleGroupImpl
{
    QX_DECLARE_CLASS(qxParticleMaker)
    QX_DECLARE_MESSAGE_MAP(qxParticleMaker, qxParticleGroupImpl)

  public:
    qxParticleMaker(std::unique_ptr<qxTexture> texture, int16_t renderMode, qxParticleRenderer* renderer);

  protected:
    // A new particle of the kind, reset and stamped with the maker's texture and render mode.
    template <typename Particle> std::unique_ptr<qxParticle> MakeParticle() const
    {
        auto particle = std::make_unique<Particle>();
        particle->Reset();
        Stamp(*particle);
        return particle;
    }

  private:
    void OnGameReset();
};

class qxBloodParticle : public qxParticle
{
  public:
    void Reset() override;
    float life = 1.0f;
};

class qxFireParticle : public qxParticle
{
  public:
    void Reset() override;
    float fadeRate = 0.5f;
    int8_t spin = 0;
};

class qxSmokeParticle : public qxParticle
{
  public:
    // n and spin are drawn once, here, and kept by every Reset.
    qxSmokeParticle();
    void Reset() override;
    uint8_t n = 2;
    int8_t spin = 0;
    float growth = 0.0f; // sprite size gained per second, as a fraction of itself
};

class qxSparkParticle : public qxParticle
{
  public:
    void Reset() override;
    float life = 1.0f;
};

// Drops that fall at a sixth of gravity and fade over a second. Also owns the blood-splat decal batch.
class BloodMaker : public qxParticleMaker
{
    QX_DECLARE_CLASS(BloodMaker)
    QX_DECLARE_MESSAGE_MAP(BloodMaker, qxParticleMaker)

  public:
    // The decal batch is registered with the decal renderer when one is given.
    BloodMaker(qxVideoDevice& device, qxParticleRenderer* renderer, const qxVector3& gravity, qxDecalRenderer* decals);
    void Update(float dt) override;
    qxDecalBatch* GetSplatBatch() const { return m_splats; }

  protected:
    std::unique_ptr<qxParticle> CreateParticle() override;

  private:
    qxDecalBatch* m_splats = nullptr;
};

// Additive flames that fade at 1.5 / n per second (n 2, 3 or 4) and spin.
class FireMaker : public qxParticleMaker
{
    QX_DECLARE_CLASS(FireMaker)
    QX_DECLARE_MESSAGE_MAP(FireMaker, qxParticleMaker)

  public:
    FireMaker(qxVideoDevice& device, qxParticleRenderer* renderer);
    void Update(float dt) override;

  protected:
    std::unique_ptr<qxParticle> CreateParticle() override;
};

// Puffs that fade at 3 / n per second, spin, and grow when their emitter asks.
class SmokeMaker : public qxParticleMaker
{
    QX_DECLARE_CLASS(SmokeMaker)
    QX_DECLARE_MESSAGE_MAP(SmokeMaker, qxParticleMaker)

  public:
    SmokeMaker(qxVideoDevice& device, qxParticleRenderer* renderer, const qxString& texture);
    void Update(float dt) override;

  protected:
    std::unique_ptr<qxParticle> CreateParticle() override;
};

// One puff of a smoke trail (a smoking car, a flying grenade): always a new particle, drawn modulated and opaque,
// within half a unit of the point and up to one above it, drifting up and sideways at up to 12.5 units per
// second. Null when the group is null or makes none.
qxParticle* EmitTrailPuff(qxParticleGroup* smoke, const qxVector3& point);

// Additive sparks that fall with gravity and fade as the square of their life. Nothing emits them yet.
class SparkMaker : public qxParticleMaker
{
    QX_DECLARE_CLASS(SparkMaker)
    QX_DECLARE_MESSAGE_MAP(SparkMaker, qxParticleMaker)

  public:
    SparkMaker(qxVideoDevice& device, qxParticleRenderer* renderer, const qxString& texture, const qxVector3& gravity);
    void Update(float dt) override;

  protected:
    std::unique_ptr<qxParticle> CreateParticle() override;
};

// Stand-ins for the effects' shared objects, until effects are built: the particle makers, the halo groups
// with their particles, the particle renderer, the view ray, the car-shadow renderer and the sun's lens
// flare. The game world root makes each once and adds the entities among them to its scene, which fixes the
// handles that follow. Particles are handed out and fires are noted; nothing moves or draws yet.
#pragma once

#include "base/qxColor.h"
#include "base/qxRect.h"
#include "base/qxString.h"
#include "base/qxVector3.h"
#include "core/qxMessageMap.h"
#include "core/qxMessageReceiver.h"
#include "core/qxTexture.h"
#include "core/qxTypedObject.h"
#include "render/qxShaderParams.h"

#include <cstdint>
#include <memory>
#include <vector>

class qxEntityManager;

#define QX_STAND_IN_ENTITY(Class)                                                                                      \
    class Class : public qxMessageReceiver                                                                             \
    {                                                                                                                  \
        QX_DECLARE_CLASS(Class)                                                                                        \
        QX_DECLARE_MESSAGE_MAP(Class, qxMessageReceiver)                                                               \
    };

QX_STAND_IN_ENTITY(BloodMaker)
QX_STAND_IN_ENTITY(qxExplosionMaker)
QX_STAND_IN_ENTITY(qxLensFlare)

#undef QX_STAND_IN_ENTITY

// The fire pool: qxFire::Spawn takes a fire from it. The stand-in notes each request.
class FireMaker : public qxMessageReceiver
{
    QX_DECLARE_CLASS(FireMaker)
    QX_DECLARE_MESSAGE_MAP(FireMaker, qxMessageReceiver)

  public:
    struct Request
    {
        int32_t attacker = 0; // handles; 0 for none
        int32_t burning = 0;
        qxVector3 position;
        float lifetime = 0.0f; // seconds
        float damageRate = 0.0f;
    };

    void Spawn(int32_t attacker, int32_t burning, const qxVector3& position, float lifetime, float damageRate)
    {
        requests.push_back({attacker, burning, position, lifetime, damageRate});
    }

    std::vector<Request> requests;
};

// The smoke and spark makers draw with a texture of the given name.
class qxTexturedMaker : public qxMessageReceiver
{
  public:
    explicit qxTexturedMaker(const qxString& texture) : m_texture(texture) {}
    const qxString& GetTextureName() const { return m_texture; }

  private:
    qxString m_texture;
};

class SmokeMaker : public qxTexturedMaker
{
    QX_DECLARE_CLASS(SmokeMaker)
    QX_DECLARE_MESSAGE_MAP(SmokeMaker, qxTexturedMaker)

  public:
    using qxTexturedMaker::qxTexturedMaker;
};

class SparkMaker : public qxTexturedMaker
{
    QX_DECLARE_CLASS(SparkMaker)
    QX_DECLARE_MESSAGE_MAP(SparkMaker, qxTexturedMaker)

  public:
    using qxTexturedMaker::qxTexturedMaker;
};

// Fills the table of explosion kinds once; the stand-in has none, so it adds no entity.
void LoadExplosionKinds(qxEntityManager& manager);

// One particle of a plain group: flags bit 1 (value 2) shows it this frame, bit 4 (value 16) marks a lamp's.
class qxParticle
{
  public:
    static constexpr uint8_t kVisible = 1u << 1;
    static constexpr uint8_t kLamp = 1u << 4;

    struct Sprite
    {
        qxRect uv;
        qxRect size;
    };

    // The largest distance of a sprite corner from the particle's centre.
    void UpdateRadius();

    qxTexture* texture = nullptr;
    int32_t renderMode = 0;
    uint8_t flags = 0;
    qxVector3 position;
    qxColor colour{1.0f, 1.0f, 1.0f, 1.0f};
    std::vector<Sprite> sprites;
    float radius = 0.0f;
};

// A plain particle group on its texture (the halos of lights).
class qxParticleGroupImpl : public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxParticleGroupImpl)
    QX_DECLARE_MESSAGE_MAP(qxParticleGroupImpl, qxMessageReceiver)

  public:
    static constexpr int32_t kAlwaysNew = 2;

    qxParticleGroupImpl(std::unique_ptr<qxTexture> texture, int32_t renderMode)
        : m_texture(std::move(texture)), m_renderMode(renderMode)
    {
    }
    qxTexture* GetTexture() const { return m_texture.get(); }
    int32_t GetRenderMode() const { return m_renderMode; }

    // A particle stamped with the group's texture and render mode; the group keeps it. Every mode yields one
    // here (mode 2 is the one that must).
    qxParticle* NewParticle(int32_t mode);
    const std::vector<std::unique_ptr<qxParticle>>& GetParticles() const { return m_particles; }

  private:
    std::unique_ptr<qxTexture> m_texture;
    int32_t m_renderMode;
    std::vector<std::unique_ptr<qxParticle>> m_particles;
};

// The particles' sprite batch.
class qxParticleRenderer : public qxShaderParams
{
};

// The shared line-of-sight ray.
class qxViewRay
{
  public:
    float GetLength() const { return m_length; }

  private:
    float m_length = 50000.0f;
};

// The car shadows' renderer: a parameter block parented to the world, and an entity.
class qxCarShadow : public qxShaderParams, public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxCarShadow)
    QX_DECLARE_MESSAGE_MAP(qxCarShadow, qxMessageReceiver)
};

// Stand-ins for the effects' shared objects, until effects are built: the particle makers, the halo groups,
// the particle renderer, the view ray, the car-shadow renderer and the sun's lens flare. The game world root
// makes each once and adds the entities among them to its scene, which fixes the handles that follow; they
// do nothing else yet.
#pragma once

#include "core/qxMessageMap.h"
#include "core/qxMessageReceiver.h"
#include "core/qxString.h"
#include "core/qxTexture.h"
#include "core/qxTypedObject.h"
#include "render/qxShaderParams.h"

#include <cstdint>
#include <memory>

class qxEntityManager;

#define QX_STAND_IN_ENTITY(Class)                                                                                      \
    class Class : public qxMessageReceiver                                                                             \
    {                                                                                                                  \
        QX_DECLARE_CLASS(Class)                                                                                        \
        QX_DECLARE_MESSAGE_MAP(Class, qxMessageReceiver)                                                               \
    };

QX_STAND_IN_ENTITY(FireMaker)
QX_STAND_IN_ENTITY(BloodMaker)
QX_STAND_IN_ENTITY(qxExplosionMaker)
QX_STAND_IN_ENTITY(qxLensFlare)

#undef QX_STAND_IN_ENTITY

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

// A plain particle group on its texture (the halos of lights).
class qxParticleGroupImpl : public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxParticleGroupImpl)
    QX_DECLARE_MESSAGE_MAP(qxParticleGroupImpl, qxMessageReceiver)

  public:
    qxParticleGroupImpl(std::unique_ptr<qxTexture> texture, int32_t renderMode)
        : m_texture(std::move(texture)), m_renderMode(renderMode)
    {
    }
    qxTexture* GetTexture() const { return m_texture.get(); }
    int32_t GetRenderMode() const { return m_renderMode; }

  private:
    std::unique_ptr<qxTexture> m_texture;
    int32_t m_renderMode;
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

// The particle makers: their particle kinds and their ageing.
#include "effects/qxParticleMakers.h"

#include "base/qxRandom.h"
#include "core/qxTexture.h"
#include "core/qxVideoDevice.h"
#include "effects/qxDecal.h"
#include "effects/qxDecalRenderer.h"
#include "effects/qxGameMessages.h"

#include <algorithm>
#include <cmath>

namespace
{

// A random integer from lo to hi, both included, from the one sequence.
int32_t RandomBetween(int32_t lo, int32_t hi)
{
    // The remainder of a division by the size of the range is added to lo. For -10 to 9 the
    // divisor is 20, so a draw of 33 leaves 13 and gives 3. hi must not be below lo: with hi = lo
    // - 1 the divisor would be zero.
    return lo + RandomInt15() % (hi - lo + 1);
}

// Spin is a whole number of radians per second, since the renderer hands the angle straight to cos
// and sin. A spin of -10 over 0.02 seconds turns the sprite by -0.2.
void Spin(qxParticle& particle, int8_t spin, float dt)
{
    particle.angle += static_cast<float>(spin) * dt;
}

} // namespace

qxParticleMaker::qxParticleMaker(std::unique_ptr<qxTexture> texture, int16_t renderMode, qxParticleRenderer* renderer)
    : qxParticleGroupImpl(std::move(texture), renderMode, renderer)
{
    QX_REGISTER_MESSAGE(qxGameReset::kMessageId, OnGameReset);
}

void qxParticleMaker::OnGameReset()
{
    ReleaseAll();
}

void qxBloodParticle::Reset()
{
    qxParticle::Reset();
    // An offset of minus half the size centres the sprite on the particle's position. The renderer
    // doubles sprite coordinates, so this one is drawn 2.5 units wide, from -1.25 to 1.25.
    AddSprite(-0.625f, -0.625f, 1.25f, 1.25f);
    life = 1.0f;
}

void qxFireParticle::Reset()
{
    qxParticle::Reset();
    const int32_t n = RandomBetween(2, 4);
    // An n of 2, 3 or 4 gives a rate of 0.75, 0.5 or 0.375, so a flame starting at full opacity
    // lasts about 1.3, 2 or 2.7 seconds.
    fadeRate = 1.5f / static_cast<float>(n);
    spin = static_cast<int8_t>(RandomBetween(-10, 9));
    AddSprite(-5.0f, -5.0f, 10.0f, 10.0f);
}

qxSmokeParticle::qxSmokeParticle()
    : n(static_cast<uint8_t>(RandomBetween(2, 4))), spin(static_cast<int8_t>(RandomBetween(-10, 9)))
{
}

void qxSmokeParticle::Reset()
{
    qxParticle::Reset();
    // The emitter sets growth after the reset; clearing it here keeps a reused puff from swelling
    // at its previous emitter's rate.
    growth = 0.0f;
    AddSprite(-5.0f, -5.0f, 10.0f, 10.0f);
}

void qxSparkParticle::Reset()
{
    qxParticle::Reset();
    // The size lies between 0.25 and 0.75, drawn as 0.5 to 1.5 units once the renderer has doubled
    // it.
    const float s = 0.25f + RandomFloat(0.0f, 1.0f) * 0.5f;
    AddSprite(-s / 2.0f, -s / 2.0f, s, s);
    life = 1.0f;
}

BloodMaker::BloodMaker(qxVideoDevice& device, qxParticleRenderer* renderer, const qxVector3& gravity,
                       qxDecalRenderer* decals)
    : qxParticleMaker(std::unique_ptr<qxTexture>(device.GetTexture(u"Blood.QXT")), qxParticleModulate, renderer)
{
    acceleration = gravity * (1.0f / 6.0f);
    // Without a decal renderer no batch is made and GetSplatBatch returns null, so callers must
    // check it.
    if (decals != nullptr)
    {
        auto batch = std::make_unique<qxDecalBatch>();
        batch->texture.reset(device.GetTexture(u"BloodSplat.QXT"));
        batch->shader = decals->LoadShader(u"qxDecal_Mod.QXS");
        // Ownership of the batch goes with the move; m_splats is a plain pointer that frees
        // nothing.
        m_splats = decals->AddBatch(std::move(batch));
    }
}

std::unique_ptr<qxParticle> BloodMaker::CreateParticle()
{
    return MakeParticle<qxBloodParticle>();
}

void BloodMaker::Update(float dt)
{
    qxParticleGroup::Update(dt);
    AgeAndRelease([dt](qxParticle& particle) {
        // The cast relies on the group holding only particles made by CreateParticle above; the
        // other makers depend on the same pairing.
        auto& drop = static_cast<qxBloodParticle&>(particle);
        drop.life -= dt;
        // The last step would take the root of a negative life.
        drop.colour.a = std::sqrt(std::max(drop.life, 0.0f));
        return drop.life > 0.0f;
    });
}

FireMaker::FireMaker(qxVideoDevice& device, qxParticleRenderer* renderer)
    : qxParticleMaker(std::unique_ptr<qxTexture>(device.GetTexture(u"Fire.QXT")), qxParticleAdditive, renderer)
{
}

std::unique_ptr<qxParticle> FireMaker::CreateParticle()
{
    return MakeParticle<qxFireParticle>();
}

void FireMaker::Update(float dt)
{
    qxParticleGroup::Update(dt);
    AgeAndRelease([dt](qxParticle& particle) {
        auto& flame = static_cast<qxFireParticle&>(particle);
        flame.colour.a = std::max(flame.colour.a - flame.fadeRate * dt, 0.0f);
        Spin(flame, flame.spin, dt);
        // The exact comparison works because the line that lowers the opacity clamps it to
        // precisely 0. Without that clamp it could step past zero and the flame would never count
        // as spent.
        return flame.colour.a != 0.0f;
    });
}

SmokeMaker::SmokeMaker(qxVideoDevice& device, qxParticleRenderer* renderer, const qxString& texture)
    : qxParticleMaker(std::unique_ptr<qxTexture>(device.GetTexture(texture)), qxParticleModulate, renderer)
{
}

std::unique_ptr<qxParticle> SmokeMaker::CreateParticle()
{
    return MakeParticle<qxSmokeParticle>();
}

void SmokeMaker::Update(float dt)
{
    qxParticleGroup::Update(dt);
    AgeAndRelease([dt](qxParticle& particle) {
        auto& puff = static_cast<qxSmokeParticle&>(particle);
        // With n = 2 the opacity drops by 1.5 per second, with n = 4 by 0.75. n is the divisor, so
        // it must never be 0; the constructor draws 2 to 4.
        puff.colour.a -= dt * 3.0f / static_cast<float>(puff.n);
        Spin(puff, puff.spin, dt);
        if (puff.growth != 0.0f)
        {
            // Growth compounds with each update: 0.5 over 0.02 seconds gives a factor of 1.01.
            // Scaling offset and size alike keeps the puff centred, as -5 and 10 become -5.05 and
            // 10.1.
            const float factor = 1.0f + puff.growth * dt;
            for (qxParticleSprite& sprite : puff.sprites)
            {
                sprite.x *= factor;
                sprite.y *= factor;
                sprite.width *= factor;
                sprite.height *= factor;
            }
        }
        return puff.colour.a > 0.01f;
    });
}

SparkMaker::SparkMaker(qxVideoDevice& device, qxParticleRenderer* renderer, const qxString& texture,
                       const qxVector3& gravity)
    : qxParticleMaker(std::unique_ptr<qxTexture>(device.GetTexture(texture)), qxParticleAdditive, renderer)
{
    acceleration = gravity;
}

std::unique_ptr<qxParticle> SparkMaker::CreateParticle()
{
    return MakeParticle<qxSparkParticle>();
}

void SparkMaker::Update(float dt)
{
    qxParticleGroup::Update(dt);
    AgeAndRelease([dt](qxParticle& particle) {
        auto& spark = static_cast<qxSparkParticle&>(particle);
        spark.life -= dt;
        // The square fades quickly at first: half a life leaves a quarter of the opacity. A life
        // just below zero squares to a small positive opacity, so the test for a spent spark looks
        // at life instead.
        spark.colour.a = spark.life * spark.life;
        return spark.life > 0.0f;
    });
}

qxParticle* EmitTrailPuff(qxParticleGroup* smoke, const qxVector3& point)
{
    qxParticle* const puff = smoke != nullptr ? smoke->NewParticle(qxParticleGroup::kAlwaysNew) : nullptr;
    if (puff == nullptr)
        return nullptr;
    // This replaces the mode stamped by the group, so the puff is modulated even if the group
    // draws additively.
    puff->renderMode = qxParticleModulate;
    // Each random number has its own statement, which fixes the order of the draws as x, y, z. As
    // plain function arguments they could be evaluated in any order.
    const float px = RandomFloat(-0.5f, 0.5f);
    const float py = RandomFloat(0.0f, 1.0f);
    const float pz = RandomFloat(-0.5f, 0.5f);
    puff->position = point + qxVector3{px, py, pz};
    const float vx = RandomFloat(-12.5f, 12.5f);
    // Upward speed runs from 0 to 25, twice the sideways limit, and is never downward.
    const float vy = RandomFloat(0.0f, 1.0f) * 25.0f;
    const float vz = RandomFloat(-12.5f, 12.5f);
    puff->velocity = {vx, vy, vz};
    puff->colour.a = 1.0f;
    return puff;
}

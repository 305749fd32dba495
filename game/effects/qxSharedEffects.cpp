// Stand-ins for the effects' shared objects.
#include "effects/qxSharedEffects.h"

#include <algorithm>
#include <cmath>

void LoadExplosionKinds(qxEntityManager&)
{
}

void qxParticle::UpdateRadius()
{
    radius = 0.0f;
    for (const Sprite& sprite : sprites)
    {
        for (const float x : {sprite.size.left, sprite.size.right})
        {
            for (const float y : {sprite.size.top, sprite.size.bottom})
                radius = std::max(radius, std::sqrt(x * x + y * y));
        }
    }
}

qxParticle* qxParticleGroupImpl::NewParticle(int32_t)
{
    qxParticle* const particle = m_particles.emplace_back(std::make_unique<qxParticle>()).get();
    particle->texture = m_texture.get();
    particle->renderMode = m_renderMode;
    return particle;
}

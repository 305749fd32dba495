// Particles, the pooling group and the textured group.
#include "effects/qxParticle.h"

#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "core/qxTexture.h"
#include "effects/qxParticleRenderer.h"

#include <algorithm>
#include <cmath>

// Pools particles and moves them each step, then passes a textured group's live ones to the
// renderer. Each particle is owned once by its group, and raw pointers to it shift between the
// live and free lists, so both stay valid as the owning vector grows. An update message advances
// the live list; a render message hands it on for drawing. Code that takes a particle gets it
// reset and must add sprites again, then refresh its radius.
void qxParticle::Reset()
{
    position = {0.0f, 0.0f, 0.0f};
    velocity = {0.0f, 0.0f, 0.0f};
    radius = 0.0f;
    angle = 0.0f;
    renderMode = qxParticleModulate;
    colour = {1.0f, 1.0f, 1.0f, 1.0f};
    // Other bits survive: 0x39 loses 0x18 to become 0x21, then gains 0x7 and ends as 0x27.
    flags = static_cast<uint16_t>((flags & ~(kStop | kOnce)) | kMoving | kVisible | kReserved);
    sprites.clear();
}

void qxParticle::UpdateRadius()
{
    radius = 0.0f;
    for (const qxParticleSprite& sprite : sprites)
    {
        const float x = sprite.x + sprite.width;
        const float y = sprite.y + sprite.height;
        radius = std::max(radius, std::sqrt(x * x + y * y));
    }
}

// The radius is left as it was, so UpdateRadius has to follow. With s = 4 the far corner is (2, 2)
// and the radius becomes about 2.83.
void qxParticle::SetSpriteSize(float s)
{
    for (qxParticleSprite& sprite : sprites)
    {
        sprite.x = sprite.y = -s / 2.0f;
        sprite.width = sprite.height = s;
    }
}

void qxParticle::AddSprite(float x, float y, float width, float height)
{
    sprites.push_back({0.0f, 0.0f, 1.0f, 1.0f, x, y, width, height});
}

qxParticleGroup::qxParticleGroup()
{
    QX_REGISTER_MESSAGE(qxUpdate, OnUpdate);
}

qxParticleGroup::~qxParticleGroup() = default;

std::unique_ptr<qxParticle> qxParticleGroup::CreateParticle()
{
    auto particle = std::make_unique<qxParticle>();
    particle->Reset();
    return particle;
}

qxParticle* qxParticleGroup::NewParticle(int32_t mode)
{
    qxParticle* particle = nullptr;
    // A free particle is taken first in every mode, even when the live count has already reached
    // the maximum.
    if (!m_free.empty())
    {
        particle = m_free.back();
        m_free.pop_back();
        particle->Reset();
    }
    else if (mode == kAlwaysNew || static_cast<int64_t>(m_live.size()) < maximum)
        particle = m_owned.emplace_back(CreateParticle()).get();
    else if (mode == kRecycleOldest && !m_live.empty())
    {
        // The oldest goes to the back as the newest, keeping the list in age order.
        particle = m_live.front();
        m_live.erase(m_live.begin());
        particle->Reset();
    }
    else
        return nullptr;
    m_live.push_back(particle);
    return particle;
}

bool qxParticleGroup::ReleaseParticle(qxParticle* particle)
{
    // A second release of the same particle finds nothing here, so it cannot enter the free list
    // twice.
    const auto found = std::find(m_live.begin(), m_live.end(), particle);
    if (found == m_live.end())
        return false;
    m_live.erase(found);
    m_free.push_back(particle);
    return true;
}

void qxParticleGroup::RemoveAt(size_t index)
{
    if (index >= m_live.size())
        return;
    // Saved before the erase, which moves the next particle into this slot; a forward loop must
    // then visit the same index again.
    m_free.push_back(m_live[index]);
    m_live.erase(m_live.begin() + static_cast<std::ptrdiff_t>(index));
}

void qxParticleGroup::ReleaseAll()
{
    m_free.insert(m_free.end(), m_live.begin(), m_live.end());
    m_live.clear();
}

void qxParticleGroup::Update(float dt)
{
    const bool accelerates = acceleration.x != 0.0f || acceleration.y != 0.0f || acceleration.z != 0.0f;
    const qxVector3 gain = acceleration * dt;
    for (qxParticle* const particle : m_live)
    {
        if ((particle->flags & qxParticle::kMoving) == 0)
            continue;
        if (accelerates)
            particle->velocity += gain;
        particle->position += particle->velocity * dt;
        // Cleared after the move, so the particle travels one last step and keeps its velocity.
        if ((particle->flags & qxParticle::kStop) != 0)
            particle->flags = static_cast<uint16_t>(particle->flags & ~qxParticle::kMoving);
    }
}

void qxParticleGroup::OnUpdate(const qxStepPayload& update, const qxMessageContext&)
{
    Update(update.seconds);
}

qxParticleGroupImpl::qxParticleGroupImpl(std::unique_ptr<qxTexture> texture, int16_t renderMode,
                                         qxParticleRenderer* renderer)
    : m_texture(std::move(texture)), m_renderMode(renderMode), m_renderer(renderer)
{
    QX_REGISTER_MESSAGE(qxRender, OnRender);
}

qxParticleGroupImpl::~qxParticleGroupImpl() = default;

void qxParticleGroupImpl::Stamp(qxParticle& particle) const
{
    particle.texture = m_texture.get();
    particle.renderMode = m_renderMode;
}

std::unique_ptr<qxParticle> qxParticleGroupImpl::CreateParticle()
{
    std::unique_ptr<qxParticle> particle = qxParticleGroup::CreateParticle();
    Stamp(*particle);
    return particle;
}

qxParticle* qxParticleGroupImpl::NewParticle(int32_t mode)
{
    qxParticle* const particle = qxParticleGroup::NewParticle(mode);
    // Reset puts a reused particle back to modulate, so the stamp from its creation is not enough.
    if (particle != nullptr)
        Stamp(*particle);
    return particle;
}

void qxParticleGroupImpl::OnRender(const qxRenderPayload& render, const qxMessageContext&)
{
    if (render.pass != kRenderPass || m_renderer == nullptr || render.camera == nullptr)
        return;
    m_renderer->Gather(*render.camera, GetLive());
    m_renderer->Draw(render);
}

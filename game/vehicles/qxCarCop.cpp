// The siren and its halos.
#include "vehicles/qxCarCop.h"

#include "audio/qxSoundInstance.h"
#include "base/qxRandom.h"
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "core/qxTexture.h"
#include "core/qxVideoDevice.h"
#include "effects/qxParticle.h"
#include "vehicles/qxCar.h"
#include "vehicles/qxCarFrame.h"
#include "vehicles/qxCarType.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
// Phase is in radians. At these rates the level takes 1/6 s to rise from 0 to 1 and 1/4 s to fall
// back.
constexpr float kPhaseRate = 8.0f;
constexpr float kLevelRise = 6.0f;
constexpr float kLevelFall = 4.0f;
constexpr int32_t kBlueMount = 1;
} // namespace

qxCarCop::qxCarCop(const qxString& soundName, const qxCarServices& services)
    : qxCarSpecial(services.network), soundName(soundName), m_haloGroups(services.haloGroups), m_video(services.video)
{
    QX_REGISTER_MESSAGE(qxUpdate, OnUpdate);
    QX_REGISTER_MESSAGE(qxSceneDel, OnSceneDel);
    CreateLoopSound(services.audio, soundName, kSirenNear, kSirenFar);
}

void qxCarCop::Attach(qxCar* car, bool sameKind)
{
    qxCarSpecial::Attach(car, sameKind);
    // Old halos go back before new ones are taken, so attaching again, even to the same car, never
    // holds two sets.
    ReturnHalos();
    if (car == nullptr)
    {
        Off();
        return;
    }
    // Into the device's shared cache, so the first flash does not wait for a load.
    if (m_video != nullptr)
    {
        for (const char16_t* name : {u"halo_copred.QXT", u"halo_copblue.QXT"})
            const std::unique_ptr<qxTexture> cached(m_video->GetTexture(name));
    }
    TakeHalos();
}

void qxCarCop::TakeHalos()
{
    if (m_car == nullptr)
        return;
    for (const qxCopLightMount& mount : m_car->GetType().sirenLights)
    {
        Halo halo;
        // Any colour other than kBlueMount gets a red halo.
        halo.group = mount.color == kBlueMount ? kBlueHaloGroup : kRedHaloGroup;
        halo.mount = mount.position;
        halo.length = mount.length;
        qxParticleGroupImpl* const group = HaloGroup(halo.group);
        // A mount without a group or a particle is skipped, so there may be fewer halos than
        // mounts. OnUpdate relies on every stored halo having a particle.
        if (group == nullptr)
            continue;
        halo.particle = group->NewParticle(qxParticleGroup::kAlwaysNew);
        if (halo.particle == nullptr)
            continue;
        halo.particle->sprites.clear();
        // Centred on the mount: a length of 40 gives a corner at -20, -20 and a size of 40 by 40.
        halo.particle->AddSprite(-mount.length / 2.0f, -mount.length / 2.0f, mount.length, mount.length);
        halo.particle->UpdateRadius();
        // Shown only in the draws after an update found the car in view and the light lit.
        halo.particle->flags =
            static_cast<uint16_t>((halo.particle->flags | qxParticle::kOnce) & ~qxParticle::kVisible);
        m_halos.push_back(halo);
    }
}

qxParticleGroupImpl* qxCarCop::HaloGroup(int32_t index) const
{
    return index >= 0 && index < static_cast<int32_t>(m_haloGroups.size()) ? m_haloGroups[static_cast<size_t>(index)]
                                                                           : nullptr;
}

void qxCarCop::ReturnHalos()
{
    for (const Halo& halo : m_halos)
    {
        if (qxParticleGroupImpl* const group = HaloGroup(halo.group))
            group->ReleaseParticle(halo.particle);
    }
    // Emptying the list keeps a second call from releasing the same particles again.
    m_halos.clear();
}

void qxCarCop::Control(bool, bool pressed)
{
    if (!pressed)
        return;
    if (on != 0)
        TurnOff();
    else
        TurnOn();
}

void qxCarCop::On()
{
    const float r = RandomFloat(0.0f, 1.0f);
    if (qxSoundInstance* const siren = GetSound())
    {
        // A random point of the sound, so that sirens switched on together do not wail in step.
        siren->SetPosition(r * siren->GetLength());
        siren->Play(true);
    }
    // Each halo starts one radian after the one before it, so they do not all flash at once. The
    // siren's random number shifts the whole set, and is drawn even when there is no sound.
    for (size_t i = 0; i < m_halos.size(); ++i)
        m_halos[i].phase = r + static_cast<float>(i);
    on = 1;
}

void qxCarCop::Off()
{
    if (qxSoundInstance* const siren = GetSound())
        siren->Stop();
    // The halos are left alone here: OnUpdate lowers level step by step, so they fade out after
    // the sound has stopped.
    on = 0;
}

void qxCarCop::OnUpdate(const qxStepPayload& update, const qxMessageContext&)
{
    const float dt = update.seconds;
    for (Halo& halo : m_halos)
        halo.phase += kPhaseRate * dt;
    // Checked before level moves, so a wrecked car's lights begin to fade in this same update.
    if (m_car != nullptr && m_car->GetHealth() == 0.0f && on != 0)
        Off();
    level = on != 0 ? std::min(level + kLevelRise * dt, 1.0f) : std::max(level - kLevelFall * dt, 0.0f);
    FollowCar();
    if (m_car == nullptr || !m_car->IsVisible())
        return;
    const qxVector3 position = m_car->GetPosition();
    const qxCarFrame frame = qxCarFrame::FromQuaternion(m_car->GetOrientation());
    for (Halo& halo : m_halos)
    {
        qxParticle& particle = *halo.particle;
        particle.position = position + frame.ToWorld(halo.mount);
        // The slow sine shapes the fast one: every half turn of phase holds four flashes, the
        // middle two larger. At phase pi/8 and level 0.5 the size is 0.25 * 1 * 0.38, about 0.1.
        // Squaring level makes the fade-in start gently.
        const float size = level * level * std::fabs(std::sin(4.0f * halo.phase)) * std::fabs(std::sin(halo.phase));
        if (!particle.sprites.empty())
        {
            qxParticleSprite& sprite = particle.sprites.front();
            // Corner and size shrink together, which keeps the flash centred on its mount.
            sprite.x = sprite.y = -halo.length / 2.0f * size;
            sprite.width = sprite.height = halo.length * size;
        }
        if (size != 0.0f)
            particle.flags |= qxParticle::kVisible;
    }
}

void qxCarCop::OnSceneDel()
{
    // The halo groups are the world's: they go back before the cop does.
    Off();
    // With the list empty, later updates touch no particle; the next Attach with a car takes new
    // halos.
    ReturnHalos();
}

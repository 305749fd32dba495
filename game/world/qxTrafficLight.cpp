// Traffic lights: the lamps and glows of each light, and the groups' cycle.
#include "world/qxTrafficLight.h"

#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "effects/qxGameMessages.h"
#include "effects/qxParticle.h"
#include "world/qxDynamicObject.h"
#include "world/qxLightExtension.h"
#include "world/qxNavigationGraph.h"

#include <algorithm>

namespace
{

// Cycles each crossing's lights on one clock per group. The group's update steps the clock, passes
// new lamp bits to the lights of the state that ends or begins, then fades every light by the same
// step. A light turns its bits into its road node's stop flag and into lamp alphas, which its
// particles and ground glows follow. Rendering only shows what the last fade left, so the cycle
// runs the same without halos.
constexpr float kLampSpacing = 5.5f;
// Red, amber, green; the alphas are where each lamp starts before its first fade.
constexpr qxColor kLampColours[qxTrafficLightExtension::kLamps] = {
    {0.8117647f, 0.16470589f, 0.24313726f, 1.0f},
    {0.95686275f, 0.9647059f, 0.49019608f, 0.50196081f},
    {0.44705883f, 0.7882353f, 0.1882353f, 0.2509804f},
};
// A lit lamp comes up four times as fast as an unlit one goes out.
constexpr float kBrightenRate = 4.0f;

} // namespace

void CreateTrafficLightBatches(qxDecalBatch*& red, qxDecalBatch*& green, qxDecalRenderer* decals, qxVideoDevice& device)
{
    if (red == nullptr)
        red = CreateGlowBatch(decals, device, u"Lightmap_R.QXT");
    if (green == nullptr)
        green = CreateGlowBatch(decals, device, u"Lightmap_G.QXT");
}

qxTrafficLightExtension::qxTrafficLightExtension(qxDynamicObject& owner, qxRoadNode& node,
                                                 const qxTrafficLightLinks& links)
    : qxObjectExtension(true), m_owner(owner), m_node(node)
{
    m_redGlow.batch = links.redBatch;
    m_greenGlow.batch = links.greenBatch;
    qxMatrix rotation(owner.orientation, qxVector3());
    const qxVector3 base = owner.position + qxVector3(0.0f, 1.3f, -8.0f).TransformPoint(rotation);
    // The spacing runs along the world's y even when the owner is tilted. An unrotated owner at
    // the origin gets lamps at y 6.8, 1.3 and -4.2.
    m_lamps = {base + qxVector3(0.0f, kLampSpacing, 0.0f), base, base - qxVector3(0.0f, kLampSpacing, 0.0f)};
    for (int32_t i = 0; i < kLamps; ++i)
    {
        const auto lamp = static_cast<size_t>(i);
        m_alpha[lamp] = kLampColours[i].a;
        if (links.halos == nullptr)
            continue;
        qxParticle* const particle = links.halos->NewParticle(qxParticleGroupImpl::kAlwaysNew);
        particle->flags = qxParticle::kOnce;
        particle->position = m_lamps[lamp];
        particle->colour = kLampColours[i];
        particle->AddSprite(-10.0f, -10.0f, 20.0f, 20.0f);
        particle->UpdateRadius();
        m_particles[lamp] = particle;
    }
    owner.AddExtension(this);
}

void qxTrafficLightExtension::SetRed()
{
    // Plain assignment drops the disabled bit, which SetState would keep; this is how Reset brings
    // back a light that was knocked loose.
    m_state = kRed;
    m_node.stop = 1;
}

void qxTrafficLightExtension::SetState(int32_t bits)
{
    m_state = bits | (m_state & kDisabled);
    // A disabled light given amber holds 258 and matches neither plain value, so the stop flag
    // stays as it was; given green it holds 260 and the flag still clears.
    if ((m_state & kGreen) != 0)
        m_node.stop = 0;
    else if (m_state == kRed || m_state == kAmber)
        m_node.stop = 1;
}

void qxTrafficLightExtension::PlaceDecals(const qxVector3& hit, const qxMatrix& placement)
{
    const float s = RandomGroundDecalSize();
    PlaceGroundDecal(m_redGlow, hit, placement, s);
    PlaceGroundDecal(m_greenGlow, hit, placement, s);
    m_glows = 1;
}

void qxTrafficLightExtension::Animate(float t)
{
    for (int32_t i = 0; i < kLamps; ++i)
    {
        float& alpha = m_alpha[static_cast<size_t>(i)];
        // Lamp i answers to bit 1 << i, so the lamp order must follow kRed, kAmber, kGreen. A step
        // of 0.02 s adds 0.08 or takes 0.02: a quarter second to full, one second to dark.
        if ((m_state & (1 << i)) != 0)
            alpha = std::min(alpha + kBrightenRate * t, 1.0f);
        else
            alpha = std::max(alpha - t, 0.0f);
        if (qxParticle* const particle = m_particles[static_cast<size_t>(i)]; particle != nullptr)
            particle->colour.a = alpha;
    }
    m_redGlow.colour.a = std::min(m_alpha[0] + m_alpha[1], 1.0f);
    m_greenGlow.colour.a = std::min(m_alpha[2] + m_alpha[1], 1.0f);
}

void qxTrafficLightExtension::Render()
{
    if ((m_state & kDisabled) != 0)
        return;
    for (qxParticle* const particle : m_particles)
    {
        if (particle != nullptr)
            particle->flags |= qxParticle::kVisible;
    }
    if (m_glows == 0)
        return;
    // The exact comparison works because the fade clamps to 0.
    if (m_redGlow.colour.a != 0.0f)
        m_redGlow.Submit();
    if (m_greenGlow.colour.a != 0.0f)
        m_greenGlow.Submit();
}

qxTLGroup::qxTLGroup()
{
    QX_REGISTER_MESSAGE(qxGameReset::kMessageId, OnGameReset);
    QX_REGISTER_MESSAGE(qxUpdate, OnUpdate);
    QX_REGISTER_MESSAGE(qxTLData::kMessageId, OnTLData);
}

void qxTLGroup::AddLight(int32_t state, qxTrafficLightExtension* light)
{
    states[static_cast<size_t>(state)].push_back(light);
    light->SetRed();
}

void qxTLGroup::SetStateOf(int32_t state, int32_t bits)
{
    for (qxTrafficLightExtension* light : states[static_cast<size_t>(state)])
        light->SetState(bits);
}

void qxTLGroup::Reset()
{
    // No light is green after this. At 5 s state 0 goes from red to amber, and the first green
    // goes to the state after it.
    phaseTime = 0.0f;
    currentState = 0;
    for (std::vector<qxTrafficLightExtension*>& lights : states)
    {
        for (qxTrafficLightExtension* light : lights)
            light->SetRed();
    }
}

void qxTLGroup::Step(float h)
{
    const int32_t count = static_cast<int32_t>(states.size());
    if (count == 0)
        return;
    phaseTime += h;
    // The jump puts a clock of 5.02 at 100.02, so the amber branch runs once per phase and nothing
    // more happens until the clock passes 101.
    if (phaseTime >= kGreenSeconds)
    {
        if (phaseTime < kAmberStart)
        {
            SetStateOf(currentState, qxTrafficLightExtension::kAmber);
            phaseTime += kAmberJump;
        }
        else if (phaseTime > kAmberEnd)
        {
            const int32_t next = (currentState + 1) % count;
            // Red before green matters when the group has one state: next is then the current
            // state, and its lights must end up green.
            SetStateOf(currentState, qxTrafficLightExtension::kRed);
            SetStateOf(next, qxTrafficLightExtension::kGreen);
            phaseTime = 0.0f;
            currentState = next;
        }
    }
    // The step's own length, not the frame's: the fade must look the same at any frame rate.
    for (std::vector<qxTrafficLightExtension*>& lights : states)
    {
        for (qxTrafficLightExtension* light : lights)
            light->Animate(h);
    }
}

void qxTLGroup::OnGameReset()
{
    Reset();
}

void qxTLGroup::OnUpdate(const qxStepPayload& step, const qxMessageContext&)
{
    Step(step.seconds);
}

void qxTLGroup::OnTLData()
{
    // The next step finds the green time used up and switches to amber; sent during amber, this
    // starts the amber phase again.
    phaseTime = kGreenSeconds;
}

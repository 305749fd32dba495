// The city's traffic lights. Every "TRAFFICLITE" object gets a qxTrafficLightExtension: three lamps above it
// (red, amber, green), a red and a green glow on the ground below it, and the road node whose stop flag it
// holds. The lights of one crossing form a qxTLGroup keyed by the three characters after the prefix; the
// group cycles through its states: the current state's lights are green for 5 s, amber for about 1 s, then
// red while the next state's lights turn green.
#pragma once

#include "base/qxHash.h"
#include "base/qxMath.h"
#include "base/qxString.h"
#include "core/qxMessageMap.h"
#include "core/qxMessageReceiver.h"
#include "core/qxTypedObject.h"
#include "effects/qxDecal.h"
#include "world/qxObjectExtension.h"

#include <array>
#include <cstdint>
#include <vector>

class qxDecalRenderer;
class qxDynamicObject;
class qxParticle;
class qxParticleGroupImpl;
class qxRoadNode;
class qxVideoDevice;
struct qxStepPayload;

// Puts a group straight into its amber phase at the next update. Nothing in the game sends it; the payload
// is not read.
struct qxTLData
{
    static constexpr int32_t kMessageId = HashName("qxTLData");
    uint8_t unused = 0;
};
static_assert(sizeof(qxTLData) == 1);

// What the lights share: the halo group their lamps come from and the two glow batches. All may be null
// (headless worlds): the lights then only keep their state and their node's stop flag.
struct qxTrafficLightLinks
{
    qxParticleGroupImpl* halos = nullptr;
    qxDecalBatch* redBatch = nullptr;
    qxDecalBatch* greenBatch = nullptr;
};

// The shared glow batches on "Lightmap_R.QXT" and "Lightmap_G.QXT", made on the decal renderer when they do
// not exist yet.
void CreateTrafficLightBatches(qxDecalBatch*& red, qxDecalBatch*& green, qxDecalRenderer* decals,
                               qxVideoDevice& device);

class qxTrafficLightExtension : public qxObjectExtension
{
  public:
    static constexpr int32_t kRed = 1;
    static constexpr int32_t kAmber = 2;
    static constexpr int32_t kGreen = 4;
    static constexpr int32_t kDisabled = 1 << 8;
    static constexpr int32_t kLamps = 3;

    // The three lamps (red, amber, green) stand above the object: base = position + the object's rotation
    // applied to (0, 1.3, -8), red 5.5 above it, green 5.5 below. Joins the object's chain.
    qxTrafficLightExtension(qxDynamicObject& owner, qxRoadNode& node, const qxTrafficLightLinks& links = {});

    // State red, enabled again; the node's cars stop.
    void SetRed();
    // The new lamp bits keep the disabled bit. Green lets the node's cars go; plain red or amber stops them. A
    // disabled light only ever lets them go: a knocked-down pole shows nothing and must not hold cars.
    void SetState(int32_t bits);
    // Both glows around the hit in the placement's x-z plane.
    void PlaceDecals(const qxVector3& hit, const qxMatrix& placement);
    // Lit lamps brighten by 4 x t, unlit ones fade by t (seconds of simulated time), within 0..1; the glows
    // follow their lamp plus the amber one, never above 1.
    void Animate(float t);
    // Unless disabled: the lamps show this frame, and so does every placed glow that is not transparent.
    void Render() override;
    void Disable() override { m_state |= kDisabled; }
    void Enable() override { m_state &= ~kDisabled; }

    qxDynamicObject& GetOwner() const { return m_owner; }
    qxRoadNode& GetNode() const { return m_node; }
    const std::array<qxVector3, kLamps>& GetLampPositions() const { return m_lamps; }
    int32_t GetState() const { return m_state; }
    float GetLampAlpha(int32_t lamp) const { return m_alpha[static_cast<size_t>(lamp)]; }
    qxParticle* GetLampParticle(int32_t lamp) const { return m_particles[static_cast<size_t>(lamp)]; }
    const qxDecal& GetRedGlow() const { return m_redGlow; }
    const qxDecal& GetGreenGlow() const { return m_greenGlow; }
    bool HasGlows() const { return m_glows != 0; }

  private:
    qxDynamicObject& m_owner;
    qxRoadNode& m_node;
    std::array<qxVector3, kLamps> m_lamps;
    std::array<qxParticle*, kLamps> m_particles{}; // the halo group's
    std::array<float, kLamps> m_alpha{};
    int32_t m_state = 0;
    qxDecal m_redGlow;
    qxDecal m_greenGlow;
    uint8_t m_glows = 0;
};

class qxTLGroup : public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxTLGroup)
    QX_DECLARE_MESSAGE_MAP(qxTLGroup, qxMessageReceiver)

  public:
    static constexpr float kGreenSeconds = 5.0f;
    // The amber phase runs from 100 to 101 on the same clock: the jump marks it.
    static constexpr float kAmberJump = 95.0f;
    static constexpr float kAmberStart = 100.0f;
    static constexpr float kAmberEnd = 101.0f;

    qxTLGroup();

    // Appends the light to the state's list (the caller has grown the states) and sets it red.
    void AddLight(int32_t state, qxTrafficLightExtension* light);
    // One step of h seconds of the cycle, then every light fades by h.
    void Step(float h);
    // All red, the clock and the current state back to 0.
    void Reset();

    qxString key;
    std::vector<std::vector<qxTrafficLightExtension*>> states;
    float phaseTime = 0.0f;
    int32_t currentState = 0;

  private:
    void OnGameReset();
    void OnUpdate(const qxStepPayload& step, const qxMessageContext& context);
    void OnTLData();
    void SetStateOf(int32_t state, int32_t bits);
};

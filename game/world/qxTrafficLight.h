// Stand-in for the traffic lights, until they are built: the group every "TRAFFICLITE" object joins, keyed
// by the three characters after the prefix, with one list of lights per state; and the light extension with
// its road node, its three lamps above the object and the ground glows the loader places under them. A new
// light is red and holds its node's stop flag; nothing cycles, fades or draws yet.
#pragma once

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

class qxDynamicObject;
class qxRoadNode;

class qxTrafficLightExtension : public qxObjectExtension
{
  public:
    static constexpr int32_t kRed = 1;
    static constexpr int32_t kDisabled = 1 << 8;

    // The three lamps (red, amber, green) stand above the object: base = position + the object's rotation
    // applied to (0, 1.3, -8), red 5.5 above it, green 5.5 below. Joins the object's chain.
    qxTrafficLightExtension(qxDynamicObject& owner, qxRoadNode& node);

    // State red; the node's cars stop.
    void SetRed();
    // Both glows around the hit in the placement's x-z plane.
    void PlaceDecals(const qxVector3& hit, const qxMatrix& placement);
    void Disable() override { m_state |= kDisabled; }
    void Enable() override { m_state &= ~kDisabled; }

    qxDynamicObject& GetOwner() const { return m_owner; }
    qxRoadNode& GetNode() const { return m_node; }
    const std::array<qxVector3, 3>& GetLampPositions() const { return m_lamps; }
    int32_t GetState() const { return m_state; }
    const qxDecal& GetRedGlow() const { return m_redGlow; }
    const qxDecal& GetGreenGlow() const { return m_greenGlow; }
    bool HasGlows() const { return m_glows != 0; }

  private:
    qxDynamicObject& m_owner;
    qxRoadNode& m_node;
    std::array<qxVector3, 3> m_lamps;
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
    // Appends the light to the state's list (the caller has grown the states) and sets it red.
    void AddLight(int32_t state, qxTrafficLightExtension* light);

    qxString key;
    std::vector<std::vector<qxTrafficLightExtension*>> states;
    float phaseTime = 0.0f;
    int32_t currentState = 0;
};

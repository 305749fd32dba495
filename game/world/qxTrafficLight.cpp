// Stand-in for the traffic lights: lamp placement, the red state and the glows.
#include "world/qxTrafficLight.h"

#include "world/qxDynamicObject.h"
#include "world/qxLightExtension.h"
#include "world/qxNavigationGraph.h"

namespace
{

constexpr float kLampSpacing = 5.5f;

} // namespace

qxTrafficLightExtension::qxTrafficLightExtension(qxDynamicObject& owner, qxRoadNode& node)
    : qxObjectExtension(true), m_owner(owner), m_node(node)
{
    qxMatrix rotation(owner.orientation, qxVector3());
    const qxVector3 base = owner.position + qxVector3(0.0f, 1.3f, -8.0f).TransformPoint(rotation);
    m_lamps = {base + qxVector3(0.0f, kLampSpacing, 0.0f), base, base - qxVector3(0.0f, kLampSpacing, 0.0f)};
    owner.AddExtension(this);
}

void qxTrafficLightExtension::SetRed()
{
    m_state = kRed;
    m_node.stop = 1;
}

void qxTrafficLightExtension::PlaceDecals(const qxVector3& hit, const qxMatrix& placement)
{
    const float s = RandomGroundDecalSize();
    PlaceGroundDecal(m_redGlow, hit, placement, s);
    PlaceGroundDecal(m_greenGlow, hit, placement, s);
    m_glows = 1;
}

void qxTLGroup::AddLight(int32_t state, qxTrafficLightExtension* light)
{
    states[static_cast<size_t>(state)].push_back(light);
    light->SetRed();
}

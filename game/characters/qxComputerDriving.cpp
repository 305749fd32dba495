// The shared computer-driver helpers.
#include "characters/qxComputerDriving.h"

#include "vehicles/qxCarFrame.h"
#include "world/qxNavigationGraph.h"

qxQuaternion FacingAlong(const qxVector3& from, const qxVector3& to)
{
    qxVector3 back = from - to;
    if (back.LengthSq() < 1e-8f)
        return {0.0f, 0.0f, 0.0f, 1.0f};
    back.Normalize();
    qxCarFrame frame;
    frame.z = back;
    // A road that runs straight up or down has no heading: keep the car level, facing -z.
    const qxCarFrame level = frame.Levelled();
    if (level.z.Dot(back) < 0.999f)
        return {0.0f, 0.0f, 0.0f, 1.0f};
    return level.ToQuaternion();
}

void OccupyRoadNode(qxRoadNode& node, qxRoadGraph* roadB, int32_t units)
{
    node.occupancy += units;
    if (roadB == nullptr || !roadB->IsIndex(node.pairedIndex))
        return;
    qxRoadNode& pair = (*roadB)[node.pairedIndex];
    // A caller that handed graph B as graph A would otherwise count the car twice on one node.
    if (&pair != &node)
        pair.occupancy += units;
}

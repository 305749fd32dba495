// Stand-in for the visibility grid: every entity that draws is visible.
#include "world/qxVisibilityGrid.h"

#include "core/qxMessageIds.h"
#include "core/qxMessages.h"

qxVisibilityGrid::qxVisibilityGrid()
{
    AddMessageId(qxRender);
}

void qxVisibilityGrid::CollectVisible(qxCamera*, int32_t, int32_t)
{
    ++m_collects;
}

int32_t qxVisibilityGrid::SendRender(qxRenderPayload& payload)
{
    return Send(qxRender, &payload, static_cast<int32_t>(sizeof payload), 0);
}

// Stand-in for the visibility grid: every entity that draws is visible.
#include "world/qxVisibilityGrid.h"

#include "core/qxMessageIds.h"
#include "core/qxMessageReceiver.h"
#include "core/qxMessages.h"

#include <algorithm>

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

void qxVisibilityGrid::AddAlwaysTested(qxMessageReceiver* entity)
{
    if (entity == nullptr)
        return;
    m_alwaysTested.push_back(entity);
    if (entity->GetHandle() != 0)
        m_handleBase = std::min(m_handleBase, entity->GetHandle());
}

void qxVisibilityGrid::Setup(const qxBox& bounds)
{
    m_bounds = bounds;
    m_setUp = 1;
}

void qxVisibilityGrid::Forget(qxMessageReceiver* object)
{
    m_alwaysTested.erase(std::remove(m_alwaysTested.begin(), m_alwaysTested.end(), object), m_alwaysTested.end());
}

void qxVisibilityGrid::ObjectRemoved(qxMessageReceiver* object)
{
    qxMessageGroup::ObjectRemoved(object);
    Forget(object);
}

void qxVisibilityGrid::ObjectDeleted(qxMessageReceiver* object)
{
    qxMessageGroup::ObjectDeleted(object);
    Forget(object);
}

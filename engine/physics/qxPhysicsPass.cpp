// The process-wide collision pass and the edits queued while it runs.
#include "physics/qxPhysicsPass.h"

void qxPhysicsPass::Enter()
{
    ++s_depth;
}

bool qxPhysicsPass::Leave()
{
    --s_depth;
    return s_depth == 0;
}

void qxPhysicsPass::Edit(const void* owner, const void* second, std::function<void()> edit)
{
    if (s_depth == 0)
    {
        edit();
        return;
    }
    s_queued.push_back({owner, second, std::move(edit)});
}

void qxPhysicsPass::Forget(const void* owner)
{
    if (owner == nullptr)
    {
        return;
    }
    for (Queued& queued : s_queued)
    {
        if (queued.owner == owner || queued.second == owner)
        {
            queued.edit = nullptr;
            queued.owner = nullptr;
            queued.second = nullptr;
        }
    }
}

void qxPhysicsPass::RunQueued()
{
    if (s_depth > 0)
    {
        return;
    }
    // No pass runs, so nothing is appended while the edits run; an object destroyed meanwhile still finds
    // and drops its later edits in the list.
    for (size_t i = 0; i < s_queued.size(); ++i)
    {
        if (s_queued[i].edit)
        {
            auto edit = std::move(s_queued[i].edit);
            s_queued[i].edit = nullptr;
            edit();
        }
    }
    s_queued.clear();
}

int32_t qxPhysicsPass::QueuedCount()
{
    int32_t count = 0;
    for (const Queued& queued : s_queued)
    {
        count += queued.edit ? 1 : 0;
    }
    return count;
}

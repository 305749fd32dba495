// qxOcclusionQuery: the forwarding half; the device keeps the hardware side.
#include "core/qxOcclusionQuery.h"

#include "core/qxVideoDevice.h"

#include <algorithm>

// Forwards begin and end calls to the device and keeps the device's lists of queries. A hardware
// query number moves between the idle pool and a qxOcclusionQuery, where 0 means none, so a query
// without one is skipped by Begin, End and the poll. The poll hands each ready result to
// OnQueryResult.
void qxOcclusionQuery::Begin()
{
    if (device != nullptr && hardwareQuery != 0)
        device->BeginOcclusionQuery(this);
}

void qxOcclusionQuery::End()
{
    if (device != nullptr && hardwareQuery != 0)
        device->EndOcclusionQuery(this);
}

bool TakeIdleQuery(qxOcclusionQuery& query, std::vector<uint32_t>& idle)
{
    if (idle.empty())
        return false;
    query.hardwareQuery = idle.back();
    idle.pop_back();
    return true;
}

void ReleaseListedQuery(qxOcclusionQuery& query, std::vector<qxOcclusionQuery*>& listed, std::vector<uint32_t>& idle)
{
    if (query.hardwareQuery != 0)
        idle.push_back(query.hardwareQuery);
    query.hardwareQuery = 0;
    query.device = nullptr;
    query.issued = false;
    std::erase(listed, &query);
}

void PollListedQueries(const std::vector<qxOcclusionQuery*>& listed,
                       const std::function<bool(uint32_t hardwareQuery, uint32_t& samples)>& ask)
{
    // Walks a copy, because a callback may release queries and so erase from listed during the
    // loop.
    const std::vector<qxOcclusionQuery*> queries = listed;
    for (qxOcclusionQuery* query : queries)
    {
        // A query released by an earlier callback may be destroyed already, so its pointer is
        // checked before it is followed.
        if (std::find(listed.begin(), listed.end(), query) == listed.end())
            continue;
        query->countdown = std::max(0, query->countdown - 1);
        if (!query->issued || query->hardwareQuery == 0)
            continue;
        uint32_t samples = 0;
        // A result that is not ready stays pending for the next poll.
        if (!ask(query->hardwareQuery, samples))
            continue;
        // Cleared before the callback, after which the query may no longer exist.
        query->issued = false;
        query->OnQueryResult(samples == 0);
    }
}

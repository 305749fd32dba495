// qxOcclusionQuery: asks the card how many pixels of a test shape passed the depth test, without stalling.
// The result arrives later, through OnQueryResult, when the device polls after a presented frame.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

class qxVideoDevice;

class qxOcclusionQuery
{
  public:
    qxOcclusionQuery() = default;
    virtual ~qxOcclusionQuery() = default;

    qxOcclusionQuery(const qxOcclusionQuery&) = delete;
    qxOcclusionQuery& operator=(const qxOcclusionQuery&) = delete;

    // Occluded when no pixel passed.
    virtual void OnQueryResult(bool occluded) = 0;

    // Forward to the device; nothing happens without a hardware query.
    void Begin();
    void End();

    qxVideoDevice* device = nullptr;
    // The device's own query object (0: none).
    uint32_t hardwareQuery = 0;
    // Ended and its result not yet delivered.
    bool issued = false;
    uint8_t unused = 0;
    // Set by the owner; each poll counts it down to 0.
    int32_t countdown = 0;
};

// The device side every device keeps alike: the queries in use and the pool of idle hardware queries.

// Gives the query an idle hardware query when the pool has one.
bool TakeIdleQuery(qxOcclusionQuery& query, std::vector<uint32_t>& idle);
// The query's hardware query goes back to the idle pool; the query forgets it and the device, and leaves the
// list.
void ReleaseListedQuery(qxOcclusionQuery& query, std::vector<qxOcclusionQuery*>& listed, std::vector<uint32_t>& idle);
// One poll: every listed query counts down; each ended one whose result `ask` has ready (the samples that
// passed) gets it and is no longer issued. A result callback may release queries, its own included.
void PollListedQueries(const std::vector<qxOcclusionQuery*>& listed,
                       const std::function<bool(uint32_t hardwareQuery, uint32_t& samples)>& ask);

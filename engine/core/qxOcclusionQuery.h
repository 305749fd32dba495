// qxOcclusionQuery: asks the card how many pixels of a test shape passed the depth test, without stalling.
// The result arrives later, through OnQueryResult, when the device polls after a presented frame.
#pragma once

#include <cstdint>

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

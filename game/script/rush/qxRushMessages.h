// The Rush end's message to the peers: the host's game over. It is a wire record of little-endian int32 fields
// that a peer takes from its host only (AllowRushMessages joins it to the client's list); the host never takes
// it from a client.
#pragma once

#include "base/qxHash.h"

#include <cstdint>

class qxNetAllowList;

// The host ran the game over: the peer's copy of the Rush end runs it too, its scene first taking the host's next
// handle so that the game-over script's objects get the host's handles.
struct qxDeadSequence
{
    static constexpr int32_t kMessageId = HashName("qxDeadSequence");
    static constexpr int32_t kWireSize = 8;

    explicit qxDeadSequence(int32_t nextHandle = 0, int32_t sender = 0);

    // The record from exactly kWireSize bytes; false (and out unchanged) for any other size or no bytes.
    static bool Decode(const void* data, int32_t size, qxDeadSequence& out);

    // The host scene's next handle.
    int32_t nextHandle = 0;
    // Always 0: the receiver runs the game over.
    int32_t sender = 0;
};
static_assert(sizeof(qxDeadSequence) == qxDeadSequence::kWireSize);

// Adds the Rush messages with their wire sizes to a client router's list.
void AllowRushMessages(qxNetAllowList& peerList);

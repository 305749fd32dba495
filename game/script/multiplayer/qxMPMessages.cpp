// The team game's wire records: decoding at their exact size, and the peers' allow-list.
#include "script/multiplayer/qxMPMessages.h"

#include "core/qxMessageIds.h"
#include "net/qxNetAllowList.h"

#include <bit>
#include <cstring>

// Copies the two team messages out of raw bytes, field by field at fixed offsets, and lists them
// for a client router. Each Decode tests pointer and length before its first write, so a refused
// record leaves out untouched. Nothing swaps bytes, hence this build-time check.
static_assert(std::endian::native == std::endian::little, "the team messages are sent as the host's own bytes");

qxMPActionMessage::qxMPActionMessage(int32_t action_, int32_t value_, int32_t entity_)
    : action(action_), value(value_), entity(entity_)
{
    RegisterMessageName(kMessageId, u"qxMPActionMessage");
}

bool qxMPActionMessage::Decode(const void* data, int32_t size, qxMPActionMessage& out)
{
    if (data == nullptr || size != kWireSize)
        return false;
    const auto* const bytes = static_cast<const uint8_t*>(data);
    // memcpy, because the buffer need not be aligned for int32 reads.
    std::memcpy(&out.action, bytes, 4);
    std::memcpy(&out.value, bytes + 4, 4);
    std::memcpy(&out.entity, bytes + 8, 4);
    return true;
}

qxMPCreateCarMessage::qxMPCreateCarMessage()
{
    RegisterMessageName(kMessageId, u"qxMPCreateCarMessage");
}

bool qxMPCreateCarMessage::Decode(const void* data, int32_t size, qxMPCreateCarMessage& out)
{
    if (data == nullptr || size != kWireSize)
        return false;
    const auto* const bytes = static_cast<const uint8_t*>(data);
    std::memcpy(&out.sender, bytes, 4);
    std::memcpy(out.location.data(), bytes + 4, 4 * kMaxPlayers);
    // With 32 players the locations fill bytes 4 to 131 and the cars 132 to 259, which ends
    // exactly at kWireSize, 260.
    std::memcpy(out.car.data(), bytes + 4 + 4 * kMaxPlayers, 4 * kMaxPlayers);
    return true;
}

void AllowMPMessages(qxNetAllowList& peerList)
{
    peerList.Allow(qxMPActionMessage::kMessageId, qxMPActionMessage::kWireSize);
    peerList.Allow(qxMPCreateCarMessage::kMessageId, qxMPCreateCarMessage::kWireSize);
}

// The two messages of a team game's script objects that the host sends its peers, and the team object that
// names a team's players.
//
// Both messages are wire records of little-endian int32 fields: a peer takes them from the host's connection
// only (they are on the client routers' allow-list and never on the host's), and decodes them only at their
// exact size.
#pragma once

#include "base/qxHash.h"
#include "base/qxString.h"
#include "core/qxMessageMap.h"
#include "core/qxMessageReceiver.h"
#include "core/qxTypedObject.h"

#include <array>
#include <cstdint>
#include <vector>

class qxNetAllowList;

// A score or game event: action 0 add score, 1 del score, 2 add death, 3 del death, 4 add kill, 5 del kill,
// 6 end game; teams act on 0 and 1, the score menu on any.
struct qxMPActionMessage
{
    static constexpr int32_t kMessageId = HashName("qxMPActionMessage");
    static constexpr int32_t kWireSize = 12;

    qxMPActionMessage(int32_t action = 0, int32_t value = 0, int32_t entity = 0);

    // The record from exactly kWireSize bytes; false (and out unchanged) for any other size or no bytes.
    static bool Decode(const void* data, int32_t size, qxMPActionMessage& out);

    int32_t action = 0;
    int32_t value = 0;
    // The last entity the action's source reported, or 0.
    int32_t entity = 0;
};
static_assert(sizeof(qxMPActionMessage) == qxMPActionMessage::kWireSize);
static_assert(qxMPActionMessage::kMessageId == 0x7ECFEC71);

// A team's cars as the host made them: player k's spawn point and car handle, so that a peer makes the same
// cars under the same handles.
struct qxMPCreateCarMessage
{
    static constexpr int32_t kMessageId = HashName("qxMPCreateCarMessage");
    static constexpr int32_t kWireSize = 260;
    // The most players a team can have: the record holds no more.
    static constexpr int32_t kMaxPlayers = 32;

    qxMPCreateCarMessage();

    static bool Decode(const void* data, int32_t size, qxMPCreateCarMessage& out);

    // The team object that triggered the team on the host.
    int32_t sender = 0;
    // 0 where a player had no spawn point.
    std::array<int32_t, kMaxPlayers> location{};
    std::array<int32_t, kMaxPlayers> car{};
};
static_assert(sizeof(qxMPCreateCarMessage) == qxMPCreateCarMessage::kWireSize);
static_assert(qxMPCreateCarMessage::kMessageId == 0x394D5A21);

// Adds both messages, at their wire sizes, to a client router's list. The host never takes them: a client
// must not make cars on the host or end everybody's game.
void AllowMPMessages(qxNetAllowList& peerList);

// One player of a team: the network client that plays it (the machine whose own client connection has this
// id drives the car; 0 is the machine without a connection, i.e. a game played alone), the name shown over
// its car and the car type it chose.
struct qxMPPlayerRecord
{
    int32_t clientId = 0;
    qxString playerName;
    qxString carType;
};

// qxMPTeam: the team object of a team game. The game's set-up makes one per team, under the same handle on
// every machine, with the team's name and its players in an order every machine shares, and fires the team's
// qxMPCreateCar with the team object as the sender; the team reads the name and the records from it. It is a
// plain entity of the scene: it takes no message of its own and is never saved with a mission.
class qxMPTeam : public qxTypedObject, public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxMPTeam)
    QX_DECLARE_MESSAGE_MAP(qxMPTeam, qxMessageReceiver)

  public:
    qxString teamName;
    std::vector<qxMPPlayerRecord> players;
};

// The machine's part in a network game, as the cars, their weapons, the pickups, the bosses and the script
// objects ask it. Without one (the editor run alone, tests) the machine plays alone.
#pragma once

#include <cstdint>

class qxScriptNetwork
{
  public:
    virtual ~qxScriptNetwork() = default;

    // Hosting: the game world has a server router.
    virtual bool HasServerRouter() const = 0;
    // A network client: the game world has a client router.
    virtual bool HasClientRouter() const = 0;
    // Host only: the message to the object under the same handle on every peer.
    virtual void SendToPeers(int32_t handle, int32_t messageId, const void* payload, int32_t size) = 0;
    // Host only: the message to the object under the same handle on the client with that id (every client
    // for 0), sent once and then dropped: state that the next send replaces.
    virtual void SendUnreliable(int32_t handle, int32_t messageId, const void* payload, int32_t size,
                                int32_t clientId) = 0;
};

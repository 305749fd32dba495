// qxSpawnBoss: brings a boss into the world at a placed pose: "Chopper" or "Rock" (the text is compared
// exactly). The host, or the game played alone, picks the boss's handle and tells the clients, so every
// machine holds the same boss under the same handle. It reports the last boss it made.
#pragma once

#include "base/qxHash.h"
#include "base/qxQuaternion.h"
#include "base/qxString.h"
#include "base/qxVector3.h"
#include "script/machinery/qxTrigger.h"

#include <cstdint>
#include <vector>

struct qxGetTriggerTarget;

// "Make the boss under this handle", from the host to the same action on every peer. A wire record of two
// little-endian int32.
struct qxSpawnBossMessage
{
    static constexpr int32_t kMessageId = HashName("qxSpawnBossMessage");
    static constexpr int32_t kWireSize = 8;

    qxSpawnBossMessage(int32_t sender = 0, int32_t handle = 0);

    // The record from exactly kWireSize bytes; false (and out unchanged) for any other size or no bytes.
    static bool Decode(const void* data, int32_t size, qxSpawnBossMessage& out);

    int32_t sender = 0; // the trigger that fired the action
    int32_t handle = 0;
};
static_assert(sizeof(qxSpawnBossMessage) == qxSpawnBossMessage::kWireSize);

class qxSpawnBoss : public qxTrigger
{
    QX_DECLARE_CLASS(qxSpawnBoss)
    QX_DECLARE_MESSAGE_MAP(qxSpawnBoss, qxTrigger)

  public:
    explicit qxSpawnBoss(qxScriptServices* services = nullptr);

    // Makes the boss of the kind under the handle; the boss's handle, or 0 when none was made (an unknown
    // kind, a handle that is 0, a client's own or taken, no game world).
    int32_t SpawnUnder(int32_t handle);

    // The boss made last; not saved
    int32_t bossHandle = 0;
    // Compared exactly
    qxString bossKind = u"Chopper";
    qxVector3 position;
    qxQuaternion rotation;
    // Edited and kept; the game does not use it
    int32_t pathTrigger = 0;
    // The chopper's targets come from these
    std::vector<int32_t> bossTriggers;

  protected:
    void Transfer(qxDumpFields& fields) override;

  private:
    void OnTrigger(const qxTriggerMessage* trigger, const qxMessageContext&);
    void OnSpawnMessage(const qxSpawnBossMessage& message, const qxMessageContext& context);
    void OnGetTarget(qxGetTriggerTarget& query, const qxMessageContext&);
    void OnRender();
};

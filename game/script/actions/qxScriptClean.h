// qxScriptClean: removes the current script's objects except those it hands control to. It runs in two
// phases so that a network client can run them as two mirrored messages: first every other script object is
// destroyed (and the world reset), then its targets run, then the targets and the clean itself go. Between the
// phases the scene only queues what is destroyed, so every object stays allocated until the clean is over.
#pragma once

#include "script/machinery/qxTrigger.h"

#include <cstdint>
#include <vector>

class qxScriptClean : public qxTrigger
{
    QX_DECLARE_CLASS(qxScriptClean)
    QX_DECLARE_MESSAGE_MAP(qxScriptClean, qxTrigger)

  public:
    explicit qxScriptClean(qxScriptServices* services = nullptr);

    // While enabled. Sender 1 runs the second phase alone; sender 0 on a network client the first phase alone
    // (the host's phase 1 follows); anything else, and any sender in single player or on the host, both.
    virtual void Clean(int32_t sender);
    // A held phase ends with the clean: the scene's deletes are released.
    void OnDestroy() override;

    // Not saved: the handles of the script objects found in the first phase.
    std::vector<int32_t> collected;
    // Reset the game world first
    uint8_t cleanWorld = 1;
    // Destroy the script objects
    uint8_t cleanScript = 1;

  protected:
    void Transfer(qxDumpFields& fields) override;

  private:
    bool IsTarget(int32_t handle) const;
    void SendDestroy(int32_t handle);
    // Ends the hold of the first phase, when one is running.
    void ReleaseHold();
    void OnTrigger(const qxTriggerMessage* message, const qxMessageContext&);
    void OnGameReset();

    // The scene whose deletes the first phase holds; null when none is held.
    qxEntityManager* m_held = nullptr;
};

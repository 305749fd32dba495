// qxCreateHumanDriver: gives the local player the car and the character that other triggers created. Fired,
// it makes a new player with that car and character, a human driver bound to it and to the game's camera, and
// makes that player the session's local player; it answers qxGetTriggerTarget with the local player.
#pragma once

#include "script/qxTrigger.h"

#include <cstdint>
#include <vector>

class qxCreateHumanDriver : public qxTrigger
{
    QX_DECLARE_CLASS(qxCreateHumanDriver)
    QX_DECLARE_MESSAGE_MAP(qxCreateHumanDriver, qxTrigger)

  public:
    explicit qxCreateHumanDriver(qxScriptServices* services = nullptr);

    // Triggers asked for the car and the character
    std::vector<int32_t> sourceTriggers;
    // The driver made last; not saved.
    int32_t humanDriver = 0;

  protected:
    void Transfer(qxDumpFields& fields) override;

  private:
    void OnTrigger(void* payload, int32_t size, int32_t extra);
    void OnReset(void* payload, int32_t size, int32_t extra);
    void OnGetTarget(void* payload, int32_t size, int32_t extra);
};

// qxRushCreatePlayer: a Rush player slot.
// The object holds, saves and loads its settings; it does not act in the game yet.
#pragma once

#include "base/qxString.h"
#include "script/qxTrigger.h"

#include <cstdint>

class qxRushCreatePlayer : public qxTrigger
{
    QX_DECLARE_CLASS(qxRushCreatePlayer)

  public:
    explicit qxRushCreatePlayer(qxScriptServices* services = nullptr) : qxTrigger(services) {}

    qxString playerName = u"Player 1";
    uint8_t allowAI = 1;
    uint8_t allowCarSelect = 1;
    int32_t aiNameIndex = 0;

  protected:
    void Transfer(qxDumpFields& fields) override;
};

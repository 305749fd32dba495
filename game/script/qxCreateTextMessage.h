// qxCreateTextMessage: shows a mission message from the language table with its voice.
// The object holds, saves and loads its settings; it does not act in the game yet.
#pragma once

#include "base/qxString.h"
#include "script/qxTrigger.h"

#include <cstdint>

class qxCreateTextMessage : public qxTrigger
{
    QX_DECLARE_CLASS(qxCreateTextMessage)

  public:
    explicit qxCreateTextMessage(qxScriptServices* services = nullptr) : qxTrigger(services) {}

    // Edited and kept; the game does not use it
    qxString iconName;
    // The language text key of the message
    int32_t messageKey = 0;
    // Edited and kept
    uint8_t absolute = 1;

  protected:
    void Transfer(qxDumpFields& fields) override;
};

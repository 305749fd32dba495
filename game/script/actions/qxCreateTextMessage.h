// qxCreateTextMessage: shows a mission message from the language table with its voice (or the message beep
// when the message has no voice of its own), at the player's effects volume setting.
#pragma once

#include "base/qxString.h"
#include "script/machinery/qxTrigger.h"

#include <cstdint>

class qxCreateTextMessage : public qxTrigger
{
    QX_DECLARE_CLASS(qxCreateTextMessage)
    QX_DECLARE_MESSAGE_MAP(qxCreateTextMessage, qxTrigger)

  public:
    explicit qxCreateTextMessage(qxScriptServices* services = nullptr);

    // While enabled: mirrors, shows the message and fires the targets with the sender.
    virtual void Trigger(int32_t sender);

    // Edited and kept; the game does not use it
    qxString iconName;
    // The language text key of the message
    int32_t messageKey = 0;
    // Edited and kept
    uint8_t absolute = 1;

  protected:
    void Transfer(qxDumpFields& fields) override;

  private:
    void OnTrigger(const qxTriggerMessage* message, const qxMessageContext&);
};

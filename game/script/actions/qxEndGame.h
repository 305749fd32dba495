// qxEndGame: ends the game and leads to the front end's credits page. It acts whether or not it is enabled.
#pragma once

#include "script/machinery/qxTrigger.h"

#include <cstdint>

class qxEndGame : public qxTrigger
{
    QX_DECLARE_CLASS(qxEndGame)
    QX_DECLARE_MESSAGE_MAP(qxEndGame, qxTrigger)

  public:
    explicit qxEndGame(qxScriptServices* services = nullptr);

    // Mirrors the trigger, stops a network server this machine hosts, makes the credits page the current layer
    // over the game world, hides the menu's continue item and fires the targets with the sender.
    virtual void End(int32_t sender);

    // Kept with the script; the ending does not read it
    uint8_t silent = 0;
    // Kept with the script; the ending does not read it
    uint8_t success = 0;

  protected:
    void Transfer(qxDumpFields& fields) override;

  private:
    void OnTrigger(const qxTriggerMessage* message, const qxMessageContext&);
};

// qxScriptParameter: hands its targets to the named parameter objects that game code made (a Rush player's
// choices, for example): triggered, every listed parameter object of its name applies itself to the targets.
#pragma once

#include "base/qxString.h"
#include "script/machinery/qxTrigger.h"

#include <cstdint>
#include <vector>

class qxScriptParameter : public qxTrigger
{
    QX_DECLARE_CLASS(qxScriptParameter)
    QX_DECLARE_MESSAGE_MAP(qxScriptParameter, qxTrigger)

  public:
    explicit qxScriptParameter(qxScriptServices* services = nullptr);

    // While enabled: mirrors the trigger, forgets the listed handles that name nothing any more, and applies
    // every listed parameter object of this name, in list order. It fires nothing itself.
    virtual void Trigger(int32_t sender);
    // The same over a given list (the game world's player-record list in the game).
    void ApplyFrom(std::vector<int32_t>& records);

    qxString parameterName;

  protected:
    void Transfer(qxDumpFields& fields) override;

  private:
    void OnTrigger(const qxTriggerMessage* message, const qxMessageContext&);
};

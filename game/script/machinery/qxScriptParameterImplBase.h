// qxScriptParameterImplBase: a named setting that game code outside the mission script hands to it. The game
// side makes derived objects, registers them in the game world's scene and lists their handles in the world's
// player-record list; a qxScriptParameter of the same name applies them to its targets. Never saved.
#pragma once

#include "base/qxString.h"
#include "core/qxMessageMap.h"
#include "core/qxMessageReceiver.h"
#include "core/qxTypedObject.h"

#include <cstdint>
#include <vector>

class qxScriptParameterImplBase : public qxTypedObject, public qxMessageReceiver
{
    QX_DECLARE_MESSAGE_MAP(qxScriptParameterImplBase, qxMessageReceiver)

  public:
    // What the parameter does to the action's targets (the handles of the qxScriptParameter's target list).
    virtual void Apply(const std::vector<int32_t>& targets) = 0;

    // Set by the creator; matched exactly (case counts).
    qxString name;

  protected:
    qxScriptParameterImplBase();

  private:
    // Answered and nothing more, so that a firing that reaches a parameter counts as delivered.
    void OnTrigger() {}
};

// qxCutSceneBars: draws letterbox bars with the current message as a subtitle.
// The object holds, saves and loads its settings; it does not act in the game yet.
#pragma once

#include "script/qxTrigger.h"

#include <cstdint>

class qxCutSceneBars : public qxTrigger
{
    QX_DECLARE_CLASS(qxCutSceneBars)

  public:
    explicit qxCutSceneBars(qxScriptServices* services = nullptr) : qxTrigger(services) {}
};

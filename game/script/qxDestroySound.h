// qxDestroySound: stops the looping sounds that its target sound actions started.
// The object holds, saves and loads its settings; it does not act in the game yet.
#pragma once

#include "script/qxTrigger.h"

#include <cstdint>

class qxDestroySound : public qxTrigger
{
    QX_DECLARE_CLASS(qxDestroySound)

  public:
    explicit qxDestroySound(qxScriptServices* services = nullptr) : qxTrigger(services) {}
};

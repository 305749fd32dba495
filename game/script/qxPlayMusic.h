// qxPlayMusic: streams a music file that follows the entity its starter reports, and fades it out on reset.
// The object holds, saves and loads its settings; it does not act in the game yet.
#pragma once

#include "base/qxString.h"
#include "script/qxTrigger.h"

#include <cstdint>

class qxPlayMusic : public qxTrigger
{
    QX_DECLARE_CLASS(qxPlayMusic)

  public:
    explicit qxPlayMusic(qxScriptServices* services = nullptr) : qxTrigger(services) {}

    qxString musicName;
    // The playing volume, also the fade-out rate per second
    float volume = 1.0f;

  protected:
    void Transfer(qxDumpFields& fields) override;
};

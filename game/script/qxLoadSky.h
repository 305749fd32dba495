// qxLoadSky: replaces the sky and lighting by those of a named sky folder.
// The object holds, saves and loads its settings; it does not act in the game yet.
#pragma once

#include "base/qxString.h"
#include "script/qxTrigger.h"

#include <cstdint>

class qxLoadSky : public qxTrigger
{
    QX_DECLARE_CLASS(qxLoadSky)

  public:
    explicit qxLoadSky(qxScriptServices* services = nullptr) : qxTrigger(services) {}

    // The folder under "Skies\\"
    qxString skyName;

  protected:
    void Transfer(qxDumpFields& fields) override;
};

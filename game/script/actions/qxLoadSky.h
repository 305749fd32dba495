// qxLoadSky: replaces the world's sky and lighting by those of a named folder under "Skies\\"; the world keeps
// the new environment and the old one goes.
#pragma once

#include "base/qxString.h"
#include "script/machinery/qxTrigger.h"

#include <cstdint>

class qxLoadSky : public qxTrigger
{
    QX_DECLARE_CLASS(qxLoadSky)
    QX_DECLARE_MESSAGE_MAP(qxLoadSky, qxTrigger)

  public:
    explicit qxLoadSky(qxScriptServices* services = nullptr);

    // While enabled: mirrors, loads the sky (a name that would leave the skies folder loads nothing, with a
    // log line), asks for the reflection to be drawn again and fires the targets.
    virtual void Trigger(int32_t sender);

    // The folder under "Skies\\"
    qxString skyName;

  protected:
    void Transfer(qxDumpFields& fields) override;

  private:
    void OnTrigger(const qxTriggerMessage* message, const qxMessageContext&);
};

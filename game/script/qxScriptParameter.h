// qxScriptParameter: hands its targets to the named parameter objects that game code made.
// The object holds, saves and loads its settings; it does not act in the game yet.
#pragma once

#include "base/qxString.h"
#include "script/qxTrigger.h"

#include <cstdint>

class qxScriptParameter : public qxTrigger
{
    QX_DECLARE_CLASS(qxScriptParameter)

  public:
    explicit qxScriptParameter(qxScriptServices* services = nullptr) : qxTrigger(services) {}

    qxString parameterName;

  protected:
    void Transfer(qxDumpFields& fields) override;
};

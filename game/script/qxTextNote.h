// qxTextNote: the mission editor's comment box; in the game it passes control on.
// The object holds, saves and loads its settings; it does not act in the game yet.
#pragma once

#include "base/qxString.h"
#include "script/qxTrigger.h"

#include <cstdint>

class qxTextNote : public qxTrigger
{
    QX_DECLARE_CLASS(qxTextNote)

  public:
    explicit qxTextNote(qxScriptServices* services = nullptr) : qxTrigger(services) {}

    qxString text = u"Text";

  protected:
    void Transfer(qxDumpFields& fields) override;
};

// qxEditCreateCharacterAI: the node of the AI character maker (qxCreateCharacterAI): one empty line, Normal links
// that skip the targets' consent, a dialog with OK and Cancel only. The game's reader has no class for it, so a
// mission that reaches one is named before a save or a run.
#pragma once

#include "editor/nodes/qxEditPlainNode.h"

#include "script/actions/qxCreateCharacterAI.h"

class qxEditCreateCharacterAI : public qxEditConfirmNodeOf<qxCreateCharacterAI, 260>
{
  public:
    explicit qxEditCreateCharacterAI(qxScriptServices* services = nullptr) : qxEditConfirmNodeOf(services) {}

    void GetClassName(qxString& name) const override { name = u"qxEditCreateCharacterAI"; }
};

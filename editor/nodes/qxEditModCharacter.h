// qxEditModCharacter: the node of the character changer (qxModifyCharacter): one empty line, Normal links that
// skip the targets' consent, a dialog with OK and Cancel only.
#pragma once

#include "editor/nodes/qxEditPlainNode.h"

#include "script/actions/qxModifyCharacter.h"

class qxEditModCharacter : public qxEditConfirmNodeOf<qxModifyCharacter, 256>
{
  public:
    explicit qxEditModCharacter(qxScriptServices* services = nullptr) : qxEditConfirmNodeOf(services) {}

    void GetClassName(qxString& name) const override { name = u"qxEditModCharacter"; }
};

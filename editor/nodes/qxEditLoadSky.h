// qxEditLoadSky: the node of the sky swap (qxLoadSky): an action that shows the sky's name. The game confines the
// name to its skies folder when it loads it.
#pragma once

#include "editor/nodes/qxEditNodeOf.h"

#include "script/actions/qxLoadSky.h"

class qxEditLoadSky : public qxEditNodeOf<qxLoadSky>
{
  public:
    static constexpr int32_t kDialog = 286;
    static constexpr int32_t kNameControl = 1097;

    explicit qxEditLoadSky(qxScriptServices* services = nullptr);

    void GetClassName(qxString& name) const override { name = u"qxEditLoadSky"; }
    bool EditSettings(qxEditorUserInterface& ui) override;
    // The sky's name.
    void RefreshSummary() override;
};

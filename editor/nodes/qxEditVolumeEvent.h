// qxEditVolumeEventOf<Runtime>: what the nodes of the enter, leave and near events share: an action showing
// whether it reports the volume's anchor ("Refer target"), Normal links into the runtime targets, a dialog with
// one check box, and Normal links accepted only from the kinds that send them volume events: volume triggers, and
// player-car triggers, which pass a volume's events on (without them a player-car trigger could link nowhere).
#pragma once

#include "editor/document/qxEditorUserInterface.h"
#include "editor/nodes/qxEditNodeOf.h"
#include "editor/nodes/qxEditNodeRules.h"
#include "editor/nodes/qxSettingsForm.h"

#include "base/qxFormat.h"
#include "script/actions/qxPlayerCarTrigger.h"
#include "script/actions/qxVolumeTrigger.h"

template <typename Runtime> class qxEditVolumeEventOf : public qxEditNodeOf<Runtime>
{
  public:
    static constexpr int32_t kDialog = 218;
    static constexpr int32_t kReferControl = 1101;

    explicit qxEditVolumeEventOf(qxScriptServices* services) : qxEditNodeOf<Runtime>(services)
    {
        this->summaryLines.SetLineCount(1);
        this->RegisterLinkList(kNormalLink, &this->targets);
        qxEditVolumeEventOf::RefreshSummary();
    }

    bool AcceptsLinkFrom(qxEditNode& source, int32_t kind) override
    {
        return kind != kNormalLink || IsRuntimeOfClass(source, qxVolumeTrigger::kTypeId) ||
               IsRuntimeOfClass(source, qxPlayerCarTrigger::kTypeId);
    }

    bool EditSettings(qxEditorUserInterface& ui) override
    {
        qxSettingsForm form(kDialog, u"Enter/Leave Event", u"");
        form.AddCheck(kReferControl, u"Refer to Target", this->referMode != 0);
        if (!ui.RunSettings(form))
            return false;
        this->referMode = ModeFromCheck(this->referMode, form.GetInt(kReferControl, 0) != 0);
        RefreshSummary();
        return true;
    }

    // "Refer target = %s".
    void RefreshSummary() override
    {
        this->summaryLines.SetLine(0, FormatString("Refer target = %s", BoolText(this->referMode != 0)));
        this->SetGroupColours(qxNodeGroup::Action);
    }
};

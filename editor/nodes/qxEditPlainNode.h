// qxEditPlainNodeOf<Runtime>: the shape of the node kinds that show nothing of their runtime part: one empty
// summary line in the colours of their group, Normal links into the runtime targets, no settings. The reset,
// enable and disable kinds skip their targets' consent to links (they act on any trigger, whatever its kind
// accepts from others).
//
// qxEditConfirmNodeOf<Runtime, Dialog>: the character kinds whose dialog holds only OK and Cancel: plain action
// nodes whose links skip the targets' consent, and whose OK stores nothing.
//
// qxEditSwitchNodeOf<Runtime>: the enable and disable kinds. Their links skip the target's consent, but a
// target that cannot be switched at all (the volume and player-car triggers answer neither message) is
// refused: the link would do nothing in the game.
#pragma once

#include "editor/document/qxEditorUserInterface.h"
#include "editor/nodes/qxEditNodeOf.h"
#include "editor/nodes/qxEditNodeRules.h"
#include "editor/nodes/qxSettingsForm.h"

template <typename Runtime> class qxEditPlainNodeOf : public qxEditNodeOf<Runtime>
{
  public:
    qxEditPlainNodeOf(qxScriptServices* services, qxNodeGroup group, bool skipAccept)
        : qxEditNodeOf<Runtime>(services), m_group(group)
    {
        this->summaryLines.SetLineCount(1);
        this->RegisterLinkList(kNormalLink, &this->targets);
        this->skipAcceptCheck = skipAccept;
        qxEditPlainNodeOf::RefreshSummary();
    }

    void RefreshSummary() override { this->SetGroupColours(m_group); }

  private:
    const qxNodeGroup m_group;
};

template <typename Runtime, int32_t Dialog> class qxEditConfirmNodeOf : public qxEditPlainNodeOf<Runtime>
{
  public:
    static constexpr int32_t kDialog = Dialog;

    explicit qxEditConfirmNodeOf(qxScriptServices* services)
        : qxEditPlainNodeOf<Runtime>(services, qxNodeGroup::Action, true)
    {
    }

    bool EditSettings(qxEditorUserInterface& ui) override
    {
        qxSettingsForm form(kDialog, u"Dialog", u"");
        if (!ui.RunSettings(form))
            return false;
        this->RefreshSummary();
        return true;
    }
};

template <typename Runtime> class qxEditSwitchNodeOf : public qxEditPlainNodeOf<Runtime>
{
  public:
    explicit qxEditSwitchNodeOf(qxScriptServices* services)
        : qxEditPlainNodeOf<Runtime>(services, qxNodeGroup::Action, true)
    {
    }

    bool MayLinkTo(qxEditNode& target, int32_t kind) override
    {
        return kind != kNormalLink || AnswersSwitchMessages(target);
    }
};

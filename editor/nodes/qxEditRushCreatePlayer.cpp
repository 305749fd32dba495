// qxEditRushCreatePlayer: its settings dialog.
#include "editor/nodes/qxEditRushCreatePlayer.h"

#include "editor/document/qxEditorUserInterface.h"
#include "editor/nodes/qxSettingsForm.h"

// Edits a player slot's name, its two flags and the number of its AI name through one dialog,
// writing the runtime fields only after OK, while the summary sets nothing but the group colours.
qxEditRushCreatePlayer::qxEditRushCreatePlayer(qxScriptServices* services) : qxEditNodeOf(services)
{
    summaryLines.SetLineCount(2);
    RegisterLinkList(kNormalLink, &targets);
    skipAcceptCheck = true;
    qxEditRushCreatePlayer::RefreshSummary();
}

bool qxEditRushCreatePlayer::EditSettings(qxEditorUserInterface& ui)
{
    qxSettingsForm form(kDialog, u"Create Rush Player", u"");
    form.AddText(kNameControl, u"Name", playerName, true);
    form.AddCheck(kAllowAIControl, u"Allow AI", allowAI != 0);
    form.AddCheck(kAllowCarSelectControl, u"Allow Carselect", allowCarSelect != 0);
    form.AddInt(kAINameControl, u"AI Name", aiNameIndex);
    if (!ui.RunSettings(form))
        return false;
    playerName = form.GetText(kNameControl, playerName);
    // Folded to 0 or 1, as is the flag below: a stored 2 is shown ticked and, confirmed that way,
    // becomes 1.
    allowAI = form.GetInt(kAllowAIControl, allowAI) != 0 ? 1 : 0;
    allowCarSelect = form.GetInt(kAllowCarSelectControl, allowCarSelect) != 0 ? 1 : 0;
    aiNameIndex = form.GetInt(kAINameControl, aiNameIndex);
    RefreshSummary();
    return true;
}

void qxEditRushCreatePlayer::RefreshSummary()
{
    SetGroupColours(qxNodeGroup::Action);
}

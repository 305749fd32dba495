// qxEditCreateTextMessage: its summary and its settings dialog.
#include "editor/nodes/qxEditCreateTextMessage.h"

#include "editor/document/qxEditorUserInterface.h"
#include "editor/nodes/qxEditNodeRules.h"
#include "editor/nodes/qxSettingsForm.h"

#include "base/qxFormat.h"

// Carries iconName, messageKey and absolute between the node, its settings form and its three
// summary lines. EditSettings fills a form from the fields, and only when RunSettings returns true
// does it write them back and call RefreshSummary, so a form that is not accepted changes nothing.
qxEditCreateTextMessage::qxEditCreateTextMessage(qxScriptServices* services) : qxEditNodeOf(services)
{
    summaryLines.SetLineCount(3);
    RegisterLinkList(kNormalLink, &targets);
    qxEditCreateTextMessage::RefreshSummary();
}

bool qxEditCreateTextMessage::EditSettings(qxEditorUserInterface& ui)
{
    qxSettingsForm form(kDialog, u"Create Text Message", u"");
    form.AddText(kIconControl, u"Icon Name", iconName, true);
    form.AddInt(kKeyControl, u"Message key", messageKey);
    form.AddCheck(kAbsoluteControl, u"Absolute", absolute != 0);
    if (!ui.RunSettings(form))
        return false;
    iconName = form.GetText(kIconControl, iconName);
    messageKey = form.GetInt(kKeyControl, messageKey);
    // Stores 1 for every nonzero answer, so the field leaves here as exactly 0 or 1.
    absolute = form.GetInt(kAbsoluteControl, absolute) != 0 ? 1 : 0;
    RefreshSummary();
    return true;
}

void qxEditCreateTextMessage::RefreshSummary()
{
    summaryLines.SetLine(0, FormatString("Icon: %s", iconName));
    summaryLines.SetLine(1, FormatString("Key: %d", messageKey));
    summaryLines.SetLine(2, FormatString("Absolute: %s", BoolText(absolute != 0)));
    SetGroupColours(qxNodeGroup::Action);
}

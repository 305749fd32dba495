// qxEditEntityCache: its two empty lines and its empty dialog.
#include "editor/nodes/qxEditEntityCache.h"

#include "editor/document/qxEditorUserInterface.h"
#include "editor/nodes/qxSettingsForm.h"

// Sets up a plain action node with two summary lines and runs a form without fields, so accepting
// it only calls the inherited RefreshSummary.
qxEditEntityCache::qxEditEntityCache(qxScriptServices* services)
    : qxEditPlainNodeOf(services, qxNodeGroup::Action, true)
{
    // Set in the body, after the base constructor, so this count stands.
    summaryLines.SetLineCount(2);
}

bool qxEditEntityCache::EditSettings(qxEditorUserInterface& ui)
{
    qxSettingsForm form(kDialog, u"Dialog", u"");
    if (!ui.RunSettings(form))
        return false;
    RefreshSummary();
    return true;
}

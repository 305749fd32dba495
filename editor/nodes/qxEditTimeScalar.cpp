// qxEditTimeScalar: its summary and its settings dialog.
#include "editor/nodes/qxEditTimeScalar.h"

#include "editor/document/qxEditorUserInterface.h"
#include "editor/nodes/qxSettingsForm.h"

#include "base/qxFormat.h"

// Edits the four values of a time-scale ramp and shows two of them, the scale and the wait. All
// four are written back together after the dialog is confirmed, and the summary is rebuilt from
// the stored values.
qxEditTimeScalar::qxEditTimeScalar(qxScriptServices* services) : qxEditNodeOf(services)
{
    summaryLines.SetLineCount(2);
    RegisterLinkList(kNormalLink, &targets);
    skipAcceptCheck = true;
    qxEditTimeScalar::RefreshSummary();
}

bool qxEditTimeScalar::EditSettings(qxEditorUserInterface& ui)
{
    qxSettingsForm form(kDialog, u"Time Scalar", u"");
    form.AddFloat(kFadeInControl, u"Fade in:", fadeIn);
    form.AddFloat(kWaitControl, u"Wait:", wait);
    form.AddFloat(kFadeOutControl, u"Fade out:", fadeOut);
    form.AddFloat(kScaleControl, u"Scalar", scale);
    if (!ui.RunSettings(form))
        return false;
    fadeIn = form.GetFloat(kFadeInControl, fadeIn);
    wait = form.GetFloat(kWaitControl, wait);
    fadeOut = form.GetFloat(kFadeOutControl, fadeOut);
    scale = form.GetFloat(kScaleControl, scale);
    RefreshSummary();
    return true;
}

void qxEditTimeScalar::RefreshSummary()
{
    summaryLines.SetLine(0, FormatString("Scalar = %.2f", scale));
    summaryLines.SetLine(1, FormatString("Wait = %.2f", wait));
    SetGroupColours(qxNodeGroup::Action);
}

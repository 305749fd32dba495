// qxEditScreenImage: its summary and its settings dialog.
#include "editor/nodes/qxEditScreenImage.h"

#include "editor/document/qxEditorUserInterface.h"
#include "editor/nodes/qxEditNodeRules.h"
#include "editor/nodes/qxSettingsForm.h"

#include "base/qxFormat.h"

// Edits a screen image's timings, colour, names and volume flag in one dialog, and shows the image
// name and wait on the diagram. EditSettings loads the fields into the form, stops without storing
// if the dialog is cancelled, and otherwise takes each one back under the same control id.
// RefreshSummary then rebuilds both lines from the stored values.
qxEditScreenImage::qxEditScreenImage(qxScriptServices* services) : qxEditNodeOf(services)
{
    summaryLines.SetLineCount(2);
    RegisterLinkList(kNormalLink, &targets);
    qxEditScreenImage::RefreshSummary();
}

bool qxEditScreenImage::EditSettings(qxEditorUserInterface& ui)
{
    // The order must stay red, green, blue, alpha, because the colour helpers match controls to
    // components by position.
    const int32_t controls[4] = {kRedControl, kGreenControl, kBlueControl, kAlphaControl};
    qxSettingsForm form(kDialog, u"Screen Image", u"");
    form.AddFloat(kFadeInControl, u"Fade in:", fadeIn);
    form.AddFloat(kWaitControl, u"Wait:", wait);
    form.AddFloat(kFadeOutControl, u"Fade out:", fadeOut);
    AddColourFields(form, controls, u"Color:", colour);
    form.AddText(kImageControl, u"Image", imageName, true);
    form.AddText(kShaderControl, u"Shader", shaderName, true);
    form.AddCheck(kLinkFxVolumeControl, u"Link FX Volume", linkFxVolume != 0);
    if (!ui.RunSettings(form))
        return false;
    fadeIn = form.GetFloat(kFadeInControl, fadeIn);
    wait = form.GetFloat(kWaitControl, wait);
    fadeOut = form.GetFloat(kFadeOutControl, fadeOut);
    TakeColourFields(form, controls, colour);
    imageName = form.GetText(kImageControl, imageName);
    shaderName = form.GetText(kShaderControl, shaderName);
    linkFxVolume = form.GetInt(kLinkFxVolumeControl, linkFxVolume) != 0 ? 1 : 0;
    RefreshSummary();
    return true;
}

void qxEditScreenImage::RefreshSummary()
{
    summaryLines.SetLine(0, FormatString("Image: %s", imageName));
    // Only the summary is cut to two decimals: a wait of 1.256 reads "Wait: 1.26" here while the
    // field keeps its full value.
    summaryLines.SetLine(1, FormatString("Wait: %.2f", wait));
    SetGroupColours(qxNodeGroup::Action);
}

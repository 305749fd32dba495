// qxEditHUDLink: its link rules, its summary and its settings dialog.
#include "editor/nodes/qxEditHUDLink.h"

#include "editor/document/qxEditorUserInterface.h"
#include "editor/nodes/qxEditNodeRules.h"
#include "editor/nodes/qxSettingsForm.h"

// Edits the slot, counting mode, colour and image of the link, and shows all but the colour on
// three summary lines. Slot and mode are indexes into their name tables, which serve both the form
// and the summary.
qxEditHUDLink::qxEditHUDLink(qxScriptServices* services) : qxEditNodeOf(services)
{
    summaryLines.SetLineCount(3);
    RegisterLinkList(kNormalLink, &targets);
    RegisterLinkList(kSubjectLink, &linkedTriggers);
    qxEditHUDLink::RefreshSummary();
}

bool qxEditHUDLink::CanStartLink(int32_t kind) const
{
    // Matches the two lists the constructor registers; Target and Alternate have none there.
    return kind == kNormalLink || kind == kSubjectLink;
}

bool qxEditHUDLink::EditSettings(qxEditorUserInterface& ui)
{
    // One array serves both AddColourFields and TakeColourFields, so each colour part is read from
    // the control that showed it.
    const int32_t colourControls[4] = {kRedControl, kGreenControl, kBlueControl, kAlphaControl};
    qxSettingsForm form(kDialog, u"HUD Link", u"");
    form.AddChoice(kSlotControl, u"", NameTexts(kSlotNames), hudSlot);
    form.AddChoice(kModeControl, u"", NameTexts(kModeNames), linkMode);
    AddColourFields(form, colourControls, u"Color:", colour);
    form.AddText(kImageControl, u"Image", imageName, true);
    if (!ui.RunSettings(form))
        return false;
    hudSlot = ChosenIndex(form, kSlotControl, kSlotNames, hudSlot);
    linkMode = ChosenIndex(form, kModeControl, kModeNames, linkMode);
    TakeColourFields(form, colourControls, colour);
    imageName = form.GetText(kImageControl, imageName);
    RefreshSummary();
    return true;
}

void qxEditHUDLink::RefreshSummary()
{
    summaryLines.SetLine(0, imageName);
    // Slot 2 reads "Map", and mode 2 on the next line "Inc/Max".
    summaryLines.SetLine(1, NameAt(kSlotNames, hudSlot));
    summaryLines.SetLine(2, NameAt(kModeNames, linkMode));
    SetGroupColours(qxNodeGroup::Action);
}

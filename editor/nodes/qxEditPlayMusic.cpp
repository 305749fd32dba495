// qxEditPlayMusic: its summary and its settings dialog.
#include "editor/nodes/qxEditPlayMusic.h"

#include "editor/document/qxEditorUserInterface.h"
#include "editor/nodes/qxSettingsForm.h"

#include <algorithm>
#include <cmath>

namespace
{

// Edits a music action's file name, volume and stop flag, and shows the name on the diagram. The
// dialog is filled from the runtime fields, which are written only after RunSettings returns true,
// so a cancelled dialog changes nothing. Volume travels through VolumeToPosition to a whole slider
// position, and back through kVolumePerStep.
constexpr int32_t kSliderMax = 100;
// The volume of one slider step.
constexpr float kVolumePerStep = 0.01f;

} // namespace

qxEditPlayMusic::qxEditPlayMusic(qxScriptServices* services) : qxEditNodeOf(services)
{
    summaryLines.SetLineCount(1);
    RegisterLinkList(kNormalLink, &targets);
    qxEditPlayMusic::RefreshSummary();
}

int32_t qxEditPlayMusic::VolumeToPosition(float volume)
{
    // Rounded: p x 0.01 x 100 falls just below p for many p, and truncation would show p - 1.
    const float position = std::round(volume * 100.0f);
    // Written as a negation so that a NaN volume also gives 0 and never reaches the integer cast.
    if (!(position > 0.0f))
        return 0;
    // Compared as a float before the cast, because converting a float too large for int32_t is
    // undefined.
    return position >= static_cast<float>(kSliderMax) ? kSliderMax : static_cast<int32_t>(position);
}

bool qxEditPlayMusic::EditSettings(qxEditorUserInterface& ui)
{
    const int32_t shown = VolumeToPosition(volume);
    qxSettingsForm form(kDialog, u"Play Music", u"");
    form.AddText(kNameControl, u"", musicName, true);
    form.AddSlider(kVolumeControl, u"", shown, 0, kSliderMax);
    form.AddCheck(kImmediateStopControl, u"Immediate Stop", immediateStop != 0);
    if (!ui.RunSettings(form))
        return false;
    musicName = form.GetText(kNameControl, musicName);
    const int32_t moved = std::clamp(form.GetInt(kVolumeControl, shown), 0, kSliderMax);
    // A volume of 1.5 is shown as 100; left there, it stays 1.5 instead of dropping to 1.
    if (moved != shown)
        volume = static_cast<float>(moved) * kVolumePerStep;
    immediateStop = form.GetInt(kImmediateStopControl, immediateStop) != 0 ? 1 : 0;
    RefreshSummary();
    return true;
}

void qxEditPlayMusic::RefreshSummary()
{
    summaryLines.SetLine(0, musicName);
    SetGroupColours(qxNodeGroup::Action);
}

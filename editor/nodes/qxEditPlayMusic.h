// qxEditPlayMusic: the node of the streamed music (qxPlayMusic): an action that shows the music file's name, with
// Normal links into the runtime targets.
#pragma once

#include "editor/nodes/qxEditNodeOf.h"

#include "script/actions/qxPlayMusic.h"

class qxEditPlayMusic : public qxEditNodeOf<qxPlayMusic>
{
  public:
    static constexpr int32_t kDialog = 287;
    static constexpr int32_t kNameControl = 1097;
    static constexpr int32_t kVolumeControl = 1113;
    static constexpr int32_t kImmediateStopControl = 1033;

    explicit qxEditPlayMusic(qxScriptServices* services = nullptr);

    // The slider's position for a volume: volume x 100 to the nearest, held to the slider's 0..100.
    static int32_t VolumeToPosition(float volume);

    void GetClassName(qxString& name) const override { name = u"qxEditPlayMusic"; }
    // The volume on a 0..100 slider. Only a moved slider stores its position x 0.01: confirming unchanged keeps
    // the volume exactly, whatever it was (above 1, or between two positions).
    bool EditSettings(qxEditorUserInterface& ui) override;
    // The music file's name, unchanged.
    void RefreshSummary() override;
    // "Immediate Stop" edits the music's own flag, which the script file does not carry: it is 0 again after
    // every save and read (a run included).
};

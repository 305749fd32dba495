// qxEditControlItem: the node of the car control (qxControlItem): an action that shows which control it switches
// and how. Normal links go into the runtime targets, Subject links name the triggers asked for the cars, in the
// order made, and one Target link names the trigger whose entity the drivers aim at. Its links skip the targets'
// consent.
#pragma once

#include "editor/nodes/qxEditNodeOf.h"

#include "script/actions/qxControlItem.h"

class qxEditControlItem : public qxEditNodeOf<qxControlItem>
{
  public:
    static constexpr int32_t kDialog = 172;
    static constexpr int32_t kControlControl = 1083;
    static constexpr int32_t kSwitchControl = 1084;

    static constexpr const char16_t* kControlNames[] = {u"Boost", u"Special", u"Weapon", u"Horn"};
    static constexpr const char16_t* kSwitchNames[] = {u"Stop", u"Start"};

    explicit qxEditControlItem(qxScriptServices* services = nullptr);

    void GetClassName(qxString& name) const override { name = u"qxEditControlItem"; }
    // Normal and Subject always; Target only while no aim is linked; Alternate never.
    bool CanStartLink(int32_t kind) const override;
    // Both chosen from their names; the last-only flag has no control and is kept.
    bool EditSettings(qxEditorUserInterface& ui) override;
    // The control's name and the switch's name (empty for a value that names none).
    void RefreshSummary() override;
};

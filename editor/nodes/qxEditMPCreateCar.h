// qxEditMPCreateCar: the node of a multiplayer team (qxMPCreateCar): an action that shows whether its spawn points
// are taken at random, with Normal links into the runtime targets and Subject links into its spawn locations.
#pragma once

#include "editor/nodes/qxEditCarFields.h"
#include "editor/nodes/qxEditNodeOf.h"

#include "script/multiplayer/qxMPCreateCar.h"

class qxEditMPCreateCar : public qxEditNodeOf<qxMPCreateCar>
{
  public:
    // The car fields' controls are qxCarFieldControls'.
    static constexpr int32_t kDialog = 290;
    static constexpr int32_t kRandomLocationsControl = 1039;

    explicit qxEditMPCreateCar(qxScriptServices* services = nullptr);

    void GetClassName(qxString& name) const override { name = u"qxEditMPCreateCar"; }
    bool CanStartLink(int32_t kind) const override;
    // Only the forward velocity (z) is shown and stored: x and y of a loaded script are kept.
    bool EditSettings(qxEditorUserInterface& ui) override;
    // "RandomLocations = %s".
    void RefreshSummary() override;
};

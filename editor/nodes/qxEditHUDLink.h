// qxEditHUDLink: the node of the HUD link (qxHUDLink): an action that shows its image, its screen slot and its
// counting mode. It starts Normal links into the runtime targets and Subject links into the triggers whose
// information it shows; the pose the game sends is not its concern.
#pragma once

#include "editor/nodes/qxEditNodeOf.h"

#include "script/actions/qxHUDLink.h"

class qxEditHUDLink : public qxEditNodeOf<qxHUDLink>
{
  public:
    static constexpr int32_t kDialog = 242;
    static constexpr int32_t kSlotControl = 1033;
    static constexpr int32_t kModeControl = 1101;
    static constexpr int32_t kRedControl = 1103;
    static constexpr int32_t kGreenControl = 1104;
    static constexpr int32_t kBlueControl = 1105;
    static constexpr int32_t kAlphaControl = 1106;
    static constexpr int32_t kImageControl = 1111;

    // The names of the slots and modes, in the order of the numbers the file stores.
    static constexpr const char16_t* kSlotNames[] = {u"Space 1", u"Space 2", u"Map", u"Weapon", u"Arrow"};
    static constexpr const char16_t* kModeNames[] = {u"Increment", u"Decrement", u"Inc/Max"};

    explicit qxEditHUDLink(qxScriptServices* services = nullptr);

    void GetClassName(qxString& name) const override { name = u"qxEditHUDLink"; }
    bool CanStartLink(int32_t kind) const override;
    // The slot and mode are chosen from their lists; a stored number that names no entry is kept unless another
    // is chosen. The colour is shown on 0..255.
    bool EditSettings(qxEditorUserInterface& ui) override;
    // The image; the slot's name; the mode's name (empty for a number that names none, as a loaded negative slot).
    void RefreshSummary() override;
};

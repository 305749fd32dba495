// qxEditScreenImage: the node of the full-screen image (qxScreenImage): an action that shows its image and how
// long it stays, with Normal links into the runtime targets.
#pragma once

#include "editor/nodes/qxEditNodeOf.h"

#include "script/actions/qxScreenImage.h"

class qxEditScreenImage : public qxEditNodeOf<qxScreenImage>
{
  public:
    static constexpr int32_t kDialog = 235;
    static constexpr int32_t kFadeInControl = 1100;
    static constexpr int32_t kWaitControl = 1101;
    static constexpr int32_t kFadeOutControl = 1102;
    static constexpr int32_t kRedControl = 1103;
    static constexpr int32_t kGreenControl = 1104;
    static constexpr int32_t kBlueControl = 1105;
    static constexpr int32_t kAlphaControl = 1106;
    static constexpr int32_t kImageControl = 1111;
    static constexpr int32_t kShaderControl = 1112;
    static constexpr int32_t kLinkFxVolumeControl = 1033;

    explicit qxEditScreenImage(qxScriptServices* services = nullptr);

    void GetClassName(qxString& name) const override { name = u"qxEditScreenImage"; }
    bool EditSettings(qxEditorUserInterface& ui) override;
    // "Image: %s", "Wait: %.2f".
    void RefreshSummary() override;
};

// qxCutSceneBars: draws letterbox bars with the game's current message as a subtitle, from a trigger until the
// next reset.
#pragma once

#include "base/qxString.h"
#include "script/machinery/qxTrigger.h"

#include <cstdint>
#include <functional>
#include <vector>

struct qxRenderPayload;

class qxCutSceneBars : public qxTrigger
{
    QX_DECLARE_CLASS(qxCutSceneBars)
    QX_DECLARE_MESSAGE_MAP(qxCutSceneBars, qxTrigger)

  public:
    // The overlay's render pass and its layout on the 800 x 600 virtual screen.
    static constexpr int32_t kRenderPass = 30;
    static constexpr float kScreenWidth = 800.0f;
    static constexpr float kScreenHeight = 600.0f;
    static constexpr float kBarHeight = 100.0f;
    static constexpr float kSubtitleWidth = 770.0f;
    static constexpr float kSubtitleX = 15.0f;
    static constexpr float kSubtitleY = 533.33f;
    static constexpr float kLineHeight = 32.0f;

    explicit qxCutSceneBars(qxScriptServices* services = nullptr);

    // While enabled: mirrors, shows the bars and fires the targets.
    virtual void Trigger(int32_t sender);
    virtual void Reset() { barsOn = 0; }
    // The bars and the subtitle, in the overlay pass while shown.
    virtual void Render(int32_t pass);

    // The subtitle's lines: each the longest run of whole words (cut at spaces) no wider than the limit,
    // trimmed of blanks; a first word wider than the limit takes the whole rest of the text as one line.
    static std::vector<qxString> WrapSubtitle(const qxString& text, const std::function<float(const qxString&)>& width,
                                              float limit = kSubtitleWidth);

    // Not saved.
    uint8_t barsOn = 0;

  private:
    void OnTrigger(const qxTriggerMessage* message, const qxMessageContext&);
    void OnReset();
    void OnRender(const qxRenderPayload& render, const qxMessageContext&);
};

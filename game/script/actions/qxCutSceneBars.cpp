// qxCutSceneBars: the letterbox bars and the subtitle's word wrap.
#include "script/actions/qxCutSceneBars.h"

#include "core/qxEngine.h"
#include "core/qxFont.h"
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "core/qxSpriteBatch.h"
#include "script/machinery/qxScriptMessages.h"
#include "script/machinery/qxScriptServices.h"
#include "script/machinery/qxScriptSession.h"

// Draws two black bars and, over the lower one, the session's shown message broken into lines. A
// trigger sets barsOn and gives the session this action's handle; from then on each render message
// for the overlay pass draws, until a reset clears the flag. The message and its font are fetched
// and wrapped again at every draw, so the subtitle follows the session with no copy kept here.
qxCutSceneBars::qxCutSceneBars(qxScriptServices* services) : qxTrigger(services)
{
    QX_ON_MESSAGE(OnTrigger);
    QX_REGISTER_MESSAGE(qxTriggerReset::kMessageId, OnReset);
    QX_REGISTER_MESSAGE(qxRender, OnRender);
}

std::vector<qxString> qxCutSceneBars::WrapSubtitle(const qxString& text,
                                                   const std::function<float(const qxString&)>& width, float limit)
{
    std::vector<qxString> lines;
    const int32_t length = text.Length();
    int32_t start = 0;
    while (start < length)
    {
        // The longest run of whole words that fits; widths only grow as words are added.
        int32_t fit = -1;
        for (int32_t end = start + 1; end <= length; ++end)
        {
            // Only a space or the end of the text can close a run, so no word is cut in the
            // middle.
            if (end < length && text[end] != u' ')
                continue;
            // Written as a negated comparison, so that a width that is not a number also counts as
            // too wide.
            if (!(width(text.Substring({start, end - start})) <= limit))
                break;
            fit = end;
        }
        if (fit < 0)
            fit = length;
        const qxString line = text.Substring({start, fit - start}).Trim();
        if (!line.IsEmpty())
            lines.push_back(line);
        // Steps over the space at the cut: if only "one two" of "one two three" fits, fit is 7 and
        // the next line starts at 8. When fit is the whole length, this ends the loop.
        start = fit + 1;
    }
    return lines;
}

void qxCutSceneBars::Trigger(int32_t sender)
{
    if (!IsEnabled())
        return;
    Mirror(sender);
    barsOn = 1;
    if (const qxScriptStage* const stage = GetScriptStage(GetServices()))
        stage->session->SetSubtitleBars(GetHandle());
    Fire();
}

void qxCutSceneBars::Render(int32_t pass)
{
    if (pass != kRenderPass || barsOn == 0)
        return;
    const qxScriptStage* const stage = GetScriptStage(GetServices());
    qxSpriteBatch* const batch = stage != nullptr ? stage->engine->GetSpriteBatch() : nullptr;
    if (batch == nullptr)
        return;
    batch->SetVirtualResolution(kScreenWidth, kScreenHeight);
    const qxColor black(0.0f, 0.0f, 0.0f, 1.0f);
    batch->FillRect({0.0f, 0.0f, kScreenWidth, kBarHeight}, black, batch->GetAlphaShader());
    // The lower bar covers y 500 to 600 of the virtual screen.
    batch->FillRect({0.0f, kScreenHeight - kBarHeight, kScreenWidth, kScreenHeight}, black, batch->GetAlphaShader());
    const qxString* const message = stage->session->GetShownMessage();
    qxFont* const font = stage->session->GetFont(qxScriptFont::Subtitle);
    if (message != nullptr && font != nullptr)
    {
        const std::vector<qxString> lines =
            WrapSubtitle(*message, [font](const qxString& part) { return font->GetTextWidth(part); });
        for (size_t i = 0; i < lines.size(); ++i)
        {
            // The first line is at y 533.33 and the second at 565.33.
            const float y = kSubtitleY + kLineHeight * static_cast<float>(i);
            batch->DrawText(lines[i], font, {kSubtitleX, y}, qxColor(1.0f, 1.0f, 1.0f, 1.0f), batch->GetAlphaShader(),
                            true);
        }
    }
    // Undoes the virtual resolution set above; a return added between the two calls would leave it
    // on for later drawing.
    batch->ResetVirtualResolution();
}

void qxCutSceneBars::OnTrigger(const qxTriggerMessage* message, const qxMessageContext&)
{
    Trigger(TriggerSender(message));
}

void qxCutSceneBars::OnReset()
{
    Reset();
}

void qxCutSceneBars::OnRender(const qxRenderPayload& render, const qxMessageContext&)
{
    Render(render.pass);
}

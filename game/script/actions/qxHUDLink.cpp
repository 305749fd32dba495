// qxHUDLink: its saved fields, in file order, ahead of the qxTrigger part; the HUD texts and the map blips.
#include "script/actions/qxHUDLink.h"

#include "core/qxEngine.h"
#include "core/qxEntityManager.h"
#include "core/qxFont.h"
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "core/qxSpriteBatch.h"
#include "core/qxTexture.h"
#include "core/qxVideoDevice.h"
#include "effects/qxTargetMessage.h"
#include "render/qxShader.h"
#include "script/machinery/qxDumpFields.h"
#include "script/machinery/qxScriptMessages.h"
#include "script/machinery/qxScriptServices.h"
#include "script/machinery/qxScriptSession.h"
#include "world/qxWorld.h"

#include <algorithm>

// Draws, in one render pass, either texts fetched from other triggers or a sprite on the mini-map
// for the entities they report. Trigger sets shown, loads the texture and may extend
// shownTriggers; Render draws nothing until then and picks the routine by hudSlot. Texts and
// targets are asked for anew on every drawn pass, so the display follows its sources without
// another firing. A reset clears only shown, so the listed senders survive it.
void qxHUDLink::Transfer(qxDumpFields& fields)
{
    fields.String(imageName);
    fields.Color(colour);
    fields.Int(hudSlot);
    fields.Int(linkMode);
    fields.RefList(linkedTriggers);
    if (fields.IsReading())
    {
        // A value of 7 in the file becomes 2 and shows blips.
        hudSlot %= kHudSlots;
        linkMode %= kLinkModes;
        // Drawing reads only shownTriggers; linkedTriggers then just decides whether Trigger may
        // add senders.
        shownTriggers = linkedTriggers;
    }
    qxTrigger::Transfer(fields);
}

qxHUDLink::qxHUDLink(qxScriptServices* services) : qxTrigger(services)
{
    QX_ON_MESSAGE(OnTrigger);
    QX_REGISTER_MESSAGE(qxTriggerReset::kMessageId, OnReset);
    QX_REGISTER_MESSAGE(qxRender, OnRender);
}

// Defined here because deleting through the unique_ptr needs the full qxTexture type, which the
// header only declares.
qxHUDLink::~qxHUDLink() = default;

void qxHUDLink::Trigger(int32_t sender)
{
    if (!IsEnabled())
        return;
    Mirror(sender);
    shown = 1;
    // Dropped first, so that an empty name or an absent stage leaves no earlier texture behind;
    // RenderBlips then draws nothing.
    m_texture.reset();
    const qxScriptStage* const stage = GetScriptStage(GetServices());
    if (stage != nullptr && !imageName.IsEmpty())
        m_texture.reset(stage->city->GetDevice().GetTexture(imageName));
    // Listing a sender again would draw its text twice over and grow the list with every firing.
    if (linkedTriggers.empty() && std::find(shownTriggers.begin(), shownTriggers.end(), sender) == shownTriggers.end())
        shownTriggers.push_back(sender);
    Fire();
}

void qxHUDLink::Render(int32_t pass)
{
    if (pass != kRenderPass || shown == 0)
        return;
    // RenderTexts uses hudSlot as an index into the two entries of kTextY, so no other slot may
    // reach it.
    if (hudSlot == 0 || hudSlot == 1)
        RenderTexts();
    else if (hudSlot == 2)
        RenderBlips();
}

void qxHUDLink::RenderTexts()
{
    const qxScriptStage* const stage = GetScriptStage(GetServices());
    qxEntityManager* const manager = GetManager();
    qxSpriteBatch* const batch = stage != nullptr ? stage->engine->GetSpriteBatch() : nullptr;
    qxFont* const font = stage != nullptr ? stage->session->GetFont(qxScriptFont::Hud) : nullptr;
    if (batch == nullptr || font == nullptr || manager == nullptr)
        return;
    batch->SetVirtualResolution(800.0f, 600.0f);
    for (size_t i = 0; i < shownTriggers.size(); ++i)
    {
        // Looked up on each draw, since a listed trigger may be gone by now; it is skipped but
        // stays listed.
        qxMessageReceiver* const trigger = manager->FindObjectByHandle(shownTriggers[i]);
        qxTriggerText text(linkMode);
        if (trigger == nullptr ||
            trigger->Handle(qxTriggerText::kMessageId, &text, static_cast<int32_t>(sizeof text), 0) == 0)
            continue;
        const float width = font->GetTextWidth(text.text);
        // The x offset counts from the right edge: a text 120 wide gets -130, so it ends 10 short
        // of the edge.
        batch->DrawTextAligned(text.text, font, 0, {-width - kRightMargin, kTextY[hudSlot]}, qxAnchorRight,
                               qxColor(1.0f, 1.0f, 1.0f, 1.0f), batch->GetAlphaShader(), true);
    }
    batch->ResetVirtualResolution();
}

void qxHUDLink::RenderBlips()
{
    const qxScriptStage* const stage = GetScriptStage(GetServices());
    qxEntityManager* const manager = GetManager();
    qxScriptSession* const session = stage != nullptr ? stage->session : nullptr;
    qxSpriteBatch* const batch = stage != nullptr ? stage->engine->GetSpriteBatch() : nullptr;
    // These checks come before the virtual resolution is set, so no early return can leave it set.
    if (m_texture == nullptr || session == nullptr || !session->HasGame() || batch == nullptr || manager == nullptr)
        return;
    batch->SetVirtualResolution(800.0f, 600.0f);
    const qxIntPoint size = m_texture->GetImageSize();
    const qxRect whole(0.0f, 0.0f, static_cast<float>(size.x), static_cast<float>(size.y));
    for (const int32_t entity : CollectReportedTargets(*manager, shownTriggers))
    {
        qxTargetMessage target;
        // An entity that doesn't answer or has zero health gets no blip; a qxEntityDetector
        // answers with health 1 and so passes.
        if (SendTargetMessage(manager, entity, target, 0) == 0 || target.health == 0.0f)
            continue;
        const qxPoint at = session->ProjectToRadar(target.position);
        qxShader* const mapShader = session->GetMapShader();
        // The centre anchors put the middle of the image, not its corner, on the projected point.
        batch->DrawSpriteAligned(m_texture.get(), whole, qxAnchorVCentre | qxAnchorHCentre, at, 0, colour,
                                 mapShader != nullptr ? mapShader : batch->GetAlphaShader());
    }
    batch->ResetVirtualResolution();
}

void qxHUDLink::OnTrigger(const qxTriggerMessage* message, const qxMessageContext&)
{
    Trigger(TriggerSender(message));
}

void qxHUDLink::OnReset()
{
    Reset();
}

void qxHUDLink::OnRender(const qxRenderPayload& render, const qxMessageContext&)
{
    Render(render.pass);
}

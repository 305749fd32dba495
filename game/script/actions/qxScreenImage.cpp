// qxScreenImage: its saved fields, in file order, ahead of the qxTrigger part; the fade's timeline, the effects
// ducking and the drawing.
#include "script/actions/qxScreenImage.h"

#include "audio/qxVolumeGroup.h"
#include "core/qxEngine.h"
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "core/qxSpriteBatch.h"
#include "core/qxTexture.h"
#include "core/qxVideoDevice.h"
#include "render/qxShader.h"
#include "render/qxShaderParams.h"
#include "script/actions/qxFadeTimeline.h"
#include "script/machinery/qxDumpFields.h"
#include "script/machinery/qxScriptMessages.h"
#include "script/machinery/qxScriptServices.h"
#include "world/qxWorld.h"

// Runs a full-screen fade from one clock, elapsed. Trigger sets it to 0 and loads the image and
// shader, Update advances it and fires the targets when fade-in and wait are over, and Render
// draws with the opacity for that moment. Once elapsed reaches the total, Update frees the
// resources. m_ducking marks that the effects volume was lowered, so that RestoreEffects puts it
// back once, whichever path ends the fade.
void qxScreenImage::Transfer(qxDumpFields& fields)
{
    fields.Float(fadeIn);
    fields.Float(wait);
    fields.Float(fadeOut);
    fields.Color(colour);
    fields.String(imageName);
    fields.String(shaderName);
    // Files of version 1 alone lack these; every later version has them.
    if (fields.GetVersion() != 1 || !fields.IsReading())
    {
        fields.Bytes(reservedBytes);
        fields.Int(reservedA);
        fields.Int(reservedB);
    }
    if (fields.Has(14))
        fields.Byte(linkFxVolume);
    // Needs the three durations read above. It starts a loaded object as finished, so Update fires
    // nothing until a trigger sets the clock to 0.
    if (fields.IsReading())
        elapsed = GetTotal();
    qxTrigger::Transfer(fields);
}

qxScreenImage::qxScreenImage(qxScriptServices* services) : qxTrigger(services)
{
    QX_ON_MESSAGE(OnTrigger);
    QX_REGISTER_MESSAGE(qxUpdate, OnUpdate);
    QX_REGISTER_MESSAGE(qxTriggerReset::kMessageId, OnReset);
    QX_REGISTER_MESSAGE(qxRender, OnRender);
}

qxScreenImage::~qxScreenImage()
{
    RestoreEffects();
}

std::optional<float> qxScreenImage::Opacity(float time) const
{
    return FadeFactor(time, fadeIn, wait, fadeOut);
}

void qxScreenImage::ReleaseResources()
{
    m_shader.reset();
    m_texture.reset();
}

void qxScreenImage::RestoreEffects()
{
    // Update calls this on every step after the end; without the test it would keep overwriting
    // the effects volume.
    if (m_ducking == 0)
        return;
    m_ducking = 0;
    if (qxAudioDevice* const audio = GetScriptAudio(GetServices()))
        audio->Volumes().effects.SetVolume(GetEffectsSetting(GetServices()));
}

void qxScreenImage::Trigger(int32_t sender)
{
    if (!IsEnabled())
        return;
    Mirror(sender);
    ReleaseResources();
    if (const qxScriptStage* const stage = GetScriptStage(GetServices()))
    {
        qxVideoDevice& video = stage->city->GetDevice();
        // Without an image name the texture stays null and Render fills the screen with the colour
        // instead.
        if (!imageName.IsEmpty())
            m_texture.reset(video.GetTexture(imageName));
        m_shader.reset(video.LoadShader(shaderName));
        auto* const drawer = dynamic_cast<qxShaderParams*>(stage->engine->GetSpriteBatch());
        if (m_shader != nullptr && drawer != nullptr)
            m_shader->SetParent(drawer);
    }
    // A trigger during a running fade starts it over. The targets are not fired here but by
    // Update, at the end of the wait.
    elapsed = 0.0f;
}

void qxScreenImage::Update(float seconds)
{
    // Not below the total (a total that is not a number included): finished.
    if (!(elapsed < GetTotal()))
    {
        ReleaseResources();
        RestoreEffects();
        return;
    }
    const float hold = fadeIn + wait;
    if (elapsed < hold)
    {
        elapsed += seconds;
        // True on one step per run. With fadeIn 1 and wait 2, a step of 0.1 from 2.95 gives 3.05
        // and fires; the next step takes the other branch.
        if (elapsed >= hold)
            Fire();
    }
    else
    {
        elapsed += seconds;
    }
    if (linkFxVolume == 0)
        return;
    if (const std::optional<float> k = Opacity(elapsed))
    {
        // The more opaque the image, the quieter the effects: a factor of 0.25 with a setting of
        // 0.8 gives 0.6.
        if (qxAudioDevice* const audio = GetScriptAudio(GetServices()))
            audio->Volumes().effects.SetVolume((1.0f - *k) * GetEffectsSetting(GetServices()));
        m_ducking = 1;
    }
    else
    {
        // The last fade-out step leaves the factor above 0: the effects come back whole.
        RestoreEffects();
    }
}

void qxScreenImage::Reset()
{
    const float hold = fadeIn + wait;
    // Cuts the fade-in or wait short by moving the clock to just before its end, so the targets
    // still fire from Update and the fade-out follows. A reset during the fade-out or after it
    // changes nothing.
    if (elapsed < hold)
        elapsed = hold - kResetLead;
}

void qxScreenImage::Render(int32_t pass)
{
    // The message comes with a pass number; drawing in one pass alone keeps the translucent image
    // from being blended repeatedly.
    if (pass != kRenderPass)
        return;
    const std::optional<float> k = Opacity(elapsed);
    const qxScriptStage* const stage = GetScriptStage(GetServices());
    qxSpriteBatch* const batch = stage != nullptr ? stage->engine->GetSpriteBatch() : nullptr;
    if (!k || batch == nullptr)
        return;
    qxColor tint = colour;
    // The fade scales the colour's own alpha: 0.5 at a factor of 0.5 draws at 0.25.
    tint.a *= *k;
    qxShader* const shader = m_shader != nullptr ? m_shader.get() : batch->GetAlphaShader();
    const qxIntPoint screen = stage->city->GetDevice().GetBackBufferSize();
    const auto width = static_cast<float>(screen.x);
    const auto height = static_cast<float>(screen.y);
    if (m_texture == nullptr)
    {
        batch->FillRect({0.0f, 0.0f, width, height}, tint, shader);
        return;
    }
    const qxIntPoint size = m_texture->GetImageSize();
    const auto w = static_cast<float>(size.x);
    const auto h = static_cast<float>(size.y);
    // Image sizes are in layout units: one of kLayoutWidth by kLayoutHeight fills the screen at
    // any resolution, and a smaller one covers the same share of it from the top left corner.
    batch->DrawSpriteStretched(m_texture.get(), {0.0f, 0.0f, w, h},
                               {0.0f, 0.0f, w * width / kLayoutWidth, h * height / kLayoutHeight}, tint, shader);
}

void qxScreenImage::OnDestroy()
{
    RestoreEffects();
    ReleaseResources();
    qxTrigger::OnDestroy();
}

void qxScreenImage::OnTrigger(const qxTriggerMessage* message, const qxMessageContext&)
{
    Trigger(TriggerSender(message));
}

void qxScreenImage::OnUpdate(const qxStepPayload& step, const qxMessageContext&)
{
    Update(step.seconds);
}

void qxScreenImage::OnReset()
{
    Reset();
}

void qxScreenImage::OnRender(const qxRenderPayload& render, const qxMessageContext&)
{
    Render(render.pass);
}

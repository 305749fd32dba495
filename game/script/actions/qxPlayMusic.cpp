// qxPlayMusic: its saved fields, in file order, ahead of the qxTrigger part; the music's start, placement and
// fade-out.
#include "script/actions/qxPlayMusic.h"

#include "audio/qxSoundInstance.h"
#include "audio/qxVolumeGroup.h"
#include "characters/qxPlayer.h"
#include "core/qxAudioDevice.h"
#include "core/qxEntityManager.h"
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "script/machinery/qxDumpFields.h"
#include "script/machinery/qxScriptMessages.h"
#include "script/machinery/qxScriptServices.h"
#include "script/machinery/qxScriptSession.h"

// Runs at most one music stream, steered by two fields: m_music says that a stream exists, active
// that it is still wanted. Trigger sets both, Update places the stream on each step while active
// is set and fades it once Reset has cleared active, and ReleaseMusic ends it. A new stream starts
// only when both are clear.
void qxPlayMusic::Transfer(qxDumpFields& fields)
{
    fields.String(musicName);
    fields.Float(volume);
    qxTrigger::Transfer(fields);
}

qxPlayMusic::qxPlayMusic(qxScriptServices* services) : qxTrigger(services)
{
    QX_ON_MESSAGE(OnTrigger);
    QX_REGISTER_MESSAGE(qxUpdate, OnUpdate);
    QX_REGISTER_MESSAGE(qxTriggerReset::kMessageId, OnReset);
}

qxPlayMusic::~qxPlayMusic()
{
    ReleaseMusic();
}

// The members are cleared as the voice goes back to the device that made it, so a repeated call,
// such as the destructor's after OnDestroy, does nothing.
void qxPlayMusic::ReleaseMusic()
{
    qxSoundInstance* const music = m_music;
    m_music = nullptr;
    if (music != nullptr && m_device != nullptr)
        m_device->ReleaseVoice(music);
    m_device = nullptr;
}

void qxPlayMusic::Trigger(int32_t sender)
{
    if (!IsEnabled())
        return;
    Mirror(sender);
    // A stream still fading out is the one this action has: a new one would leave it playing for ever.
    qxAudioDevice* const audio = GetScriptAudio(GetServices());
    if (active == 0 && m_music == nullptr && audio != nullptr)
    {
        m_music = audio->CreateSound(musicName, false, true, false);
        if (m_music != nullptr)
        {
            m_device = audio;
            audio->Volumes().music.AddChild(m_music);
            placement = kNotPlaced;
            m_music->Play(true);
            // Kept because Place asks this trigger again on each step, which lets the music follow
            // a changing report.
            sourceTrigger = sender;
            active = 1;
        }
    }
    // Reached with or without a new stream: a missing audio device or file does not hold up the
    // targets.
    Fire();
}

void qxPlayMusic::Place()
{
    qxEntityManager* const manager = GetManager();
    qxGetTriggerTarget reported;
    if (manager != nullptr && sourceTrigger != 0)
        manager->SendGetTriggerTarget(sourceTrigger, &reported, 0);
    placement = kPlaced2D;
    // A non-empty list also proves that manager is not null, which the SendOrientation call below
    // relies on.
    if (!reported.handles.empty())
    {
        const int32_t entity = reported.handles.back();
        const qxScriptStage* const stage = GetScriptStage(GetServices());
        const qxPlayer* const player = stage != nullptr ? stage->session->GetLocalPlayer() : nullptr;
        // The player's body is the car while driving and the character on foot, so getting in or
        // out can switch the placement on the next step.
        const bool ownBody = player != nullptr && ((player->inCar != 0 && entity == player->carHandle) ||
                                                   (player->inCar == 0 && entity == player->characterHandle));
        qxOrientation where;
        // An entity that gives no orientation leaves the placement at 2-D.
        if (!ownBody && manager->SendOrientation(entity, &where, 0) != 0)
        {
            placement = kPlaced3D;
            m_music->Enable3D();
            m_music->SetVolume(volume * kVolume3D);
            m_music->Set3DDistances(kNearDistance, kFarDistance);
            m_music->Set3DPosition(where.position);
        }
    }
    if (placement == kPlaced2D)
    {
        m_music->Disable3D();
        m_music->SetVolume(volume);
    }
}

// The fade takes volume * seconds off per step. With volume 0.8 and steps of 0.1 s each step takes
// 0.08, so 2-D music fades in about one second and 3-D music, which starts from 0.4, in about
// half.
void qxPlayMusic::Update(float seconds)
{
    if (m_music == nullptr)
        return;
    if (active != 0)
    {
        Place();
        return;
    }
    // A volume of 0 or below (or not a number) from the file would never fade out: the stream stops at once.
    const float left = m_music->GetVolume() - volume * seconds;
    if (!(volume > 0.0f) || !(left > 0.0f))
        ReleaseMusic();
    else
        m_music->SetVolume(left);
}

void qxPlayMusic::Reset()
{
    active = 0;
    if (immediateStop != 0)
        ReleaseMusic();
}

void qxPlayMusic::OnDestroy()
{
    active = 0;
    ReleaseMusic();
    qxTrigger::OnDestroy();
}

void qxPlayMusic::OnTrigger(const qxTriggerMessage* message, const qxMessageContext&)
{
    Trigger(TriggerSender(message));
}

void qxPlayMusic::OnUpdate(const qxStepPayload& step, const qxMessageContext&)
{
    Update(step.seconds);
}

void qxPlayMusic::OnReset()
{
    Reset();
}

// qxCreateSound: its saved fields, in file order, ahead of the qxTrigger part; picking, placing and playing the
// sound, and handing its loop over.
#include "script/actions/qxCreateSound.h"

#include "audio/qxSoundInstance.h"
#include "audio/qxVolumeGroup.h"
#include "base/qxFileSystem.h"
#include "base/qxLog.h"
#include "base/qxMatrix.h"
#include "base/qxRandom.h"
#include "core/qxAudioDevice.h"
#include "core/qxEntityManager.h"
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "script/machinery/qxDumpFields.h"
#include "script/machinery/qxScriptMessages.h"
#include "script/machinery/qxScriptServices.h"
#include "world/qxAtomicFile.h"

#include <vector>

// Each firing lists the files that match the name, plays one of them at the anchor's position and
// keeps hold of the voice only when it loops. The held voice and the device that made it are set
// together and cleared together. The voice leaves either through ReleaseLoop, which gives it back
// to that device, or through OnGetSound, which hands it to the asker. While a loop is held, the
// update message moves it along with the anchor's entity.
void qxCreateSound::Transfer(qxDumpFields& fields)
{
    fields.Ref(anchorTrigger);
    fields.String(soundName);
    fields.Byte(spatial);
    fields.Vector3(offset);
    fields.Float(minDistance);
    fields.Float(maxDistance);
    fields.Byte(looped);
    // Without this field specialVolume keeps the value it had, 0 for a new action, and the
    // qxTrigger part follows directly.
    if (fields.Has(21))
        fields.Byte(specialVolume);
    qxTrigger::Transfer(fields);
}

qxCreateSound::qxCreateSound(qxScriptServices* services) : qxTrigger(services)
{
    QX_ON_MESSAGE(OnTrigger);
    QX_REGISTER_MESSAGE(qxUpdate, OnUpdate);
    QX_ON_MESSAGE(OnGetSound);
}

qxCreateSound::~qxCreateSound()
{
    // Covers an action deleted without OnDestroy; after OnDestroy there is no loop left and this
    // does nothing.
    ReleaseLoop();
}

void qxCreateSound::ReleaseLoop()
{
    qxSoundInstance* const loop = m_loop;
    m_loop = nullptr;
    if (loop != nullptr && m_loopDevice != nullptr)
        m_loopDevice->ReleaseVoice(loop);
    m_loopDevice = nullptr;
}

bool qxCreateSound::AnchorPosition(qxVector3& position) const
{
    // Set first, so that every early return below leaves the bare offset as the position.
    position = offset;
    qxEntityManager* const manager = GetManager();
    if (anchorTrigger == 0 || manager == nullptr)
        return false;
    qxGetTriggerTarget reported;
    manager->SendGetTriggerTarget(anchorTrigger, &reported, 0);
    if (reported.handles.empty())
        return false;
    qxOrientation where;
    if (manager->SendOrientation(reported.handles.back(), &where, 0) == 0)
        return false;
    // The offset turns with the entity before it is added: an unrotated entity at (100, 0, 0) with
    // offset (0, 5, 0) gives (100, 5, 0).
    position = where.position + offset.TransformPoint(where.rotation.ToMatrix());
    return true;
}

void qxCreateSound::Trigger(int32_t sender)
{
    if (!IsEnabled())
        return;
    Mirror(sender);
    qxAudioDevice* const audio = GetScriptAudio(GetServices());
    // The name comes from the script: a pattern that could leave the sounds folder plays nothing.
    std::vector<qxString> files;
    if (soundName.IsEmpty())
    {
    }
    else if (!IsPlainRelativePath(soundName))
    {
        if (m_patternRefused == 0)
            LogPrint("qxCreateSound: \"%s\" is not a sound name of the Audio folder", soundName);
        m_patternRefused = 1;
    }
    else
    {
        ListFiles(files, u"Audio\\" + soundName, true, false);
    }
    // With no device or no matching file nothing plays and a loop already running goes on, but the
    // targets are still fired below.
    if (audio != nullptr && !files.empty())
    {
        qxVector3 position;
        AnchorPosition(position);
        // The remainder keeps the index inside the list: a draw of 17 over 5 files picks index 2.
        // The check for an empty list above keeps the divisor from being 0.
        const qxString& file = files[static_cast<size_t>(RandomInt15()) % files.size()];
        if (looped != 0)
        {
            // The loop started before ends here: a second one would otherwise play on with nothing to stop it.
            ReleaseLoop();
            qxSoundInstance* const loop = audio->CreateSound(file, spatial != 0, false, false);
            if (loop != nullptr)
            {
                if (spatial != 0)
                {
                    loop->Set3DPosition(position);
                    loop->Set3DDistances(minDistance, maxDistance);
                }
                audio->Volumes().effects.AddChild(loop);
                loop->Play(true);
                m_loop = loop;
                m_loopDevice = audio;
            }
        }
        else
        {
            // Only one-shot sounds read specialVolume; a loop is placed under the effects group
            // instead.
            const float volume =
                specialVolume != 0 ? GetEffectsSetting(GetServices()) : audio->Volumes().effects.GetVolume();
            if (spatial != 0)
                audio->PlaySound3D(file, position, minDistance, maxDistance, volume, nullptr);
            else
                audio->PlaySound(file, volume, nullptr);
        }
    }
    FireFrom(sender);
}

void qxCreateSound::Update()
{
    if (m_loop == nullptr || anchorTrigger == 0)
        return;
    qxVector3 position;
    // When the anchor no longer reports an entity the loop stays where it was last heard, rather
    // than jumping to the bare offset.
    if (AnchorPosition(position))
        m_loop->Set3DPosition(position);
}

void qxCreateSound::OnDestroy()
{
    ReleaseLoop();
    qxTrigger::OnDestroy();
}

void qxCreateSound::OnTrigger(const qxTriggerMessage* message, const qxMessageContext&)
{
    Trigger(TriggerSender(message));
}

void qxCreateSound::OnUpdate()
{
    Update();
}

void qxCreateSound::OnGetSound(qxGetTriggerSound& query, const qxMessageContext&)
{
    // The asker owns it from here; this action forgets it.
    query.instance = m_loop;
    // If the pointer stayed, the next looped firing or the destructor would release a voice that
    // now belongs to the asker.
    m_loop = nullptr;
    m_loopDevice = nullptr;
}

// qxDestroySound: taking the loops from its target sound actions and stopping them.
#include "script/actions/qxDestroySound.h"

#include "core/qxAudioDevice.h"
#include "core/qxEntityManager.h"
#include "core/qxMessageReceiver.h"
#include "script/machinery/qxScriptMessages.h"
#include "script/machinery/qxScriptServices.h"

// Asks each target action for its loop with a sound query and releases what comes back through the
// audio device. Handles that find no object are skipped.
qxDestroySound::qxDestroySound(qxScriptServices* services) : qxTrigger(services)
{
    QX_ON_MESSAGE(OnTrigger);
}

void qxDestroySound::Trigger(int32_t sender)
{
    if (!IsEnabled())
        return;
    Mirror(sender);
    qxEntityManager* const manager = GetManager();
    if (manager == nullptr)
        return;
    qxAudioDevice* const audio = GetScriptAudio(GetServices());
    for (size_t i = 0; i < targets.size(); ++i)
    {
        qxMessageReceiver* const target = manager->FindObjectByHandle(targets[i]);
        if (target == nullptr)
            continue;
        // A fresh query for each target: with a shared one, a target that does not answer would
        // leave the previous target's loop in it, and that loop would be released twice.
        qxGetTriggerSound taken;
        target->Handle(qxGetTriggerSound::kMessageId, &taken, static_cast<int32_t>(sizeof taken), 0);
        if (taken.instance != nullptr && audio != nullptr)
            audio->ReleaseVoice(taken.instance);
    }
}

void qxDestroySound::OnTrigger(const qxTriggerMessage* message, const qxMessageContext&)
{
    Trigger(TriggerSender(message));
}

// qxStartTrigger: its saved settings, which grew with the data versions, ahead of the qxTrigger part; the
// mission's start.
#include "script/actions/qxStartTrigger.h"
#include "script/machinery/qxScriptServices.h"

#include "core/qxEntityManager.h"
#include "script/actions/qxScreenImage.h"
#include "script/machinery/qxDumpFields.h"
#include "script/machinery/qxScriptMessages.h"
#include "script/machinery/qxScriptSession.h"
#include "script/machinery/qxSerializeLoad.h"

// Each Has check guards settings that came with a later data version; where it fails, the members
// keep their header defaults, such as 2 for aiMode. The blocks stand in file order, not version
// order: the one for 20 precedes those for 13 and 18.
void qxStartTrigger::Transfer(qxDumpFields& fields)
{
    if (fields.Has(20))
        fields.Byte(pauseOnStart);
    if (fields.Has(13))
    {
        fields.Byte(allowStart);
        fields.Int(nameKey);
        fields.Int(descriptionKey);
        fields.String(internalName);
        fields.String(imageName);
    }
    if (fields.Has(18))
    {
        fields.Byte(multiplay);
        // A team takes at least its three int32 in the file.
        fields.List(teams, 12, [&fields](Team& team) {
            fields.Int(team.team);
            fields.Int(team.nameKey);
            fields.StringList(team.cars);
        });
    }
    if (fields.Has(25))
    {
        fields.Int(requiredRespect);
        fields.Int(requiredMoney);
        fields.Int(contacts);
    }
    if (fields.Has(27))
        fields.Int(aiMode);
    if (fields.Has(31))
        fields.Byte(playOnce);
    if (fields.Has(33))
    {
        // No count is stored: the array's fixed four entries go through one after another.
        for (ForcedCar& forced : forcedCars)
        {
            fields.String(forced.car);
            fields.Int(forced.colour);
        }
    }
    qxSerializeLoad* const reader = fields.GetReader();
    // Without a reader, or on a full load, the trigger part follows. Otherwise the reader stands
    // in the middle of the object's data and must be told to end here, since nothing after this
    // point could be read in step.
    if (reader == nullptr || reader->IsFullLoad())
        qxTrigger::Transfer(fields);
    else
        reader->EndAfterThisObject();
}

qxStartTrigger::qxStartTrigger(qxScriptServices* services) : qxTrigger(services)
{
    QX_ON_MESSAGE(OnTrigger);
}

void qxStartTrigger::Start(int32_t sender)
{
    const qxScriptStage* const stage = GetScriptStage(GetServices());
    // Set ahead of FireFrom, so the flag is already in place when the targets react.
    if (stage != nullptr)
        stage->session->SetMissionFlag(playOnce);
    FireFrom(sender);
    qxEntityManager* const manager = GetManager();
    // The targets have fired by now, so a missing stage or manager costs only the pause.
    if (pauseOnStart == 0 || stage == nullptr || manager == nullptr)
        return;
    stage->session->PauseUntilAnyKey();
    // The screen images among the targets keep running while the world waits for the player.
    const int32_t imageType = qxScreenImage::kTypeId;
    for (const int32_t handle : targets)
    {
        // A handle that finds no object is skipped, and the type id must match exactly.
        auto* const object = manager->Find<qxTypedObject>(handle);
        if (object != nullptr && object->GetTypeId() == imageType)
            stage->session->AddToPauseList(handle);
    }
}

void qxStartTrigger::OnTrigger(const qxTriggerMessage* message, const qxMessageContext&)
{
    Start(TriggerSender(message));
}

// qxCreateCharacter: its saved fields, in file order, ahead of the qxTrigger part; building the character.
#include "script/actions/qxCreateCharacter.h"

#include "base/qxFileSystem.h"
#include "base/qxLog.h"
#include "base/qxPathResolver.h"
#include "characters/qxCharacter.h"
#include "characters/qxPersonPlace.h"
#include "core/qxEntityManager.h"
#include "core/qxMessages.h"
#include "script/machinery/qxDumpFields.h"
#include "script/machinery/qxScriptMessages.h"
#include "script/machinery/qxScriptServices.h"
#include "script/machinery/qxScriptSession.h"
#include "script/machinery/qxScriptSpawn.h"

#include <memory>

namespace
{
// What the action's line about a full place is counted by among its repeatable lines (qxScriptObject::RepeatsOf).
constexpr const char* kCreateCharacterPlaceRepeats = "qxCreateCharacter: no free place";
} // namespace

qxCreateCharacter::qxCreateCharacter(qxScriptServices* services) : qxTrigger(services)
{
    QX_REGISTER_MESSAGE(qxTriggerMessage::kMessageId, OnTrigger);
    QX_ON_MESSAGE(OnGetTarget);
}

void qxCreateCharacter::OnTrigger()
{
    const qxScriptStage* const stage = GetScriptStage(GetServices());
    const qxScriptNetwork* const network = GetNetwork();
    // Not replicated: a client's character would exist on that client alone, under a handle no other has.
    const bool client = network != nullptr && network->HasClientRouter() && !network->HasServerRouter();
    if (stage != nullptr && !client)
    {
        const qxString folder = FormatString("Player\\%s", characterName);
        // The name from the mission forms a folder path: one that would leave the character folder is refused.
        if (!IsInsideGameFolder(characterName))
            LogRepeatable(0, "qxCreateCharacter: \"%s\" is not a folder of the character folder", characterName);
        // A character whose folder has no body is a mistake in the mission or the data: said (its repeats
        // counted), and the mission goes on without it.
        else if (!FileExists(folder + u"\\Body.QXM"))
            LogRepeatable(0, "qxCreateCharacter: no character definition \"%s\"", folder);
        else if (MayCreate(*stage, qxCreationLimits::Kind::Person, "qxCreateCharacter",
                           qxCreationLimits::Asker::Mission, &RepeatsOf(qxCreationLimits::kRepeatsKey)))
        {
            auto character = std::make_unique<qxCharacter>(stage->makers->CharacterServices(), folder);
            character->weaponType = character->weaponKind = weaponType;
            character->health = health;
            character->maxHealth = maxHealth;
            // A character asked for where people stand is made beside them.
            qxPersonFootprint asked = PersonFootprint(*character);
            asked.feet = position;
            qxVector3 ground = position;
            if (spawnAtPose != 1 || FindStagePersonPlace(*stage, asked, "qxCreateCharacter", ground,
                                                         &RepeatsOf(kCreateCharacterPlaceRepeats)))
            {
                // The scene owns it from here: it ends itself on the game reset or when this action goes.
                if (qxCharacter* const added = stage->scene->Add(std::move(character)))
                {
                    if (spawnAtPose == 1)
                        added->Teleport(ground, rotation, 1);
                    createdCharacters.push_back(added->GetHandle());
                }
            }
        }
    }
    Fire();
}

void qxCreateCharacter::OnGetTarget(qxGetTriggerTarget& query, const qxMessageContext&)
{
    qxEntityManager* const scene = GetManager();
    std::erase_if(createdCharacters, [scene](int32_t handle) {
        return handle == 0 || scene == nullptr || scene->FindObjectByHandle(handle) == nullptr;
    });
    auto& answer = query.handles;
    answer.insert(answer.end(), createdCharacters.begin(), createdCharacters.end());
}

void qxCreateCharacter::OnDestroy()
{
    if (qxEntityManager* const scene = GetManager())
    {
        for (const int32_t handle : createdCharacters)
        {
            if (auto* const character = scene->Find<qxCharacter>(handle))
                character->Destroy();
        }
    }
    qxTrigger::OnDestroy();
}

void qxCreateCharacter::Transfer(qxDumpFields& fields)
{
    fields.String(characterName);
    fields.Int(weaponType);
    fields.Float(health);
    fields.Float(maxHealth);
    fields.Vector3(position);
    fields.Quaternion(rotation);
    if (fields.Has(10))
        fields.Byte(spawnAtPose);
    qxTrigger::Transfer(fields);
}

// qxSpawnBoss: its saved fields, in file order, ahead of the qxTrigger part; making the boss on every machine,
// reporting it and marking its place in the editor.
#include "script/actions/qxSpawnBoss.h"

#include "base/qxLog.h"
#include "characters/qxTank.h"
#include "core/qxEntityManager.h"
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "core/qxVideoDevice.h"
#include "script/machinery/qxDumpFields.h"
#include "script/machinery/qxScriptMessages.h"
#include "script/machinery/qxScriptServices.h"
#include "script/machinery/qxScriptSession.h"
#include "vehicles/qxBossServices.h"
#include "vehicles/qxCarTypeTable.h"
#include "vehicles/qxChopperBoss.h"
#include "vehicles/qxRockBoss.h"
#include "world/qxWorld.h"

#include <cstring>
#include <memory>

namespace
{
constexpr float kMarkHeight = 10.0f; // the editor's line above the spawn point
} // namespace

qxSpawnBossMessage::qxSpawnBossMessage(int32_t sender_, int32_t handle_) : sender(sender_), handle(handle_)
{
    RegisterMessageName(kMessageId, u"qxSpawnBossMessage");
}

bool qxSpawnBossMessage::Decode(const void* data, int32_t size, qxSpawnBossMessage& out)
{
    if (data == nullptr || size != kWireSize)
        return false;
    // Two little-endian int32, as this machine holds them (the trigger base asserts the byte order).
    std::memcpy(&out.sender, static_cast<const uint8_t*>(data), 4);
    std::memcpy(&out.handle, static_cast<const uint8_t*>(data) + 4, 4);
    return true;
}

qxSpawnBoss::qxSpawnBoss(qxScriptServices* services) : qxTrigger(services)
{
    QX_ON_MESSAGE(OnTrigger);
    QX_ON_MESSAGE(OnSpawnMessage);
    QX_ON_MESSAGE(OnGetTarget);
    QX_REGISTER_MESSAGE(qxTriggerRender::kMessageId, OnRender);
}

void qxSpawnBoss::Transfer(qxDumpFields& fields)
{
    fields.String(bossKind);
    fields.Vector3(position);
    fields.Quaternion(rotation);
    fields.Ref(pathTrigger);
    fields.RefListSince(bossTriggers, 29);
    qxTrigger::Transfer(fields);
}

int32_t qxSpawnBoss::SpawnUnder(int32_t handle)
{
    const qxScriptStage* const stage = GetScriptStage(GetServices());
    if (stage == nullptr)
        return 0;
    qxEntityManager& scene = *stage->scene;
    // The handle is the host's: a client's own range (negative), 0 and a handle in use would make a second
    // object answer for it.
    if (handle <= 0 || scene.FindObjectByHandle(handle) != nullptr)
    {
        LogPrint("qxSpawnBoss: the boss handle %d is refused", handle);
        return 0;
    }
    // A host may order more bosses than this machine keeps alive.
    if (!MayCreate(*stage, qxCreationLimits::Kind::Boss, "qxSpawnBoss", qxCreationLimits::Asker::Mission,
                   &RepeatsOf(qxCreationLimits::kRepeatsKey)))
        return 0;
    const qxBossServices services = stage->makers->BossServices(GetNetwork());
    // The scene owns the boss from here: the reset ends it; this action going does not.
    if (bossKind == qxString(u"Chopper"))
    {
        const qxChopperBoss* const boss = qxChopperBoss::Spawn(scene, std::make_unique<qxChopperBoss>(services),
                                                               position, rotation, bossTriggers, handle);
        if (boss == nullptr)
            return 0;
        bossHandle = boss->GetHandle();
    }
    else if (bossKind == qxString(u"Rock"))
    {
        const qxRockBoss* const boss =
            qxRockBoss::Spawn(scene, std::make_unique<qxRockBoss>(services), position, rotation, handle);
        if (boss == nullptr)
            return 0;
        bossHandle = boss->GetHandle();
    }
    else if (bossKind == qxString(u"Tank"))
    {
        // The tank stands in for a boss that does nothing: its car type is looked up as every machine does, and
        // not kept.
        qxCarTypeTable* const types = GetScriptCarTypes(GetServices());
        const qxCarType* const type = types != nullptr ? types->GetType(types->FindCarType(u"T32", true)) : nullptr;
        const qxTank* const tank = scene.Add(std::make_unique<qxTank>(type), handle);
        if (tank == nullptr)
            return 0;
        bossHandle = tank->GetHandle();
    }
    else
    {
        return 0;
    }
    return bossHandle;
}

void qxSpawnBoss::OnTrigger(const qxTriggerMessage* trigger, const qxMessageContext&)
{
    qxEntityManager* const scene = GetManager();
    if (!IsEnabled() || scene == nullptr)
        return;
    const Creation creation = CreationOnFiring();
    if (creation == Creation::kNone)
        return;
    const qxScriptStage* const stage = GetScriptStage(GetServices());
    // Past the limit nothing is made here or on the peers; the mission goes on to the action's targets.
    if (stage != nullptr && !MayCreate(*stage, qxCreationLimits::Kind::Boss, "qxSpawnBoss",
                                       qxCreationLimits::Asker::Mission, &RepeatsOf(qxCreationLimits::kRepeatsKey)))
    {
        Fire();
        return;
    }
    const int32_t handle = stage != nullptr ? stage->scene->AllocateHandle() : 0;
    const qxSpawnBossMessage message(TriggerSender(trigger), handle);
    if (creation == Creation::kHereAndPeers)
        GetNetwork()->SendToPeers(GetHandle(), qxSpawnBossMessage::kMessageId, &message, qxSpawnBossMessage::kWireSize);
    SpawnUnder(handle);
    Fire();
}

void qxSpawnBoss::OnSpawnMessage(const qxSpawnBossMessage& message, const qxMessageContext& context)
{
    const qxScriptNetwork* const network = GetNetwork();
    // Only the host's word, delivered by a client's router.
    if (context.extra != 0 || network == nullptr || !network->HasClientRouter() || network->HasServerRouter())
        return;
    SpawnUnder(message.handle);
}

void qxSpawnBoss::OnGetTarget(qxGetTriggerTarget& query, const qxMessageContext&)
{
    query.handles.push_back(bossHandle);
}

void qxSpawnBoss::OnRender()
{
    const qxScriptStage* const stage = GetScriptStage(GetServices());
    if (stage == nullptr)
        return;
    stage->city->GetDevice().DrawLine(position, position + qxVector3(0.0f, kMarkHeight, 0.0f),
                                      qxColor(1.0f, 1.0f, 1.0f, 1.0f));
}

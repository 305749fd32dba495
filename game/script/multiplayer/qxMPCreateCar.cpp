// qxMPCreateCar: its saved fields, in file order, ahead of the qxTrigger part; making the team's cars on the
// host and, from the host's handles, on the peers; the respawn and the score.
#include "script/multiplayer/qxMPCreateCar.h"

#include "base/qxLog.h"
#include "base/qxPathResolver.h"
#include "base/qxRandom.h"
#include "characters/qxDriver.h"
#include "characters/qxPlayer.h"
#include "core/qxEngine.h"
#include "core/qxEntityManager.h"
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "net/qxNetClient.h"
#include "render/qxMeshInstance.h"
#include "script/machinery/qxDumpFields.h"
#include "script/machinery/qxScriptMessages.h"
#include "script/machinery/qxScriptServices.h"
#include "script/machinery/qxScriptSession.h"
#include "script/machinery/qxScriptSpawn.h"
#include "script/multiplayer/qxMPMessages.h"
#include "vehicles/qxCar.h"
#include "vehicles/qxCarSpawn.h"
#include "vehicles/qxCarSpecial.h"
#include "vehicles/qxCarTypeTable.h"
#include "world/qxWorld.h"

#include <algorithm>
#include <bit>
#include <memory>

// Makes cars for the players of the team that fires it, puts wrecked ones back on the road and
// counts a score. In single player or on the host, OnTrigger chooses the spawn points and builds
// through MakeCar; the host then posts the handles and locations, from which OnCreateMessage
// builds the same cars on a client. Both ways fill createdCars, which OnUpdate searches for wrecks
// and OnGetTarget reports. The scene owns the cars but this object owns their driver models, so
// ReleaseDriverModels must detach the models before it frees them.
void qxMPCreateCar::Transfer(qxDumpFields& fields)
{
    fields.Vector3(velocity);
    fields.Float(health);
    fields.Float(maxHealth);
    fields.Byte(horn);
    fields.Byte(lights);
    fields.String(driverName);
    fields.Float(priority);
    fields.Byte(randomLocations);
    fields.RefList(spawnLocations);
    qxTrigger::Transfer(fields);
}

qxMPCreateCar::qxMPCreateCar(qxScriptServices* services) : qxTrigger(services)
{
    QX_REGISTER_MESSAGE(qxUpdate, OnUpdate);
    QX_ON_MESSAGE(OnCreateMessage);
    QX_ON_MESSAGE(OnTrigger);
    QX_ON_MESSAGE(OnGetTarget);
    QX_ON_MESSAGE(OnScore);
}

// Covers an object deleted without OnDestroy; after OnDestroy the model list is empty and the call
// does nothing.
qxMPCreateCar::~qxMPCreateCar()
{
    ReleaseDriverModels();
}

const qxMPTeam* qxMPCreateCar::FindTeam(int32_t handle) const
{
    qxEntityManager* const scene = GetManager();
    qxMessageReceiver* const object = scene != nullptr ? scene->FindObjectByHandle(handle) : nullptr;
    // Anything may fire a team (a start trigger, a relay, sender 0): only a team object has the records.
    if (object == nullptr || object->GetTypeId() != qxMPTeam::kTypeId)
    {
        LogPrint("qxMPCreateCar: %d is no team object; no cars are made", handle);
        return nullptr;
    }
    // The type id compared above is what permits this unchecked cast.
    return static_cast<const qxMPTeam*>(object);
}

void qxMPCreateCar::AskPose(int32_t location, qxVector3& position, qxQuaternion& rotation) const
{
    // Both outputs are always overwritten. For location 0, an unknown handle or an object that
    // does not answer, they get the pose as constructed here, not what the caller had put in them.
    qxTriggerOrientation pose;
    qxEntityManager* const scene = GetManager();
    qxMessageReceiver* const object = location != 0 && scene != nullptr ? scene->FindObjectByHandle(location) : nullptr;
    // A qxTriggerTarget answers this message with its own pose, without applying its anchor.
    if (object != nullptr)
        object->Handle(qxTriggerOrientation::kMessageId, &pose, static_cast<int32_t>(sizeof pose), 0);
    position = pose.position;
    rotation = pose.rotation;
}

// Returns the new car's handle, or 0 if none was made. OnTrigger passes handle 0 and takes the
// result; OnCreateMessage passes the host's handle, so that both machines know the car by the same
// number.
int32_t qxMPCreateCar::MakeCar(const qxMPPlayerRecord& record, const qxVector3& position, const qxQuaternion& rotation,
                               int32_t handle)
{
    const qxScriptStage* const stage = GetScriptStage(GetServices());
    qxCarTypeTable* const types = GetScriptCarTypes(GetServices());
    if (stage == nullptr || types == nullptr ||
        !MayCreate(*stage, qxCreationLimits::Kind::Car, "qxMPCreateCar", qxCreationLimits::Asker::Mission,
                   &RepeatsOf(qxCreationLimits::kRepeatsKey)))
        return 0;
    const qxCarType* const type = types->GetType(types->FindCarType(record.carType, true));
    if (type == nullptr)
    {
        LogPrint("qxMPCreateCar: no car type to build \"%s\" of", record.carType);
        return 0;
    }
    qxEntityManager& scene = *stage->scene;
    // The scene owns the car from here: it ends itself on the game reset.
    qxCar* const car = SpawnCar(MakeStageCar(*stage, GetNetwork(), *type, 0), position, rotation,
                                SavedStartVelocity(velocity, rotation), handle);
    if (car == nullptr)
        return 0;
    car->SetPlayerName(record.playerName);
    car->SetHealth(health);
    car->SetMaxHealth(maxHealth);
    car->SetTargetPriority(priority);
    car->SetDriverModel(nullptr);
    if (!driverName.IsEmpty())
    {
        if (IsInsideGameFolder(driverName))
        {
            // The car gets a bare pointer to the mesh. Holding each mesh by unique_ptr keeps its
            // address fixed while the vector grows for further cars.
            m_driverModels.push_back(std::make_unique<qxMeshInstance>(&stage->city->GetDevice(), driverName, u""));
            m_driverModels.back()->SetParent(stage->city);
            car->SetDriverModel(m_driverModels.back().get());
        }
        else
        {
            LogPrint("qxMPCreateCar: the driver model \"%s\" is not a file of the game folder", driverName);
        }
    }
    if (qxCarSpecial* const special = car->GetBuiltInSpecial())
    {
        if (horn != 0)
            special->TurnOn();
        else
            special->TurnOff();
    }
    car->SetHeadlights(lights != 0);
    const int32_t carHandle = car->GetHandle();
    // Listed before the player is added, so a car left without a player is still respawned,
    // reported and freed of its driver model.
    createdCars.push_back(carHandle);

    // Player and driver handles are each machine's own: nothing addresses them across the network.
    qxPlayer* const player = scene.Add(std::make_unique<qxPlayer>());
    if (player == nullptr)
        return carHandle;
    player->SetCar(carHandle);
    const int32_t ownClient = stage->session->GetClientId();
    // The same record leads to different seats on different machines. With clients 1 and 2,
    // machine 2 seats its local player in the car of record 2 and gives the car of record 1 a
    // driver.
    if (record.clientId == ownClient)
        SeatLocalPlayer(scene, *stage, *player);
    else if (qxDriver* const driver = scene.Add(std::make_unique<qxDriver>()))
        driver->SetPlayer(player);
    return carHandle;
}

void qxMPCreateCar::OnTrigger(const qxTriggerMessage* message, const qxMessageContext&)
{
    if (!IsEnabled() || GetManager() == nullptr)
        return;
    const Creation creation = CreationOnFiring();
    // A client stops here without firing its targets; its cars come through OnCreateMessage.
    if (creation == Creation::kNone)
        return;
    qxMPCreateCarMessage made;
    made.sender = TriggerSender(message);
    const qxMPTeam* const team = FindTeam(made.sender);
    // Without a team the firing ends here, so the targets are not fired either.
    if (team == nullptr)
        return;
    teamName = team->teamName;
    // k also indexes the car and location slots of the post, so the count must not exceed
    // kMaxPlayers.
    const size_t count = std::min(team->players.size(), static_cast<size_t>(qxMPCreateCarMessage::kMaxPlayers));
    if (count < team->players.size())
        LogPrint("qxMPCreateCar: team \"%s\" has %d players; cars are made for the first %d", teamName,
                 static_cast<int32_t>(team->players.size()), qxMPCreateCarMessage::kMaxPlayers);
    // Spawn points are used in list order (or drawn at random) and the list starts again once all were used.
    std::vector<int32_t> pool = spawnLocations;
    for (size_t k = 0; k < count; ++k)
    {
        // These values stand only if there are no spawn locations: the car is then placed at the
        // origin, unrotated.
        qxVector3 position{0.0f, 0.0f, 0.0f};
        qxQuaternion rotation{0.0f, 0.0f, 0.0f, 1.0f};
        if (!pool.empty())
        {
            // In list order, locations A, B, C serve five players as A, B, C, A, B. At random, a
            // draw of 7 from three gives index 1, so B is taken, and A and C are left for the next
            // players; no entry comes twice before the pool is refilled.
            const size_t index = randomLocations != 0 ? static_cast<size_t>(RandomInt15()) % pool.size() : 0;
            // The post names the location, not the pose: each peer asks its own copy of that
            // object.
            made.location[k] = pool[index];
            AskPose(pool[index], position, rotation);
            pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(index));
            if (pool.empty())
                pool = spawnLocations;
        }
        // A failed car leaves 0 in its slot, which the client refuses, so the later slots still
        // match their players.
        made.car[k] = MakeCar(team->players[k], position, rotation, 0);
    }
    if (creation == Creation::kHereAndPeers)
    {
        // Not null here, since kHereAndPeers is chosen only when there is a network with a server
        // router.
        qxScriptNetwork* const network = GetNetwork();
        network->SendToPeers(GetHandle(), qxMPCreateCarMessage::kMessageId, &made, qxMPCreateCarMessage::kWireSize);
        // Each car's Spawn told the peers its special's handle before they had the car, so they dropped it; told
        // again behind the post (one ordered stream), it finds their copy.
        for (size_t k = 0; k < count; ++k)
        {
            auto* const car = GetScriptStage(GetServices())->scene->Find<qxCar>(made.car[k]);
            if (car == nullptr)
                continue;
            qxCarInit init{car->GetBuiltInSpecial() != nullptr ? car->GetBuiltInSpecial()->GetHandle() : 0};
            network->SendToPeers(made.car[k], qxCarInit::kMessageId, &init, static_cast<int32_t>(sizeof init));
        }
    }
    // Fired last, so that a target asking this object for its entities finds the new cars already
    // in createdCars.
    Fire();
}

void qxMPCreateCar::OnCreateMessage(const qxMPCreateCarMessage& made, const qxMessageContext&)
{
    qxScriptNetwork* const network = GetNetwork();
    const qxScriptStage* const stage = GetScriptStage(GetServices());
    qxEntityManager* const scene = stage != nullptr ? stage->scene : nullptr;
    // Only a client takes the post (from its one connection, the host's). The host made these cars itself,
    // and its own loopback connection hands the post back: a second copy would be a ghost under each handle.
    if (network == nullptr || network->HasServerRouter() || !network->HasClientRouter() || scene == nullptr)
        return;
    // The client reads its own copy of the team and pairs player k with handle k, so the players
    // must stand in the same order on both machines.
    const qxMPTeam* const team = FindTeam(made.sender);
    if (team == nullptr)
        return;
    teamName = team->teamName;
    const size_t count = std::min(team->players.size(), static_cast<size_t>(qxMPCreateCarMessage::kMaxPlayers));
    for (size_t k = 0; k < count; ++k)
    {
        const int32_t handle = made.car[k];
        // The host's handles only: 0 and a client's own range (negative) would be given out here too, and a
        // handle in use would make a second object answer for it.
        if (handle <= 0 || scene->FindObjectByHandle(handle) != nullptr)
        {
            LogPrint("qxMPCreateCar: the car handle %d is refused", handle);
            continue;
        }
        // Left unset because AskPose writes both in every case.
        qxVector3 position;
        qxQuaternion rotation;
        AskPose(made.location[k], position, rotation);
        MakeCar(team->players[k], position, rotation, handle);
    }
}

void qxMPCreateCar::OnUpdate()
{
    const qxScriptStage* const stage = GetScriptStage(GetServices());
    if (stage == nullptr)
        return;
    for (size_t i = 0; i < createdCars.size(); ++i)
    {
        auto* const car = stage->scene->Find<qxCar>(createdCars[i]);
        // Only a car with exactly zero health and a wreck time past the limit goes on. The negated
        // comparison also skips a wreck time that is not a number.
        if (car == nullptr || car->GetHealth() != 0.0f || !(car->GetCondition().GetWreckTime() > kRespawnSeconds))
            continue;
        qxVector3 position{0.0f, 0.0f, 0.0f};
        qxQuaternion rotation{0.0f, 0.0f, 0.0f, 1.0f};
        if (!spawnLocations.empty())
        {
            // In list order the car's index picks the place: with three locations, car 4 gets
            // index 1. The random draw is independent for each car, so two may get the same
            // location, unlike in OnTrigger.
            const size_t index = randomLocations != 0 ? static_cast<size_t>(RandomInt15()) % spawnLocations.size()
                                                      : i % spawnLocations.size();
            AskPose(spawnLocations[index], position, rotation);
        }
        car->RestoreHealth();
        car->SetRespawnTimer(0.0f);
        // The zero vector means that a respawned car does not get the saved start velocity a new
        // one is given.
        car->SetPlacement(position, rotation, {0.0f, 0.0f, 0.0f});
    }
}

void qxMPCreateCar::OnGetTarget(qxGetTriggerTarget& query, const qxMessageContext&)
{
    const qxScriptStage* const stage = GetScriptStage(GetServices());
    qxEntityManager* const scene = stage != nullptr ? stage->scene : GetManager();
    // The one place where handles of vanished cars leave the list; until then OnUpdate just skips
    // them. Removing entries shifts the indices of later cars, and with them their respawn places
    // in list order.
    std::erase_if(createdCars, [scene](int32_t handle) {
        return handle == 0 || scene == nullptr || scene->FindObjectByHandle(handle) == nullptr;
    });
    auto& answer = query.handles;
    // Appended, so answers already in the query are kept.
    answer.insert(answer.end(), createdCars.begin(), createdCars.end());
}

// Actions other than 0 and 1 leave the score alone. Nothing is passed on from here, since
// qxMPAction does the relaying to the peers.
void qxMPCreateCar::OnScore(const qxMPActionMessage& event, const qxMessageContext&)
{
    // Wrapping arithmetic: a score is a counter, and a peer's value must never be undefined behaviour.
    const auto change = static_cast<uint32_t>(event.value);
    if (event.action == 0)
        score = std::bit_cast<int32_t>(static_cast<uint32_t>(score) + change);
    else if (event.action == 1)
        score = std::bit_cast<int32_t>(static_cast<uint32_t>(score) - change);
}

void qxMPCreateCar::ReleaseDriverModels()
{
    if (m_driverModels.empty())
        return;
    const qxScriptStage* const stage = GetScriptStage(GetServices());
    if (stage != nullptr)
    {
        for (const int32_t handle : createdCars)
        {
            auto* const car = stage->scene->Find<qxCar>(handle);
            if (car == nullptr)
                continue;
            // Only a model from this object's own list is taken off, so a car that carries another
            // one by now keeps it.
            const bool ours = std::any_of(m_driverModels.begin(), m_driverModels.end(),
                                          [car](const auto& model) { return model.get() == car->GetDriverModel(); });
            if (ours)
                car->SetDriverModel(nullptr);
        }
    }
    // Must come after the loop, or the cars would be left pointing at freed meshes.
    m_driverModels.clear();
}

void qxMPCreateCar::OnDestroy()
{
    // Done now, not left to the destructor, because the deletion itself may be deferred while the
    // manager dispatches.
    ReleaseDriverModels();
    qxTrigger::OnDestroy();
}

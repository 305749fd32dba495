// qxMPCreateCar: one team of a team game. Fired by the team object (qxMPTeam) while enabled, it makes a car per
// player of the team at the team's spawn locations, each with a player and a driver (the human driver and the
// camera for this machine's own player, a plain driver for the others); the host then sends the handles it used
// (qxMPCreateCarMessage) to the peers, whose copy of the team makes the same cars under the same handles. It
// reports the cars it made that still exist, respawns wrecked ones on every machine and keeps the team's score
// (qxMPActionMessage 0 adds, 1 subtracts).
#pragma once

#include "base/qxQuaternion.h"
#include "base/qxString.h"
#include "base/qxVector3.h"
#include "script/machinery/qxTrigger.h"

#include <cstdint>
#include <memory>
#include <vector>

class qxMPTeam;
class qxMeshInstance;
struct qxGetTriggerTarget;
struct qxMPActionMessage;
struct qxMPCreateCarMessage;
struct qxMPPlayerRecord;

class qxMPCreateCar : public qxTrigger
{
    QX_DECLARE_CLASS(qxMPCreateCar)
    QX_DECLARE_MESSAGE_MAP(qxMPCreateCar, qxTrigger)

  public:
    // A wrecked car comes back this many seconds after its wreck.
    static constexpr float kRespawnSeconds = 4.0f;

    explicit qxMPCreateCar(qxScriptServices* services = nullptr);
    ~qxMPCreateCar() override;

    // The cars stay in the game; they let go of the driver models this team owns.
    void OnDestroy() override;

    // Handles of the cars made, in creation order; not saved.
    std::vector<int32_t> createdCars;
    // Taken from the team object when fired; not saved.
    qxString teamName;
    int32_t score = 0;

    // Starting velocity
    qxVector3 velocity;
    float health = 1000.0f;
    float maxHealth = 1000.0f;
    // Switch the cars' special on
    uint8_t horn = 0;
    // The cars' headlights flag
    uint8_t lights = 0;
    // A model drawn as the cars' driver; empty for none
    qxString driverName;
    // The cars' target priority
    float priority = 0.5f;
    // Pick spawn points at random instead of in order
    uint8_t randomLocations = 0;
    // Objects that answer qxTriggerOrientation with a spawn pose
    std::vector<int32_t> spawnLocations;

  protected:
    void Transfer(qxDumpFields& fields) override;

  private:
    void OnTrigger(const qxTriggerMessage* message, const qxMessageContext&);
    void OnCreateMessage(const qxMPCreateCarMessage& made, const qxMessageContext&);
    void OnUpdate();
    void OnGetTarget(qxGetTriggerTarget& query, const qxMessageContext&);
    void OnScore(const qxMPActionMessage& event, const qxMessageContext&);

    // The team object under the handle; null, with a log line, for anything else.
    const qxMPTeam* FindTeam(int32_t handle) const;
    // The pose a spawn point answers; the origin and the identity rotation for 0 or no answer.
    void AskPose(int32_t location, qxVector3& position, qxQuaternion& rotation) const;
    // The player's car at the pose under the handle (a fresh one for 0), with its player and driver; its
    // handle, or 0 when it could not be made.
    int32_t MakeCar(const qxMPPlayerRecord& record, const qxVector3& position, const qxQuaternion& rotation,
                    int32_t handle);
    // The cars still in the game forget the driver models before they go with this team.
    void ReleaseDriverModels();

    std::vector<std::unique_ptr<qxMeshInstance>> m_driverModels;
};

// qxWorldHost: what the city reaches of the game that holds it. The city stands below the cars, the people
// and the session and never names them: the game world root implements this, and the city asks each time it
// needs an answer (the scene, the camera and the network role change while the city lives). The loader's
// pickups and hookers belong to the floors above; the city asks the host to make and place them and keeps
// them as receivers.
#pragma once

#include "world/qxWorldNameRules.h"

#include <cstdint>
#include <memory>

class qxCamera;
class qxConsoleCommand;
class qxDecalRenderer;
class qxDynamicObject;
class qxEntityManager;
class qxFirePool;
class qxMeshInstance;
class qxMessageReceiver;
class qxParticleGroupImpl;
struct qxHelperPoint;

class qxWorldHost
{
  public:
    // The scene the city's entities join.
    virtual qxEntityManager& GetCityScene() = 0;
    // The city's debug commands join the console of the game's layer.
    virtual void AddCityCommand(qxConsoleCommand* command) = 0;
    // The camera the game is seen through; null while there is none.
    virtual qxCamera* GetViewCamera() const = 0;
    // The unit box occluders draw themselves with; null: none.
    virtual qxMeshInstance* GetCityUnitBox() const = 0;
    // This machine plays another machine's game: it has a network client and no server (the host then
    // respawns what touched water).
    virtual bool IsJoinedToHost() const = 0;
    // The particle group of halos and flares by index.
    virtual qxParticleGroupImpl* GetCityHaloGroup(int32_t index) const = 0;
    virtual qxDecalRenderer* GetCityDecals() const = 0;
    // The small fires that hits on the city start.
    virtual qxFirePool& GetCityFires() const = 0;

    // A pickup of the kind on the named object, already in the scene.
    virtual std::unique_ptr<qxMessageReceiver> PlacePickup(qxPickupKind kind, qxDynamicObject& object) = 0;
    // The pedestrian types loaded again (the hookers take theirs from them).
    virtual void LoadCityPedTypes() = 0;
    // How many of the loaded pedestrian types a hooker may take.
    virtual int32_t CountHookerTypes() const = 0;
    // A hooker of the index-th type a hooker may take, placed in the scene between the spot's two points.
    virtual std::unique_ptr<qxMessageReceiver> PlaceHooker(int32_t typeIndex, const qxHelperPoint& spot) = 0;

  protected:
    ~qxWorldHost() = default;
};

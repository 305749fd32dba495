// The developer teleport on a real car in the sample city: the local player's car goes to its first
// checkpoint, and stays where it is when that checkpoint is gone.
#include "vehicles/tests/qxCarFixture.h"

#include "characters/qxPlayer.h"
#include "core/qxMessages.h"
#include "session/qxGame.h"
#include "session/qxGameInput.h"
#include "vehicles/qxEntityCamera.h"

namespace
{

// Answers where it is, as a checkpoint does.
class qxCheckpointProbe : public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxCheckpointProbe)
    QX_DECLARE_MESSAGE_MAP(qxCheckpointProbe, qxMessageReceiver)

  public:
    qxCheckpointProbe() { QX_ON_MESSAGE(OnOrientation); }

    qxVector3 where{0.0f, 0.0f, 0.0f};

  private:
    void OnOrientation(qxOrientation& answer, const qxMessageContext&) { answer.position = where; }
};

} // namespace

TEST_F(qxCarTest, TeleportPutsThePlayersCarAtItsFirstCheckpointUnlessItIsGone)
{
    auto session = std::make_unique<qxGame>(*world);
    qxGame& game = *session;
    world->GetEntityManager().AddObject(session.release());
    world->SetGame(&game);
    qxCar& car = Spawn({0, 0, 100});
    qxCheckpointProbe checkpoint;
    checkpoint.where = {120, 0, 100};
    world->GetEntityManager().AddObject(&checkpoint);

    // On foot nothing moves.
    car.GetCheckpoints().SetGates({checkpoint.GetHandle()});
    game.GetLocalPlayer()->carHandle = car.GetHandle();
    game.GetLocalPlayer()->inCar = 0;
    TeleportToFirstCheckpoint(*world);
    EXPECT_NEAR(car.GetPosition().x, 0.0f, 1.0f);

    game.GetLocalPlayer()->inCar = 1;
    TeleportToFirstCheckpoint(*world);
    EXPECT_NEAR(car.GetPosition().x, 120.0f, 1.0f);
    EXPECT_NEAR(car.GetPosition().z, 100.0f, 1.0f);

    checkpoint.where = {-300, 0, 100};
    car.GetCheckpoints().SetGates({987654, checkpoint.GetHandle()});
    TeleportToFirstCheckpoint(*world);
    EXPECT_NEAR(car.GetPosition().x, 120.0f, 1.0f);

    // The session, its player and its camera are the scene's; the car stays the fixture's.
    game.GetLocalPlayer()->carHandle = 0;
    game.GetLocalPlayer()->Destroy();
    game.Destroy();
    if (qxEntityCamera* const camera = world->GetCamera())
    {
        world->SetCamera(nullptr);
        world->GetWorld().SetCurrentCamera(nullptr);
        camera->Destroy();
    }
    world->GetEntityManager().DeletePending();
}

// The bosses' services taken from the game world.
#include "vehicles/qxBossServices.h"

#include "core/qxEngine.h"
#include "effects/qxParticleMakers.h"
#include "session/qxGameWorld.h"

// Gathers borrowed pointers for the bosses: physics, video, params, rockets and globals are
// addresses of what the world returns by reference, while audio, smoke and network are passed on
// as they come, null included.
qxBossServices BossServices(qxGameWorld& world, qxScriptNetwork* network)
{
    qxBossServices services;
    services.physics = &world.GetWorld().GetPhysicsWorld();
    services.audio = world.GetEngine().GetAudioDevice();
    services.video = &world.GetWorld().GetDevice();
    services.params = &world.GetWorld();
    services.network = network;
    services.smoke = world.GetSmokeMaker();
    services.rockets = &world.GetRockets();
    services.globals = &world.GetGlobals();
    return services;
}

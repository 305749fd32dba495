// The root's answers to its characters, and the services it hands the characters, drivers and pedestrians.
#include "session/qxGameCharacters.h"

#include "characters/qxAnimatedDriver.h"
#include "characters/qxCharacter.h"
#include "characters/qxSmartPed.h"
#include "core/qxEngine.h"
#include "effects/qxParticleMakers.h"
#include "script/machinery/qxScriptServices.h"
#include "session/qxGame.h"
#include "session/qxGameFrontEnd.h"
#include "session/qxGameWorld.h"
#include "world/qxWorld.h"

// Passes the characters' questions on to the game world root and gathers the root's subsystems
// into service structs. The member functions look the answer up on each call, so a replaced camera
// or session shows at once. A session may be missing, and each answer that needs one has its own
// fallback: no player, near, HUD hidden, no pictures. The free functions at the end instead take
// their pointers once, when called, so a filled struct does not follow a later change in the root.
qxEntityCamera* qxGameWorldCharacters::GetCamera() const
{
    return m_world.GetCamera();
}

qxViewRay* qxGameWorldCharacters::GetViewRay()
{
    return m_world.GetViewRay();
}

qxPlayer* qxGameWorldCharacters::GetLocalPlayer() const
{
    // Null has two sources here: no session, or a session whose player handle no longer finds an
    // entity. Callers need one check for both.
    const qxGame* const game = m_world.GetGame();
    return game != nullptr ? game->GetLocalPlayer() : nullptr;
}

bool qxGameWorldCharacters::IsNearHumanPlayer(const qxVector3& point, float distance) const
{
    const qxGame* const game = m_world.GetGame();
    // Without a session every point counts as near, the same answer the session gives when it
    // knows no human player.
    return game == nullptr || game->IsNearHumanPlayer(point, distance);
}

int32_t qxGameWorldCharacters::GetPedestrianOption() const
{
    return m_world.GetFrontEnd().GetPedestrianOption();
}

bool qxGameWorldCharacters::IsBloodEnabled() const
{
    return m_world.IsBloodEnabled();
}

qxClientRouter* qxGameWorldCharacters::GetHostRouter() const
{
    // A machine with a server router gets null even when it has a client router too.
    return m_world.GetServerRouter() == nullptr ? m_world.GetClientRouter() : nullptr;
}

bool qxGameWorldCharacters::IsHudShown() const
{
    const qxGame* const game = m_world.GetGame();
    return game != nullptr && game->hudFlag != 0;
}

void qxGameWorldCharacters::ToggleHud()
{
    // Without a session the toggle is dropped, and IsHudShown goes on answering false.
    if (qxGame* const game = m_world.GetGame())
        game->hudFlag = game->hudFlag != 0 ? 0 : 1;
}

qxMiniMapPictures qxGameWorldCharacters::GetMiniMap() const
{
    const qxGame* const game = m_world.GetGame();
    if (game == nullptr)
        return {};
    // The pointers are borrowed: the session's unique_ptrs keep ownership, so the set must not be
    // used after the session is gone. The values are matched by position.
    return {game->mapMask.get(), game->mapMaskShader.get(), game->map.get(), game->mapShader.get(),
            game->mapBorder.get()};
}

qxCharacterServices CharacterServices(qxGameWorld& world)
{
    qxCharacterServices services;
    // Members filled with & come from references and are never null; those assigned straight from
    // a getter carry over whatever it returns.
    services.physics = &world.GetWorld().GetPhysicsWorld();
    services.video = &world.GetWorld().GetDevice();
    services.audio = world.GetEngine().GetAudioDevice();
    services.decals = world.GetDecalRenderer();
    services.viewRay = world.GetViewRay();
    services.blood = world.GetBloodMaker();
    services.globals = &world.GetGlobals();
    services.params = &world.GetWorld();
    return services;
}

qxDriverServices DriverServices(qxGameWorld& world)
{
    qxDriverServices services;
    services.scene = &world.GetEntityManager();
    services.city = &world.GetWorld();
    services.engine = &world.GetEngine();
    services.controls = &world.GetDriverControls();
    services.game = &world.GetCharacterGame();
    // The world makes its fonts when one is first asked for, so this call can be what makes them.
    services.hudLarge = world.GetFont(qxGameFont::Hud27);
    services.hudSmall = world.GetFont(qxGameFont::Hud10);
    return services;
}

qxPedServices PedServices(qxGameWorld& world, qxPedShared& shared)
{
    qxPedServices services;
    // The caller's object is pointed to, not copied, and must outlive the services.
    services.shared = &shared;
    services.physics = &world.GetWorld().GetPhysicsWorld();
    services.video = &world.GetWorld().GetDevice();
    services.audio = world.GetEngine().GetAudioDevice();
    services.decals = world.GetDecalRenderer();
    services.blood = world.GetBloodMaker();
    services.globals = &world.GetGlobals();
    services.fires = &world.GetFires();
    services.engine = &world.GetEngine();
    services.unitBox = world.GetUnitBoxMesh();
    services.scene = &world.GetEntityManager();
    services.params = &world.GetWorld();
    services.game = &world.GetCharacterGame();
    return services;
}

qxAnimatedDriverServices AnimatedDriverServices(qxGameWorld& world, qxScriptNetwork* network)
{
    qxAnimatedDriverServices services;
    services.game = &world.GetCharacterGame();
    services.physics = &world.GetWorld().GetPhysicsWorld();
    services.video = &world.GetWorld().GetDevice();
    services.audio = world.GetEngine().GetAudioDevice();
    services.params = &world.GetWorld();
    // The network is asked on each call, so a change of role is seen later; it must outlive the
    // function. Without a network the member keeps its default.
    if (network != nullptr)
        services.isNetworkClient = [network] { return network->HasClientRouter(); };
    return services;
}

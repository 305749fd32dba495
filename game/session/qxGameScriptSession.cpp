// The game session as the script objects see it.
#include "session/qxGameScriptSession.h"

#include "characters/qxAIDriver.h"
#include "characters/qxAnimatedDriver.h"
#include "characters/qxCharacter.h"
#include "characters/qxHumanDriver.h"
#include "characters/qxRaceDriver.h"
#include "characters/qxSmartPed.h"
#include "core/qxEngine.h"
#include "core/qxMLP.h"
#include "net/qxClientRouter.h"
#include "net/qxNetClient.h"
#include "net/qxNetServer.h"
#include "render/qxShader.h"
#include "session/qxGame.h"
#include "session/qxGameFrontEnd.h"
#include "session/qxGameWorld.h"
#include "session/qxScriptGame.h"
#include "vehicles/qxBossServices.h"
#include "vehicles/qxCar.h"

#include <array>

namespace
{
// In the order of qxScriptFont.
constexpr std::array kScriptFaces = {qxGameFont::Large45, qxGameFont::Digits22, qxGameFont::Hud19, qxGameFont::Hud10,
                                     qxGameFont::Huge100};
} // namespace

// The pointer is read from the world at each call and not stored in the session, so a caller gets
// the camera the world has now.
qxEntityCamera* qxGameScriptSession::GetCamera() const
{
    return m_world.GetCamera();
}

// Most answers below fall back on a default such as 0, null or an empty string when no game is
// running; this is how a script tells that default from a real answer.
bool qxGameScriptSession::HasGame() const
{
    return m_world.GetGame() != nullptr;
}

qxPlayer* qxGameScriptSession::GetLocalPlayer() const
{
    const qxGame* const game = m_world.GetGame();
    return game != nullptr ? game->GetLocalPlayer() : nullptr;
}

// Without a game the call is dropped; nothing is remembered for a game that starts later.
void qxGameScriptSession::SetLocalPlayer(const qxPlayer* player)
{
    if (qxGame* const game = m_world.GetGame())
        game->SetLocalPlayer(player);
}

void qxGameScriptSession::ShowMissionMessage(int32_t kind, int32_t key, float volume)
{
    if (qxGame* const game = m_world.GetGame())
        game->ShowMissionMessage(kind, key, volume);
}

// Points at the text inside the game's first message, so the pointer is good only until the
// message list changes. Null means no game or no message.
const qxString* qxGameScriptSession::GetShownMessage() const
{
    const qxGame* const game = m_world.GetGame();
    return game != nullptr && !game->GetMessages().empty() ? &game->GetMessages().front().text : nullptr;
}

void qxGameScriptSession::SetSubtitleBars(int32_t handle)
{
    if (qxGame* const game = m_world.GetGame())
        game->SetSubtitleBars(handle);
}

// Unlike the other queries this one answers yes without a game: the HUD counts as shown unless a
// running game clears its flag.
bool qxGameScriptSession::IsHudShown() const
{
    const qxGame* const game = m_world.GetGame();
    return game == nullptr || game->hudFlag != 0;
}

// The game keeps ownership of the shader; the caller gets a plain pointer that must not outlive
// the game.
qxShader* qxGameScriptSession::GetMapShader() const
{
    const qxGame* const game = m_world.GetGame();
    return game != nullptr ? game->mapShader.get() : nullptr;
}

// The leading :: is needed: inside the class the plain name finds this one-argument member, which
// hides the free function. The same holds for the service makers further down.
qxPoint qxGameScriptSession::ProjectToRadar(const qxVector3& point) const
{
    const qxGame* const game = m_world.GetGame();
    return game != nullptr ? ::ProjectToRadar(*game, point) : qxPoint();
}

qxString qxGameScriptSession::GetScriptName() const
{
    const qxGame* const game = m_world.GetGame();
    return game != nullptr ? game->GetScriptName() : qxString();
}

qxString qxGameScriptSession::GetScriptPath() const
{
    const qxGame* const game = m_world.GetGame();
    return game != nullptr ? game->GetScriptPath() : qxString();
}

uint8_t qxGameScriptSession::GetMissionFlag() const
{
    const qxGame* const game = m_world.GetGame();
    return game != nullptr ? game->missionFlag : 0;
}

void qxGameScriptSession::SetMissionFlag(uint8_t flag)
{
    if (qxGame* const game = m_world.GetGame())
        game->missionFlag = flag;
}

// Without a game the result is -1, and rest, the two points and the direction keep whatever the
// caller had in them.
int32_t qxGameScriptSession::FindMissionHelper(const qxString& prefix, int32_t start, qxString& rest, qxVector3& pointA,
                                               qxVector3& pointB, qxVector3& direction) const
{
    const qxGame* const game = m_world.GetGame();
    return game != nullptr ? game->FindMissionHelper(prefix, start, rest, pointA, pointB, direction) : -1;
}

int32_t qxGameScriptSession::GetHumanPlayerCount() const
{
    qxGame* const game = m_world.GetGame();
    return game != nullptr ? static_cast<int32_t>(game->GetHumanPlayers().size()) : 0;
}

// An index below 0 or past the last record gives the origin, which looks like any other position.
// Callers should therefore stay below GetHumanPlayerCount.
qxVector3 qxGameScriptSession::GetHumanPlayerPosition(int32_t index) const
{
    qxGame* const game = m_world.GetGame();
    if (game == nullptr || index < 0 || index >= static_cast<int32_t>(game->GetHumanPlayers().size()))
        return {0.0f, 0.0f, 0.0f};
    return game->GetHumanPlayers()[static_cast<size_t>(index)].position;
}

// The record starts at the origin with the identity rotation, and holds that until
// qxGameWorldCarHost::MoveHumanPlayers is called with the same handle. A handle added twice makes
// two records, which then move and are removed together.
void qxGameScriptSession::AddHumanPlayer(int32_t handle)
{
    if (qxGame* const game = m_world.GetGame())
        game->GetHumanPlayers().push_back({handle, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}});
}

// The cast yields null both for no game and for a game of another type, so both answer false.
bool qxGameScriptSession::IsScriptedGame() const
{
    return dynamic_cast<qxScriptGame*>(m_world.GetGame()) != nullptr;
}

// Does nothing unless the running game is a qxScriptGame. The script is loaded first, so that
// Start has something to run.
void qxGameScriptSession::LoadAndStartScript(const qxString& path)
{
    if (auto* const game = dynamic_cast<qxScriptGame*>(m_world.GetGame()))
    {
        game->LoadScript(path);
        game->Start();
    }
}

void qxGameScriptSession::PauseUntilAnyKey()
{
    m_world.PauseUntilAnyKey();
}

void qxGameScriptSession::AddToPauseList(int32_t handle)
{
    m_world.GetPauseHandles().push_back(handle);
}

float qxGameScriptSession::GetTimeScale() const
{
    return m_world.GetTimeScale();
}

// The world refuses a scale that is zero, negative or not finite and keeps the old one. That
// answer is not passed on here, so a script that needs to know reads GetTimeScale afterwards.
void qxGameScriptSession::SetTimeScale(float scale)
{
    m_world.SetTimeScale(scale);
}

void qxGameScriptSession::RequestSkyRefresh()
{
    m_world.RequestSkyRefresh();
}

// The value is used directly as an index, so it must be one of the entries of kScriptFaces, and
// both lists must change together. The result is null when the world has no font factory.
qxFont* qxGameScriptSession::GetFont(qxScriptFont font) const
{
    return m_world.GetFont(kScriptFaces[static_cast<size_t>(font)]);
}

qxCarPreviewTable& qxGameScriptSession::GetCarPreviews()
{
    return m_world.GetCarPreviews();
}

qxMeshInstance* qxGameScriptSession::GetUnitSphereMesh()
{
    return m_world.GetUnitSphereMesh();
}

std::vector<int32_t>& qxGameScriptSession::GetPlayerRecords()
{
    return m_world.GetPlayerRecords();
}

bool qxGameScriptSession::IsNetworkClient() const
{
    return m_world.IsNetworkClient();
}

// The client's router is itself an entity manager, so it can be handed out as the scene. It is
// null when the world has no client router, as after CloseSession.
qxEntityManager* qxGameScriptSession::GetClientScene() const
{
    return m_world.GetClientRouter();
}

// Without a client the answer is 0, so IsNetworkClient is the better test for being in a network
// game.
int32_t qxGameScriptSession::GetClientId() const
{
    const qxNetClient* const client = m_world.GetClient();
    return client != nullptr ? client->GetClientId() : 0;
}

// Stops the server but leaves it in the world's hands; releasing it and detaching its router is
// CloseSession's work.
void qxGameScriptSession::StopServer()
{
    if (qxNetServer* const server = m_world.GetServer())
        server->Stop();
}

// A front end without a credits page makes this a no-op, so no null page reaches the engine.
// ShowMainMenu guards its menu the same way.
void qxGameScriptSession::ShowCredits()
{
    if (qxMLP* const credits = m_world.GetFrontEnd().GetCreditsPage())
        m_world.GetEngine().PushMLP(credits, true);
}

void qxGameScriptSession::ShowMainMenu()
{
    if (qxMLP* const menu = m_world.GetFrontEnd().GetMainMenu())
        m_world.GetEngine().PushMLP(menu, true);
}

void qxGameScriptSession::ShowMainMenuContinue(bool show)
{
    m_world.GetFrontEnd().ShowMainMenuContinue(show);
}

// Video and audio devices come from the world, the network from the caller, since the script
// objects may bring one that differs from the world's own.
qxCarServices qxGameScriptSession::CarServices(qxScriptNetwork* network) const
{
    return ::CarServices(m_world, &m_world.GetWorld().GetDevice(), m_world.GetEngine().GetAudioDevice(), network);
}

qxPedServices qxGameScriptSession::PedServices() const
{
    return ::PedServices(m_world, m_world.GetWorld().GetPedShared());
}

qxBossServices qxGameScriptSession::BossServices(qxScriptNetwork* network) const
{
    return ::BossServices(m_world, network);
}

qxCharacterServices qxGameScriptSession::CharacterServices() const
{
    return ::CharacterServices(m_world);
}

qxAnimatedDriverServices qxGameScriptSession::AnimatedDriverServices(qxScriptNetwork* network) const
{
    return ::AnimatedDriverServices(m_world, network);
}

// The driver is built with services bound to this world and handed over with its ownership. The
// session keeps no pointer to it, and the same goes for the AI and race drivers below.
std::unique_ptr<qxHumanDriver> qxGameScriptSession::MakeHumanDriver() const
{
    return std::make_unique<qxHumanDriver>(DriverServices(m_world));
}

std::unique_ptr<qxAIDriver> qxGameScriptSession::MakeAIDriver() const
{
    return std::make_unique<qxAIDriver>(DriverServices(m_world));
}

std::unique_ptr<qxRaceDriver> qxGameScriptSession::MakeRaceDriver() const
{
    return std::make_unique<qxRaceDriver>(DriverServices(m_world));
}

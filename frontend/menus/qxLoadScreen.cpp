// qxLoadScreen: the loading stages, the start of the mission, the music fade and the bar.
#include "frontend/menus/qxLoadScreen.h"

#include "audio/qxSoundInstance.h"
#include "audio/qxVolumeGroup.h"
#include "base/qxFileSystem.h"
#include "base/qxLog.h"
#include "base/qxRandom.h"
#include "core/qxEngine.h"
#include "core/qxEntityManager.h"
#include "core/qxSpriteBatch.h"
#include "core/qxTexture.h"
#include "core/qxVideoDevice.h"
#include "frontend/menus/qxFrontEnd.h"
#include "frontend/menus/qxMainMenu.h"
#include "frontend/multiplayer/qxLobbyRouterLink.h"
#include "net/qxClientRouter.h"
#include "net/qxNetClient.h"
#include "net/qxNetServer.h"
#include "net/qxServerRouter.h"
#include "session/qxGameWorld.h"
#include "session/qxMissionLoad.h"
#include "session/qxScriptGame.h"

#include <algorithm>
#include <vector>

namespace
{
// The bar's bottom edge lies this far above the bottom of the screen.
constexpr float kBarMargin = 14.0f;
// The music fades out over 2 s.
constexpr float kFadeRate = 0.5f;
} // namespace

qxString ChooseLoadingBackground()
{
    std::vector<qxString> names;
    ListFiles(names, u"Menu\\Loading?.QXT", false, true);
    if (names.empty())
        return u"Loading.QXT";
    return names[static_cast<size_t>(RandomInt15()) % names.size()];
}

qxLoadScreen::qxLoadScreen(qxFrontEnd& frontEnd) : qxLoadScreen(frontEnd, ChooseLoadingBackground())
{
}

qxLoadScreen::qxLoadScreen(qxFrontEnd& frontEnd, const qxString& backgroundName)
    : qxMenuScreen(frontEnd.GetEngine(), frontEnd.GetMenuShared(), u"Loading", backgroundName), m_frontEnd(frontEnd),
      m_world(frontEnd.GetGameWorld()), m_backgroundName(backgroundName), m_mapPath(qxFrontEnd::kWorldFile)
{
    SetCursorVisible(false);
    SetKeyboardInput(false);
    SetMouseInput(false);
    if (qxVideoDevice* const video = frontEnd.GetEngine().GetVideoDevice())
        m_bar.reset(video->GetTexture(u"LoadingBar.QXT"));
    // A network game left under the menu ends here: a mission loaded without the network must not find its
    // client (the script would wait for a host) nor go on mirroring a host's scene to the old peers.
    if (m_world != nullptr)
        m_world->EndNetworkSession();
    // Every script load starts from the handle the world remembered after its own load, so that a mission
    // gets the same handles however often it is played.
    if (m_world != nullptr && m_world->GetFirstFreeHandle() != 0)
        m_world->GetEntityManager().SetNextHandle(m_world->GetFirstFreeHandle());
}

qxLoadScreen::~qxLoadScreen()
{
    DetachNetwork();
}

void qxLoadScreen::SetNetwork(std::vector<qxLoadingPlayer> players, int32_t handle)
{
    if (m_world == nullptr || m_world->GetClient() == nullptr || m_world->GetClientRouter() == nullptr)
    {
        LogPrint("qxLoadScreen: no network session to load with");
        return;
    }
    DetachNetwork();
    m_serverRouter = m_world->GetServer() != nullptr ? m_world->GetServerRouter() : nullptr;
    m_clientRouter = m_world->GetClientRouter();
    m_link = std::make_unique<qxLobbyRouterLink>(m_serverRouter, m_clientRouter);
    qxGameWorld* const world = m_world;
    const auto playerCount = static_cast<int32_t>(players.size());
    m_handshake = std::make_unique<qxLoadHandshake>(m_serverRouter != nullptr, *m_link, std::move(players),
                                                    [world] { return world->GetEntityManager().GetNextHandle(); });
    // The handshake borrows the default handlers from the game's gate until the game is entered.
    if (m_serverRouter != nullptr)
    {
        AllowLoadMessagesFromClients(m_serverRouter->GetAllowList());
        m_serverHandler = m_serverRouter->GetDefaultHandler();
        m_serverRouter->SetDefaultHandler(m_handshake.get());
    }
    AllowLoadMessagesFromHost(m_clientRouter->GetAllowList());
    m_clientHandler = m_clientRouter->GetDefaultHandler();
    m_clientRouter->SetDefaultHandler(m_handshake.get());
    m_clientRouter->AddObjectWithHandle(m_handshake.get(), handle);
    // A client holds the host's frames for the mission's objects until its own script has made them: a host that
    // went on without a slow machine sends them while that machine still loads.
    if (m_serverRouter == nullptr)
        m_clientRouter->HoldFrames();
    // Loaded already (the host waits for that): the script starts before the host's next frames are delivered.
    m_handshake->SetOnScriptRelease([this] {
        if (m_load != nullptr && m_load->IsLoaded() && !m_failed)
            UpdateRelease();
    });
    // Every machine of the game must print the same line: the script, the handle and the lobby's players.
    LogPrint("qxLoadScreen: loading %s with the network, handle %d, %d players", m_scriptPath, m_handshake->GetHandle(),
             playerCount);
}

void qxLoadScreen::DetachNetwork()
{
    if (m_handshake == nullptr)
        return;
    if (m_serverRouter != nullptr && m_serverRouter->GetDefaultHandler() == m_handshake.get())
        m_serverRouter->SetDefaultHandler(m_serverHandler);
    if (m_clientRouter != nullptr)
    {
        if (m_clientRouter->GetDefaultHandler() == m_handshake.get())
            m_clientRouter->SetDefaultHandler(m_clientHandler);
        m_clientRouter->RemoveObject(m_handshake.get());
        // A load that ends without its script leaves nothing for the held frames to reach.
        if (m_clientRouter->IsHolding())
            m_clientRouter->DropHeldFrames();
    }
    m_handshake.reset();
    m_link.reset();
    m_serverRouter = nullptr;
    m_clientRouter = nullptr;
    m_serverHandler = nullptr;
    m_clientHandler = nullptr;
}

void qxLoadScreen::UpdateNetwork(float step)
{
    if (m_handshake == nullptr)
        return;
    if (qxNetServer* const server = m_world->GetServer())
        server->Update(step);
    if (qxNetClient* const client = m_world->GetClient())
        client->Update(step, m_load != nullptr && m_load->IsSceneReady());
    m_handshake->Update(step, m_progress, m_scriptStarted != 0);
    m_link->CloseDropped();
}

void qxLoadScreen::UpdateRelease()
{
    int32_t handle = 0;
    if (m_handshake->TakeScriptStart(&handle))
    {
        // The host's next handle: the mission's objects get the same handles on every machine.
        if (handle != 0)
            m_world->GetEntityManager().SetNextHandle(handle);
        m_scriptFirstHandle = m_world->GetEntityManager().GetNextHandle();
        LogPrint("qxLoadScreen: the script starts at handle %d", m_scriptFirstHandle);
        StartGame();
        if (m_scriptStarted != 0)
        {
            if (m_clientRouter != nullptr && m_clientRouter->IsHolding())
            {
                const int32_t held = m_clientRouter->GetHeldCount();
                m_clientRouter->ReleaseFrames();
                if (held > 0)
                    LogPrint("qxLoadScreen: %d messages from the host waited for the script and are delivered", held);
            }
            m_handshake->ScriptStartedHere();
        }
    }
    if (m_handshake->IsGo() && m_go == 0)
    {
        LogPrint("qxLoadScreen: every machine has loaded; the game goes on");
        m_go = 1;
    }
}

void qxLoadScreen::Release()
{
    qxMenuScreen::Release();
    m_released = true;
}

void qxLoadScreen::Fail(const char* reason)
{
    LogPrint("qxLoadScreen: %s: %s; back to the main menu", m_scriptPath, reason);
    m_failed = true;
    // Nothing of the half-made mission may run on: its objects go with a reset of the scene.
    if (m_load != nullptr)
        m_load->Abandon();
    m_frontEnd.ShowMainMenu();
}

void qxLoadScreen::StartGame()
{
    if (m_scriptStarted != 0 || m_world == nullptr)
        return;
    if (m_load == nullptr || !m_load->Start())
        return;
    m_scriptStarted = 1;
    if (qxEngineHook* const hook = GetEngine().GetHook())
    {
        hook->Call(0, 10.0f);
        hook->SetText(u"MainZone");
    }
    if (auto* const scripted = dynamic_cast<qxScriptGame*>(m_load->GetGame()))
        LogInfo("qxLoadScreen: %s started with %d root objects", scripted->GetScriptPath(),
                static_cast<int32_t>(scripted->GetRoots().size()));
}

void qxLoadScreen::Update()
{
    qxMenuScreen::Update();
    if (m_world == nullptr || m_failed || m_entered)
        return;
    // The session's load of the mission, from the first frame: the names it loads are set by then.
    if (m_load == nullptr)
        m_load =
            std::make_unique<qxMissionLoad>(*m_world, m_frontEnd.GetScriptServicesOrNull(), m_scriptPath, m_mapPath);
    UpdateNetwork(GetEngine().GetFrameStep());
    if (GetAlpha() < 1.0f)
        return;
    if (!m_load->IsLoaded())
    {
        if (m_handshake != nullptr && m_loadPause > 0.0f && m_load->IsSceneReady())
        {
            if (!m_pauseLogged)
                LogPrint("qxLoadScreen: the load stands still for %.1f s", m_loadPause);
            m_pauseLogged = true;
            m_loadPause -= GetEngine().GetFrameStep();
            return;
        }
        const qxMissionLoad::Step step = m_load->Run(m_handshake == nullptr);
        m_progress = m_load->GetProgress();
        if (step == qxMissionLoad::Step::Failed)
        {
            Fail(m_load->GetFailure());
            return;
        }
        if (step == qxMissionLoad::Step::SessionMade)
        {
            qxWorld& world = m_world->GetWorld();
            LogInfo("qxLoadScreen: %s loaded: %d static and %d named objects", world.GetFileName(),
                    static_cast<int32_t>(world.GetStaticObjects().size()),
                    static_cast<int32_t>(world.GetNamedObjects().size()));
        }
        return;
    }
    m_progress = 1.0f;
    if (m_handshake != nullptr && m_go == 0)
    {
        UpdateRelease();
        if (m_go == 0)
            return;
        if (m_scriptStarted == 0)
        {
            Fail("the mission could not start");
            return;
        }
    }
    if (m_go == 0)
    {
        StartGame();
        if (m_scriptStarted == 0)
        {
            Fail("the mission could not start");
            return;
        }
        m_go = 1;
    }
    const float step = GetEngine().GetFrameStep();
    m_musicFade = std::min(1.0f, m_musicFade + step * kFadeRate);
    if (qxSoundInstance* const music = m_frontEnd.GetMenuMusic())
        music->SetVolume(1.0f - m_musicFade);
    if (qxAudioDevice* const audio = GetEngine().GetAudioDevice())
        audio->Volumes().menu.SetVolume(0.0f);
    if (m_musicFade < 1.0f)
        return;
    m_frontEnd.StopMenuMusic();
    m_entered = true;
    // The game world takes its session's frames from here on.
    if (m_serverRouter != nullptr)
        RetireLoadMessages(m_serverRouter->GetAllowList());
    if (m_clientRouter != nullptr)
        RetireLoadMessages(m_clientRouter->GetAllowList());
    DetachNetwork();
    GetEngine().PushMLP(m_world, true);
}

void qxLoadScreen::DrawContents()
{
    qxMenuScreen::DrawContents();
    qxSpriteBatch* const batch = GetEngine().GetSpriteBatch();
    qxVideoDevice* const video = GetEngine().GetVideoDevice();
    if (batch == nullptr || video == nullptr)
        return;
    const qxIntPoint screen = video->GetBackBufferSize();
    if (m_bar != nullptr)
    {
        const float width = static_cast<float>(m_bar->GetImageWidth());
        const float height = static_cast<float>(m_bar->GetImageHeight());
        const float shown = static_cast<float>(static_cast<int32_t>(width * m_progress));
        const float left = (static_cast<float>(screen.x) - width) * 0.5f;
        const float top = static_cast<float>(screen.y) - kBarMargin - height;
        batch->DrawSprite(m_bar.get(), {0.0f, 0.0f, shown, height}, {left, top}, {1.0f, 1.0f, 1.0f, 1.0f},
                          batch->GetAlphaShader());
    }
    if (m_musicFade > 0.0f)
        batch->FillRect({0.0f, 0.0f, static_cast<float>(screen.x), static_cast<float>(screen.y)},
                        {0.0f, 0.0f, 0.0f, m_musicFade}, batch->GetAlphaShader());
}

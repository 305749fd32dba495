// The game frame (the root's layer update), and the part of the layer input that every step runs: the
// entities' input step, the cut scene, the pause key and Esc.
#include "session/qxGameWorld.h"

#include "core/qxEngine.h"
#include "core/qxEntityManager.h"
#include "core/qxInputDevice.h"
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "effects/qxDecalRenderer.h"
#include "net/qxNetClient.h"
#include "net/qxNetServer.h"
#include "physics/qxPhysicsWorld.h"
#include "session/qxGameFrontEnd.h"
#include "session/qxGameInput.h"
#include "session/qxGameNetGate.h"
#include "vehicles/qxEntityCamera.h"
#include "world/qxEnvironment.h"
#include "world/qxVisibilityGrid.h"
#include "world/qxWorldRender.h"

#include <algorithm>

namespace
{

constexpr int32_t kKeyPause = 197;
// Any keyboard key or the left mouse button skips a cut scene and ends a mission's start pause.
constexpr int32_t kLastSkipCode = 255;
constexpr int32_t kMaxFramesAveraged = 10;

} // namespace

float qxGameWorld::Fade(float amount, bool on, float t)
{
    return on ? std::min(amount + t, 1.0f) : std::max(amount - t, 0.0f);
}

void qxGameWorld::Update()
{
    const float t = m_engine.GetFrameStep();
    m_entities->DeletePending();
    if (m_engine.GetFramesAveraged() < kMaxFramesAveraged)
        m_engine.SetFramesAveraged(m_engine.GetFramesAveraged() + 1);
    if (m_server != nullptr)
        m_server->Update(t);
    if (m_client != nullptr)
    {
        m_client->Update(t, true);
        // The host's end of the mission took this machine back to its lobby, which took the session: run on, the
        // mission's objects would count as a game without the network, and a countdown of this machine's own
        // would end the mission a second time and book its reward again.
        if (m_client == nullptr)
            return;
        // The host ended the game or the connection broke: this machine plays the mission on alone, and what waits
        // for the host (the race's results, its end) goes on without it. Only a client the host took in (it gave
        // the client its id) has lost a host; one that never joined has nothing to end.
        if (m_server == nullptr && m_client->GetClientId() != 0 && !m_client->IsConnected())
        {
            if (m_netGate != nullptr)
                m_netGate->HostGone();
            CloseSession();
        }
    }
    m_pauseAmount = Fade(m_pauseAmount, m_paused != 0, t);
    m_cutSceneAmount = Fade(m_cutSceneAmount, m_cutScene != 0, t);

    if (m_paused == 0 && m_cutScene == 0 && m_missionHeld == 0)
        m_world.Simulate(t * m_timeScale);
    else
        m_engine.ProcessInput(t * m_timeScale);
    // Held for the editor, the camera alone goes on following its target or the free camera's keys.
    if (m_missionHeld != 0 && m_camera != nullptr)
    {
        qxStepPayload step{t};
        m_entities->SendToEach({m_camera}, qxFinalUpdate, &step, static_cast<int32_t>(sizeof step), 0);
    }

    if (m_camera != nullptr)
        m_camera->Update();
    if (qxDecalRenderer* decals = m_world.GetDecalRenderer())
        decals->ResetQuads();
    m_engine.BeginSceneWalk();
    m_world.GetWorldRender().ClearFrameLists();
    m_world.GetVisibilityGrid().CollectVisible(m_camera, 1, 31);
    m_world.GetWorldRender().StreamDynamicGeometry();
    m_engine.EndSceneWalk();

    if (m_frontEnd->GetSkyReflectionMode() == 1 || m_skyRefresh != 0)
    {
        m_skyRefresh = 0;
        if (m_camera != nullptr)
            RenderSkyCubeMap(*m_camera);
    }
    AccumulateMotionBlur();
    if (m_frameListener)
        m_frameListener(*this);

    if (m_leaveRequested != 0)
    {
        m_leaveRequested = 0;
        m_frontEnd->ShowMainMenuContinue(true);
        m_engine.PushMLPFade(m_frontEnd->GetMainMenu(), false);
    }
}

void qxGameWorld::PauseUntilAnyKey()
{
    m_paused = 1;
    m_pausedUntilAnyKey = 1;
}

void qxGameWorld::RunPauseList()
{
    std::vector<qxMessageReceiver*> running;
    for (const int32_t handle : m_pauseHandles)
    {
        if (qxMessageReceiver* object = m_entities->FindObjectByHandle(handle))
            running.push_back(object);
    }
    qxStepPayload update{m_engine.GetFrameStep()};
    m_entities->SendToEach(running, qxUpdate, &update, static_cast<int32_t>(sizeof update), 0);
}

void qxGameWorld::Input()
{
    qxUserInputPayload step{m_world.GetPhysicsWorld().GetLastStep()};
    m_userInputGroup.Send(qxUserInput, &step, static_cast<int32_t>(sizeof step), 0);

    qxInputDevice* const input = m_engine.GetInputDevice();
    if (m_missionHeld != 0)
    {
        // The mission's cut scene and pause wait with it; Esc still leaves for the main menu.
        if (input == nullptr)
            return;
        if (input->WasPressed(qxKeyEscape))
            RequestLeave();
        else
            RunViewInput(*this, *input, m_engine.GetFrameStep());
        return;
    }
    if (m_cutScene != 0)
    {
        std::vector<qxMessageReceiver*> actors;
        for (const int32_t handle : m_cutSceneHandles)
        {
            if (qxMessageReceiver* actor = m_entities->FindObjectByHandle(handle))
                actors.push_back(actor);
        }
        qxStepPayload update{m_engine.GetFrameStep()};
        m_entities->SendToEach(actors, qxUpdate, &update, static_cast<int32_t>(sizeof update), 0);
        for (int32_t code = 0; input != nullptr && code <= kLastSkipCode; ++code)
        {
            if (input->WasPressed(code))
            {
                m_cutScene = 0;
                m_cutSceneHandles.clear();
            }
        }
        return;
    }
    if (input == nullptr)
        return;

    if (m_paused != 0 && m_pausedUntilAnyKey != 0)
    {
        RunPauseList();
        for (int32_t code = 0; code <= kLastSkipCode; ++code)
        {
            if (input->WasPressed(code))
            {
                m_paused = 0;
                m_pausedUntilAnyKey = 0;
                m_pauseHandles.clear();
                break;
            }
        }
        return;
    }

    // A network client can neither pause nor be paused by its own key.
    if (m_client == nullptr && input->WasPressed(kKeyPause))
        m_paused = m_paused != 0 ? 0 : 1;
    if (m_paused != 0)
        return;

    if (input->WasPressed(qxKeyEscape))
    {
        RequestLeave();
        return;
    }
    RunViewInput(*this, *input, m_engine.GetFrameStep());
}

// qxInGameEditor: the link between the game's engine objects and the mission editor's loop.
#include "app/qxInGameEditor.h"

#include "app/qxEditorModule.h"
#include "base/qxFileStream.h"
#include "base/qxLog.h"
#include "core/qxAudioDevice.h"
#include "core/qxEngine.h"
#include "core/qxWindow.h"
#include "platform/qxPlatformWindow.h"
#include "session/qxGameWorld.h"
#include "session/qxScriptGame.h"

#include <filesystem>
#include <string>

qxInGameEditor::qxInGameEditor(qxEngine& engine, qxWindow& window, qxAudioDevice* audio, qxGameWorld* world,
                               qxCarTypeTable* carTypes, std::function<bool()> startGame, int argc, char** argv)
    : m_engine(engine), m_window(window), m_audio(audio), m_world(world), m_carTypes(carTypes),
      m_startGame(std::move(startGame)), m_command(*this, [this, argc, argv] {
          std::string error;
          const qxEditorEntryPoints* const editor = LoadMissionEditor(error);
          if (editor == nullptr)
          {
              LogPrint("Mission editor: the editor could not start: %s", error.c_str());
              return;
          }
          // The mission being played keeps still while the author builds another and flies the free camera over
          // the city to give its nodes places: nothing of it drives into the car or ends the game meanwhile.
          if (m_world != nullptr)
          {
              m_world->HoldMission(true);
              LogPrint("Mission editor: the game's mission waits while the editor is open; Run (Ctrl+R), LOADSCRIPT or "
                       "a new game plays one");
          }
          // Without a display the window system cannot start; the game goes on without the editor.
          if (editor->runInGame(argc, argv, *this, m_shared, *this) != 0)
              LogPrint("Mission editor: the editor could not start (the reason is on standard error)");
          m_pendingRun.clear();
          if (m_world != nullptr)
              m_world->HoldMission(false);
      })
{
}

qxScriptGame* qxInGameEditor::CurrentScriptGame() const
{
    return m_world != nullptr ? dynamic_cast<qxScriptGame*>(m_world->GetGame()) : nullptr;
}

bool qxInGameEditor::IsRunning() const
{
    return m_engine.IsRunning();
}

void qxInGameEditor::RunFrame()
{
    m_engine.RunFrame();
    RunPendingScript();
}

void qxInGameEditor::ResetTimer()
{
    m_engine.ResetTimer();
}

void qxInGameEditor::SetAudioActive(float active)
{
    if (m_audio != nullptr)
        m_audio->SetActive(active);
}

void qxInGameEditor::PumpWindow()
{
    m_window.PumpMessages();
}

bool qxInGameEditor::WindowHasFocus() const
{
    return m_window.HasFocus();
}

void qxInGameEditor::BeginDispatch()
{
    m_window.BeginDispatch();
}

void qxInGameEditor::EndDispatch()
{
    m_window.EndDispatch();
}

uint64_t qxInGameEditor::GetWindowSystemId() const
{
    const qxPlatformWindow* const platform = m_window.GetPlatformWindow();
    return platform != nullptr ? platform->GetSystemWindowId() : 0;
}

qxEntityManager* qxInGameEditor::GetActiveScriptScene()
{
    return m_command.IsDisplayOn() ? m_shared.GetScriptManager() : nullptr;
}

std::vector<int32_t> qxInGameEditor::GetSelectedHandles()
{
    return GetActiveScriptScene() != nullptr ? m_shared.GetSelection() : std::vector<int32_t>{};
}

bool qxInGameEditor::CanRunScript() const
{
    return PlayedScriptGame() != nullptr || m_startGame != nullptr;
}

qxScriptGame* qxInGameEditor::PlayedScriptGame() const
{
    qxScriptGame* const game = CurrentScriptGame();
    return game != nullptr && m_engine.GetCurrentMLP() == static_cast<qxMLP*>(m_world) ? game : nullptr;
}

int32_t qxInGameEditor::RunScript(const std::string& osPath)
{
    if (PlayedScriptGame() != nullptr)
        return LoadAndStart(osPath);
    // Where a run ended (the select screen, the browser, the main menu) there is no game to run in: one is started
    // as the console's LOADSCRIPT starts one, with no mission of its own, and the run goes in once it plays.
    if (m_startGame == nullptr || !m_startGame())
        return -1;
    m_pendingRun = osPath;
    return kRunAfterLoad;
}

void qxInGameEditor::RunPendingScript()
{
    if (m_pendingRun.empty() || PlayedScriptGame() == nullptr)
        return;
    const std::string path = std::move(m_pendingRun);
    m_pendingRun.clear();
    const int32_t started = LoadAndStart(path);
    if (started >= 0)
        LogPrint("Mission editor: %s started with %d root objects", FromUtf8(path.c_str()), started);
}

int32_t qxInGameEditor::LoadAndStart(const std::string& osPath)
{
    qxScriptGame* const game = PlayedScriptGame();
    if (game == nullptr)
        return -1;
    // The file lies outside the game folder's sources, which refuse absolute paths: it is opened here.
    qxFileStream stream(FromUtf8(osPath.c_str()));
    if (!stream.IsOpen())
    {
        LogPrint("Mission editor: cannot open %s", FromUtf8(osPath.c_str()));
        return -1;
    }
    game->LoadScript(FromUtf8(std::filesystem::path(osPath).filename().c_str()), stream);
    game->Start();
    return static_cast<int32_t>(game->GetRoots().size());
}

void qxInGameEditor::RestoreCurrentDirectory()
{
    m_engine.RestoreCurrentDirectory();
}

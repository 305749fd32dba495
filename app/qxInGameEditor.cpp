// qxInGameEditor: the link between the game's engine objects and the mission editor's loop.
#include "app/qxInGameEditor.h"

#include "app/qxEditorModule.h"
#include "base/qxFileStream.h"
#include "base/qxLog.h"
#include "core/qxAudioDevice.h"
#include "core/qxEngine.h"
#include "core/qxWindow.h"
#include "session/qxGameWorld.h"
#include "session/qxScriptGame.h"

#include <filesystem>
#include <string>

qxInGameEditor::qxInGameEditor(qxEngine& engine, qxWindow& window, qxAudioDevice* audio, qxGameWorld* world,
                               qxCarTypeTable* carTypes, int argc, char** argv)
    : m_engine(engine), m_window(window), m_audio(audio), m_world(world), m_carTypes(carTypes),
      m_command(*this, [this, argc, argv] {
          std::string error;
          const qxEditorEntryPoints* const editor = LoadMissionEditor(error);
          if (editor == nullptr)
              LogPrint("Mission editor: the editor could not start: %s", error.c_str());
          // Without a display the window system cannot start; the game goes on without the editor.
          else if (editor->runInGame(argc, argv, *this, m_shared, *this) != 0)
              LogPrint("Mission editor: the editor could not start (the reason is on standard error)");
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
    return CurrentScriptGame() != nullptr;
}

int32_t qxInGameEditor::RunScript(const std::string& osPath)
{
    qxScriptGame* const game = CurrentScriptGame();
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

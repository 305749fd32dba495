// qxInGameEditor: the link between the game's engine objects and the mission editor's loop.
#include "qxInGameEditor.h"

#include "editor/qxEditorEntry.h"
#include "qxAudioDevice.h"
#include "qxEngine.h"
#include "qxLog.h"
#include "qxWindow.h"

qxInGameEditor::qxInGameEditor(qxEngine& engine, qxWindow& window, qxAudioDevice* audio, int argc, char** argv)
    : m_engine(engine), m_window(window), m_audio(audio), m_command(*this, [this, argc, argv] {
          // Without a display the window system cannot start; the game goes on without the editor.
          if (RunMissionEditorInGame(argc, argv, *this, m_shared) != 0)
              LogPrint("Mission editor: the editor could not start (the reason is on standard error)");
      })
{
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

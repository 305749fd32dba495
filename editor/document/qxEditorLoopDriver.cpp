// qxEditorLoopDriver: one idle pass of the editor's loop inside the game.
#include "editor/document/qxEditorLoopDriver.h"

void qxEditorLoopDriver::LeaveModal()
{
    if (m_modalDepth > 0)
        --m_modalDepth;
}

void qxEditorLoopDriver::Idle()
{
    // Without the pump the game window could never report its close or regain the focus.
    m_game.PumpWindow();
    if (!m_game.IsRunning())
    {
        // Asked once: a declined prompt would otherwise come back on every pass. Not while a dialog is up: closing
        // the missions would take its window away beneath it, so the dialogs are cancelled first, the innermost in
        // this pass (its loop must end before the one beneath it can).
        if (m_quitAsked)
            return;
        if (m_modalDepth > 0)
        {
            m_shell.CancelDialog();
            return;
        }
        m_quitAsked = true;
        m_quitDeclined = !m_shell.QuitAfterPrompts();
        return;
    }
    if (m_modalDepth == 0 && m_game.WindowHasFocus())
    {
        m_game.SetAudioActive(1.0f);
        m_game.RunFrame();
    }
    else
    {
        m_game.SetAudioActive(0.0f);
        m_game.ResetTimer();
    }
}

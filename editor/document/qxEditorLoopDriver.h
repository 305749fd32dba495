// qxEditorLoopDriver: the mission editor's idle pass while it runs inside the game. The editor's window loop
// owns the program then; each pass pumps the game window (the window system does not see it), then either
// runs one engine frame (the game window has the focus and no dialog is up) or keeps the game paused and
// silent, and ends the editor's loop once the game has been told to quit. A dialog up then is cancelled first:
// the request to end (TERM among them) must not wait on a box no one may be there to answer.
//
// Everything it touches comes through the two interfaces below, so the pass is tested without a window.
#pragma once

#include <cstdint>

// What the editor's loop drives of the running game: the engine, the audio device and the game window.
class qxEditorGameLink
{
  public:
    virtual ~qxEditorGameLink() = default;

    // The engine's running flag; the game's quit (or its window's close) clears it.
    virtual bool IsRunning() const = 0;
    virtual void RunFrame() = 0;
    // No game time passes over the pause.
    virtual void ResetTimer() = 0;
    // 1 plays, 0 mutes.
    virtual void SetAudioActive(float active) = 0;
    // Dispatches the game window's waiting events; the focus is only current after it.
    virtual void PumpWindow() = 0;
    virtual bool WindowHasFocus() const = 0;
    // The scope in which the editor's loop runs with the game window as the current one.
    virtual void BeginDispatch() = 0;
    virtual void EndDispatch() = 0;
    // The game window's id in the window system (an X11 window), so that the editor's windows stack with it; 0
    // when unknown.
    virtual uint64_t GetWindowSystemId() const { return 0; }
};

// What the pass asks of the editor's windows.
class qxEditorLoopShell
{
  public:
    virtual ~qxEditorLoopShell() = default;

    // The game is quitting (asked once, when no dialog is up): offers to save every changed mission, then ends
    // the editor's loop. False when the user chose to stay (the loop goes on until the main window is closed).
    virtual bool QuitAfterPrompts() = 0;
    // The game was told to end while a dialog is up: the innermost one closes as its Cancel would close it.
    virtual void CancelDialog() = 0;
};

class qxEditorLoopDriver
{
  public:
    qxEditorLoopDriver(qxEditorGameLink& game, qxEditorLoopShell& shell) : m_game(game), m_shell(shell) {}

    qxEditorLoopDriver(const qxEditorLoopDriver&) = delete;
    qxEditorLoopDriver& operator=(const qxEditorLoopDriver&) = delete;

    // One idle pass of the editor's loop.
    void Idle();

    // A modal dialog opens or closes. While one is up no engine frame runs: a frame's console commands or
    // messages could otherwise reach a node whose dialog is half filled in.
    void EnterModal() { ++m_modalDepth; }
    void LeaveModal();
    int32_t GetModalDepth() const { return m_modalDepth; }

    // The user was asked to save once the game stopped, and chose to stay.
    bool IsQuitDeclined() const { return m_quitDeclined; }
    // The game has been told to end (a quit, its window closed, TERM) and the quit's own questions are still to
    // come: a dialog that would open now is answered Cancel at once.
    bool IsEnding() const { return !m_quitAsked && !m_game.IsRunning(); }

  private:
    qxEditorGameLink& m_game;
    qxEditorLoopShell& m_shell;
    int32_t m_modalDepth = 0;
    bool m_quitAsked = false;
    bool m_quitDeclined = false;
};

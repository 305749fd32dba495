// qxGUIConsole: the drop-down console. It is a layer (driven by the engine frame directly, never stacked)
// and a log output that keeps the lines written to it. While open it takes the keyboard: the typed line,
// the history, and Enter, which echoes the line and queues it as a command for the end of the frame.
//
// Its lines are guarded by the log hub's lock: the hub writes them from any thread that logs.
#pragma once

#include "base/qxLock.h"
#include "base/qxLogOutput.h"
#include "core/qxInputDevice.h"
#include "core/qxMLP.h"

#include <cstdint>
#include <deque>
#include <memory>

class qxEngine;
class qxLog;
class qxTexture;

class qxGUIConsole : public qxMLP, public qxLogOutput
{
  public:
    // The lines are guarded by this hub's lock (the program's hub unless a test gives its own).
    explicit qxGUIConsole(qxEngine& engine, qxLog* log = nullptr);
    ~qxGUIConsole() override;

    // The layer's name ("qxGUIConsole"); the output's is qxLogOutput::GetName.
    using qxMLP::GetName;

    // Opens: loads the texture the first time, plays the console sound, takes the typed text.
    void Activate() override;
    // Closes: plays the console sound, gives the typed text back.
    void Deactivate() override;
    // Slides, blinks and trims the history.
    void Update(float step);
    void Update() override;
    // Draws the console while it is at least partly visible.
    void Render() override;
    // Line editing, history and Enter, while open.
    void HandleKeys(float step);

    // From the hub, under its lock: the text becomes the newest line.
    void Write(int32_t level, const qxString& text) override;
    // From the engine's own code, not through the hub (so at no level), under the hub's lock as well.
    void WriteDirect(const qxString& text);

    bool IsOpen() const { return m_open; }
    // Takes the oldest queued command; false when the queue is empty.
    bool PopCommand(qxString& command);
    bool HasCommands() const { return !m_queue.empty(); }
    // Newest first. Copies, taken under the hub's lock.
    std::deque<qxString> GetLines() const;
    const std::deque<qxString>& GetHistory() const { return m_history; }
    const std::deque<qxString>& GetQueue() const { return m_queue; }
    qxTextTarget& GetEditLine() { return m_edit; }
    int32_t GetHistoryIndex() const { return m_historyIndex; }
    float GetVisibility() const { return m_visibility; }
    float GetBlink() const { return m_blink; }

    static constexpr int32_t kMaxLines = 128;
    static constexpr int32_t kMaxHistory = 8;

  private:
    qxLock& LinesLock() const;
    // The newest line, the oldest cut back beyond the bound; under the hub's lock.
    void AddLine(const qxString& text);

    qxEngine& m_engine;
    qxLog* m_log;
    std::unique_ptr<qxTexture> m_texture;
    std::deque<qxString> m_lines;   // newest first
    std::deque<qxString> m_history; // newest first
    qxTextTarget m_edit;
    float m_blink = 0.0f;
    float m_visibility = 0.0f;
    int32_t m_historyIndex = -1;
    std::deque<qxString> m_queue; // oldest first
    bool m_open = false;
};

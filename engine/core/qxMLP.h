// qxMLP: a layer, one mode of the program that the engine frame drives (a menu screen, the console, the
// load screen, the game world). The engine keeps one current layer, which gets input, and a stack of layers
// below it. Each layer owns a set of console commands.
#pragma once

#include "base/qxString.h"

#include <cstdint>
#include <map>

class qxConsoleCommand;

// Layer flags.
enum : uint32_t
{
    // The layer polls input itself: the engine's input step is skipped while it is current.
    qxMLPPollsInput = 1,
    // The layer is updated while it is on the stack.
    qxMLPUpdateStacked = 2,
    // The layer stays on the stack when an opaque layer covers it.
    qxMLPKeepCovered = 4,
};

class qxMLP
{
  public:
    // Empty command map, name "Unknown MLP", alpha 0, no flags.
    qxMLP();
    // Renames the layer "Destroyed MLP" and lets its commands go (they stay alive, unowned). A layer must not
    // be destroyed while it is the engine's current, previous or a stacked layer.
    virtual ~qxMLP();

    qxMLP(const qxMLP&) = delete;
    qxMLP& operator=(const qxMLP&) = delete;

    // The layer operations; layers read the frame step from the engine.
    virtual void Input() {}
    virtual void Update() {}
    virtual void Render() {}
    virtual void Activate() {}
    virtual void Deactivate() {}
    virtual void Release() {}

    // The first command registered under a name keeps it: a later one of the same name is not registered
    // and not owned (false). Names compare exactly, letter case included.
    bool AddCommand(qxConsoleCommand* command);
    // Unregisters the command when it is the one registered under its name; 1 when it was, else 0.
    int32_t RemoveCommand(qxConsoleCommand* command);
    // Runs the command of that name with the argument; false when the layer has none.
    bool ExecuteCommand(const qxString& name, const qxString& argument);

    const qxString& GetName() const { return m_name; }
    void SetName(const qxString& name) { m_name = name; }
    float GetAlpha() const { return m_alpha; }
    void SetAlpha(float alpha) { m_alpha = alpha; }
    float GetSecondsActive() const { return m_secondsActive; }
    void SetSecondsActive(float seconds) { m_secondsActive = seconds; }
    void AddSecondsActive(float seconds) { m_secondsActive += seconds; }
    uint32_t GetFlags() const { return m_flags; }
    void SetFlags(uint32_t flags) { m_flags = flags; }
    const std::map<qxString, qxConsoleCommand*>& GetCommands() const { return m_commands; }

  private:
    std::map<qxString, qxConsoleCommand*> m_commands; // not owned
    float m_secondsActive = 0.0f;
    float m_alpha = 0.0f; // 0 transparent, 1 or more opaque
    qxString m_name;
    uint32_t m_flags = 0;
};

// qxEngineWindowHandlers: the engine's four window message handlers, registered in this order: typed
// characters, size, move and close. What they act on is given as calls, so the handlers serve any engine
// object (and tests).
#pragma once

#include "core/qxWindowHandler.h"

#include <functional>
#include <memory>
#include <vector>

class qxInputDevice;
class qxWindow;
class qxVideoDevice;

struct qxEngineWindowTargets
{
    std::function<qxInputDevice*()> input; // the device typed characters go to (null: none)
    std::function<qxVideoDevice*()> video; // the device reset to a new client size (null: none)
    std::function<void()> stop;            // clears the engine's running bit
};

class qxEngineWindowHandlers
{
  public:
    explicit qxEngineWindowHandlers(qxEngineWindowTargets targets);
    ~qxEngineWindowHandlers();

    qxEngineWindowHandlers(const qxEngineWindowHandlers&) = delete;
    qxEngineWindowHandlers& operator=(const qxEngineWindowHandlers&) = delete;

    // Adds the four handlers to the window's list (removed again by Unregister or the destructor, which
    // must come before the window goes).
    void Register(qxWindow& window);
    void Unregister();

    // Characters the edit lines never take: tab, line feed, carriage return, escape, and the grave and tilde
    // of the console key.
    static bool IsFilteredCharacter(uint32_t character);

  private:
    qxEngineWindowTargets m_targets;
    std::vector<std::unique_ptr<qxWindowHandler>> m_handlers;
    qxWindow* m_window = nullptr; // the window the handlers are registered with
};

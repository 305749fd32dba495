// qxLogOutput: the base of every place log messages go to (the graphical console, the RTF file, a test's
// capture). An output shows a message when its own level is at least the message's level.
#pragma once

#include "base/qxString.h"

#include <atomic>
#include <cstdint>

class qxLog;

class qxLogOutput
{
  public:
    // Level 0, not attached, named "qxEngine default console".
    qxLogOutput();
    // An output destroyed while attached leaves its hub first, so the hub never calls a dead output.
    virtual ~qxLogOutput();

    qxLogOutput(const qxLogOutput&) = delete;
    qxLogOutput& operator=(const qxLogOutput&) = delete;

    // Stores the level and, when attached, lets the hub recompute its own from all outputs. The hub calls
    // this with its lock held, and the recomputation takes the same (re-entrant) lock again.
    virtual void SetLevel(int32_t level);
    int32_t GetLevel() const { return m_level.load(std::memory_order_relaxed); }
    const qxString& GetName() const { return m_name; }
    qxLog* GetHub() const { return m_hub; }

    // Called with the hub's lock held, for each message whose level this output admits.
    virtual void Write(int32_t level, const qxString& text) = 0;

  protected:
    qxString m_name;

  private:
    friend class qxLog;

    std::atomic<int32_t> m_level{0};
    qxLog* m_hub = nullptr;
};

// The name the engine's consoles know their output base by.
using qxConsoleOutput = qxLogOutput;

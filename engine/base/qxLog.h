// qxLog: the one log hub all diagnostic text of the program goes through, and the printing functions
// LogPrint (level 0, errors and command output), LogWarning (1), PrintLevel2Message (2) and LogInfo (3).
//
// The hub is made on first use and never destroyed, so any static initialiser, in any translation unit,
// may print, and so may any thread at any time until the process ends. What is printed before the first
// output is added (a damaged pack or language file is found before the console and Console.RTF exist) is
// kept and handed to each output as it is added, until the program says its outputs are all in place.
#pragma once

#include "base/qxFormat.h"
#include "base/qxLock.h"
#include "base/qxLogOutput.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

class qxLog
{
  public:
    // The program's hub.
    static qxLog* Get();

    // A separate hub, level 0 with no outputs (the program uses Get; tests make their own).
    qxLog() = default;
    // Deletes every output still attached.
    ~qxLog();

    qxLog(const qxLog&) = delete;
    qxLog& operator=(const qxLog&) = delete;

    // The hub's level becomes the highest of its outputs' levels (0 with none).
    void RecomputeLevel();
    // The hub takes ownership until RemoveOutput hands the output back; the output gets the hub's level, then
    // the kept early lines that level admits.
    void AddOutput(qxLogOutput* output);
    // Drops the early lines: outputs added from now on see only what is printed after they were added.
    void ForgetEarlyLines();
    // Lines printed before the first output was added, up to kEarlyLineLimit.
    int32_t GetEarlyLineCount() const;
    // Detaches the output when it is attached here; the caller owns it again.
    void RemoveOutput(qxLogOutput* output);
    // Sets the hub and every output to the level.
    void SetLevel(int32_t level);
    int32_t GetLevel() const { return m_level.load(std::memory_order_relaxed); }

    // Formats with FormatStringV (the narrow format is widened, so "%s" takes qxString and char16_t*) and
    // writes the result.
    void PrintV(int32_t level, const char* format, qxFormatArgs args);
    // Hands the text to every output whose level is at least the given level, in the order they were added,
    // all under the lock so that one message reaches every output before the next begins.
    void Write(int32_t level, const qxString& text);

    // Held while outputs are written; the graphical console holds it while it reads its lines to draw them.
    qxLock& GetLock() { return m_lock; }

    // A program that never adds an output (a fuzz target, a tool) keeps no more than this.
    static constexpr int32_t kEarlyLineLimit = 256;

  private:
    struct EarlyLine
    {
        int32_t level;
        qxString text;
    };

    std::atomic<int32_t> m_level{0};
    mutable qxLock m_lock;
    std::vector<qxLogOutput*> m_outputs;
    std::vector<EarlyLine> m_early;
    int32_t m_earlyDropped = 0;
    // Until the first output is added.
    bool m_keepingEarlyLines = true;
};

inline qxLog* GetLog()
{
    return qxLog::Get();
}

// Formats only when the hub's level is at least `level - 1`; level 0 always formats.
template <typename... A> void LogAtLevel(int32_t level, const char* format, const A&... args)
{
    qxLog* const log = qxLog::Get();
    if (level > 0 && log->GetLevel() < level - 1)
        return;
    const std::array<qxFormatArg, sizeof...(A)> list{MakeFormatArg(args)...};
    log->PrintV(level, format, list);
}

template <typename... A> void LogPrint(const char* format, const A&... args)
{
    LogAtLevel(0, format, args...);
}

template <typename... A> void LogWarning(const char* format, const A&... args)
{
    LogAtLevel(1, format, args...);
}

template <typename... A> void PrintLevel2Message(const char* format, const A&... args)
{
    LogAtLevel(2, format, args...);
}

template <typename... A> void LogInfo(const char* format, const A&... args)
{
    LogAtLevel(3, format, args...);
}

// qxShaderHelperProcess: the game's side of its shader helper, a long-lived process that translates HLSL programs.
// glslang's parser crashes on some damaged sources, and program files come from players' folders, so a crash there
// must fail that one program instead of the game. The helper is started once (posix_spawn of its own executable:
// forking the game, which runs audio and loader threads, could leave the copy waiting on a lock no thread will
// release) and fed programs over a socket pair; a helper that crashes, or takes longer than the time-out, is
// killed, that program fails, and a fresh helper is started for the next one. Includes are read in the game, at
// the helper's request, so the includer's file access and log lines stay the game's.
#pragma once

#include "render/qxHLSLTranslator.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <sys/types.h>

class qxShaderHelperProcess
{
  public:
    // Starts the helper at `path` at once, so that it readies its compiler while the game starts up. A program
    // that has no answer after `timeoutMs` milliseconds fails; a helper's start (until it greets, its compiler
    // ready) is not counted in a program's time but has an allowance of its own.
    qxShaderHelperProcess(std::string path, int32_t timeoutMs);
    // Closes the channel, after which the helper ends by itself; one that does not is killed.
    ~qxShaderHelperProcess();
    qxShaderHelperProcess(const qxShaderHelperProcess&) = delete;
    qxShaderHelperProcess& operator=(const qxShaderHelperProcess&) = delete;

    enum class Outcome
    {
        Translated,
        // This program failed: the compiler's text, or what became of the helper ("the HLSL compiler crashed").
        Failed,
        // No helper can run (it cannot be started, or the program at the path does not speak the protocol):
        // `message` says why, and every later call answers the same at once.
        Unavailable,
    };
    // Safe to call from any thread; programs are translated one at a time.
    Outcome Translate(qxShaderStage stage, const std::string& source, const qxHLSLTranslator::Defines& defines,
                      const qxHLSLTranslator::Includer& includer, std::shared_ptr<const qxTranslatedShader>& shader,
                      std::string& message);

    // Helpers started so far, the first included.
    int32_t GetStartCount() const;
    // The running helper's process id, or -1.
    pid_t GetProcessId() const;

  private:
    bool Start(std::string& message);
    // Kills a helper still running and collects it; the text says how it ended.
    std::string Stop(bool kill);
    Outcome Exchange(const std::string& request, const qxHLSLTranslator::Includer& includer, int64_t deadline,
                     std::shared_ptr<const qxTranslatedShader>& shader, std::string& message);

    const std::string m_path;
    const int32_t m_timeoutMs;
    mutable std::mutex m_lock;
    pid_t m_pid = -1;
    int m_fd = -1;
    bool m_greeted = false;
    // When the running helper was started (the protocol's clock, ms).
    int64_t m_startedMs = 0;
    bool m_unavailable = false;
    std::string m_unavailableWhy;
    int32_t m_starts = 0;
};

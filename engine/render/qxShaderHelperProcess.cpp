// qxShaderHelperProcess: the helper's channel is one end of a socket pair on its standard input (a two-way pipe
// whose writes can say MSG_NOSIGNAL, so a dead helper gives an error instead of SIGPIPE); its standard output goes
// to the game's standard error, so that nothing a library prints can be taken for a frame. The game's end is
// non-blocking and every wait has the program's deadline.
#include "render/qxShaderHelperProcess.h"

#include "render/qxShaderHelperProtocol.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace
{

namespace protocol = qxShaderHelperProtocol;

// How long a helper that was asked to end may take over it (its leak check included, in sanitizer builds).
constexpr int64_t kExitGraceMs = 3000;
// How long a fresh helper may take to start and ready its compiler before it greets. This is not a program's time:
// a helper started after a crash greets while the next program waits, and a sanitizer build's start on a loaded
// machine took longer than a program's whole allowance.
constexpr int64_t kStartAllowanceMs = 30000;

std::string Describe(int status)
{
    if (WIFSIGNALED(status))
        return "signal " + std::to_string(WTERMSIG(status));
    return "exit status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : status);
}

void SleepMs(int32_t ms)
{
    timespec request{0, static_cast<long>(ms) * 1000000L};
    while (nanosleep(&request, &request) != 0 && errno == EINTR)
    {
    }
}

} // namespace

qxShaderHelperProcess::qxShaderHelperProcess(std::string path, int32_t timeoutMs)
    : m_path(std::move(path)), m_timeoutMs(timeoutMs)
{
    std::string message;
    if (!Start(message))
    {
        m_unavailable = true;
        m_unavailableWhy = message;
    }
}

qxShaderHelperProcess::~qxShaderHelperProcess()
{
    const std::lock_guard<std::mutex> guard(m_lock);
    Stop(false);
}

bool qxShaderHelperProcess::Start(std::string& message)
{
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
    {
        message = "the shader helper cannot be started: " + std::string(std::strerror(errno));
        return false;
    }
    // The helper's end is moved above the standard descriptors first: duplicating a descriptor onto itself
    // would keep its close-on-exec flag on some C libraries.
    const int helperEnd = fcntl(ends[1], F_DUPFD_CLOEXEC, 3);
    close(ends[1]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, helperEnd, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
    // The helper starts with no signal blocked or ignored, whatever the spawning thread had.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::string serve = "--serve";
    std::string program = m_path;
    char* const arguments[] = {program.data(), serve.data(), nullptr};
    pid_t pid = -1;
    const int result =
        helperEnd >= 0 ? posix_spawn(&pid, m_path.c_str(), &actions, &attributes, arguments, environ) : errno;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (helperEnd >= 0)
        close(helperEnd);
    if (result != 0)
    {
        close(ends[0]);
        message = "the shader helper " + m_path + " cannot be started: " + std::strerror(result);
        return false;
    }
    fcntl(ends[0], F_SETFL, fcntl(ends[0], F_GETFL) | O_NONBLOCK);
    m_pid = pid;
    m_fd = ends[0];
    m_greeted = false;
    m_startedMs = protocol::NowMs();
    ++m_starts;
    return true;
}

std::string qxShaderHelperProcess::Stop(bool kill)
{
    if (m_fd >= 0)
        close(m_fd);
    m_fd = -1;
    m_greeted = false;
    if (m_pid < 0)
        return {};
    int status = 0;
    pid_t waited = 0;
    if (!kill)
    {
        // Its channel is closed: an idle helper ends by itself.
        const int64_t giveUp = protocol::NowMs() + kExitGraceMs;
        while ((waited = waitpid(m_pid, &status, WNOHANG)) == 0 && protocol::NowMs() < giveUp)
            SleepMs(1);
    }
    if (waited == 0)
    {
        // A helper that has already ended keeps the status it ended with.
        ::kill(m_pid, SIGKILL);
        while ((waited = waitpid(m_pid, &status, 0)) < 0 && errno == EINTR)
        {
        }
    }
    m_pid = -1;
    return waited > 0 ? Describe(status) : std::string("its end is unknown");
}

qxShaderHelperProcess::Outcome qxShaderHelperProcess::Translate(qxShaderStage stage, const std::string& source,
                                                                const qxHLSLTranslator::Defines& defines,
                                                                const qxHLSLTranslator::Includer& includer,
                                                                std::shared_ptr<const qxTranslatedShader>& shader,
                                                                std::string& message)
{
    shader.reset();
    message.clear();
    const std::lock_guard<std::mutex> guard(m_lock);
    if (m_unavailable)
    {
        message = m_unavailableWhy;
        return Outcome::Unavailable;
    }
    const std::string request = protocol::EncodeRequest({stage, source, defines});
    if (request.size() > protocol::LongestPayload(protocol::kTranslate))
    {
        message = "the program is larger than the HLSL compiler accepts";
        return Outcome::Failed;
    }
    // A helper that ended between programs (killed from outside) is replaced before it is given this one.
    int status = 0;
    if (m_pid >= 0 && waitpid(m_pid, &status, WNOHANG) == m_pid)
    {
        m_pid = -1;
        Stop(true);
    }
    if (m_pid < 0 && !Start(message))
    {
        m_unavailable = true;
        m_unavailableWhy = message;
        return Outcome::Unavailable;
    }
    if (!m_greeted)
    {
        uint8_t tag = 0;
        std::string payload;
        const int64_t greeted = m_startedMs + std::max<int64_t>(m_timeoutMs, kStartAllowanceMs);
        const protocol::ReadResult read = protocol::ReadFrame(m_fd, tag, payload, greeted);
        if (read != protocol::ReadResult::Frame || tag != protocol::kGreeting || !protocol::DecodeGreeting(payload))
        {
            const std::string end = Stop(true);
            m_unavailable = true;
            m_unavailableWhy =
                "the shader helper " + m_path +
                (read == protocol::ReadResult::TimedOut ? " did not answer" : " is not this game's shader helper") +
                " (" + end + ")";
            message = m_unavailableWhy;
            return Outcome::Unavailable;
        }
        m_greeted = true;
    }
    // The program's time runs from here: the helper is ready.
    const int64_t deadline = protocol::NowMs() + m_timeoutMs;
    const Outcome outcome = Exchange(request, includer, deadline, shader, message);
    if (m_pid < 0)
    {
        // The helper was stopped over this program: the next one gets a fresh helper, started now so that it
        // readies its compiler meanwhile.
        std::string why;
        if (!Start(why))
        {
            m_unavailable = true;
            m_unavailableWhy = why;
        }
    }
    return outcome;
}

qxShaderHelperProcess::Outcome qxShaderHelperProcess::Exchange(const std::string& request,
                                                               const qxHLSLTranslator::Includer& includer,
                                                               int64_t deadline,
                                                               std::shared_ptr<const qxTranslatedShader>& shader,
                                                               std::string& message)
{
    protocol::ReadResult read = protocol::ReadResult::Closed;
    if (protocol::WriteFrame(m_fd, protocol::kTranslate, request, deadline))
    {
        for (;;)
        {
            uint8_t tag = 0;
            std::string payload;
            read = protocol::ReadFrame(m_fd, tag, payload, deadline);
            if (read != protocol::ReadResult::Frame)
                break;
            if (tag == protocol::kAnswer)
            {
                std::shared_ptr<qxTranslatedShader> answer;
                if (protocol::DecodeAnswer(payload, answer, message))
                {
                    shader = std::move(answer);
                    return shader != nullptr ? Outcome::Translated : Outcome::Failed;
                }
                read = protocol::ReadResult::Invalid;
                break;
            }
            if (tag != protocol::kIncludeRequest)
            {
                read = protocol::ReadResult::Invalid;
                break;
            }
            std::string content;
            bool found = includer && includer(payload, content);
            // An include too large for the frame reads as missing; the compile then says what it lacks.
            if (content.size() + 5 > protocol::LongestPayload(protocol::kIncludeReply))
            {
                found = false;
                content.clear();
            }
            if (!protocol::WriteFrame(m_fd, protocol::kIncludeReply, protocol::EncodeIncludeReply(found, content),
                                      deadline))
                break;
        }
    }
    // A write that fails past the deadline is a hang as well.
    const bool late = read == protocol::ReadResult::TimedOut || protocol::NowMs() >= deadline;
    const std::string end = Stop(true);
    if (late)
        message = "the HLSL compiler did not finish within " + std::to_string(m_timeoutMs) + " ms and was stopped";
    else if (read == protocol::ReadResult::Invalid)
        message = "the HLSL compiler crashed (it sent something that is not an answer)";
    else
        message = "the HLSL compiler crashed (" + end + ")";
    return Outcome::Failed;
}

int32_t qxShaderHelperProcess::GetStartCount() const
{
    const std::lock_guard<std::mutex> guard(m_lock);
    return m_starts;
}

pid_t qxShaderHelperProcess::GetProcessId() const
{
    const std::lock_guard<std::mutex> guard(m_lock);
    return m_pid;
}

// qxLog: level routing of log messages to the registered outputs.
#include "base/qxLog.h"

#include <algorithm>

qxLog* qxLog::Get()
{
    // Deliberately never deleted: messages printed by static destructors and by threads still running at
    // exit must find a living hub.
    static qxLog* const hub = new qxLog();
    return hub;
}

qxLog::~qxLog()
{
    const qxLockGuard guard(m_lock);
    for (qxLogOutput* output : m_outputs)
    {
        output->m_hub = nullptr;
        delete output;
    }
    m_outputs.clear();
}

void qxLog::RecomputeLevel()
{
    const qxLockGuard guard(m_lock);
    int32_t level = 0;
    for (const qxLogOutput* output : m_outputs)
        level = std::max(level, output->GetLevel());
    m_level.store(level, std::memory_order_relaxed);
}

void qxLog::AddOutput(qxLogOutput* output)
{
    const qxLockGuard guard(m_lock);
    m_outputs.push_back(output);
    output->m_hub = this;
    output->SetLevel(GetLevel());
    m_keepingEarlyLines = false;
    // By index: the output may print while it is written to, and what it prints is not kept.
    for (size_t i = 0; i < m_early.size(); ++i)
    {
        if (output->GetLevel() >= m_early[i].level)
            output->Write(m_early[i].level, m_early[i].text);
    }
    if (m_earlyDropped > 0)
        output->Write(
            0, FormatString("qxLog: %d more lines printed before this output existed were not kept", m_earlyDropped));
}

void qxLog::ForgetEarlyLines()
{
    const qxLockGuard guard(m_lock);
    m_keepingEarlyLines = false;
    m_early.clear();
    m_early.shrink_to_fit();
    m_earlyDropped = 0;
}

int32_t qxLog::GetEarlyLineCount() const
{
    const qxLockGuard guard(m_lock);
    return static_cast<int32_t>(m_early.size());
}

void qxLog::RemoveOutput(qxLogOutput* output)
{
    const qxLockGuard guard(m_lock);
    const auto found = std::find(m_outputs.begin(), m_outputs.end(), output);
    if (found == m_outputs.end())
        return;
    m_outputs.erase(found);
    output->m_hub = nullptr;
}

void qxLog::SetLevel(int32_t level)
{
    const qxLockGuard guard(m_lock);
    m_level.store(level, std::memory_order_relaxed);
    // Each output's SetLevel recomputes the hub's level from all outputs; once the last one has been set,
    // every output holds `level` and so does the hub. By index: an output may add or remove outputs.
    for (size_t i = 0; i < m_outputs.size(); ++i)
        m_outputs[i]->SetLevel(level);
}

void qxLog::PrintV(int32_t level, const char* format, qxFormatArgs args)
{
    Write(level, FormatStringV(format, args));
}

void qxLog::Write(int32_t level, const qxString& text)
{
    const qxLockGuard guard(m_lock);
    if (m_keepingEarlyLines)
    {
        if (static_cast<int32_t>(m_early.size()) < kEarlyLineLimit)
            m_early.push_back({level, text});
        else
            ++m_earlyDropped;
    }
    // By index, so an output that prints (re-entering this lock) or attaches another output is safe.
    for (size_t i = 0; i < m_outputs.size(); ++i)
    {
        if (m_outputs[i]->GetLevel() >= level)
            m_outputs[i]->Write(level, text);
    }
}

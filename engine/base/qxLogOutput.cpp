// qxLogOutput: level bookkeeping shared by every log output.
#include "base/qxLogOutput.h"

#include "base/qxLog.h"

qxLogOutput::qxLogOutput() : m_name(u"qxEngine default console")
{
}

qxLogOutput::~qxLogOutput()
{
    if (m_hub != nullptr)
        m_hub->RemoveOutput(this);
}

void qxLogOutput::SetLevel(int32_t level)
{
    m_level.store(level, std::memory_order_relaxed);
    if (m_hub != nullptr)
        m_hub->RecomputeLevel();
}

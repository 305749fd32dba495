// qxFiringChain: the bound on nested passing on, the cut of a ring back to the object that entered it, and the
// long chains carried on from the bottom of the stack.
#include "script/machinery/qxFiringChain.h"

#include "base/qxFormat.h"
#include "base/qxLog.h"
#include "core/qxEntityManager.h"
#include "script/machinery/qxScriptServices.h"
#include "world/qxWorldGlobals.h"

#include <algorithm>
#include <unordered_map>

void qxFiringChain::RunWaiting()
{
    m_running = true;
    while (!m_waiting.empty())
    {
        Waiting next = std::move(m_waiting.front());
        m_waiting.pop_front();
        m_base = next.depth;
        next.passOn();
    }
    m_base = 0;
    m_running = false;
}

void qxFiringChain::Report(std::vector<qxString>& reported, const qxString& script, const qxString& line)
{
    if (std::find(reported.begin(), reported.end(), script) != reported.end())
        return;
    reported.push_back(script);
    LogPrint("%s", line);
}

bool qxFiringChain::CountPassing(const qxScriptServices& services)
{
    const qxWorldGlobals* const globals = services.stage.globals;
    int64_t step = globals != nullptr ? globals->stepsRun : m_step;
    if (globals == nullptr && m_handles.empty() && !m_running)
        ++step;
    if (step != m_step)
    {
        m_step = step;
        m_passedInStep = 0;
    }
    if (m_passedInStep >= kMaxPerStep)
        return false;
    ++m_passedInStep;
    return true;
}

qxFiringLink::qxFiringLink(qxScriptServices* services, const qxEntityManager* scene, int32_t handle)
    : m_services(services), m_scene(scene), m_handle(handle)
{
    if (m_services == nullptr)
    {
        m_passes = true;
        return;
    }
    qxFiringChain& chain = m_services->firing;
    const int32_t depth = chain.GetDepth();
    if (chain.m_cutTo >= 0 && depth > chain.m_cutTo)
        return;
    // A ring cut before, coming round again: it is cut here at once, and has been named already.
    if (chain.m_ringEntries.contains({scene, handle}) &&
        std::find(chain.m_handles.begin(), chain.m_handles.end(), handle) != chain.m_handles.end())
        return;
    if (depth >= qxFiringChain::kMaxDepth)
    {
        if (CutRing(handle) || m_scene == nullptr)
            return;
        // Distinct objects, one per step of the chain so far and this one: more of them than the scene holds
        // means the chain has come round, farther back than the stack shows.
        const int32_t reached = chain.m_base + depth;
        if (reached >= m_scene->GetObjectCount())
        {
            const qxString script = ScriptOfObject(*m_services, m_scene, handle);
            chain.Report(chain.m_reported, script,
                         FormatString("qxTrigger: %s passes messages on in a ring through object %d; the ring "
                                      "is cut %d deep",
                                      script, handle, reached));
            return;
        }
        m_mayWait = true;
        return;
    }
    if (!chain.CountPassing(*m_services))
    {
        const qxString script = ScriptOfObject(*m_services, m_scene, handle);
        qxFiringChain::Report(chain.m_floodsReported, script,
                              FormatString("qxTrigger: %s passes messages on %d times in one step; object %d and "
                                           "all after it in that step pass nothing on",
                                           script, qxFiringChain::kMaxPerStep, handle));
        return;
    }
    chain.m_handles.push_back(handle);
    m_depth = depth;
    m_passes = true;
}

qxFiringLink::~qxFiringLink()
{
    if (m_services == nullptr)
        return;
    qxFiringChain& chain = m_services->firing;
    if (m_mayWait)
    {
        const qxString script = ScriptOfObject(*m_services, m_scene, m_handle);
        chain.Report(chain.m_reported, script,
                     FormatString("qxTrigger: %s passes messages on more than %d deep; object %d passes "
                                  "nothing on",
                                  script, qxFiringChain::kMaxDepth, m_handle));
    }
    if (m_depth < 0)
        return;
    chain.m_handles.pop_back();
    if (chain.m_cutTo >= m_depth)
        chain.m_cutTo = -1;
    // The outermost object has passed its firing on: what waited for the stack goes on now.
    if (m_depth == 0 && !chain.m_running && !chain.m_waiting.empty())
        chain.RunWaiting();
}

void qxFiringLink::Wait(std::function<void()> passOn)
{
    if (!m_mayWait)
        return;
    m_mayWait = false;
    qxFiringChain& chain = m_services->firing;
    chain.m_waiting.push_back({chain.m_base + chain.GetDepth(), std::move(passOn)});
}

bool qxFiringLink::Stops()
{
    if (m_depth < 0)
        return false;
    qxFiringChain& chain = m_services->firing;
    if (chain.m_cutTo < 0)
        return false;
    if (m_depth > chain.m_cutTo)
        return true;
    chain.m_cutTo = -1;
    return false;
}

bool qxFiringLink::CutRing(int32_t handle)
{
    qxFiringChain& chain = m_services->firing;
    // The outermost object that comes again further in (or is the one refused) is where the ring was entered.
    std::unordered_map<int32_t, int32_t> first;
    first.reserve(chain.m_handles.size() + 1);
    int32_t entry = -1;
    for (int32_t depth = 0; depth <= chain.GetDepth(); ++depth)
    {
        const int32_t at = depth < chain.GetDepth() ? chain.m_handles[static_cast<size_t>(depth)] : handle;
        const auto [known, added] = first.try_emplace(at, depth);
        if (!added && (entry < 0 || known->second < entry))
            entry = known->second;
    }
    if (entry < 0)
        return false;
    const int32_t named = chain.m_handles[static_cast<size_t>(entry)];
    const qxString script = ScriptOfObject(*m_services, m_scene, named);
    chain.Report(chain.m_reported, script,
                 FormatString("qxTrigger: %s passes messages on in a ring through object %d; the ring is cut "
                              "%d deep",
                              script, named, qxFiringChain::kMaxDepth));
    chain.m_cutTo = entry;
    chain.m_ringEntries.insert({m_scene, named});
    return true;
}

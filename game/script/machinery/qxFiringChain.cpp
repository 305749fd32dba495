// qxFiringChain: the bound on nested passing on, and the cut of a ring back to the object that entered it.
#include "script/machinery/qxFiringChain.h"

#include "base/qxLog.h"
#include "script/machinery/qxScriptServices.h"

#include <algorithm>
#include <unordered_map>

qxFiringLink::qxFiringLink(qxScriptServices* services, const qxEntityManager* scene, int32_t handle)
    : m_services(services), m_scene(scene)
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
        Refuse(handle);
        return;
    }
    chain.m_handles.push_back(handle);
    m_depth = depth;
    m_passes = true;
}

qxFiringLink::~qxFiringLink()
{
    if (m_depth < 0)
        return;
    qxFiringChain& chain = m_services->firing;
    chain.m_handles.pop_back();
    if (chain.m_cutTo >= m_depth)
        chain.m_cutTo = -1;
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

void qxFiringLink::Refuse(int32_t handle)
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
    const int32_t named = entry >= 0 ? chain.m_handles[static_cast<size_t>(entry)] : handle;
    const qxString script = ScriptOfObject(*m_services, m_scene, named);
    if (std::find(chain.m_reported.begin(), chain.m_reported.end(), script) == chain.m_reported.end())
    {
        chain.m_reported.push_back(script);
        if (entry >= 0)
            LogPrint("qxTrigger: %s passes messages on in a ring through object %d; the ring is cut %d deep", script,
                     named, qxFiringChain::kMaxDepth);
        else
            LogPrint("qxTrigger: %s passes messages on more than %d deep; object %d passes nothing on", script,
                     qxFiringChain::kMaxDepth, handle);
    }
    if (entry >= 0)
    {
        chain.m_cutTo = entry;
        chain.m_ringEntries.insert({m_scene, named});
    }
}

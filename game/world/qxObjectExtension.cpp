// The extension chain of world objects.
#include "world/qxObjectExtension.h"

#include "base/qxLog.h"

void qxObjectExtension::AppendChain(qxObjectExtension* a, qxObjectExtension* b)
{
    if (a == nullptr || b == nullptr)
        return;
    qxObjectExtension* before = nullptr;
    qxObjectExtension* last = a;
    while (last->m_next != nullptr)
    {
        before = last;
        last = last->m_next;
    }
    if (last->IsChainable())
    {
        last->m_next = b;
        return;
    }
    if (!b->IsChainable())
    {
        LogPrint("Extension loop not possible!!");
        return;
    }
    AppendChain(b, last);
    // Without a link before it, the non-chainable link was a's head: b's chain, which now ends with it, is
    // the whole chain and the caller holds b as its head.
    if (before != nullptr)
        before->m_next = b;
}

void qxObjectExtension::RenderChain(qxObjectExtension* chain)
{
    for (qxObjectExtension* link = chain; link != nullptr; link = link->m_next)
        link->Render();
}

void qxObjectExtension::HitChain(qxObjectExtension* chain, const qxVector3& position)
{
    for (qxObjectExtension* link = chain; link != nullptr; link = link->m_next)
    {
        link->Disable();
        link->OnHit(position);
    }
}

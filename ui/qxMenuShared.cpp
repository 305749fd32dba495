// qxMenuShared: the target pool and the pointer.
#include "ui/qxMenuShared.h"

#include "audio/qxSoundInstance.h"
#include "core/qxDepthStencil.h"
#include "core/qxTexture.h"
#include "core/qxVideoDevice.h"

#include <algorithm>
#include <iterator>

namespace
{
// Lends off-screen targets from a free list and takes them back, so m_pool holds only those not in
// use at the moment. A target that was taken is the caller's until ReturnTarget, and Clear deletes
// just what lies in the pool when it runs.
constexpr int32_t kTargetEdge = 1024;
} // namespace

qxMenuShared::~qxMenuShared()
{
    Clear();
}

bool qxMenuShared::TakeTarget(qxVideoDevice* video, qxTexture*& target, qxDepthStencil*& depth, qxIntPoint& size)
{
    target = nullptr;
    depth = nullptr;
    if (video == nullptr)
        return false;
    // The search starts at the back, so the target returned last is lent first. Its size is the
    // one stored with it, not the present back buffer size.
    for (auto entry = m_pool.rbegin(); entry != m_pool.rend(); ++entry)
    {
        if (entry->device != video)
            continue;
        target = entry->target;
        depth = entry->depth;
        size = entry->size;
        // A reverse iterator's base() is one element past the one it refers to, hence the
        // std::next before erasing.
        m_pool.erase(std::next(entry).base());
        return true;
    }
    qxTextureDesc desc;
    desc.format = qxFormatR8G8B8;
    desc.imageWidth = desc.surfaceWidth = kTargetEdge;
    desc.imageHeight = desc.surfaceHeight = kTargetEdge;
    desc.renderTarget = true;
    target = video->CreateTexture(desc);
    if (target == nullptr)
        return false;
    // A screen larger than the target keeps the part that fits rather than overrunning it.
    const qxIntPoint screen = video->GetBackBufferSize();
    // A 1920 x 1080 back buffer gives 1024 x 1024, while 800 x 600 stays as it is.
    size = {std::min(screen.x, kTargetEdge), std::min(screen.y, kTargetEdge)};
    depth = video->CreateDepthStencil({kTargetEdge, kTargetEdge}, qxFormatD24S8, false, target);
    return true;
}

void qxMenuShared::ReturnTarget(qxVideoDevice* video, qxTexture* target, qxDepthStencil* depth, const qxIntPoint& size)
{
    if (target != nullptr)
        m_pool.push_back({video, target, depth, size});
}

qxTexture* qxMenuShared::GetCursor(qxVideoDevice* video)
{
    if (m_cursor == nullptr && video != nullptr)
        m_cursor.reset(video->GetTexture(u"Mouse.QXT"));
    return m_cursor.get();
}

void qxMenuShared::Clear()
{
    for (const PooledTarget& entry : m_pool)
    {
        delete entry.depth;
        delete entry.target;
    }
    m_pool.clear();
    m_cursor.reset();
}

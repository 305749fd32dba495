// qxFontLoader: the loader threads and the hand-over of each font's glyphs to the device's thread.
#include "ui/qxFontLoader.h"

#include "base/qxLog.h"
#include "base/qxThread.h"

#include <algorithm>
#include <system_error>
#include <utility>

qxFontLoader::qxFontLoader(std::vector<qxFontRequest> requests, std::function<void()> prepare, size_t wantedSoon)
    : m_prepare(std::move(prepare)), m_wantedSoon(wantedSoon)
{
    // All slots exist before the first thread starts and none is added or removed later, so
    // pointers and references into the vector stay valid without the lock.
    m_slots.reserve(requests.size());
    for (qxFontRequest& request : requests)
        m_slots.push_back({std::move(request), {}, false, false});
    if (m_slots.empty())
        return;
    const size_t threads = std::min(m_slots.size(), static_cast<size_t>(kThreads));
    for (size_t n = 0; n < threads; ++n)
    {
        try
        {
            m_threads.emplace_back([this] { Run(); });
        }
        catch (const std::system_error& error)
        {
            // Only slower: the threads that started make every font; without any, each font is made on the
            // thread that takes it.
            if (m_threads.empty())
            {
                LogWarning("qxFontLoader: no loader thread (%s); fonts are made as they are wanted", error.what());
                m_failed = true;
            }
            break;
        }
    }
}

qxFontLoader::~qxFontLoader()
{
    // Stop must come first: Finish alone would wait until the threads had rasterised every
    // remaining font.
    Stop();
    Finish();
}

void qxFontLoader::Stop()
{
    const std::lock_guard<std::mutex> hold(m_mutex);
    m_stopping = true;
    // Atomic, unlike m_stopping, because rasterising reads it through a pointer without holding
    // the mutex.
    m_cancel = true;
}

int32_t qxFontLoader::GetStartedCount() const
{
    const std::lock_guard<std::mutex> hold(m_mutex);
    return static_cast<int32_t>(m_started);
}

void qxFontLoader::Prepare()
{
    // Callers that arrive while the preparation runs block until it is done, so none goes on to
    // rasterise too early.
    std::call_once(m_prepared, [this] {
        if (m_prepare)
            m_prepare();
    });
}

void qxFontLoader::Run()
{
    Prepare();
    // One per thread, kept from font to font, so the threads share no working memory.
    qxFontScratch scratch;
    bool inBackground = false;
    for (;;)
    {
        size_t index = 0;
        {
            const std::lock_guard<std::mutex> hold(m_mutex);
            // A Take may have started a later slot itself.
            while (m_next < m_slots.size() && m_slots[m_next].started)
                ++m_next;
            // Checked under the same lock that claims the slot, so two threads cannot get the same
            // one and none is claimed after Stop.
            if (m_stopping || m_next == m_slots.size())
                return;
            index = m_next++;
            m_slots[index].started = true;
            ++m_started;
        }
        // With m_wantedSoon 2, slots 0 and 1 run at normal priority; a thread that claims slot 2
        // drops to the background first.
        if (index >= m_wantedSoon && !inBackground)
        {
            PutThisThreadInTheBackground();
            inBackground = true;
        }
        // The request is not written again while the threads run; the glyphs are this thread's until ready.
        qxRasterizedGlyphs glyphs = qxGDIFont::RasterizeGlyphs(
            m_slots[index].request.style, m_slots[index].request.characters, true, scratch, &m_cancel);
        {
            const std::lock_guard<std::mutex> hold(m_mutex);
            // A slot claimed here ends either ready or abandoned; Take's wait relies on one of the
            // two being set.
            if (glyphs.cancelled)
                m_slots[index].abandoned = true;
            else
                m_slots[index].glyphs = std::move(glyphs);
            m_slots[index].ready = !m_slots[index].abandoned;
        }
        // Wakes all waiters, since each may be waiting for a different slot and checks its own.
        m_readied.notify_all();
    }
}

std::unique_ptr<qxFont> qxFontLoader::Take(const qxFontRequest& request, qxVideoDevice* device)
{
    Prepare();
    qxRasterizedGlyphs glyphs;
    bool claimed = false;
    {
        std::unique_lock<std::mutex> hold(m_mutex);
        if (m_failed)
            return nullptr;
        Slot* found = nullptr;
        for (Slot& slot : m_slots)
        {
            // After Stop an unstarted slot no longer matches, but one already started does, as it
            // may still become ready.
            if (!slot.taken && !slot.abandoned && slot.request == request && (slot.started || !m_stopping))
            {
                found = &slot;
                break;
            }
        }
        if (found == nullptr)
            return nullptr;
        // Set before the wait, which releases the mutex: a second Take of an equal request then
        // moves on to the next equal slot.
        found->taken = true;
        if (!found->started)
        {
            found->started = true;
            ++m_started;
            claimed = true;
        }
        else
        {
            m_readied.wait(hold, [found] { return found->ready || found->abandoned; });
            if (found->abandoned)
            {
                found->taken = false;
                return nullptr;
            }
            glyphs = std::move(found->glyphs);
        }
    }
    // Done outside the lock so the loader threads can go on claiming slots. No cancel flag is
    // passed, so Stop does not interrupt this one.
    if (claimed)
    {
        qxFontScratch scratch;
        glyphs = qxGDIFont::RasterizeGlyphs(request.style, request.characters, true, scratch);
    }
    const qxFontStyle& style = request.style;
    auto font = std::make_unique<qxGDIFont>(style.faceName, style.size, style.bold, style.blur, style.glowRadius,
                                            style.glyphColor, style.glowColor, device);
    font->AddRasterizedGlyphs(std::move(glyphs));
    return font;
}

void qxFontLoader::Finish()
{
    for (std::thread& thread : m_threads)
    {
        // Finish can run twice, once by a direct call and again from the destructor; a thread
        // already joined is skipped.
        if (thread.joinable())
            thread.join();
    }
}

qxFontRequest FontRequest(uint32_t flags, const qxFontStyle& style)
{
    return {FontCharacters(flags), style};
}

std::unique_ptr<qxFont> MakeFont(const qxFontRequest& request, qxVideoDevice* device, qxFontLoader* loader)
{
    // A null from Take is no error: the font is then made below, on this thread, from the same
    // request.
    if (loader != nullptr)
    {
        if (std::unique_ptr<qxFont> font = loader->Take(request, device))
            return font;
    }
    const qxFontStyle& style = request.style;
    return std::unique_ptr<qxFont>(CreateFontFromChars(request.characters, style.faceName, style.size, style.bold,
                                                       style.blur, style.glowRadius, style.glyphColor, style.glowColor,
                                                       device));
}

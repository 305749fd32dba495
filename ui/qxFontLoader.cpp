// qxFontLoader: the loader threads and the hand-over of each font's glyphs to the device's thread.
#include "ui/qxFontLoader.h"

#include "base/qxLog.h"

#include <algorithm>
#include <system_error>
#include <utility>

qxFontLoader::qxFontLoader(std::vector<qxFontRequest> requests)
{
    m_slots.reserve(requests.size());
    for (qxFontRequest& request : requests)
        m_slots.push_back({std::move(request), {}, false, false});
    if (m_slots.empty())
        return;
    for (size_t index = 0; index < m_slots.size(); ++index)
        m_order.push_back(index);
    const auto largest = std::max_element(m_slots.begin(), m_slots.end(), [](const Slot& a, const Slot& b) {
        return a.request.style.size < b.request.style.size;
    });
    const auto first = m_order.begin();
    std::rotate(first, first + (largest - m_slots.begin()), first + (largest - m_slots.begin()) + 1);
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
    Finish();
}

void qxFontLoader::Run()
{
    qxFontScratch scratch;
    for (;;)
    {
        size_t index = 0;
        {
            const std::lock_guard<std::mutex> hold(m_mutex);
            if (m_started == m_order.size())
                return;
            index = m_order[m_started++];
        }
        // The request is not written again while the threads run; the glyphs are this thread's until ready.
        qxRasterizedGlyphs glyphs =
            qxGDIFont::RasterizeGlyphs(m_slots[index].request.style, m_slots[index].request.characters, true, scratch);
        {
            const std::lock_guard<std::mutex> hold(m_mutex);
            m_slots[index].glyphs = std::move(glyphs);
            m_slots[index].ready = true;
        }
        m_readied.notify_all();
    }
}

std::unique_ptr<qxFont> qxFontLoader::Take(const qxFontRequest& request, qxVideoDevice* device)
{
    qxRasterizedGlyphs glyphs;
    {
        std::unique_lock<std::mutex> hold(m_mutex);
        if (m_failed)
            return nullptr;
        Slot* found = nullptr;
        for (Slot& slot : m_slots)
        {
            if (!slot.taken && slot.request == request)
            {
                found = &slot;
                break;
            }
        }
        if (found == nullptr)
            return nullptr;
        m_readied.wait(hold, [found] { return found->ready; });
        found->taken = true;
        glyphs = std::move(found->glyphs);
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

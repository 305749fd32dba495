// qxFontLoader: the loader thread and the hand-over of each font's glyphs to the device's thread.
#include "ui/qxFontLoader.h"

#include "base/qxLog.h"

#include <system_error>
#include <utility>

qxFontLoader::qxFontLoader(std::vector<qxFontRequest> requests)
{
    m_slots.reserve(requests.size());
    for (qxFontRequest& request : requests)
        m_slots.push_back({std::move(request), {}, false, false});
    if (m_slots.empty())
        return;
    try
    {
        m_thread = std::thread([this] { Run(); });
    }
    catch (const std::system_error& error)
    {
        // Only slower: each font is then made on the thread that takes it.
        LogWarning("qxFontLoader: no loader thread (%s); fonts are made as they are wanted", error.what());
        m_failed = true;
    }
}

qxFontLoader::~qxFontLoader()
{
    Finish();
}

void qxFontLoader::Run()
{
    qxFontScratch scratch;
    for (size_t index = 0; index < m_slots.size(); ++index)
    {
        // The request is not written again while the thread runs; the glyphs are the thread's until ready.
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
    if (m_thread.joinable())
        m_thread.join();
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

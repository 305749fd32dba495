// qxFontLoader: the fonts a start needs, rasterised on threads of their own while the program goes on making
// its window and devices. Each font is taken on the thread that owns the video device once its glyphs are
// ready, and only then gets its textures; a font that was not asked for ahead is made where it is wanted.
#pragma once

#include "ui/qxGDIFont.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// A font as CreateFontFromChars makes it.
struct qxFontRequest
{
    qxString characters;
    qxFontStyle style;

    friend bool operator==(const qxFontRequest&, const qxFontRequest&) = default;
};

// The request of CreateFont's arguments.
qxFontRequest FontRequest(uint32_t flags, const qxFontStyle& style);

class qxFontLoader
{
  public:
    // Starts rasterising the requests on up to kThreads threads: the one of the largest em first, as its
    // glyphs take longer than all the others together, and the others in their order. Without a thread every
    // font is made when taken.
    explicit qxFontLoader(std::vector<qxFontRequest> requests);
    // Waits for the threads: nothing they rasterise outlives the loader.
    ~qxFontLoader();

    qxFontLoader(const qxFontLoader&) = delete;
    qxFontLoader& operator=(const qxFontLoader&) = delete;

    // The font of the first untaken request equal to this one, once its glyphs are ready, with its textures
    // made on the device (null: the engine's); null when no such request is left.
    std::unique_ptr<qxFont> Take(const qxFontRequest& request, qxVideoDevice* device);
    // Waits for the threads to end; the glyphs of fonts never taken are dropped.
    void Finish();

    static constexpr int32_t kThreads = 3;

  private:
    struct Slot
    {
        qxFontRequest request;
        qxRasterizedGlyphs glyphs;
        bool ready = false;
        bool taken = false;
    };

    void Run();

    std::vector<Slot> m_slots;
    std::mutex m_mutex;
    std::condition_variable m_readied;
    // The slots in the order the threads start them, and how many have been started.
    std::vector<size_t> m_order;
    size_t m_started = 0;
    // Set when no thread could start: every slot then counts as never asked for.
    bool m_failed = false;
    std::vector<std::thread> m_threads;
};

// The request's font: the loader's when it was asked for ahead (the loader may be null), else made here and now.
std::unique_ptr<qxFont> MakeFont(const qxFontRequest& request, qxVideoDevice* device, qxFontLoader* loader);

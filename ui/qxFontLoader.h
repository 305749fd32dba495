// qxFontLoader: the fonts a run needs, rasterised on threads of their own while the program goes on making
// its window and devices and then shows its menu. Each font is taken on the thread that owns the video device
// once its glyphs are ready, and only then gets its textures; a font that was not asked for ahead is made where
// it is wanted. The fonts of the first frame are asked for first; the game's are taken when a mission first
// loads, long after their glyphs were ready.
#pragma once

#include "ui/qxGDIFont.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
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
    // Starts rasterising the requests on up to kThreads threads, in their order (the caller puts first what it
    // takes first). Without a thread every font is made when taken. `prepare` (the registration of the game's
    // own font file, with fontconfig's start) runs once before any font is rasterised, on the first thread, so
    // that the caller goes on at once; Take and MakeFont run it themselves when no thread has yet. The first
    // `wantedSoon` requests are rasterised at the threads' normal priority; a thread that goes on to a later one
    // is put in the background for good, so that on a busy machine fonts wanted later take little from the
    // frames shown meanwhile.
    explicit qxFontLoader(std::vector<qxFontRequest> requests, std::function<void()> prepare = {},
                          size_t wantedSoon = SIZE_MAX);
    // Stops and waits for the threads: nothing they rasterise outlives the loader, and a program that ends
    // before it took every font does not wait for them.
    ~qxFontLoader();

    qxFontLoader(const qxFontLoader&) = delete;
    qxFontLoader& operator=(const qxFontLoader&) = delete;

    // The font of the first untaken request equal to this one, once its glyphs are ready, with its textures
    // made on the device (null: the engine's); null when no such request is left. A request no thread has
    // started yet is rasterised here, on the caller's thread, rather than waited for behind the others. Returns
    // once the loader is prepared either way, so that a font made in place after it finds what the preparation
    // registered.
    std::unique_ptr<qxFont> Take(const qxFontRequest& request, qxVideoDevice* device);
    // Waits for the threads to end, every font rasterised; the glyphs of fonts never taken are dropped.
    void Finish();
    // The threads start no further font and give up the ones they are rasterising; what is not ready then is
    // no longer held (Take gives null, MakeFont makes it in place).
    void Stop();
    // Returns once the preparation has run, running it here when no thread has started it yet.
    void Prepare();
    // Requests started so far, by the threads or by a Take.
    int32_t GetStartedCount() const;

    static constexpr int32_t kThreads = 3;

  private:
    struct Slot
    {
        qxFontRequest request;
        qxRasterizedGlyphs glyphs;
        bool ready = false;
        bool taken = false;
        bool started = false;
        bool abandoned = false;
    };

    void Run();

    std::function<void()> m_prepare;
    std::once_flag m_prepared;
    std::vector<Slot> m_slots;
    mutable std::mutex m_mutex;
    std::condition_variable m_readied;
    // The slot the threads look at next (those before it are started), and how many are started in all.
    size_t m_next = 0;
    size_t m_started = 0;
    const size_t m_wantedSoon;
    // Set when no thread could start: every slot then counts as never asked for.
    bool m_failed = false;
    // Set as the loader goes: the threads start no further slot, and give up the one they are in.
    bool m_stopping = false;
    std::atomic<bool> m_cancel{false};
    std::vector<std::thread> m_threads;
};

// The request's font: the loader's when it was asked for ahead (the loader may be null), else made here and now.
std::unique_ptr<qxFont> MakeFont(const qxFontRequest& request, qxVideoDevice* device, qxFontLoader* loader);

// qxMovieDecoder: reads a movie through the caller's read and seek calls, so the file may come from anywhere
// (a loose file, a pack entry, memory). Pictures come out as 32-bit images in the engine's A8R8G8B8 layout,
// sound as interleaved 16-bit stereo at the rate the caller plays at.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct qxMovieSource
{
    // Up to count bytes into buffer; the number read, 0 at the end.
    std::function<int32_t(uint8_t* buffer, int32_t count)> read;
    // Origin 0 from the start, 1 from the current position, 2 from the end; the new position, or -1 when the
    // position would fall outside the data.
    std::function<int64_t(int64_t offset, int32_t origin)> seek;
    // Total bytes; -1 when unknown.
    int64_t size = -1;
};

struct qxMovieFrame
{
    int32_t width = 0;
    int32_t height = 0;
    // Seconds from the start of the movie.
    double time = 0.0;
    // width x height values 0xAARRGGBB, top row first.
    std::vector<uint32_t> pixels;
};

class qxMovieDecoder
{
  public:
    // Pictures larger than this on either side are refused rather than allocated.
    static constexpr int32_t kMaxSide = 4096;

    virtual ~qxMovieDecoder() = default;

    // Null, with the reason in error, when the bytes are not a movie this build can show.
    static std::unique_ptr<qxMovieDecoder> Open(qxMovieSource source, int32_t audioRate, std::string& error);

    virtual int32_t GetWidth() const = 0;
    virtual int32_t GetHeight() const = 0;
    virtual bool HasAudio() const = 0;
    // The next picture; false at the end of the movie or when its data stops decoding (GetError says which).
    virtual bool NextFrame(qxMovieFrame& frame) = 0;
    // Decodes the sound up to `seconds` past the last picture handed out, keeping the pictures' data waiting
    // meanwhile, so the sound can be handed to an output that plays it with a delay.
    virtual void ReadAhead(double seconds) = 0;
    // Appends the sound decoded so far and forgets it.
    virtual void TakeAudio(std::vector<int16_t>& pcm) = 0;
    // Empty after a clean end.
    virtual const std::string& GetError() const = 0;
    // What was found wrong in a movie that still played: data that ended before the pictures its header
    // counts, or pictures or sound that did not decode. The first such finding; empty for a sound movie.
    virtual const std::string& GetDamage() const = 0;
};

// The movie decoder over FFmpeg: libavformat reads the container through a custom I/O context over the
// caller's calls, libavcodec decodes, libswscale turns pictures into 32-bit BGRA and libswresample the sound
// into 16-bit stereo at the caller's rate.
#include "platform/qxFfmpegMovieDecoder.h"

// Decodes a movie on demand: NextFrame asks the picture decoder for a picture and feeds it packets
// until one comes out. Reading the container yields sound and pictures interleaved, so sound is
// decoded at once into a sample buffer while picture packets wait in a queue. ReadAhead pulls from
// the same reader to get sound early, and TakeAudio empties the buffer. Fatal errors end the
// pictures for good, whereas damage is only noted and decoding goes on. Open has to succeed before
// anything else is called, which the factory function at the end ensures.
extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>

namespace
{

constexpr int kIoBufferSize = 32768;
// Packets that fail to decode in a row before the movie counts as broken.
constexpr int32_t kMaxDecodeErrors = 32;
// Sound samples kept for a caller that never takes them (a minute of stereo at 48 kHz).
constexpr size_t kMaxPendingSamples = 48000 * 2 * 60;
// Picture packets kept waiting while the sound is read ahead.
constexpr size_t kMaxWaitingPackets = 512;

std::string ErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof(text));
    return text;
}

class qxFfmpegMovieDecoder final : public qxMovieDecoder
{
  public:
    qxFfmpegMovieDecoder(qxMovieSource source, int32_t audioRate) : m_source(std::move(source)), m_audioRate(audioRate)
    {
    }
    ~qxFfmpegMovieDecoder() override;

    bool Open(std::string& error);

    int32_t GetWidth() const override { return m_width; }
    int32_t GetHeight() const override { return m_height; }
    bool HasAudio() const override { return m_audio != nullptr; }
    bool NextFrame(qxMovieFrame& frame) override;
    void ReadAhead(double seconds) override;
    void TakeAudio(std::vector<int16_t>& pcm) override;
    const std::string& GetError() const override { return m_error; }
    const std::string& GetDamage() const override { return m_damage; }

  private:
    // FFmpeg calls these two as plain C functions, so the object travels in the opaque pointer.
    static int ReadPacket(void* opaque, uint8_t* buffer, int size);
    static int64_t SeekStream(void* opaque, int64_t offset, int whence);

    AVCodecContext* OpenDecoder(int streamIndex, std::string& error);
    bool ConvertPicture(qxMovieFrame& frame);
    void DecodeAudio(const AVPacket* packet);
    void ResampleAudio();
    void SendVideo(const AVPacket* packet);
    // Reads one packet: sound is decoded at once, picture data kept waiting. False at the end of the data.
    bool ReadPacket();
    // Gives the picture decoder its next packet; false when the movie's data ended and the decoder is drained.
    bool FeedPacket();
    // Keeps the first finding only.
    void NoteDamage(const std::string& what);
    // At the end of the data: fewer pictures, or less sound, than the header counts means the file was cut
    // short.
    void CheckLength();

    qxMovieSource m_source;
    const int32_t m_audioRate;
    AVFormatContext* m_format = nullptr;
    AVIOContext* m_io = nullptr;
    AVCodecContext* m_video = nullptr;
    AVCodecContext* m_audio = nullptr;
    SwsContext* m_scale = nullptr;
    SwrContext* m_resample = nullptr;
    AVPacket* m_packet = nullptr;
    AVFrame* m_picture = nullptr;
    AVFrame* m_sound = nullptr;
    int m_videoIndex = -1;
    int m_audioIndex = -1;
    int32_t m_width = 0;
    int32_t m_height = 0;
    // Goes back to 0 as soon as the decoder accepts a packet.
    int32_t m_errorsInRow = 0;
    // Picture packets the container delivered, against the count its header gives; and where the sound's
    // packets reached, in the sound stream's time units (-1 once a packet without a duration leaves it unknown).
    int64_t m_picturePackets = 0;
    int64_t m_soundReached = 0;
    // Seconds per picture; 25 pictures a second is assumed when the stream gives no usable rate.
    double m_frameDuration = 0.04;
    // Time of the last converted picture in seconds, negative until there is one.
    double m_lastTime = -1.0;
    bool m_inputEnded = false;
    // Set once the picture decoder has been told that no more packets follow.
    bool m_videoFlushed = false;
    // Sound frames made so far, at the caller's rate.
    int64_t m_audioFrames = 0;
    // Owns its packets: FeedPacket frees each one after sending it, and the destructor frees the
    // rest.
    std::deque<AVPacket*> m_waiting;
    std::vector<int16_t> m_pcm;
    std::string m_error;
    std::string m_damage;
};

// Also runs after an Open that failed halfway, so every pointer may still be null. The container
// is closed before its I/O context because it reads through it.
qxFfmpegMovieDecoder::~qxFfmpegMovieDecoder()
{
    for (AVPacket*& packet : m_waiting)
        av_packet_free(&packet);
    sws_freeContext(m_scale);
    swr_free(&m_resample);
    av_frame_free(&m_picture);
    av_frame_free(&m_sound);
    av_packet_free(&m_packet);
    avcodec_free_context(&m_video);
    avcodec_free_context(&m_audio);
    avformat_close_input(&m_format);
    if (m_io != nullptr)
    {
        // Freeing the I/O context does not free its buffer. FFmpeg may have replaced the one Open
        // allocated, so the current pointer is taken from the context.
        av_freep(&m_io->buffer);
        avio_context_free(&m_io);
    }
}

int qxFfmpegMovieDecoder::ReadPacket(void* opaque, uint8_t* buffer, int size)
{
    auto* const self = static_cast<qxFfmpegMovieDecoder*>(opaque);
    const int32_t got = self->m_source.read(buffer, size);
    // FFmpeg expects an end-of-file code rather than 0, so a read that yields nothing counts as
    // the end of the data.
    return got > 0 ? got : AVERROR_EOF;
}

int64_t qxFfmpegMovieDecoder::SeekStream(void* opaque, int64_t offset, int whence)
{
    auto* const self = static_cast<qxFfmpegMovieDecoder*>(opaque);
    // This flag asks for the total size and must not move the read position.
    if ((whence & AVSEEK_SIZE) != 0)
        return self->m_source.size >= 0 ? self->m_source.size : -1;
    // FFmpeg may add the force flag to the origin, which would spoil the comparisons below.
    whence &= ~AVSEEK_FORCE;
    const int32_t origin = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? 1 : whence == SEEK_END ? 2 : -1;
    if (origin < 0)
        return -1;
    return self->m_source.seek(offset, origin);
}

// The caller owns the returned context. On failure the result is null and the error text is set.
AVCodecContext* qxFfmpegMovieDecoder::OpenDecoder(int streamIndex, std::string& error)
{
    const AVCodecParameters* const parameters = m_format->streams[streamIndex]->codecpar;
    const AVCodec* const codec = avcodec_find_decoder(parameters->codec_id);
    if (codec == nullptr)
    {
        error = std::string("no decoder for codec ") + avcodec_get_name(parameters->codec_id);
        return nullptr;
    }
    AVCodecContext* context = avcodec_alloc_context3(codec);
    // A failed allocation becomes an error code, so all failures share the exit below, where
    // freeing a null context does nothing.
    int result = context != nullptr ? avcodec_parameters_to_context(context, parameters) : AVERROR(ENOMEM);
    if (result >= 0)
    {
        // One thread: frames come out in order at once, and the decoder holds no threads of its own.
        context->thread_count = 1;
        // Tells the decoder which time units the packets' stamps use.
        context->pkt_timebase = m_format->streams[streamIndex]->time_base;
        result = avcodec_open2(context, codec, nullptr);
    }
    if (result < 0)
    {
        error = "the decoder does not open: " + ErrorText(result);
        avcodec_free_context(&context);
        return nullptr;
    }
    return context;
}

bool qxFfmpegMovieDecoder::Open(std::string& error)
{
    // Has to come from FFmpeg's own allocator, because FFmpeg may free or replace it.
    auto* const buffer = static_cast<uint8_t*>(av_malloc(kIoBufferSize));
    if (buffer == nullptr)
    {
        error = "out of memory";
        return false;
    }
    // The context keeps the address of this object, which therefore must not move while it is
    // open.
    m_io = avio_alloc_context(buffer, kIoBufferSize, 0, this, &ReadPacket, nullptr, &SeekStream);
    m_format = avformat_alloc_context();
    m_packet = av_packet_alloc();
    m_picture = av_frame_alloc();
    m_sound = av_frame_alloc();
    if (m_io == nullptr || m_format == nullptr || m_packet == nullptr || m_picture == nullptr || m_sound == nullptr)
    {
        // Once the I/O context exists it holds the buffer and the destructor frees both; until
        // then the buffer has to be freed here.
        if (m_io == nullptr)
            av_free(buffer);
        error = "out of memory";
        return false;
    }
    // Without a seek call the data is marked as readable forwards only.
    m_io->seekable = m_source.seek ? AVIO_SEEKABLE_NORMAL : 0;
    m_format->pb = m_io;
    // Keeps FFmpeg from closing the I/O context, which belongs to this object.
    m_format->flags |= AVFMT_FLAG_CUSTOM_IO;
    // Intro movies are AVI files; no other container parser sees the bytes.
    m_format->format_whitelist = av_strdup("avi");
    int result = avformat_open_input(&m_format, "", nullptr, nullptr);
    if (result < 0)
    {
        // The context was freed by the failed open.
        error = "not a movie: " + ErrorText(result);
        return false;
    }
    // Packets read while probing are kept by FFmpeg and handed out again later, so the first
    // pictures are not lost.
    result = avformat_find_stream_info(m_format, nullptr);
    if (result < 0)
    {
        error = "the streams cannot be read: " + ErrorText(result);
        return false;
    }
    m_videoIndex = av_find_best_stream(m_format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (m_videoIndex < 0)
    {
        error = "no picture stream";
        return false;
    }
    m_video = OpenDecoder(m_videoIndex, error);
    if (m_video == nullptr)
        return false;
    m_width = m_video->width;
    m_height = m_video->height;
    if (m_width <= 0 || m_height <= 0 || m_width > kMaxSide || m_height > kMaxSide)
    {
        error = "unsupported picture size " + std::to_string(m_width) + " x " + std::to_string(m_height);
        return false;
    }
    const AVStream* const stream = m_format->streams[m_videoIndex];
    const AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
    if (rate.num > 0 && rate.den > 0)
        m_frameDuration = av_q2d(av_inv_q(rate));

    // A rate of 0 or less means the caller wants no sound, and no sound decoder is opened.
    if (m_audioRate > 0)
    {
        m_audioIndex = av_find_best_stream(m_format, AVMEDIA_TYPE_AUDIO, -1, m_videoIndex, nullptr, 0);
        std::string ignored;
        // A sound track that does not open leaves a silent movie.
        if (m_audioIndex >= 0)
            m_audio = OpenDecoder(m_audioIndex, ignored);
        // With the index at -1, ReadPacket drops the sound packets and CheckLength skips the
        // sound.
        if (m_audio == nullptr)
            m_audioIndex = -1;
    }
    return true;
}

bool qxFfmpegMovieDecoder::ConvertPicture(qxMovieFrame& frame)
{
    const int32_t width = m_picture->width;
    const int32_t height = m_picture->height;
    // Checked again although Open checked the header, because a decoded picture carries its own
    // size.
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
    {
        m_error = "unsupported picture size";
        return false;
    }
    // Reuses the scaler while size and format stay the same, and otherwise replaces it with a new
    // one.
    m_scale = sws_getCachedContext(m_scale, width, height, static_cast<AVPixelFormat>(m_picture->format), width, height,
                                   AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (m_scale == nullptr)
    {
        m_error = "unsupported picture format";
        return false;
    }
    frame.width = width;
    frame.height = height;
    frame.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    uint8_t* const planes[4] = {reinterpret_cast<uint8_t*>(frame.pixels.data()), nullptr, nullptr, nullptr};
    // Four bytes a pixel and no padding, so a picture 320 wide has rows of 1280 bytes.
    const int pitches[4] = {width * 4, 0, 0, 0};
    if (sws_scale(m_scale, m_picture->data, m_picture->linesize, 0, height, planes, pitches) != height)
    {
        m_error = "the picture does not convert";
        return false;
    }
    const int64_t stamp = m_picture->best_effort_timestamp;
    // A picture without a stamp follows the last one by one duration: after 1.00 at 25 pictures a
    // second comes 1.04.
    double time = m_lastTime + m_frameDuration;
    if (stamp != AV_NOPTS_VALUE)
        time = static_cast<double>(stamp) * av_q2d(m_format->streams[m_videoIndex]->time_base);
    // For an unstamped first picture the sum above would be -1 + 0.04, so it starts at 0 instead.
    if (m_lastTime < 0.0 && stamp == AV_NOPTS_VALUE)
        time = 0.0;
    frame.time = time;
    m_lastTime = time;
    return true;
}

void qxFfmpegMovieDecoder::ResampleAudio()
{
    if (m_sound->sample_rate <= 0 || m_sound->ch_layout.nb_channels <= 0 || m_sound->nb_samples <= 0)
        return;
    // Built from the first usable sound frame, whose real format is known only after decoding.
    if (m_resample == nullptr)
    {
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        if (swr_alloc_set_opts2(&m_resample, &stereo, AV_SAMPLE_FMT_S16, m_audioRate, &m_sound->ch_layout,
                                static_cast<AVSampleFormat>(m_sound->format), m_sound->sample_rate, 0, nullptr) < 0 ||
            swr_init(m_resample) < 0)
        {
            // Leaves the pointer null, so the next sound frame tries again.
            swr_free(&m_resample);
            return;
        }
    }
    // An upper bound in frames that includes sound the resampler still holds back; each stereo
    // frame takes two samples.
    const int capacity = swr_get_out_samples(m_resample, m_sound->nb_samples);
    // When the buffer has no room left, the new sound is dropped and not counted in m_audioFrames.
    if (capacity <= 0 || m_pcm.size() + static_cast<size_t>(capacity) * 2 > kMaxPendingSamples)
        return;
    const size_t start = m_pcm.size();
    m_pcm.resize(start + static_cast<size_t>(capacity) * 2);
    uint8_t* out = reinterpret_cast<uint8_t*>(m_pcm.data() + start);
    const int made = swr_convert(m_resample, &out, capacity, const_cast<const uint8_t**>(m_sound->extended_data),
                                 m_sound->nb_samples);
    // Cuts the buffer back to what was really written: room for 1100 frames is 2200 samples, but
    // 1024 frames made leave 2048.
    m_pcm.resize(start + static_cast<size_t>(made > 0 ? made : 0) * 2);
    m_audioFrames += made > 0 ? made : 0;
}

void qxFfmpegMovieDecoder::NoteDamage(const std::string& what)
{
    if (m_damage.empty())
        m_damage = what;
}

void qxFfmpegMovieDecoder::CheckLength()
{
    // An AVI header counts each stream's length in that stream's time units: pictures, or sound samples.
    const int64_t pictures = m_format->streams[m_videoIndex]->nb_frames;
    // A count of 0 means the header does not say, so nothing can be concluded.
    if (pictures > 0 && m_picturePackets < pictures)
        NoteDamage("it ends early, after " + std::to_string(m_picturePackets) + " of " + std::to_string(pictures) +
                   " pictures");
    const int64_t sound = m_audioIndex >= 0 ? m_format->streams[m_audioIndex]->nb_frames : 0;
    // With 44100 in the header and a last packet at 43008 lasting 1024, the sound reached 44032
    // and counts as cut short.
    if (sound > 0 && m_soundReached >= 0 && m_soundReached < sound)
        NoteDamage("it ends early: its sound stops before the end");
}

void qxFfmpegMovieDecoder::DecodeAudio(const AVPacket* packet)
{
    const int sent = avcodec_send_packet(m_audio, packet);
    if (sent < 0)
    {
        // A null packet only drains the decoder at the end, and a failure there is not damage in
        // the movie.
        if (packet != nullptr)
            NoteDamage("the sound does not decode: " + ErrorText(sent));
        return;
    }
    // Takes out every finished frame, so the decoder has room for the next packet.
    while (avcodec_receive_frame(m_audio, m_sound) == 0)
    {
        ResampleAudio();
        av_frame_unref(m_sound);
    }
}

void qxFfmpegMovieDecoder::SendVideo(const AVPacket* packet)
{
    const int sent = avcodec_send_packet(m_video, packet);
    m_errorsInRow = sent < 0 ? m_errorsInRow + 1 : 0;
    if (sent < 0)
        NoteDamage("a picture does not decode: " + ErrorText(sent));
    // Only an unbroken run is fatal: after 31 failures one accepted packet starts the count again.
    if (m_errorsInRow >= kMaxDecodeErrors)
        m_error = "the pictures do not decode: " + ErrorText(sent);
}

bool qxFfmpegMovieDecoder::ReadPacket()
{
    if (m_inputEnded)
        return false;
    const int result = av_read_frame(m_format, m_packet);
    if (result < 0)
    {
        m_inputEnded = true;
        // Noted before CheckLength, since only the first finding is kept and the read error is the
        // cause of the missing data.
        if (result != AVERROR_EOF)
            NoteDamage("the data stops reading: " + ErrorText(result));
        CheckLength();
        // Fetches the last sound the decoder still holds.
        if (m_audio != nullptr)
            DecodeAudio(nullptr);
        return false;
    }
    if (m_packet->stream_index == m_videoIndex)
    {
        ++m_picturePackets;
        // The queue needs its own reference, because m_packet is cleared below and used again for
        // the next read.
        AVPacket* const kept = av_packet_clone(m_packet);
        if (kept != nullptr)
            m_waiting.push_back(kept);
    }
    else if (m_packet->stream_index == m_audioIndex)
    {
        // Once -1, the value stays -1, because the branch below needs it to be 0 or more.
        if (m_packet->pts == AV_NOPTS_VALUE || m_packet->duration <= 0)
            m_soundReached = -1;
        else if (m_soundReached >= 0)
            m_soundReached = std::max(m_soundReached, m_packet->pts + m_packet->duration);
        DecodeAudio(m_packet);
    }
    av_packet_unref(m_packet);
    return true;
}

bool qxFfmpegMovieDecoder::FeedPacket()
{
    // Sound packets met on the way are decoded by the call itself, so the loop body has nothing to
    // do.
    while (m_waiting.empty() && ReadPacket())
    {
    }
    if (!m_waiting.empty())
    {
        AVPacket* packet = m_waiting.front();
        m_waiting.pop_front();
        SendVideo(packet);
        av_packet_free(&packet);
        // Also false when this packet was one failure too many and SendVideo set m_error.
        return m_error.empty();
    }
    if (m_videoFlushed)
        return false;
    // The first call with nothing left sends the end marker and returns true, so that NextFrame
    // collects the pictures the decoder still holds. The next such call returns false.
    m_videoFlushed = true;
    avcodec_send_packet(m_video, nullptr);
    return true;
}

void qxFfmpegMovieDecoder::ReadAhead(double seconds)
{
    if (m_audio == nullptr || m_audioRate <= 0)
        return;
    // Counted from the last picture shown: at 2.0 seconds with 0.5 asked for and a rate of 48000,
    // reading goes on until 120000 sound frames exist. Before the first picture it counts from 0.
    const double until = std::max(m_lastTime, 0.0) + seconds;
    // The packet limit bounds memory when a movie has long stretches without sound.
    while (m_error.empty() && m_waiting.size() < kMaxWaitingPackets &&
           static_cast<double>(m_audioFrames) / m_audioRate < until && ReadPacket())
    {
    }
}

bool qxFfmpegMovieDecoder::NextFrame(qxMovieFrame& frame)
{
    if (!m_error.empty())
        return false;
    for (;;)
    {
        // The decoder is emptied before it is fed, since one packet may yield no picture yet or
        // several.
        const int result = avcodec_receive_frame(m_video, m_picture);
        if (result == 0)
        {
            // The decoder hid damage in this picture by guessing the lost parts.
            if (m_picture->decode_error_flags != 0 || (m_picture->flags & AV_FRAME_FLAG_CORRUPT) != 0)
                NoteDamage("a picture does not decode");
            const bool converted = ConvertPicture(frame);
            av_frame_unref(m_picture);
            return converted;
        }
        if (result != AVERROR(EAGAIN))
        {
            // A normal end also returns false but leaves the error empty, which is how a caller
            // tells the two apart.
            if (result != AVERROR_EOF)
                m_error = "the pictures do not decode: " + ErrorText(result);
            return false;
        }
        if (!FeedPacket())
            return false;
    }
}

void qxFfmpegMovieDecoder::TakeAudio(std::vector<int16_t>& pcm)
{
    // Appends to what the caller already holds, then starts afresh, so each sample is handed over
    // once.
    pcm.insert(pcm.end(), m_pcm.begin(), m_pcm.end());
    m_pcm.clear();
}

} // namespace

std::unique_ptr<qxMovieDecoder> OpenFfmpegMovieDecoder(qxMovieSource source, int32_t audioRate, std::string& error)
{
    // This setting holds for the whole process, not just for this decoder.
    av_log_set_level(AV_LOG_QUIET);
    if (!source.read)
    {
        error = "nothing to read";
        return nullptr;
    }
    auto decoder = std::make_unique<qxFfmpegMovieDecoder>(std::move(source), audioRate);
    // The half-open decoder is destroyed on return, and its destructor releases whatever Open had
    // made.
    if (!decoder->Open(error))
        return nullptr;
    return decoder;
}

// The movie writer over FFmpeg: the AVI muxer writes into memory through a custom I/O context (it seeks back
// to fill in sizes), pictures are converted from BGRA by libswscale and encoded as MPEG-4 part 2.
#include "platform/qxMovieEncoder.h"

// Turns generated pictures and sound into a complete AVI held in a byte vector. One Encoding
// object owns the FFmpeg objects for a single run: Run checks the description, opens the encoders,
// writes the header, then encodes one picture and its share of sound per step. Packets pass from
// Send through the muxer to WriteBytes and SeekBytes, which share a MemoryFile cursor over the
// caller's vector. The order matters: streams before the header, both encoders drained before the
// trailer, and a last flush before the bytes are complete.
extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{

// A write cursor over a vector it doesn't own. The position can lie before the end, since the
// muxer goes back to patch sizes.
struct MemoryFile
{
    std::vector<uint8_t>* bytes = nullptr;
    size_t position = 0;
};

// Overwrites from the cursor and grows the vector only when the write passes its end: with 100
// bytes held and the cursor at 4, writing 4 bytes replaces bytes 4 to 7 and the size stays 100.
int WriteBytes(void* opaque, uint8_t* buffer, int size)
{
    auto* const file = static_cast<MemoryFile*>(opaque);
    if (size <= 0)
        return 0;
    const size_t end = file->position + static_cast<size_t>(size);
    if (end > file->bytes->size())
        file->bytes->resize(end);
    std::memcpy(file->bytes->data() + file->position, buffer, static_cast<size_t>(size));
    file->position = end;
    return size;
}

int64_t SeekBytes(void* opaque, int64_t offset, int whence)
{
    auto* const file = static_cast<MemoryFile*>(opaque);
    const int64_t size = static_cast<int64_t>(file->bytes->size());
    // AVSEEK_SIZE asks for the length and must not move the cursor, so it is answered before the
    // origin is looked at.
    if ((whence & AVSEEK_SIZE) != 0)
        return size;
    whence &= ~AVSEEK_FORCE;
    const int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<int64_t>(file->position) : size;
    if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END)
        return -1;
    if (base + offset < 0)
        return -1;
    // A position past the end is accepted; the next write's resize fills the gap with zeros.
    file->position = static_cast<size_t>(base + offset);
    return base + offset;
}

// Everything one encoding holds; the destructor lets go of whatever was made.
class Encoding
{
  public:
    explicit Encoding(const qxMovieEncodeDesc& desc) : m_desc(desc) {}
    ~Encoding();

    bool Run(std::vector<uint8_t>& bytes, std::string& error);

  private:
    bool Fail(std::string& error, const std::string& what, int code);
    AVStream* AddStream(AVCodecContext* context);
    bool Send(AVCodecContext* context, AVStream* stream, const AVFrame* frame);

    // Held by reference, so the description must outlive this object.
    const qxMovieEncodeDesc& m_desc;
    // The I/O context keeps this member's address, so the object must stay where it is while m_io
    // exists.
    MemoryFile m_file;
    AVFormatContext* m_format = nullptr;
    AVIOContext* m_io = nullptr;
    AVCodecContext* m_video = nullptr;
    AVCodecContext* m_audio = nullptr;
    AVStream* m_videoStream = nullptr;
    AVStream* m_audioStream = nullptr;
    SwsContext* m_scale = nullptr;
    AVFrame* m_picture = nullptr;
    AVFrame* m_sound = nullptr;
    AVPacket* m_packet = nullptr;
};

// Run can stop at any step, so members may still be null here; each of these calls accepts that
// except reading m_io->buffer, hence the check. The buffer is taken from the context because
// FFmpeg may have replaced the one first allocated.
Encoding::~Encoding()
{
    sws_freeContext(m_scale);
    av_frame_free(&m_picture);
    av_frame_free(&m_sound);
    av_packet_free(&m_packet);
    avcodec_free_context(&m_video);
    avcodec_free_context(&m_audio);
    avformat_free_context(m_format);
    if (m_io != nullptr)
    {
        av_freep(&m_io->buffer);
        avio_context_free(&m_io);
    }
}

bool Encoding::Fail(std::string& error, const std::string& what, int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof(text));
    error = what + ": " + text;
    return false;
}

// The stream belongs to m_format and is not freed separately. The time base set here is only a
// wish: writing the header may change it, which is why Send rescales each packet.
AVStream* Encoding::AddStream(AVCodecContext* context)
{
    AVStream* const stream = avformat_new_stream(m_format, nullptr);
    if (stream == nullptr || avcodec_parameters_from_context(stream->codecpar, context) < 0)
        return nullptr;
    stream->time_base = context->time_base;
    return stream;
}

// Feeds one frame and writes out whatever packets are ready, which may be none while the encoder
// holds data back. A null frame starts the drain, after which the loop runs until the encoder is
// empty. Writing a packet takes over its contents, so the same m_packet serves again.
bool Encoding::Send(AVCodecContext* context, AVStream* stream, const AVFrame* frame)
{
    if (avcodec_send_frame(context, frame) < 0)
        return false;
    while (avcodec_receive_packet(context, m_packet) == 0)
    {
        av_packet_rescale_ts(m_packet, context->time_base, stream->time_base);
        m_packet->stream_index = stream->index;
        if (av_interleaved_write_frame(m_format, m_packet) < 0)
            return false;
    }
    return true;
}

bool Encoding::Run(std::vector<uint8_t>& bytes, std::string& error)
{
    const qxMovieEncodeDesc& d = m_desc;
    // Sides must be even because YUV 4:2:0 halves the colour planes both ways. The audio rate must
    // divide evenly so each picture gets a whole number of samples: 44100 at 25 pictures gives
    // 1764. A refusal here leaves the caller's bytes untouched.
    if (d.width <= 0 || d.height <= 0 || d.width % 2 != 0 || d.height % 2 != 0 || d.framesPerSecond <= 0 ||
        d.frameCount <= 0 || !d.picture || (d.audioRate > 0 && (!d.sound || d.audioRate % d.framesPerSecond != 0)))
    {
        error = "unusable movie description";
        return false;
    }
    bytes.clear();
    m_file.bytes = &bytes;
    int result = avformat_alloc_output_context2(&m_format, nullptr, "avi", nullptr);
    if (result < 0)
        return Fail(error, "no AVI writer", result);
    auto* const buffer = static_cast<uint8_t*>(av_malloc(4096));
    m_io = buffer != nullptr ? avio_alloc_context(buffer, 4096, 1, &m_file, nullptr, &WriteBytes, &SeekBytes) : nullptr;
    m_packet = av_packet_alloc();
    m_picture = av_frame_alloc();
    m_sound = av_frame_alloc();
    if (m_io == nullptr || m_packet == nullptr || m_picture == nullptr || m_sound == nullptr)
    {
        // Without a context the buffer has no other owner, so it is freed here; otherwise the
        // destructor does it.
        if (m_io == nullptr)
            av_free(buffer);
        return Fail(error, "out of memory", AVERROR(ENOMEM));
    }
    m_format->pb = m_io;
    m_format->flags |= AVFMT_FLAG_CUSTOM_IO;

    const AVCodec* const videoCodec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    m_video = videoCodec != nullptr ? avcodec_alloc_context3(videoCodec) : nullptr;
    if (m_video == nullptr)
        return Fail(error, "no MPEG-4 encoder", AVERROR_ENCODER_NOT_FOUND);
    m_video->width = d.width;
    m_video->height = d.height;
    // One tick per picture, so the picture index serves directly as its timestamp.
    m_video->time_base = {1, d.framesPerSecond};
    m_video->framerate = {d.framesPerSecond, 1};
    m_video->pix_fmt = AV_PIX_FMT_YUV420P;
    m_video->gop_size = d.framesPerSecond;
    m_video->thread_count = 1;
    // A fixed fine quantiser: flat colours come back within a few steps.
    m_video->flags |= AV_CODEC_FLAG_QSCALE;
    // The quality is given in lambda units, so this means quantiser 2.
    m_video->global_quality = FF_QP2LAMBDA * 2;
    if ((result = avcodec_open2(m_video, videoCodec, nullptr)) < 0)
        return Fail(error, "the MPEG-4 encoder does not open", result);
    m_videoStream = AddStream(m_video);

    if (d.audioRate > 0)
    {
        const AVCodec* const audioCodec = avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
        m_audio = audioCodec != nullptr ? avcodec_alloc_context3(audioCodec) : nullptr;
        if (m_audio == nullptr)
            return Fail(error, "no PCM encoder", AVERROR_ENCODER_NOT_FOUND);
        m_audio->sample_fmt = AV_SAMPLE_FMT_S16;
        m_audio->sample_rate = d.audioRate;
        m_audio->ch_layout = AV_CHANNEL_LAYOUT_STEREO;
        m_audio->time_base = {1, d.audioRate};
        if ((result = avcodec_open2(m_audio, audioCodec, nullptr)) < 0)
            return Fail(error, "the PCM encoder does not open", result);
        m_audioStream = AddStream(m_audio);
    }
    if (m_videoStream == nullptr || (m_audio != nullptr && m_audioStream == nullptr))
        return Fail(error, "no stream", AVERROR(ENOMEM));
    if ((result = avformat_write_header(m_format, nullptr)) < 0)
        return Fail(error, "the header does not write", result);

    // BGRA names byte order in memory: a 0xAARRGGBB value on a little-endian machine is stored as
    // B, G, R, A.
    m_scale = sws_getContext(d.width, d.height, AV_PIX_FMT_BGRA, d.width, d.height, AV_PIX_FMT_YUV420P, SWS_BILINEAR,
                             nullptr, nullptr, nullptr);
    m_picture->format = AV_PIX_FMT_YUV420P;
    m_picture->width = d.width;
    m_picture->height = d.height;
    if (m_scale == nullptr || av_frame_get_buffer(m_picture, 0) < 0)
        return Fail(error, "no picture buffer", AVERROR(ENOMEM));
    const int32_t samplesPerFrame = d.audioRate / d.framesPerSecond;
    std::vector<uint32_t> pixels;
    std::vector<int16_t> pcm;
    for (int32_t i = 0; i < d.frameCount; ++i)
    {
        // Size and opaque black are restored for each picture, so nothing carries over from the
        // previous one when the callback leaves parts undrawn.
        pixels.assign(static_cast<size_t>(d.width) * static_cast<size_t>(d.height), 0xFF000000u);
        d.picture(i, pixels);
        // The encoder may still hold a reference to the last picture's data; this gives the frame
        // its own buffer before it is overwritten.
        if (av_frame_make_writable(m_picture) < 0)
            return Fail(error, "no picture buffer", AVERROR(ENOMEM));
        const uint8_t* const source[4] = {reinterpret_cast<const uint8_t*>(pixels.data()), nullptr, nullptr, nullptr};
        const int pitches[4] = {d.width * 4, 0, 0, 0};
        sws_scale(m_scale, source, pitches, 0, d.height, m_picture->data, m_picture->linesize);
        m_picture->pts = i;
        m_picture->quality = m_video->global_quality;
        if (!Send(m_video, m_videoStream, m_picture))
            return Fail(error, "a picture does not encode", AVERROR_EXTERNAL);
        if (m_audio != nullptr)
        {
            pcm.assign(static_cast<size_t>(samplesPerFrame) * 2, 0);
            d.sound(i, pcm);
            // Dropping the old buffer also resets the frame's fields, so format, layout, rate and
            // count are set again before a new buffer is allocated.
            av_frame_unref(m_sound);
            m_sound->format = AV_SAMPLE_FMT_S16;
            m_sound->ch_layout = AV_CHANNEL_LAYOUT_STEREO;
            m_sound->sample_rate = d.audioRate;
            m_sound->nb_samples = samplesPerFrame;
            if (av_frame_get_buffer(m_sound, 0) < 0)
                return Fail(error, "no sound buffer", AVERROR(ENOMEM));
            // Stereo samples are interleaved in the first plane: 1764 samples make 3528 values,
            // 7056 bytes. The callback must leave the vector's size as it was, since that sets the
            // length copied.
            std::memcpy(m_sound->data[0], pcm.data(), pcm.size() * sizeof(int16_t));
            // Sound time counts samples, so picture 2 at 1764 samples starts at 3528. Widening
            // before the multiplication keeps long movies from overflowing 32 bits.
            m_sound->pts = static_cast<int64_t>(i) * samplesPerFrame;
            if (!Send(m_audio, m_audioStream, m_sound))
                return Fail(error, "the sound does not encode", AVERROR_EXTERNAL);
        }
    }
    if (!Send(m_video, m_videoStream, nullptr) || (m_audio != nullptr && !Send(m_audio, m_audioStream, nullptr)))
        return Fail(error, "the encoders do not drain", AVERROR_EXTERNAL);
    if ((result = av_write_trailer(m_format)) < 0)
        return Fail(error, "the index does not write", result);
    // The last bytes may still sit in the 4096-byte I/O buffer; this pushes them into the vector.
    avio_flush(m_io);
    return true;
}

} // namespace

// The log level is set for all of FFmpeg in the process and isn't restored. A failure after
// encoding began can leave a partial file in bytes, so only a true result makes them usable.
bool EncodeMovie(const qxMovieEncodeDesc& desc, std::vector<uint8_t>& bytes, std::string& error)
{
    av_log_set_level(AV_LOG_QUIET);
    Encoding encoding(desc);
    return encoding.Run(bytes, error);
}

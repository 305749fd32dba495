// Sample sounds: generated tones, chirps and noise as 16-bit PCM WAV files and Ogg Vorbis files, under the
// names the engine and the front end play ("Menu.WAV", "Click.WAV", "Intro.OGG", ...).
#include "tools/SampleBuilder.h"

#include "base/qxRandom.h"
#include "base/qxString.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace
{
constexpr double kTwoPi = 6.283185307179586;

void PutInt(std::vector<uint8_t>& out, uint32_t value, int32_t bytes)
{
    for (int32_t i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>((value >> (8 * i)) & 0xFF));
}

void PutTag(std::vector<uint8_t>& out, const char* tag)
{
    for (int32_t i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(tag[i]));
}

// One channel of a sound: `seconds` long at `rate`, values -1..1 with a short fade at both ends so the
// sound starts and stops without a click.
std::vector<float> Shape(int32_t rate, double seconds, double (*wave)(double t, double phase), double phase = 0.0)
{
    const int32_t frames = static_cast<int32_t>(rate * seconds);
    const int32_t fade = std::max(1, rate / 200);
    std::vector<float> samples(static_cast<size_t>(frames));
    for (int32_t i = 0; i < frames; ++i)
    {
        const double envelope = std::min({1.0, static_cast<double>(i) / fade, static_cast<double>(frames - i) / fade});
        samples[static_cast<size_t>(i)] = static_cast<float>(envelope * wave(static_cast<double>(i) / rate, phase));
    }
    return samples;
}

double Beep(double t, double pitch)
{
    return 0.5 * std::sin(kTwoPi * pitch * t);
}

double RisingChirp(double t, double base)
{
    return 0.5 * std::sin(kTwoPi * (base + 600.0 * t) * t);
}

double FallingChirp(double t, double base)
{
    return 0.5 * std::sin(kTwoPi * std::max(base - 900.0 * t, 80.0) * t);
}

double Noise(double t, double decay)
{
    return (RandomFloat(-1.0f, 1.0f) * 0.6) * std::exp(-decay * t);
}

// Two notes a fifth apart, swelling and fading: the music under the menus.
double Music(double t, double phase)
{
    const double swell = 0.5 + 0.5 * std::sin(kTwoPi * 0.25 * t + phase);
    return 0.25 * swell * (std::sin(kTwoPi * 220.0 * t) + std::sin(kTwoPi * 330.0 * t + phase));
}

int16_t ToSample(float value)
{
    return static_cast<int16_t>(std::lround(std::clamp(value, -1.0f, 1.0f) * 32767.0f));
}

void AppendPage(std::vector<uint8_t>& out, const ogg_page& page)
{
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}
} // namespace

std::vector<uint8_t> SampleWav(int32_t rate, const std::vector<std::vector<float>>& channels)
{
    const uint32_t count = static_cast<uint32_t>(channels.size());
    const uint32_t frames = count > 0 ? static_cast<uint32_t>(channels[0].size()) : 0;
    const uint32_t dataLength = frames * count * 2;
    std::vector<uint8_t> out;
    PutTag(out, "RIFF");
    PutInt(out, 36 + dataLength, 4);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    PutInt(out, 16, 4);
    PutInt(out, 1, 2); // PCM
    PutInt(out, count, 2);
    PutInt(out, static_cast<uint32_t>(rate), 4);
    PutInt(out, static_cast<uint32_t>(rate) * count * 2, 4);
    PutInt(out, count * 2, 2);
    PutInt(out, 16, 2);
    PutTag(out, "data");
    PutInt(out, dataLength, 4);
    for (uint32_t i = 0; i < frames; ++i)
    {
        for (const std::vector<float>& channel : channels)
            PutInt(out, static_cast<uint16_t>(ToSample(channel[i])), 2);
    }
    return out;
}

std::vector<uint8_t> SampleOgg(int32_t rate, const std::vector<std::vector<float>>& channels)
{
    std::vector<uint8_t> out;
    const int32_t count = static_cast<int32_t>(channels.size());
    const int32_t frames = count > 0 ? static_cast<int32_t>(channels[0].size()) : 0;
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, count, rate, 0.2f) != 0)
    {
        vorbis_info_clear(&info);
        return out;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    // A fixed serial number keeps the builder's output identical from run to run.
    ogg_stream_init(&stream, 0x51585346);

    ogg_packet identification, commentHeader, codebooks;
    vorbis_analysis_headerout(&dsp, &comment, &identification, &commentHeader, &codebooks);
    ogg_stream_packetin(&stream, &identification);
    ogg_stream_packetin(&stream, &commentHeader);
    ogg_stream_packetin(&stream, &codebooks);
    ogg_page page;
    while (ogg_stream_flush(&stream, &page) != 0)
        AppendPage(out, page);

    int32_t written = 0;
    bool ended = false;
    while (!ended)
    {
        const int32_t chunk = std::min(frames - written, 1024);
        if (chunk > 0)
        {
            float** const buffers = vorbis_analysis_buffer(&dsp, chunk);
            for (int32_t c = 0; c < count; ++c)
                std::memcpy(buffers[c], channels[static_cast<size_t>(c)].data() + written,
                            sizeof(float) * static_cast<size_t>(chunk));
            vorbis_analysis_wrote(&dsp, chunk);
            written += chunk;
        }
        else
            vorbis_analysis_wrote(&dsp, 0);
        while (vorbis_analysis_blockout(&dsp, &block) == 1)
        {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1)
            {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0)
                {
                    AppendPage(out, page);
                    ended = ended || ogg_page_eos(&page) != 0;
                }
            }
        }
    }
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

namespace
{

// The bosses: the chopper's rotor loop, the rock's rumble loop and its two knocks.
bool WriteSampleBossSounds()
{
    struct Effect
    {
        const char16_t* name;
        double seconds;
        double (*wave)(double, double);
        double parameter;
    };
    const Effect effects[] = {
        {u"Audio\\Heli.WAV", 1.0, Beep, 45.0},
        {u"Audio\\RockRoll.WAV", 1.5, Noise, 0.4},
        {u"Audio\\RockContact1.WAV", 0.3, Noise, 15.0},
        {u"Audio\\RockContact2.WAV", 0.25, Noise, 25.0},
    };
    for (const Effect& effect : effects)
    {
        const std::vector<std::vector<float>> mono{Shape(22050, effect.seconds, effect.wave, effect.parameter)};
        if (!WriteSampleFile(effect.name, SampleWav(22050, mono)))
            return false;
    }
    return true;
}

} // namespace

bool WriteSampleSounds()
{
    struct Effect
    {
        const char16_t* name;
        int32_t rate;
        double seconds;
        double (*wave)(double, double);
        double parameter;
    };
    // The menu, console and pickup sounds the engine and the front end play by name.
    const Effect effects[] = {
        {u"Audio\\Menu.WAV", 22050, 0.15, Beep, 660.0},
        {u"Audio\\MenuMove.WAV", 22050, 0.06, Beep, 880.0},
        {u"Audio\\Click.WAV", 22050, 0.05, Noise, 60.0},
        {u"Audio\\Back.WAV", 22050, 0.2, FallingChirp, 700.0},
        {u"Audio\\False.WAV", 22050, 0.25, Beep, 180.0},
        {u"Audio\\Slider.WAV", 22050, 0.04, Beep, 1200.0},
        {u"Audio\\MouseOver.WAV", 22050, 0.04, Beep, 1500.0},
        {u"Audio\\Console.WAV", 22050, 0.2, RisingChirp, 300.0},
        {u"Audio\\MessageBeep.WAV", 22050, 0.3, Beep, 990.0},
        {u"Audio\\Cash.WAV", 44100, 0.4, RisingChirp, 800.0},
        {u"Audio\\Repair.WAV", 44100, 0.5, RisingChirp, 200.0},
        {u"Audio\\Respect.WAV", 44100, 0.5, Beep, 523.25},
        {u"Audio\\Plons.WAV", 22050, 0.6, Noise, 6.0},
        // The random pickup's fuel for the boost: a quick rising gulp.
        {u"Audio\\Fuel.WAV", 44100, 0.4, RisingChirp, 350.0},
        // Explosions, one family per kind: general, rocket, grenade and mine, missile, air strike.
        {u"Audio\\Explosion1.WAV", 22050, 0.9, Noise, 3.0},
        {u"Audio\\Explosion2.WAV", 22050, 1.1, Noise, 2.0},
        {u"Audio\\Rocket_Explosion1.WAV", 22050, 0.8, Noise, 4.0},
        {u"Audio\\Mine_Explosion1.WAV", 22050, 0.7, Noise, 5.0},
        {u"Audio\\Missile_Explosion1.WAV", 22050, 0.9, Noise, 3.5},
        {u"Audio\\Airstrike_Explosion1.WAV", 22050, 1.2, Noise, 1.5},
        // The classic menus: a step to another item, and an item's caption arriving from the left.
        {u"Audio\\MenuOver.WAV", 22050, 0.05, Beep, 1100.0},
        {u"Audio\\MenuBar.WAV", 22050, 0.08, RisingChirp, 500.0},
        // What the city's named objects sound like when they are knocked loose, one file of each kind.
        {u"Audio\\Hit_Wood1.WAV", 22050, 0.2, Noise, 30.0},
        {u"Audio\\Hit_Phone1.WAV", 22050, 0.3, Beep, 1400.0},
        {u"Audio\\Hit_Light1.WAV", 22050, 0.3, Beep, 2200.0},
        {u"Audio\\Hit_Park1.WAV", 22050, 0.2, Beep, 1700.0},
        {u"Audio\\Hit_Metal1.WAV", 22050, 0.4, Beep, 330.0},
        {u"Audio\\Hit_Traffic1.WAV", 22050, 0.3, Beep, 440.0},
        {u"Audio\\Hit_Leafs1.WAV", 22050, 0.5, Noise, 4.0},
        {u"Audio\\Hit_Cone1.WAV", 22050, 0.15, Noise, 40.0},
        // The Rush countdown: three, two, one, and the release a fifth higher.
        {u"Audio\\3.WAV", 22050, 0.25, Beep, 523.0},
        {u"Audio\\2.WAV", 22050, 0.25, Beep, 523.0},
        {u"Audio\\1.WAV", 22050, 0.25, Beep, 523.0},
        {u"Audio\\0.WAV", 22050, 0.6, Beep, 784.0},
        // Races: a gate passed, the last lap begun, a track and a lap record.
        {u"Audio\\Checkpoint.WAV", 22050, 0.2, RisingChirp, 600.0},
        {u"Audio\\FinalLap.WAV", 22050, 0.5, Beep, 784.0},
        {u"Audio\\TrackRecord.WAV", 22050, 0.6, RisingChirp, 500.0},
        {u"Audio\\LapRecord.WAV", 22050, 0.4, RisingChirp, 700.0},
        // Grenades and mines bouncing, and the loops of flying missiles and rockets.
        {u"Audio\\GrenadeHit1.WAV", 22050, 0.12, Noise, 50.0},
        {u"Audio\\GrenadeHit2.WAV", 22050, 0.1, Beep, 950.0},
        {u"Audio\\MineHit1.WAV", 22050, 0.15, Beep, 520.0},
        {u"Audio\\Missile_Loop.WAV", 22050, 1.0, Noise, 0.5},
        {u"Audio\\Rocket_Loop.WAV", 22050, 0.8, Noise, 0.8},
        // The flame thrower armed and its roaring loop; the air strike armed and called in.
        {u"Audio\\Flamer_Active.WAV", 22050, 0.3, RisingChirp, 400.0},
        {u"Audio\\FlamerFire.WAV", 22050, 1.0, Noise, 1.2},
        {u"Audio\\Airstrike_Active.WAV", 22050, 0.3, Beep, 740.0},
        {u"Audio\\Airstrike_Start.WAV", 22050, 0.8, FallingChirp, 1200.0},
        // The mine dropper and the chain gun: armed, a mine thrown, the gun spinning up, firing and winding down.
        {u"Audio\\Mine_Active.WAV", 22050, 0.3, RisingChirp, 400.0},
        {u"Audio\\MineFire.WAV", 22050, 0.2, Noise, 20.0},
        {u"Audio\\Chain_Active.WAV", 22050, 0.3, RisingChirp, 600.0},
        {u"Audio\\Chain_Start.WAV", 22050, 0.4, RisingChirp, 150.0},
        {u"Audio\\Chain_Fire.WAV", 22050, 0.5, Noise, 60.0},
        {u"Audio\\Chain_End.WAV", 22050, 0.5, FallingChirp, 300.0},
        // The launchers: armed (a rising chirp), and each launch (a short rush).
        {u"Audio\\Rocket_Active.WAV", 22050, 0.3, RisingChirp, 400.0},
        {u"Audio\\Missile_Active.WAV", 22050, 0.4, RisingChirp, 250.0},
        {u"Audio\\Rocket_Start.WAV", 22050, 0.4, Noise, 12.0},
        {u"Audio\\Missile_Start.WAV", 22050, 0.6, Noise, 8.0},
        // Spent shells landing: two small metallic ticks.
        {u"Audio\\Shell1.WAV", 22050, 0.08, Beep, 3200.0},
        {u"Audio\\Shell2.WAV", 22050, 0.08, Beep, 2700.0},
        // A car picking up the rock: a low thud.
        {u"Audio\\Rock.WAV", 22050, 0.4, Noise, 8.0},
        // The city's ambient sound spots: one file loops, two play now and then.
        {u"Audio\\Ambient\\Crickets1.WAV", 22050, 1.0, Beep, 4000.0},
        {u"Audio\\Ambient\\Wind1.WAV", 22050, 1.5, Noise, 1.0},
        {u"Audio\\Ambient\\Wind2.WAV", 22050, 1.2, Noise, 1.5},
    };
    std::error_code error;
    std::filesystem::create_directories("Audio/Ambient", error);
    if (error)
        return false;
    for (const Effect& effect : effects)
    {
        const std::vector<std::vector<float>> mono{Shape(effect.rate, effect.seconds, effect.wave, effect.parameter)};
        if (!WriteSampleFile(effect.name, SampleWav(effect.rate, mono)))
            return false;
    }
    if (!WriteSampleBossSounds())
        return false;
    // The menu music, streamed and looped by start-up: stereo, the right side a little out of phase.
    const std::vector<std::vector<float>> music{Shape(44100, 8.0, Music, 0.0), Shape(44100, 8.0, Music, 0.7)};
    // The sample mission's music: the same tune in mono, started later in its phrase.
    const std::vector<std::vector<float>> mission{Shape(22050, 6.0, Music, 1.3)};
    return WriteSampleFile(u"Audio\\Intro.OGG", SampleOgg(44100, music)) &&
           WriteSampleFile(u"Audio\\Mission.OGG", SampleOgg(22050, mission));
}

// The intro movie player without a screen: generated movies play through the headless video device (their
// pictures checked in the uploaded texture), keys and the window closing stop them, a movie in the pack
// plays, and files that are no movie are skipped with one log line.
#include "app/qxMoviePlayer.h"
#include "audio/DS8Audio.h"
#include "audio/qxSoundRequest.h"
#include "base/tests/qxLogCapture.h"
#include "base/tests/qxTestFolder.h"
#include "core/qxNullVideoDevice.h"
#include "core/qxRecordingSpriteBatch.h"
#include "core/qxWindow.h"
#include "core/tests/qxEngineFixture.h"
#include "platform/qxGLContext.h"
#include "platform/qxHeadlessWindow.h"
#include "platform/qxSdlKeys.h"
#include "platform/tests/qxTestMovie.h"
#include "render/qxGLVideo.h"
#include "tools/SampleBuilder.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{

// Generated movies are played through qxMoviePlayer on a simulated clock: the player's sleep moves
// the time it reads, so the pace can be checked without waiting. Pictures are read back from the
// video device at each draw, and a hook after the draw lets a test press a key or report the
// window closed in mid-movie. The sound decoder is caught on its way to the audio device. The
// fixture's Devices() ties these parts into the player's setup, and its tests write their files
// before mounting the game folder, then open and play.
constexpr int32_t kWidth = 32;
constexpr int32_t kHeight = 16;
constexpr int32_t kFrames = 10;

uint32_t PictureColor(int32_t frame, int32_t x)
{
    return TestMovieColor(frame, x, kWidth);
}

// The sound test depends on the last two arguments: it expects a rate of 44100 and samples near
// 6000 and -6000.
std::vector<uint8_t> TestMovie()
{
    return EncodeTestMovie(kWidth, kHeight, kFrames, 44100, 6000);
}

// Keeps each stretched sprite's texture as the device reads it back when drawn, and lets a test act after a
// given draw.
class FrameCapture final : public qxRecordingSpriteBatch
{
  public:
    void DrawSpriteStretched(qxTexture* texture, const qxRect& source, const qxRect& destination, const qxColor& color,
                             qxShader* shader) override
    {
        // The picture is read back during the draw, so later changes to the texture cannot alter
        // what was captured.
        qxRecordingSpriteBatch::DrawSpriteStretched(texture, source, destination, color, shader);
        // An entry is added even without a device, so the size of frames is the number of draws
        // since it was last cleared.
        frames.emplace_back();
        if (device != nullptr)
            device->ReadRenderTarget(texture, frames.back());
        destinations.push_back(destination);
        // The picture is already appended here, so the hook gets 1 for the first draw, not 0.
        if (afterDraw)
            afterDraw(static_cast<int32_t>(frames.size()));
    }

    // Pixels lie row by row, kWidth to a row: x 4, y 8 is index 8 * 32 + 4 = 260. An index past
    // the picture gives 0, but the frame number is not checked, so callers make sure of it first.
    uint32_t Pixel(size_t frame, int32_t x, int32_t y) const
    {
        const size_t at = static_cast<size_t>(y) * kWidth + static_cast<size_t>(x);
        return at < frames[frame].size() ? frames[frame][at] : 0;
    }

    // Not owned. It must be the device the player draws on; with null, the captured pictures stay
    // empty.
    qxVideoDevice* device = nullptr;
    std::vector<std::vector<uint32_t>> frames;
    std::vector<qxRect> destinations;
    std::function<void(int32_t drawn)> afterDraw;
};

// The pictures of frames 0 and 6 (the left half's green grows with the frame number).
void ExpectMoviePictures(const FrameCapture& capture)
{
    // Frame 6 needs seven captured pictures. A failure here leaves only this helper; the calling
    // test goes on.
    ASSERT_GE(capture.frames.size(), 7u);
    for (const int32_t frame : {0, 6})
    {
        // The samples are taken at x 4 and x 28 in row 8, well inside each half, and compared with
        // the colours at the outer edges, x 0 and x 31.
        const uint32_t left = capture.Pixel(static_cast<size_t>(frame), 4, kHeight / 2);
        const uint32_t right = capture.Pixel(static_cast<size_t>(frame), kWidth - 4, kHeight / 2);
        EXPECT_TRUE(NearColor(left, PictureColor(frame, 0))) << std::hex << left << " frame " << frame;
        EXPECT_TRUE(NearColor(right, PictureColor(frame, kWidth - 1))) << std::hex << right;
    }
}

// An audio device that keeps the decoder of the one voice asked for, so the test can hear what it got.
class SoundCatcher final : public qxJournalAudioDevice
{
  public:
    explicit SoundCatcher(std::vector<std::string>& journal) : qxJournalAudioDevice(journal) {}

    // Takes the decoder out of the request and returns no voice, so the player has to show its
    // pictures without a sound instance to follow.
    qxSoundInstance* CreateVoice(qxSoundRequest& request) override
    {
        streamed = request.streamed;
        decoder = std::move(request.decoder);
        return nullptr;
    }

    bool streamed = false;
    std::unique_ptr<qxSoundDecoder> decoder;
};

// Holds the devices, the window and the clock for one test. The order of the members matters:
// m_audio is built on m_journal, so the journal has to be declared before it.
class MoviePlayerTest : public testing::Test
{
  protected:
    MoviePlayerTest()
    {
        auto platform = std::make_unique<qxHeadlessWindow>(qxPlatformWindowDesc{});
        // The pointer is taken before the window moves into m_window, which owns it from then on;
        // PressKey needs it to push events.
        m_headless = platform.get();
        m_window = std::make_unique<qxWindow>(std::move(platform), false);
        m_sprites.device = &m_video;
    }

    // The functions in the setup capture the fixture, so a player made from it must not outlive
    // the test. Tests may replace single devices in the returned copy.
    qxMoviePlayerSetup Devices()
    {
        qxMoviePlayerSetup setup;
        setup.video = &m_video;
        setup.sprites = &m_sprites;
        setup.audio = &m_audio;
        setup.clock = [this] { return m_now; };
        // Sleeping only adds to the clock. If it did not, a player waiting for the next picture
        // would never see its time come.
        setup.sleep = [this](double seconds) { m_now += seconds; };
        setup.keepPlaying = [this] { return !m_closed; };
        return setup;
    }

    // The event is only queued here; it reaches the key handlers when the window pumps its
    // messages.
    void PressKey(int32_t scanCode)
    {
        qxPlatformEvent event;
        event.type = qxPlatformEventType::KeyDown;
        event.code = scanCode;
        event.virtualKey = VirtualKeyFromScanCode(scanCode);
        event.pressed = true;
        m_headless->PushEvent(event);
    }

    qxTestFolder m_folder;
    qxNullVideoDevice m_video{320, 240};
    FrameCapture m_sprites;
    std::vector<std::string> m_journal;
    SoundCatcher m_audio{m_journal};
    qxHeadlessWindow* m_headless = nullptr;
    std::unique_ptr<qxWindow> m_window;
    // A start other than zero makes sure that the pace is measured from the start of the movie,
    // not from zero on the clock.
    double m_now = 100.0;
    bool m_closed = false;
};

TEST_F(MoviePlayerTest, LooseAndPackedMoviesPlayToTheirEnd)
{
    const std::vector<uint8_t> movie = TestMovie();
    for (const bool packed : {false, true})
    {
        // Sources and files of the previous round go first, so that the packed round cannot find
        // the loose movie instead.
        RemoveAllFileSources();
        m_folder.Remove("Intro1.AVI");
        m_folder.Remove("Data.QXP");
        if (packed)
            ASSERT_TRUE(WriteZip("Data.QXP", {{"Intro1.AVI", movie, false}}));
        else
            m_folder.Write("Intro1.AVI", movie);
        MountGameFolder();
        m_sprites.frames.clear();
        m_sprites.destinations.clear();
        m_video.ClearCalls();
        m_now = 100.0;

        qxLogCapture log;
        qxMoviePlayer player(Devices());
        // The name is in lower case while the file was written as "Intro1.AVI": the lookup ignores
        // case, both for loose files and in the pack.
        ASSERT_TRUE(player.Open(u"intro1.avi")) << packed;
        player.Play(m_window.get());
        EXPECT_FALSE(player.IsPlaying());
        player.Close();
        EXPECT_EQ(log.Count("qxMoviePlayer:"), 0);
        EXPECT_FALSE(player.WasStoppedByClose());

        EXPECT_EQ(player.GetFramesShown(), kFrames);
        ASSERT_EQ(m_sprites.frames.size(), static_cast<size_t>(kFrames));
        // Shown at the movie's pace: the last picture 9 frame times after the first.
        EXPECT_NEAR(m_now, 100.0 + (kFrames - 1) * 0.04, 0.011);
        // Only calls that begin with "Present" count: one for each picture shown.
        int32_t presents = 0;
        for (const std::string& call : m_video.Calls())
            presents += call.rfind("Present", 0) == 0 ? 1 : 0;
        EXPECT_EQ(presents, kFrames);
        // 2:1 on a 4:3 screen: the full width, centred from top to bottom.
        const qxRect& where = m_sprites.destinations[0];
        // 32 x 16 grows by 10 to 320 x 160 on the 320 x 240 screen, which leaves 80 rows: 40 above
        // and 40 below.
        EXPECT_FLOAT_EQ(where.left, 0.0f);
        EXPECT_FLOAT_EQ(where.top, 40.0f);
        EXPECT_FLOAT_EQ(where.right, 320.0f);
        EXPECT_FLOAT_EQ(where.bottom, 200.0f);
        ExpectMoviePictures(m_sprites);
    }
}

TEST_F(MoviePlayerTest, PicturesReachTheOpenGLDevice)
{
    m_folder.Write("Intro1.AVI", TestMovie());
    MountGameFolder();
    qxGLContext* const context = qxGLContext::CreateHeadless(320, 240);
    ASSERT_NE(context, nullptr) << "no EGL surfaceless context on this machine";
    qxGLVideo device(context);
    std::vector<qxTexture*> none;
    ASSERT_TRUE(device.Init(nullptr, {320, 240}, none));
    // The capture and the player's setup must both name the OpenGL device, or the textures would
    // be read back through a device that did not make them.
    m_sprites.device = &device;
    qxMoviePlayerSetup setup = Devices();
    setup.video = &device;
    qxMoviePlayer player(setup);
    ASSERT_TRUE(player.Open(u"Intro1.AVI"));
    player.Play(m_window.get());
    player.Close();
    EXPECT_EQ(player.GetFramesShown(), kFrames);
    ExpectMoviePictures(m_sprites);
    // Each picture is shown on a cleared screen.
    std::vector<uint32_t> screen;
    ASSERT_TRUE(device.ReadFrontBuffer(screen));
    ASSERT_FALSE(screen.empty());
    // The corner lies in the bar the movie does not cover, so it shows the clear colour, opaque
    // black.
    EXPECT_EQ(screen[0], 0xFF000000u);
}

TEST_F(MoviePlayerTest, SoundGoesToTheAudioDeviceAsAStreamedVoice)
{
    m_folder.Write("Intro1.AVI", TestMovie());
    MountGameFolder();
    qxMoviePlayer player(Devices());
    ASSERT_TRUE(player.Open(u"Intro1.AVI"));
    player.Play(m_window.get());
    // The decoder can still be read after Play because SoundCatcher took ownership of it.
    ASSERT_NE(m_audio.decoder, nullptr);
    EXPECT_TRUE(m_audio.streamed);
    EXPECT_EQ(m_audio.decoder->format.samplesPerSec, 44100u);
    EXPECT_EQ(m_audio.decoder->format.channels, 2);
    EXPECT_EQ(m_audio.decoder->format.bitsPerSample, 16);
    // Room for one second of stereo, 88200 samples or 176400 bytes. The movie fills about 0.4 *
    // 44100 * 4 = 70560 bytes of it, and the zeros after that are the silence checked at the end.
    std::vector<int16_t> pcm(44100 * 2);
    const int32_t bytes = m_audio.decoder->Read(pcm.data(), static_cast<int32_t>(pcm.size() * 2));
    // 0.4 s of the movie's sound, then silence.
    EXPECT_NEAR(bytes, 0.4 * 44100 * 4, 0.4 * 44100 * 4 * 0.02);
    // Left and right samples alternate, so 200 and 201 are the two channels of the same moment,
    // with opposite signs.
    EXPECT_NEAR(pcm[200], 6000, 200);
    EXPECT_NEAR(pcm[201], -6000, 200);
    EXPECT_EQ(pcm.back(), 0);
}

TEST_F(MoviePlayerTest, PicturesWaitForTheStreamedVoicesSilentStart)
{
    m_folder.Write("Intro1.AVI", TestMovie());
    MountGameFolder();
    // A real audio device returns a voice, unlike SoundCatcher, so here the pictures have a sound
    // to wait for.
    DS8Audio device(qxPcmOutputKind::SilentManual);
    qxMoviePlayerSetup setup = Devices();
    setup.audio = &device;
    qxMoviePlayer player(setup);
    ASSERT_TRUE(player.Open(u"Intro1.AVI"));
    player.Play(m_window.get());
    EXPECT_EQ(player.GetFramesShown(), kFrames);
    // The voice starts with a quarter of a second of silence; the pictures start after it.
    EXPECT_NEAR(m_now, 100.0 + 0.25 + (kFrames - 1) * 0.04, 0.011);
}

TEST_F(MoviePlayerTest, EscapeAndEnterStopTheMovieOtherKeysDoNot)
{
    const std::vector<uint8_t> movie = TestMovie();
    m_folder.Write("Intro1.AVI", movie);
    MountGameFolder();
    // The key is pressed during the third draw: a key that stops the movie leaves 3 pictures
    // shown, while space lets all 10 play.
    const struct
    {
        int32_t scanCode;
        int32_t shown;
    } cases[] = {{1, 3}, {28, 3}, {156, 3}, {57, kFrames}}; // Esc, Enter, keypad Enter, space
    for (const auto& c : cases)
    {
        // The hook's count comes from the size of frames. Without clearing it, a second round
        // would start at 4 and never press its key at 3.
        m_sprites.frames.clear();
        m_sprites.afterDraw = [this, &c](int32_t drawn) {
            if (drawn == 3)
                PressKey(c.scanCode);
        };
        qxMoviePlayer player(Devices());
        ASSERT_TRUE(player.Open(u"Intro1.AVI"));
        player.Play(m_window.get());
        EXPECT_EQ(player.GetFramesShown(), c.shown) << c.scanCode;
        EXPECT_FALSE(player.WasStoppedByClose());
        // The key handler is gone afterwards: Esc later is nobody's business.
        PressKey(1);
        // Pumping also empties the queue, so this Esc cannot stop the movie of the next round.
        m_window->PumpMessages();
    }
}

TEST_F(MoviePlayerTest, ClosingTheWindowStopsTheMovie)
{
    m_folder.Write("Intro1.AVI", TestMovie());
    MountGameFolder();
    // From the second draw on keepPlaying answers false, so the player must stop before a third
    // picture.
    m_sprites.afterDraw = [this](int32_t drawn) { m_closed = drawn == 2; };
    qxMoviePlayer player(Devices());
    ASSERT_TRUE(player.Open(u"Intro1.AVI"));
    player.Play(m_window.get());
    EXPECT_EQ(player.GetFramesShown(), 2);
    EXPECT_TRUE(player.WasStoppedByClose());
}

TEST_F(MoviePlayerTest, FilesThatAreNoMovieAreSkippedWithOneLogLine)
{
    std::vector<uint8_t> damaged = TestMovie();
    // 200 bytes are too few for the movie to open at all, unlike the half movie of the next test,
    // which opens and plays in part.
    damaged.resize(200);
    m_folder.Write("Text.AVI", "not a movie at all");
    m_folder.Write("Cut.AVI", damaged);
    m_folder.Write("Empty.AVI", "");
    MountGameFolder();
    for (const char16_t* name : {u"Text.AVI", u"Cut.AVI", u"Empty.AVI", u"Missing.AVI"})
    {
        qxLogCapture log;
        qxMoviePlayer player(Devices());
        EXPECT_FALSE(player.Open(name));
        // Play after a failed Open must show nothing and add no second log line.
        player.Play(m_window.get());
        EXPECT_EQ(player.GetFramesShown(), 0);
        EXPECT_EQ(log.Count("qxMoviePlayer:"), 1) << ToUtf8(name);
    }
    EXPECT_TRUE(m_sprites.frames.empty());
}

TEST_F(MoviePlayerTest, DamagedMoviesPlayWhatTheyHaveAndSayItOnce)
{
    const std::vector<uint8_t> movie = TestMovie();
    // The first half is kept, so the movie opens and has pictures to show before the data ends.
    m_folder.Write("Cut.AVI", std::vector<uint8_t>(movie.begin(), movie.begin() + movie.size() / 2));
    m_folder.Write("Flipped.AVI", FlipPictureBits(movie));
    MountGameFolder();
    const struct
    {
        const char16_t* name;
        const char* line;
    } cases[] = {{u"Cut.AVI", "qxMoviePlayer: Cut.AVI is damaged: it ends early"},
                 {u"Flipped.AVI", "qxMoviePlayer: Flipped.AVI is damaged: a picture does not decode"}};
    for (const auto& c : cases)
    {
        qxLogCapture log;
        qxMoviePlayer player(Devices());
        ASSERT_TRUE(player.Open(c.name));
        player.Play(m_window.get());
        EXPECT_GT(player.GetFramesShown(), 0) << c.line;
        // The count by prefix proves there is a single line, and the next check that it is the
        // expected one, however many pictures are affected.
        EXPECT_EQ(log.Count("qxMoviePlayer:"), 1) << c.line;
        EXPECT_EQ(log.Count(c.line), 1);
    }
}

TEST(MovieFit, LargestRectWithTheMoviesShapeCentred)
{
    // The smaller of the two scales wins. 640 x 240 on 800 x 600 allows 1.25 across and 2.5 down,
    // giving 800 x 300 with 150 above; 300 x 400 is held to 1.5 by the height, giving 450 x 600
    // with 175 at the left. A movie without width or a screen without size gives an empty
    // rectangle.
    const struct
    {
        int32_t movieWidth, movieHeight, screenWidth, screenHeight;
        qxRect expected;
    } cases[] = {
        {320, 240, 800, 600, {0, 0, 800, 600}},
        {640, 240, 800, 600, {0, 150, 800, 450}},
        {300, 400, 800, 600, {175, 0, 625, 600}},
        {0, 240, 800, 600, {}},
        {320, 240, 0, 0, {}},
    };
    for (const auto& c : cases)
    {
        const qxRect r = FitMovieRect(c.movieWidth, c.movieHeight, c.screenWidth, c.screenHeight);
        EXPECT_FLOAT_EQ(r.left, c.expected.left) << c.movieWidth << "x" << c.movieHeight;
        EXPECT_FLOAT_EQ(r.top, c.expected.top);
        EXPECT_FLOAT_EQ(r.right, c.expected.right);
        EXPECT_FLOAT_EQ(r.bottom, c.expected.bottom);
    }
}

} // namespace

// morvane-sample OUT_DIR: writes a sample game folder (language texts, sounds, force-feedback effects, the
// intro movie, shaders, textures, the HUD font, models, car types, a mission script, the sample city with its
// sky and the Data.QXP pack).
#include "tools/SampleBuilder.h"
#include "tools/SampleCarSection.h"
#include "tools/SampleCars.h"
#include "tools/SampleCharacters.h"
#include "tools/SampleDrivers.h"
#include "tools/SampleModels.h"
#include "tools/SamplePedestrians.h"
#include "tools/SampleWorld.h"

#include "base/qxLog.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace
{

// The builder reports the engine's log lines (a writer that cannot create its file says so there).
class StderrOutput : public qxLogOutput
{
  public:
    void Write(int32_t, const qxString& text) override { std::fprintf(stderr, "%s\n", ToUtf8(text).c_str()); }
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: morvane-sample OUT_DIR\n");
        return 2;
    }
    qxLog::Get()->AddOutput(new StderrOutput());

    // The writers take game paths relative to the game folder, so the builder works inside it.
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(argv[1]) / "Misc", error);
    for (const char* folder : {"Audio", "Textures", "Menu", "Fonts", "Scripts"})
    {
        if (!error)
            std::filesystem::create_directories(std::filesystem::path(argv[1]) / folder, error);
    }
    if (!error)
        std::filesystem::current_path(argv[1], error);
    if (error)
    {
        std::fprintf(stderr, "morvane-sample: cannot use %s: %s\n", argv[1], error.message().c_str());
        return 1;
    }

    const bool ok = WriteSampleLanguages() && WriteSamplePack() && WriteSampleSounds() && WriteSampleEffects() &&
                    WriteSampleMovies() && WriteSampleShaders() && WriteSampleTextures() && WriteSampleFonts() &&
                    WriteSampleCredits() && WriteSampleModels() && WriteSampleCars() && WriteSamplePlayers() &&
                    WriteSampleDrivers() && WriteSamplePedestrians() && WriteSampleMissions() &&
                    WriteSampleShowcase() && WriteSampleWorld() && WriteSampleCarSection() && WriteSampleSelectScreen();
    if (!ok)
    {
        std::fprintf(stderr, "morvane-sample: writing the game folder in %s failed\n", argv[1]);
        return 1;
    }
    return 0;
}

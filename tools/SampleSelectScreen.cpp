// The select screen's sample data: its pictures, its backdrop sky and the contacts' missions. The missions are
// the sample mission and the sample race under start-trigger headers that give the select screen rows of
// every kind: open, a race played once, locked by money and respect with a prescribed car, and one on the
// second contact.
#include "base/qxFileWriter.h"
#include "base/qxFormat.h"
#include "script/actions/qxStartTrigger.h"
#include "tools/SampleBuilder.h"

#include <filesystem>
#include <functional>
#include <string>

namespace
{

bool WriteFile(const qxString& name, const std::vector<uint8_t>& bytes)
{
    qxFileWriter out(name);
    out.Write(bytes.data(), static_cast<int32_t>(bytes.size()));
    return out.IsOpen();
}

// An A8R8G8B8 picture of one level: a vertical gradient with plain rectangles painted over it.
class Canvas
{
  public:
    Canvas(int32_t width, int32_t height, const uint8_t (&top)[3], const uint8_t (&bottom)[3])
        : m_width(width), m_height(height), m_texels(VerticalGradient(width, height, top, bottom))
    {
    }

    void Fill(int32_t left, int32_t top, int32_t right, int32_t bottom, const uint8_t (&rgb)[3])
    {
        for (int32_t y = top; y < bottom; ++y)
            for (int32_t x = left; x < right; ++x)
            {
                uint8_t* const texel = &m_texels[static_cast<size_t>((y * m_width + x) * 4)];
                texel[0] = rgb[2];
                texel[1] = rgb[1];
                texel[2] = rgb[0];
            }
    }

    std::vector<uint8_t> Qxt() const
    {
        SampleQxtImage image;
        image.width = image.imageWidth = m_width;
        image.height = image.imageHeight = m_height;
        image.levels.push_back(m_texels);
        return SampleQxt(image);
    }

  private:
    int32_t m_width;
    int32_t m_height;
    std::vector<uint8_t> m_texels;
};

const uint8_t kBlack[3] = {0, 0, 0};
const uint8_t kHighlight[3] = {200, 120, 20};

// The screen behind everything, stretched over 800 x 600 at four pixels a texel: dusk on the left, where the
// contact pages slide in, and a deep blue behind the car section (x 300 on, down to y 550), which lays its pale
// glass over it, with a dark rule between the two.
std::vector<uint8_t> Backdrop()
{
    const uint8_t dusk[3] = {40, 20, 50};
    const uint8_t steel[3] = {20, 50, 100};
    Canvas backdrop(200, 150, dusk, kBlack);
    for (int32_t y = 0; y < 137; ++y)
    {
        const uint8_t row[3] = {static_cast<uint8_t>(steel[0] - steel[0] * y / 274),
                                static_cast<uint8_t>(steel[1] - steel[1] * y / 274),
                                static_cast<uint8_t>(steel[2] - steel[2] * y / 274)};
        backdrop.Fill(76, y, 200, y + 1, row);
    }
    backdrop.Fill(74, 0, 76, 150, kBlack);
    return backdrop.Qxt();
}

// A contact's page: the contact's shade fading to black, a lit band at the top behind the contact's name and
// count of open missions, a dark inset around the mission list, and rules over the mission's text and over its
// requirements.
std::vector<uint8_t> ContactPage(const uint8_t (&shade)[3])
{
    Canvas page(296, 460, shade, kBlack);
    uint8_t band[3];
    for (int32_t c = 0; c < 3; ++c)
        band[c] = static_cast<uint8_t>((shade[c] + 255) / 3);
    page.Fill(0, 0, 296, 66, band);
    page.Fill(0, 66, 296, 69, kHighlight);
    // The list box stands at (10, 80), 230 x 150, its frame 2 pixels outside; the inset reaches 4 further.
    page.Fill(4, 74, 246, 236, kBlack);
    page.Fill(10, 236, 240, 238, kHighlight);
    page.Fill(10, 370, 240, 372, kHighlight);
    return page.Qxt();
}

bool WritePictures()
{
    if (!WriteFile(u"Menu\\MS_background.qxt", Backdrop()) ||
        !WriteFile(u"Menu\\listselected.qxt", Canvas(16, 16, kHighlight, kHighlight).Qxt()))
        return false;
    // One page per contact, each in its own shade, as wide as the column left of the car section, so that the
    // contact's name and the texts fit in it.
    for (int32_t n = 1; n <= 5; ++n)
    {
        const uint8_t shade[3] = {static_cast<uint8_t>(20 + 30 * n), 40, static_cast<uint8_t>(140 - 20 * n)};
        if (!WriteFile(FormatString("Menu\\MS_Contact_%d.qxt", n), ContactPage(shade)))
            return false;
    }
    return true;
}

// The menu's sky is the evening one under its own name.
bool WriteBackdropSky()
{
    std::error_code error;
    std::filesystem::create_directories("Skies/Evening1", error);
    if (error)
        return false;
    std::filesystem::copy("Skies/Evening", "Skies/Evening1",
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing,
                          error);
    return !error;
}

enum class MissionKind
{
    Mission,
    Race,
    Rush,
    RushRace,
    NetworkRush,
    NetworkDrive,
};

struct ContactMission
{
    const char16_t* file;
    MissionKind kind;
    int32_t nameKey;
    int32_t requiredMoney;
    int32_t requiredRespect;
    uint8_t playOnce;
    int32_t aiMode;
    const char16_t* forcedCar;
    int32_t forcedColour;
};

bool WriteContactMissions()
{
    // Texts 51000 on: each mission's name, then its description. A row past the first opens only after as many
    // missions have paid out, so the first is a race whose won end pays.
    const ContactMission missions[] = {
        {u"Scripts\\Contact1_C1.qxScript", MissionKind::RushRace, 51010, 0, 0, 0, 0, nullptr, 0},
        {u"Scripts\\Contact1_C2.qxScript", MissionKind::Mission, 51000, 0, 0, 0, 0, nullptr, 0},
        {u"Scripts\\Contact1_C3.qxScript", MissionKind::Race, 51002, 0, 0, 1, 2, nullptr, 0},
        {u"Scripts\\Contact1_C4.qxScript", MissionKind::Mission, 51004, 2500, 100, 1, 3, u"SampleCop", 1},
        {u"Scripts\\Contact2_C1.qxScript", MissionKind::Race, 51006, 1000, 50, 1, 1, nullptr, 0},
        // The network games' missions: the lobby's host chooses among these. Each gives every player a car of
        // their own; a mission made for one player would leave the joined players with nothing to drive or see.
        {u"Scripts\\MP\\Contact1_C1.qxScript", MissionKind::NetworkRush, 51008, 0, 0, 0, 0, nullptr, 0},
        {u"Scripts\\MP\\Contact1_C2.qxScript", MissionKind::NetworkDrive, 51000, 0, 0, 0, 0, nullptr, 0},
    };
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path("Scripts") / "MP", error);
    for (const ContactMission& mission : missions)
    {
        const std::function<void(qxStartTrigger&)> header = [&mission](qxStartTrigger& start) {
            start.nameKey = mission.nameKey;
            start.descriptionKey = mission.nameKey + 1;
            start.requiredMoney = mission.requiredMoney;
            start.requiredRespect = mission.requiredRespect;
            start.playOnce = mission.playOnce;
            start.aiMode = mission.aiMode;
            if (mission.forcedCar != nullptr)
                start.forcedCars[0] = {mission.forcedCar, mission.forcedColour};
        };
        std::vector<uint8_t> bytes;
        switch (mission.kind)
        {
        case MissionKind::Mission:
            bytes = SampleMissionScript(header);
            break;
        case MissionKind::Race:
            bytes = SampleRaceScript(header);
            break;
        case MissionKind::Rush:
            bytes = SampleRushScript(header);
            break;
        case MissionKind::RushRace:
            bytes = SampleRushRaceScript(header);
            break;
        case MissionKind::NetworkRush:
            bytes = SampleRushScript(header, SampleRushKind::NetworkRace);
            break;
        case MissionKind::NetworkDrive:
            bytes = SampleRushScript(header, SampleRushKind::NetworkDrive);
            break;
        }
        if (!WriteFile(mission.file, bytes))
            return false;
    }
    return true;
}

} // namespace

bool WriteSampleSelectScreen()
{
    return WritePictures() && WriteBackdropSky() && WriteContactMissions();
}

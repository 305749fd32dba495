// The select screen's sample data: its pictures, its backdrop sky and the contacts' missions. The missions are
// the sample mission and the sample race under start-trigger headers that give the select screen rows of
// every kind: open, a race played once, locked by money and respect with a prescribed car, and one on the
// second contact.
#include "SampleBuilder.h"
#include "base/qxFileWriter.h"
#include "qxFormat.h"
#include "script/qxStartTrigger.h"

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

// An A8R8G8B8 picture of one level whose colour runs from top to bottom.
std::vector<uint8_t> Picture(int32_t width, int32_t height, const uint8_t (&top)[3], const uint8_t (&bottom)[3])
{
    SampleQxtImage image;
    image.width = image.imageWidth = width;
    image.height = image.imageHeight = height;
    image.levels.push_back(VerticalGradient(width, height, top, bottom));
    return SampleQxt(image);
}

bool WritePictures()
{
    const uint8_t dusk[3] = {40, 20, 50};
    const uint8_t black[3] = {0, 0, 0};
    const uint8_t highlight[3] = {200, 120, 20};
    if (!WriteFile(u"Menu\\MS_background.qxt", Picture(64, 64, dusk, black)) ||
        !WriteFile(u"Menu\\listselected.qxt", Picture(16, 16, highlight, highlight)))
        return false;
    // One page per contact, each in its own shade, as wide as the column left of the car section, so that the
    // contact's name and the texts fit in it.
    for (int32_t n = 1; n <= 5; ++n)
    {
        const uint8_t top[3] = {static_cast<uint8_t>(20 + 30 * n), 40, static_cast<uint8_t>(140 - 20 * n)};
        if (!WriteFile(FormatString("Menu\\MS_Contact_%d.qxt", n), Picture(296, 460, top, black)))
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

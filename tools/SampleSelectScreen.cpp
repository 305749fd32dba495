// The select screen's sample data: its pictures, its backdrop sky and the contacts' missions: the career a player
// plays from the first row to the second contact, with rows of every kind (a race played again and again, a
// driving mission, a race played once, one locked by money and respect with a prescribed car) and the network
// games' missions.
#include "base/qxFileWriter.h"
#include "base/qxFormat.h"
#include "script/actions/qxStartTrigger.h"
#include "tools/SampleBuilder.h"

#include <array>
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

// The language texts of the missions' names (each followed by its description).
constexpr int32_t kSprintName = 51010;
constexpr int32_t kPatrolName = 51000;
constexpr int32_t kLoopName = 51002;
constexpr int32_t kSirenName = 51004;
constexpr int32_t kOldTownName = 51006;
constexpr int32_t kRingRushName = 51008;
constexpr int32_t kFreeDriveName = 51012;

// Night Patrol: the evening sky, the sample mission's start on the street south of the centre, four gates round the
// blocks north-west of the centre in a minute, and a car hunting the player's.
SampleGateRun NightPatrol()
{
    SampleGateRun patrol;
    patrol.file = u"Scripts\\Contact1_C2.qxScript";
    patrol.internalName = u"Patrol";
    patrol.carPosition = {0.0f, 0.0f, 250.0f};
    patrol.gates = {{{0.0f, 0.0f, -250.0f}},
                    {{250.0f, 0.0f, -500.0f}, true},
                    {{500.0f, 0.0f, -250.0f}},
                    {{250.0f, 0.0f, 0.0f}, true}};
    // Over a minute, so that its clock reads in minutes and seconds as the borrowed police car's does.
    patrol.seconds = 75.0f;
    patrol.briefingKeys = {kSamplePatrolBriefingText, kSamplePatrolArrowText};
    patrol.wonKey = kSamplePatrolWonText;
    patrol.respect = 40;
    patrol.money = 500;
    patrol.night = true;
    patrol.city = true;
    patrol.hunter = true;
    return patrol;
}

// Borrowed Siren: the police car on a run round the ring of streets and back in two minutes, with the chopper after
// it. Won, it opens the second contact; lost, the repairs cost money.
SampleGateRun BorrowedSiren()
{
    SampleGateRun siren;
    siren.file = u"Scripts\\Contact1_C4.qxScript";
    siren.internalName = u"Siren";
    siren.carType = u"SampleCop";
    siren.carPosition = {0.0f, 0.0f, 250.0f};
    siren.gates = {{{0.0f, 0.0f, -250.0f}},         {{-250.0f, 0.0f, -500.0f}, true}, {{-500.0f, 0.0f, 250.0f}},
                   {{-250.0f, 0.0f, 500.0f}, true}, {{250.0f, 0.0f, 500.0f}, true},   {{500.0f, 0.0f, -250.0f}}};
    siren.seconds = 120.0f;
    siren.briefingKeys = {kSampleSirenBriefingText, kSampleSirenChopperText};
    siren.wonKey = kSampleSirenWonText;
    siren.outOfTimeKey = kSampleSirenOutOfTimeText;
    siren.wreckedKey = kSampleSirenWreckedText;
    siren.respect = 50;
    siren.money = 2000;
    siren.contacts = 1;
    siren.lossCost = 500;
    siren.city = true;
    siren.bosses = {{u"Chopper", {0.0f, 250.0f, -1800.0f}}};
    return siren;
}

// Centre Loop: three cars on the ring's east street, noses south, in the street's width; twice round clockwise
// (the sprint goes the other way) over the line behind the grid.
SampleRushRace CentreLoop()
{
    SampleRushRace loop;
    loop.file = u"Scripts\\Contact1_C3.qxScript";
    loop.internalName = u"Loop";
    loop.grid = {{-500.0f, 0.0f, -100.0f}, {-533.0f, 0.0f, -100.0f}, {-467.0f, 0.0f, -100.0f}};
    loop.south = true;
    loop.gates = {{{-500.0f, 0.0f, 500.0f}},
                  {{500.0f, 0.0f, 500.0f}, true},
                  {{500.0f, 0.0f, -500.0f}},
                  {{-500.0f, 0.0f, -500.0f}, true},
                  {{-500.0f, 0.0f, -200.0f}}};
    loop.respect = 30;
    loop.money = 1500;
    loop.briefingKey = kSampleLoopBriefingText;
    return loop;
}

// Old Town Sprint: once round the blocks west of the centre street, three cars abreast on it, noses north.
SampleRushRace OldTownSprint()
{
    SampleRushRace sprint;
    sprint.file = u"Scripts\\Contact2_C1.qxScript";
    sprint.internalName = u"OldTown";
    sprint.grid = {{0.0f, 0.0f, 300.0f}, {-33.0f, 0.0f, 300.0f}, {33.0f, 0.0f, 300.0f}};
    sprint.gates = {{{0.0f, 0.0f, -250.0f}},
                    {{250.0f, 0.0f, -500.0f}, true},
                    {{500.0f, 0.0f, 250.0f}},
                    {{250.0f, 0.0f, 500.0f}, true},
                    {{0.0f, 0.0f, 400.0f}}};
    sprint.laps = 1;
    sprint.respect = 40;
    sprint.money = 2000;
    sprint.briefingKey = kSampleOldTownBriefingText;
    // Won, the sports car is the player's to choose from then on.
    sprint.earnCars = {u"3"};
    return sprint;
}

// East Street Sprint: the first race of a career, against racers in the small car of the class below the player's.
SampleRushRace EastStreetSprint()
{
    SampleRushRace sprint = SampleSprint();
    sprint.file = u"Scripts\\Contact1_C1.qxScript";
    sprint.briefingKey = kSampleSprintBriefingText;
    return sprint;
}

// The network games' Rush: once round the ring with the crowd about. Three slots stand on the sprint's grid; the fourth
// (the computer's in a game of three) starts on the centre street, out of the others' view, so that no player's first
// seconds are taken up by a car racing off beside them, and comes to the first gate along the street to the north.
SampleRushRace RingRush()
{
    SampleRushRace rush = SampleSprint();
    rush.grid[3] = {0.0f, 0.0f, 300.0f};
    // A minute to each gate: players who wait at the grid for the others are not out of the race at once.
    rush.gateSeconds = 60.0f;
    rush.file = u"Scripts\\MP\\Contact1_C1.qxScript";
    rush.internalName = u"Rush";
    rush.laps = 1;
    rush.respect = 10;
    rush.money = 500;
    rush.crowd = true;
    return rush;
}

// A car a mission forces on a player slot: slot 0 is the player's, 1 to 3 the computer racers'.
struct ForcedCar
{
    const char16_t* car = nullptr;
    int32_t colour = 0;
};

struct ContactMission
{
    const char16_t* file;
    int32_t nameKey;
    int32_t requiredMoney;
    int32_t requiredRespect;
    uint8_t playOnce;
    // 0 the player's type, 1 the player's car, 2 the player's class, 3 a higher class, 4 a lower class.
    int32_t aiMode;
    std::array<ForcedCar, 4> forcedCars;
    std::function<std::vector<uint8_t>(const std::function<void(qxStartTrigger&)>&)> script;
};

// The contact missions, each with the header the select screen reads: requirements, play-once and forced cars.
std::vector<std::pair<const char16_t*, std::vector<uint8_t>>> ContactMissionScripts()
{
    // A row past the first opens only after as many missions have paid out (a mission counts once, the first time it
    // pays), so each row's won end opens the next; the last row of the first contact adds the second contact.
    const auto race = [](SampleRushRace (*make)()) {
        return
            [make](const std::function<void(qxStartTrigger&)>& header) { return SampleRushRaceScript(make(), header); };
    };
    const auto run = [](SampleGateRun (*make)()) {
        return
            [make](const std::function<void(qxStartTrigger&)>& header) { return SampleGateRunScript(make(), header); };
    };
    // The career grows harder row by row: the first race's racers drive the class below the player's (the small car
    // against a new player's everyday car), the centre loop's racers police cars (the everyday car's class: the
    // player's match), and the Old Town's race lends the player the sports car against the class below it.
    const ContactMission missions[] = {
        {u"Scripts\\Contact1_C1.qxScript", kSprintName, 0, 0, 0, 4, {}, race(&EastStreetSprint)},
        {u"Scripts\\Contact1_C2.qxScript", kPatrolName, 0, 0, 0, 0, {}, run(&NightPatrol)},
        {u"Scripts\\Contact1_C3.qxScript",
         kLoopName,
         0,
         0,
         1,
         2,
         {{{}, {u"SampleCop", 0}, {u"SampleCop", 1}}},
         race(&CentreLoop)},
        {u"Scripts\\Contact1_C4.qxScript", kSirenName, 2500, 100, 1, 3, {{{u"SampleCop", 1}}}, run(&BorrowedSiren)},
        {u"Scripts\\Contact2_C1.qxScript",
         kOldTownName,
         1000,
         50,
         1,
         4,
         {{{u"SampleSports", 0}, {u"Sample", 0}, {u"SampleCop", 0}}},
         race(&OldTownSprint)},
        // The network games' missions: the lobby's host chooses among these. Each gives every player a car of
        // their own; a mission made for one player would leave the joined players with nothing to drive or see.
        {u"Scripts\\MP\\Contact1_C1.qxScript", kRingRushName, 0, 0, 0, 0, {}, race(&RingRush)},
        {u"Scripts\\MP\\Contact1_C2.qxScript",
         kFreeDriveName,
         0,
         0,
         0,
         0,
         {},
         [](const std::function<void(qxStartTrigger&)>& header) {
             return SampleRushScript(header, SampleRushKind::NetworkDrive);
         }},
    };
    std::vector<std::pair<const char16_t*, std::vector<uint8_t>>> scripts;
    for (const ContactMission& mission : missions)
    {
        const std::function<void(qxStartTrigger&)> header = [&mission](qxStartTrigger& start) {
            start.nameKey = mission.nameKey;
            start.descriptionKey = mission.nameKey + 1;
            start.requiredMoney = mission.requiredMoney;
            start.requiredRespect = mission.requiredRespect;
            start.playOnce = mission.playOnce;
            start.aiMode = mission.aiMode;
            for (size_t j = 0; j < mission.forcedCars.size(); ++j)
            {
                if (mission.forcedCars[j].car != nullptr)
                    start.forcedCars[j] = {mission.forcedCars[j].car, mission.forcedCars[j].colour};
            }
        };
        scripts.emplace_back(mission.file, mission.script(header));
    }
    return scripts;
}

bool WriteContactMissions()
{
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path("Scripts") / "MP", error);
    for (const auto& [file, bytes] : ContactMissionScripts())
        if (!WriteFile(file, bytes))
            return false;
    return true;
}

} // namespace

std::vector<std::vector<uint8_t>> SampleContactMissionScripts()
{
    std::vector<std::vector<uint8_t>> scripts;
    for (auto& entry : ContactMissionScripts())
        scripts.push_back(std::move(entry.second));
    return scripts;
}

bool WriteSampleSelectScreen()
{
    return WritePictures() && WriteBackdropSky() && WriteContactMissions();
}

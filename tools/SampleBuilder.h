// The sample-data builder: writers for a small but complete game folder in the program's own formats. Each
// kind of data has its own file (SampleLanguage.cpp, SamplePack.cpp, ...); each writer writes into the
// current directory, which is the game folder, through the engine's own writers, so formats cannot drift.
// The sample's compass, as the screen shows it: north is -z, and east is -x, on a player's right when facing north
// (the view puts +x on the left of a camera looking down -z). Its words (streets, turns) follow it.
#pragma once

#include "base/qxQuaternion.h"
#include "base/qxVector3.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class qxSpawnPedestrians;
class qxStartTrigger;
class qxString;

// One file of a zip archive. The name is written exactly as given ('/' or '\', any letter case); a name
// ending in '/' with no bytes is a folder entry.
struct SampleZipEntry
{
    std::string name;
    std::vector<uint8_t> bytes;
    bool deflate = true;
};

// Writes a zip archive at an operating-system path (minizip's zip.h, fixed dates so builds are identical).
bool WriteZip(const std::string& osPath, const std::vector<SampleZipEntry>& entries);
// The bytes as the file NAME in the game's file system (written through the engine's file writer); false when it
// could not be opened.
bool WriteSampleFile(const qxString& name, const std::vector<uint8_t>& bytes);

// "Misc\English.QXL" (8-bit texts) and "Misc\Czech.QXL" (UTF-16 texts): the keys the engine asks for (the
// HUD font faces 555661 and 555662, the input names 32768-32791) and a few texts.
bool WriteSampleLanguages();
// "Data.QXP": "Misc\German.QXL", which only the pack has, and "Misc\English.QXL" again in an older edition
// that the loose file overrides.
bool WriteSamplePack();

// The force-feedback effects the local player's driver plays: "Misc\SteerSpring.FFE", "Misc\Boost.FFE" and
// "Misc\CollisionL.FFE", "...R", "...F", "...B" (loose files: the motor never reads the pack).
bool WriteSampleEffects();

// The bytes of the English language file (edition 0 is the loose file, 1 the packed one) and of the German
// one (8-bit texts, only in the pack).
std::vector<uint8_t> SampleEnglishLanguage(int32_t edition);
std::vector<uint8_t> SampleGermanLanguage();

// 16-bit PCM WAV and Ogg Vorbis files of the given channels (values -1..1, equal lengths) at the rate.
std::vector<uint8_t> SampleWav(int32_t rate, const std::vector<std::vector<float>>& channels);
std::vector<uint8_t> SampleOgg(int32_t rate, const std::vector<std::vector<float>>& channels);
// "Audio\...": the menu, console and pickup sounds as WAV files, the menu music "Intro.OGG", the city's hit
// sounds "Hit_Wood1.WAV" ... "Hit_Cone1.WAV", its ambient sounds in "Audio\Ambient" and the explosion families
// "Explosion1.WAV", "Explosion2.WAV", "Rocket_Explosion1.WAV", "Mine_Explosion1.WAV", "Missile_Explosion1.WAV"
// and "Airstrike_Explosion1.WAV"; the spent shells' "Shell1.WAV" and "Shell2.WAV"; the launchers'
// "Rocket_Active.WAV", "Missile_Active.WAV", "Rocket_Start.WAV" and "Missile_Start.WAV"; the bosses' loops
// "Heli.WAV" and "RockRoll.WAV" and the rock's knocks "RockContact1.WAV" and "RockContact2.WAV".
bool WriteSampleSounds();

// "Shaders\...": the sprite materials "qxSprite_Solid.QXS", "qxSprite_Alpha.QXS", "qxSprite_Add.QXS", the
// line material "qxLine.QXS", and the textured, lit mesh materials "qxMesh.QXS" (an HLSL technique over a
// fixed-function one, in the scene's render pass 1) and "qxMeshFixed.QXS", the checkpoint arrows' "qxArrow.QXS"
// (pass 2, shaded by a light fixed to the eye), with their HLSL programs and .QXLS descriptions; the car shadows'
// "qxCarShadow.QXS" (pass 3); the body materials "QXSKIN.QXS" and "QXSKIN_ALPHA.QXS" (rigid skinning in the vertex
// program, at most 80 bones) and their processor-skinned forms "qxSoftSkin.QXS" and "qxSoftSkin_Alpha.QXS", the
// characters' body material "qxPlayerSkin.QXS" (skinned in the vertex program, render pass 1); the particle materials
// "qxParticle_Mod.QXS" and "qxParticle_Add.QXS" (render pass 4) and the blended decal "qxDecal_Mod.QXS";
// "qxSkidMarks.QXS" (pass 2, faded by "Alpha"), "qxSpeedTrail.QXS" (pass 5, shaped from "Timer") and the
// explosions' "qxShockwave.QXS" (pass 4, added by "AlphaFader"); the tracers' "qxTracer.QXS" (pass 4, added,
// unlit) and the unlit mesh material "qxUnlitMesh.QXS".
bool WriteSampleShaders();

// "Intro1.AVI": a two-second generated movie (MPEG-4 part 2 pictures, 16-bit PCM stereo sound at 44100 Hz).
std::vector<uint8_t> SampleIntroMovie();
bool WriteSampleMovies();
// One .QXT file: its format code (0, 5, 8, 9, 10), image size, level-0 size and the bytes of each level; the
// later levels' sizes halve from level 0's.
struct SampleQxtImage
{
    uint8_t formatCode = 0;
    int32_t frames = 1;
    float lod = 0.0f;
    int32_t imageWidth = 0;
    int32_t imageHeight = 0;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<std::vector<uint8_t>> levels;
};
std::vector<uint8_t> SampleQxt(const SampleQxtImage& image);
// A8R8G8B8 texels: a vertical gradient from one colour at the top to another at the bottom, opaque.
std::vector<uint8_t> VerticalGradient(int32_t width, int32_t height, const uint8_t (&top)[3],
                                      const uint8_t (&bottom)[3]);
// "Textures\Console.QXT" (the console's backdrop, A8R8G8B8), "Textures\Spark.QXT" (A8R8G8B8),
// "Textures\Sign.QXT" (DXT1 with mipmaps) and "Menu\Logo.QXT" (100 x 36, not a power of two), "Menu\Mouse.QXT"
// (the menu pointer, 32 x 32 A8R8G8B8) and "Menu\Slider.QXT" (the sliders' bar, 256 x 16 A8R8G8B8).
// The game world's: "Textures\Halo01.QXT", "Halo02.QXT", "halo_copred.QXT", "halo_copblue.QXT" and
// "StreetHalo.QXT" (A8R8G8B8 discs), "Shadow.QXT", "Shiny.QXT" and "Detail.QXT" (R8G8B8 with mipmaps). The sample
// city's glows "Lightmap.QXT", "Lightmap_R.QXT" and "Lightmap_G.QXT" (discs).
// The particle makers': "Fire.QXT", "Smoke.QXT", "Blood.QXT" and "BloodSplat.QXT", the characters' "PedShadow.QXT"
// (tinted discs) and the car shadows' "CarShadow.QXT" (dark over the quad, fading at its edges); the skid marks'
// "Skid.QXT" and the speed trails' "Trail.QXT" (bands across u), the lens flare's "vlare0.QXT" .. "vlare4.QXT"
// (tinted discs); the explosion flip-books "Textures\FX\Explosion1\Frame00.QXT" .. "Frame04.QXT" and
// "Explosion2\Frame00.QXT" .. "Frame03.QXT" and the shock wave's ring "Shockwave.QXT"; the bullets' "BulletHole.QXT"
// (a dark disc), "Tracer.QXT" and the shells' "Brass.QXT" (plain colours); the launchers' HUD icons "Hud_Rocket.QXT"
// and "Hud_Missile.QXT" (discs); and the painted ones below.
bool WriteSampleTextures();
// The painted ones (called by WriteSampleTextures): the city's "Road.QXT" (asphalt with lane marks along u, the
// street's width across v), "Ground.QXT" (pavement), "Building.QXT", "Building2.QXT", "Building3.QXT" (facades of
// four by four windows), "Roof.QXT", "Water.QXT", "Leaf.QXT"; the objects' "Box.QXT", "Arrow.QXT",
// "Chopper.QXT", "Gate.QXT", "Metal.QXT", "Missile.QXT", "RockEffect.QXT", "Body.QXT"; the skies'
// "SkyDome.QXT" (zenith at v 0, horizon at v 0.5); the mini-map's "MapMask.QXT" and "MapBorder.QXT".
bool WriteSampleLookTextures();
// "Fonts\HUD Font.TTF": a copy of a free font of the system (fonts-dejavu-core), which the language texts
// name as the HUD's face.
bool WriteSampleFonts();
// The credits picture "Menu\Credits.QXT", lettered with the font WriteSampleFonts copied.
bool WriteSampleCredits();

// "Scripts\Sample.qxScript": a mission whose start trigger starts a two-second time trigger, which fires a count
// trigger that passes only its first trigger on to a dummy trigger.
// The header, when given, sets the start trigger's mission texts, requirements and car rules before the dump.
std::vector<uint8_t> SampleMissionScript(const std::function<void(qxStartTrigger&)>& header = {});
// The sample race: three cars, five gates and a two-lap finish ("Scripts\Race.qxScript").
std::vector<uint8_t> SampleRaceScript(const std::function<void(qxStartTrigger&)>& header = {});
// Writes it with its gate model.
bool WriteSampleRace();
// The sample Rush ("Scripts\Rush.qxScript"): four player slots with their create-car actions, the countdown, a
// minute of driving and the Rush end; and the game-over script it loads when the player's money has run out.
// The network games' Rush has a crowd on the pavements too; their free drive has the slots, the countdown and the
// crowd, and no end: every player drives the car chosen in the lobby around the city.
enum class SampleRushKind
{
    Race,
    NetworkDrive,
};
std::vector<uint8_t> SampleRushScript(const std::function<void(qxStartTrigger&)>& header = {},
                                      SampleRushKind kind = SampleRushKind::Race);
// The crowd of the sample's missions around each machine's view: it appears from 150 to 900 units away and goes once
// out of view and more than 1000 away; sixteen keep the drawn frame light.
void SetSampleCrowd(qxSpawnPedestrians& crowd);
// A race gate or a mission's.
struct SampleGate
{
    qxVector3 position;
    // Across a street that runs east and west (a gate stands across the north-south streets unturned).
    bool across = false;
};
// A race of Rush slots (the select screen's races, the network Rush): one slot a car on the grid, slot 0 the player's,
// every car armed at the first gate as it is made; the gates in order, the last one the line, for the laps; a won
// race pays, a lost one does not, and both end in a Rush end, which returns to the front end. The computer racers
// race under the sample's racer names, so that the standings and the results name every car.
struct SampleRushRace
{
    const char16_t* file = u"Scripts\\Sprint.qxScript";
    const char16_t* internalName = u"Sprint";
    std::vector<qxVector3> grid;
    // The car type each slot's car is made as, slot by slot, the slot's car select off; a slot past its end (or
    // given none) drives `Sample`, or the player's own choice.
    std::vector<const char16_t*> carTypes;
    // Noses south (else north).
    bool south = false;
    std::vector<SampleGate> gates;
    int32_t laps = 2;
    // What each gate adds to a car's clock.
    float gateSeconds = 20.0f;
    int32_t respect = 20;
    int32_t money = 1000;
    // The car classes (their numbers, "1" ...) a win adds to the player's cars.
    std::vector<const char16_t*> earnCars;
    // What the race says as it starts (its goal, its rivals); 0 for nothing.
    int32_t briefingKey = 0;
    // The crowd on the pavements around each machine's view.
    bool crowd = false;
};
// The select screen's first race: four slots on the ring's east street, twice round the ring anticlockwise.
SampleRushRace SampleSprint();
std::vector<uint8_t> SampleRushRaceScript(const SampleRushRace& race,
                                          const std::function<void(qxStartTrigger&)>& header = {});
// The editor guide's race with a computer racer ("Scripts\Racers.qxScript"): two slots on the ring's east street,
// the player's and the computer's (a class-1 Pottle), three gates up that street to the line, one lap.
SampleRushRace SampleRacers();
bool WriteSampleRacers();
// The language texts of the career's missions (SampleLanguage.cpp): what each says at its start and at its end.
enum SampleCareerText : int32_t
{
    kSampleFailedOutOfTimeText = 9130,
    kSampleFailedWreckedText = 9131,
    kSampleGameOverText = 9132,
    kSamplePatrolBriefingText = 9133,
    kSamplePatrolWonText = 9134,
    kSampleSirenBriefingText = 9135,
    kSampleSirenWonText = 9136,
    kSampleSirenOutOfTimeText = 9137,
    kSampleSirenWreckedText = 9138,
    kSampleBossesWonText = 9139,
    kSampleSprintBriefingText = 9140,
    kSampleLoopBriefingText = 9141,
    kSampleOldTownBriefingText = 9142,
    kSamplePatrolArrowText = 9143,
    kSampleSirenChopperText = 9144,
};
// A driving mission: the player's car (the sample driver seated in it) and gates to drive through in order before
// a clock runs out, the gates passed and the seconds left on the HUD. Through the last gate the mission is won: a
// message, then a Rush end that pays. Out of time or wrecked it is lost: a message, then a Rush end that books the
// loss and takes what it costs. The briefing (when there is one) says the goal as the mission starts.
struct SampleBossPlace
{
    const char16_t* kind;
    qxVector3 position;
};
struct SampleGateRun
{
    const char16_t* file = nullptr;
    const char16_t* internalName = nullptr;
    const char16_t* carType = u"Sample";
    qxVector3 carPosition;
    qxQuaternion carRotation;
    std::vector<SampleGate> gates;
    float seconds = 60.0f;
    // What it says as it starts, one message after another (six seconds each), in the cut-scene bars.
    std::vector<int32_t> briefingKeys;
    int32_t wonKey = 0;
    int32_t outOfTimeKey = kSampleFailedOutOfTimeText;
    int32_t wreckedKey = kSampleFailedWreckedText;
    int32_t respect = 0;
    int32_t money = 0;
    int32_t contacts = 0;
    // The car classes (their numbers, "1" ...) a win adds to the player's cars.
    std::vector<const char16_t*> earnCars;
    // Money the lost end takes.
    int32_t lossCost = 0;
    // The evening sky, the traffic and the crowd, a car hunting the player's, bosses.
    bool night = false;
    bool city = false;
    bool hunter = false;
    std::vector<SampleBossPlace> bosses;
};
std::vector<uint8_t> SampleGateRunScript(const SampleGateRun& run,
                                         const std::function<void(qxStartTrigger&)>& header = {});
// "Scripts\GameOver.qxScript", which a mission's end loads when the money has run out: the message that says so over
// the city, then the credits; or "Scripts\Wrecked.qxScript", which the sample mission links to once the player's car
// is wrecked: the message that says so, then the credits.
std::vector<uint8_t> SampleGameOverScript(bool wrecked = false);
bool WriteSampleGameOver();
// "Scripts\Prologue.qxScript": the player's car, a gate up the street and the Rush end that ends the prologue.
std::vector<uint8_t> SamplePrologueScript();
bool WriteSampleRush();
bool WriteSampleMissions();
// "Scripts\Bosses.qxScript" ("LOADSCRIPT Bosses"): the player's car, a boulder dropped onto the street ahead of
// it and a chopper coming for it.
bool WriteSampleShowcase();
// The select screen: its pictures ("Menu\MS_background.qxt", "Menu\MS_Contact_1.qxt" .. "_5.qxt",
// "Menu\listselected.qxt"), its backdrop sky "Skies\Evening1" (the evening sky's files again) and the contacts'
// missions "Scripts\Contact1_C1.qxScript" .. (the sample mission and race under headers with names,
// requirements, play-once and forced cars). After the world and the missions.
bool WriteSampleSelectScreen();
// The bytes of every contact mission the select screen lists, as WriteSampleSelectScreen writes them.
std::vector<std::vector<uint8_t>> SampleContactMissionScripts();

// The game world's console commands.
#include "session/qxGameCommands.h"

#include "base/qxFormat.h"
#include "base/qxLog.h"
#include "base/qxMemoryWriter.h"
#include "characters/qxPlayer.h"
#include "core/qxEntityManager.h"
#include "physics/qxPhysicsWorld.h"
#include "render/qxSpatial.h"
#include "session/qxGame.h"
#include "session/qxGameWorld.h"
#include "vehicles/qxCameraFile.h"
#include "vehicles/qxCar.h"
#include "vehicles/qxCarBoost.h"
#include "vehicles/qxCarTypeTable.h"
#include "vehicles/qxEntityCamera.h"
#include "world/qxAtomicFile.h"
#include "world/qxEnvironment.h"
#include "world/qxWorldRender.h"

#include <algorithm>

namespace
{

// The sky commands work on the loaded environment; before a sky is loaded there is none.
qxEnvironment* Environment(qxGameWorld& world, const char* command)
{
    // The command name serves the log line alone. Callers get null after the message and simply
    // skip their change.
    qxEnvironment* const environment = world.GetWorld().GetEnvironment();
    if (environment == nullptr)
        LogPrint("%s: no sky is loaded", qxString(command));
    return environment;
}

float ColourByte(const qxString& argument)
{
    // Maps 0..255 to 0..1, so 51 gives 0.2. Nothing is clamped: 510 gives 2.0.
    return static_cast<float>(argument.ToInt()) / 255.0f;
}

// The record "CAMSETVIEWCAR" and "CAMSETATTACHED" change: the player's car type's record of the camera's
// view. Views beyond the type's four records have none (the view editor's views reach 9). On foot there is no
// car, so nothing changes.
qxCamMode* CurrentCameraRecord(qxGameWorld& world)
{
    qxCar* const car = LocalPlayerCar(world);
    qxEntityCamera* const camera = world.GetCamera();
    qxCarTypeTable* const types = world.GetCarTypes();
    if (car == nullptr || camera == nullptr || types == nullptr)
        return nullptr;
    // The car's type is matched by address, which leads to the table's own entry, whose record the
    // commands can change.
    for (int32_t i = 0; i < types->GetCount(); ++i)
    {
        qxCarType* const type = types->GetType(i);
        if (type != &car->GetType())
            continue;
        qxCamMode* const record = type->GetCameraView(camera->view);
        if (record == nullptr)
            LogPrint("View %d has no camera record", camera->view);
        // Can be null, when the view has no record; both callers test for it.
        return record;
    }
    return nullptr;
}

// The rotation without its roll: the inverse's forward axis rebuilt with the world's up, inverted back.
qxQuaternion WithoutRoll(const qxQuaternion& orientation)
{
    qxMatrix3 inverse;
    // The conjugate equals the inverse for a unit quaternion, so the orientation passed in must be
    // normalised.
    inverse.SetQuaternion(orientation.Conjugate());
    const qxVector3 forward(inverse.m[2][0], inverse.m[2][1], inverse.m[2][2]);
    qxQuaternion upright;
    upright.SetMatrix3(BuildRotationFromForwardWorldUp(forward));
    return upright.Conjugate();
}

} // namespace

qxCar* LocalPlayerCar(qxGameWorld& world)
{
    qxGame* const game = world.GetGame();
    // The player is found by handle and can be gone while the session lives on, hence a check for
    // each.
    qxPlayer* const player = game != nullptr ? game->GetLocalPlayer() : nullptr;
    // The player's car handle outlives getting out of it: on foot there is no car to act on.
    return player != nullptr && player->inCar != 0 ? player->GetCar() : nullptr;
}

bool ApplySwitchArgument(const qxString& argument, bool current)
{
    const qxString value = argument.TrimLeft();
    // Just the first character after the blanks decides: "0.5" is off, "10" is on, and "on" or an
    // empty argument toggles.
    if (!value.IsEmpty() && value[0] == u'0')
        return false;
    if (!value.IsEmpty() && value[0] == u'1')
        return true;
    return !current;
}

int32_t SelectedLightOf(int32_t n)
{
    // Clamping comes before the subtraction, so the result stays in 0..5 for any input: 0 gives 0,
    // 3 gives 2, 9 gives 5.
    return std::clamp(n, 1, kSelectableLights) - 1;
}

qxGameCommands::qxGameCommands(qxGameWorld& world, bool testSwitch) : m_world(world)
{
    if (testSwitch)
        AddDebugCommands();
    // The function captures this, which holds because the destructor takes the command off the
    // layer. On foot, or in a car without a boost, it does nothing.
    Add(u"BOOST", [this](const qxString&) {
        qxCar* const car = LocalPlayerCar(m_world);
        if (car != nullptr && car->GetBoost() != nullptr)
            car->GetBoost()->gauge = 1.0f;
    });
}

qxGameCommands::~qxGameCommands()
{
    // The layer was given plain pointers, so they must be taken off before m_commands frees the
    // commands. The world must therefore still exist at this point.
    for (const std::unique_ptr<qxFunctionCommand>& command : m_commands)
        m_world.RemoveCommand(command.get());
}

void qxGameCommands::Add(const char16_t* name, std::function<void(const qxString&)> run)
{
    // Each command has its own allocation, so its address stays the same when the vector grows.
    // The layer relies on that address.
    qxFunctionCommand& command = *m_commands.emplace_back(std::make_unique<qxFunctionCommand>(name, std::move(run)));
    m_world.AddCommand(&command);
}

void qxGameCommands::AddDebugCommands()
{
    // The functions below run long after this one has returned. Capturing these references by
    // reference binds to the world and its globals themselves, not to the local names, so they
    // stay valid as long as those objects do.
    qxGameWorld& world = m_world;
    qxWorldGlobals& globals = world.GetGlobals();

    Add(u"ENTITYDUMP", [&world](const qxString&) { world.GetEntityManager().EntityDump(); });
    Add(u"FOGRANGE", [&world](const qxString& argument) {
        if (qxEnvironment* const environment = Environment(world, "FOGRANGE"))
            environment->fog.range = argument.ToFloat();
    });
    struct Channel
    {
        const char16_t* name;
        // A pointer to member picks the channel, so one function body serves all three fog
        // commands.
        float qxColor::*channel;
    };
    static constexpr Channel kFogChannels[] = {{u"FOGR", &qxColor::r}, {u"FOGG", &qxColor::g}, {u"FOGB", &qxColor::b}};
    for (const Channel& fog : kFogChannels)
    {
        // The table entry is captured by value, so each command keeps its own channel after the
        // loop moves on.
        Add(fog.name, [&world, fog](const qxString& argument) {
            // The argument is read as a float, so fractions count: 127.5 gives 0.5. All three
            // commands log under the name FOG.
            if (qxEnvironment* const environment = Environment(world, "FOG"))
                environment->fog.colour.*fog.channel = argument.ToFloat() / 255.0f;
        });
    }
    Add(u"FOGINT", [&world](const qxString& argument) {
        // Unlike the colour channels, the intensity is taken as typed, without the division by
        // 255.
        if (qxEnvironment* const environment = Environment(world, "FOGINT"))
            environment->fog.intensity = argument.ToFloat();
    });
    Add(u"FINDTEXTURE", [&world](const qxString& argument) {
        qxString name = argument.TrimLeft();
        // Names are stored in upper case, so the same name typed in another case is found as a
        // duplicate and not added again. An empty argument adds nothing.
        name.ToUpper();
        std::vector<qxString>& filter = world.GetWorld().GetWorldRender().GetTextureFilter();
        if (!name.IsEmpty() && std::find(filter.begin(), filter.end(), name) == filter.end())
            filter.push_back(name);
    });
    Add(u"SETSTEPSIZE", [&globals](const qxString& argument) {
        const int32_t steps = argument.ToInt();
        // A value out of range is refused, not clamped, and the earlier rate stays in force.
        if (steps < kMinStepsPerSecond || steps > kMaxStepsPerSecond)
        {
            LogPrint("SETSTEPSIZE: %d steps per second is not between %d and %d", steps, kMinStepsPerSecond,
                     kMaxStepsPerSecond);
            return;
        }
        globals.stepsPerSecond = static_cast<float>(steps);
    });
    Add(u"LENSFLARE", [&world, &globals](const qxString&) {
        // The edit mode is set before the sky is looked up, so it comes on even when no sky is
        // loaded.
        globals.flareEditMode = 1;
        if (qxEnvironment* const environment = Environment(world, "LENSFLARE"))
            environment->SetFlare(true);
    });
    Add(u"FLARESAVE", [&world](const qxString&) {
        if (qxEnvironment* const environment = Environment(world, "FLARESAVE"))
            environment->SaveFlare();
    });
    Add(u"SETGRAVITY", [&world](const qxString& argument) {
        // The argument is the downward pull: 10 gives (0, -10, 0), and a negative number pulls
        // upward.
        world.GetWorld().GetPhysicsWorld().SetGravity({0.0f, -argument.ToFloat(), 0.0f});
    });
    Add(u"CAMEDIT", [&globals](const qxString&) { globals.camEditMode = globals.camEditMode != 0 ? 0 : 1; });
    Add(u"CAMSETVIEWCAR", [&world](const qxString& argument) {
        // The record belongs to the car's type, not to the one car. Any number other than 0 is
        // stored as 1.
        if (qxCamMode* const record = CurrentCameraRecord(world))
            record->viewCar = argument.ToInt() != 0 ? 1 : 0;
    });
    Add(u"CAMSETATTACHED", [&world](const qxString& argument) {
        if (qxCamMode* const record = CurrentCameraRecord(world))
            record->attached = argument.ToInt() != 0 ? 1 : 0;
    });
    Add(u"SAVECAM", [&world](const qxString&) {
        // Only a car's records are saved: on foot nothing is.
        qxCar* const car = LocalPlayerCar(world);
        if (car == nullptr)
            return;
        const qxCarType& type = car->GetType();
        // All the views from first to last are written, not just the one on screen. The
        // dereference below relies on the type having a record for each.
        for (int32_t view = kCamModeView1; view <= kCamModeView4; ++view)
        {
            // A new writer for each view keeps one file's bytes out of the next.
            qxMemoryWriter out;
            WriteCameraFile(out, *type.GetCameraView(view));
            SaveFileAtomically(FormatString("Vehicles\\%s\\%d.CAM", type.name, view + 1), out.Bytes());
        }
    });
    Add(u"LIGHTEDIT", [&globals](const qxString&) { globals.lightEditMode = 1; });
    Add(u"SETLIGHT", [&world, &globals](const qxString& argument) {
        // The selection is kept as an index from 0 and is stored even without a sky, when there
        // are no values to print.
        globals.selectedLight = SelectedLightOf(argument.ToInt());
        qxEnvironment* const environment = Environment(world, "SETLIGHT");
        if (environment == nullptr)
            return;
        // The dereference relies on SelectedLightOf having limited the index to the list's
        // selectable entries.
        const qxEnvLight& light = *environment->GetLight(globals.selectedLight);
        const int32_t number = globals.selectedLight + 1;
        // Values are printed on the 0..255 scale that the light commands accept, so they can be
        // typed back, give or take the rounding: 0.5 prints as 128, which sets 0.502.
        LogPrint("Light %d Intensity: %.0f", number, light.intensity * 255.0f);
        LogPrint("Light %d Ambient: %.0f, %.0f, %.0f", number, light.ambient.r * 255.0f, light.ambient.g * 255.0f,
                 light.ambient.b * 255.0f);
        LogPrint("Light %d Diffuse: %.0f, %.0f, %.0f", number, light.diffuse.r * 255.0f, light.diffuse.g * 255.0f,
                 light.diffuse.b * 255.0f);
        LogPrint("Light %d Specular: %.0f, %.0f, %.0f", number, light.specular.r * 255.0f, light.specular.g * 255.0f,
                 light.specular.b * 255.0f);
    });
    struct LightChannel
    {
        const char16_t* name;
        // Two pointers to members are applied in turn: the first picks the colour within the
        // light, the second the channel within that colour.
        qxColor qxEnvLight::*colour;
        float qxColor::*channel;
    };
    static constexpr LightChannel kLightChannels[] = {
        {u"AMBIENTR", &qxEnvLight::ambient, &qxColor::r},   {u"AMBIENTG", &qxEnvLight::ambient, &qxColor::g},
        {u"AMBIENTB", &qxEnvLight::ambient, &qxColor::b},   {u"DIFFUSER", &qxEnvLight::diffuse, &qxColor::r},
        {u"DIFFUSEG", &qxEnvLight::diffuse, &qxColor::g},   {u"DIFFUSEB", &qxEnvLight::diffuse, &qxColor::b},
        {u"SPECULARR", &qxEnvLight::specular, &qxColor::r}, {u"SPECULARG", &qxEnvLight::specular, &qxColor::g},
        {u"SPECULARB", &qxEnvLight::specular, &qxColor::b},
    };
    for (const LightChannel& entry : kLightChannels)
    {
        Add(entry.name, [&world, &globals, entry](const qxString& argument) {
            // Adding 1 and going through SelectedLightOf leaves an index of 0..5 unchanged and
            // pulls any other value into range: 7 becomes 8, is clamped to 6 and gives 5.
            if (qxEnvironment* const environment = Environment(world, "light"))
                (environment->GetLight(SelectedLightOf(globals.selectedLight + 1))->*entry.colour).*entry.channel =
                    ColourByte(argument);
        });
    }
    Add(u"SETINT", [&world, &globals](const qxString& argument) {
        // Uses the same range check as the colour commands, and the same scale: SETINT 255 stores
        // 1.0.
        if (qxEnvironment* const environment = Environment(world, "SETINT"))
            environment->GetLight(SelectedLightOf(globals.selectedLight + 1))->intensity = ColourByte(argument);
    });
    Add(u"SAVELIGHT", [&world](const qxString&) {
        if (qxEnvironment* const environment = Environment(world, "SAVELIGHT"))
            environment->SaveLighting();
    });
    Add(u"TELEPORT", [&world](const qxString&) {
        // Only a car moves to the camera: on foot nothing does.
        qxCar* const car = LocalPlayerCar(world);
        qxEntityCamera* const camera = world.GetCamera();
        // The car is given the inverse of the camera's orientation, not the orientation itself.
        if (car != nullptr && camera != nullptr)
            car->SetPlacement(camera->frustum.position, camera->orientation.Conjugate(), {0.0f, 0.0f, 0.0f});
    });
    Add(u"CAMLOC", [&world](const qxString&) {
        const qxEntityCamera* const camera = world.GetCamera();
        if (camera == nullptr)
            return;
        const qxVector3& p = camera->frustum.position;
        const qxQuaternion& q = camera->orientation;
        // These are the camera's stored values; the rotation is not the inverted one that TELEPORT
        // gives the car.
        LogPrint("Pos = %.2f, %.2f, %.2f", p.x, p.y, p.z);
        LogPrint("Rot = %.2f, %.2f, %.2f, %.2f", q.x, q.y, q.z, q.w);
    });
    Add(u"CAMFIX", [&world](const qxString&) {
        qxEntityCamera* const camera = world.GetCamera();
        if (camera == nullptr)
            return;
        // The camera keeps two orientations, and levelling just one would leave the roll in the
        // other.
        camera->orientation = WithoutRoll(camera->orientation);
        camera->freeOrientation = WithoutRoll(camera->freeOrientation);
    });
    Add(u"SHOWNODES", [&world](const qxString& argument) {
        qxWorld& city = world.GetWorld();
        // The present state is passed in because a bare SHOWNODES flips it, while "SHOWNODES 1"
        // turns the view on whatever it was.
        city.SetShowNodes(ApplySwitchArgument(argument, city.GetShowNodes()));
    });
}

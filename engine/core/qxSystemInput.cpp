// qxSystemInput: buffered events per device, the cursor rules, input names and force feedback.
#include "core/qxSystemInput.h"

#include "base/qxFileStream.h"
#include "base/qxFormat.h"
#include "base/qxHash.h"
#include "base/qxLog.h"
#include "core/qxForceEffectFile.h"
#include "platform/qxPlatformWindow.h"

#include <algorithm>
#include <cmath>

namespace
{

// GetControllerAxes returns a reference, so an invalid index needs an object that outlives the
// call.
const qxVector3 kNoAxes;

// The classic force-feedback scales against the haptic library's.
int32_t ScaleSigned(int32_t value, int32_t gain)
{
    // Value and gain both count 10000 as full, hence the double division. Full value at full gain
    // gives 32767; 5000 at gain 5000 gives 8191, the fraction being cut. The product can reach
    // about 3.3 million million, so it needs 64 bits.
    return static_cast<int32_t>(static_cast<int64_t>(value) * gain * 32767 / (10000LL * 10000LL));
}

int32_t ScaleUnsigned(int32_t value)
{
    // Maps 0..10000 to 0..65535, so 5000 becomes 32767. The 64-bit step keeps 10000 * 65535 + more
    // from depending on the range of int32_t.
    return static_cast<int32_t>(static_cast<int64_t>(value) * 65535 / 10000);
}

int32_t ClampScaled(float value, int32_t low, int32_t high)
{
    const float scaled = value * 10000.0f;
    // The negated comparison also sends a NaN to the low limit. Limits are tested while the value
    // is still a float, because converting one outside the range of int32_t is undefined. With
    // limits 0 and 10000, 0.5 gives 5000 and 1.5 gives 10000.
    if (!(scaled > static_cast<float>(low)))
        return low;
    return scaled < static_cast<float>(high) ? static_cast<int32_t>(scaled) : high;
}

// The device-wide gain of the haptic library cannot tell effects apart, so each effect's gain scales its own
// magnitude and coefficients before they are sent.
qxHapticEffect ToHaptic(const qxForceEffectRecord& record, int32_t gain)
{
    qxHapticEffect effect;
    // The cast relies on the record's kind numbers matching those of qxHapticKind; renumbering one
    // side alone would play the wrong kind of effect.
    effect.kind = static_cast<qxHapticKind>(record.kind);
    effect.direction = record.direction;
    effect.durationMs = record.duration;
    effect.level = ScaleSigned(record.magnitude, gain);
    effect.periodMs = record.period;
    for (size_t axis = 0; axis < record.conditions.size(); ++axis)
    {
        const qxForceCondition& in = record.conditions[axis];
        qxHapticCondition& out = effect.conditions[axis];
        // The centre is a position, not a strength, so it is scaled with a fixed full gain: an
        // offset of 5000 gives 16383 whatever the effect's gain. Saturation and dead band are left
        // out of the gain as well.
        out.center = ScaleSigned(in.offset, 10000);
        out.positiveCoefficient = ScaleSigned(in.positiveCoefficient, gain);
        out.negativeCoefficient = ScaleSigned(in.negativeCoefficient, gain);
        out.positiveSaturation = ScaleUnsigned(in.positiveSaturation);
        out.negativeSaturation = ScaleUnsigned(in.negativeSaturation);
        out.deadBand = ScaleUnsigned(in.deadBand);
    }
    return effect;
}

// Plays the records of one effect file together as a single effect. It keeps each record in file
// units beside the motor's id, so that a new offset or gain can be converted again from the
// unscaled values. Without a motor m_effects stays empty and the calls do nothing.
class qxSystemForceEffect : public qxForceEffect
{
  public:
    // Sharing ownership keeps the motor alive for this effect even after the input device has shut
    // down and dropped its own reference.
    explicit qxSystemForceEffect(std::shared_ptr<qxPlatformHaptic> haptic) : m_haptic(std::move(haptic)) {}

    ~qxSystemForceEffect() override
    {
        // Effects are stopped before their ids are destroyed. With a null motor Stop returns early
        // and the loop has nothing to visit, so the pointer is not used.
        Stop();
        for (const Effect& effect : m_effects)
            m_haptic->DestroyEffect(effect.id);
    }

    // Needs a motor; CreateForceEffect returns before calling this when there is none. A record
    // the motor refuses, shown by a negative id, is left out and the others still play.
    void Add(const qxForceEffectRecord& record)
    {
        const int32_t id = m_haptic->NewEffect(ToHaptic(record, record.gain));
        if (id >= 0)
            m_effects.push_back({id, record, record.gain, false});
    }

    void Start() override
    {
        // The playing flag is cleared by Stop alone, not by an effect reaching its duration, so
        // playing again takes a Stop and then a Start.
        if (m_haptic == nullptr || m_playing)
            return;
        m_playing = true;
        for (Effect& effect : m_effects)
        {
            // Changes made without download go to the motor when the effect starts.
            if (effect.changed)
                Send(effect);
            m_haptic->RunEffect(effect.id);
        }
    }

    void Stop() override
    {
        if (!m_playing)
            return;
        m_playing = false;
        for (const Effect& effect : m_effects)
            m_haptic->StopEffect(effect.id);
    }

    void SetOffset(float value, bool download) override
    {
        m_lastOffset = value;
        const int32_t offset = ClampScaled(value, -10000, 10000);
        for (Effect& effect : m_effects)
        {
            // Only condition effects have an offset to set.
            if (!qxForceEffectFile::IsCondition(effect.record.kind))
                continue;
            // The offset goes to the first axis only; the second keeps the value from the file. A
            // value of -0.25 is stored as -2500.
            effect.record.conditions[0].offset = offset;
            Changed(effect, download);
        }
    }

    void SetGain(float value, bool download) override
    {
        m_lastGain = value;
        const int32_t gain = ClampScaled(value, 0, 10000);
        for (Effect& effect : m_effects)
        {
            // This replaces the gain read from the file rather than multiplying it: after
            // SetGain(0.5) each record plays at 5000, whatever its own gain was.
            effect.gain = gain;
            Changed(effect, download);
        }
    }

    size_t GetEffectCount() const { return m_effects.size(); }

  private:
    struct Effect
    {
        int32_t id;
        qxForceEffectRecord record;
        int32_t gain;
        bool changed;
    };

    void Changed(Effect& effect, bool download)
    {
        if (download)
            Send(effect);
        else
            effect.changed = true;
    }

    // Sends the whole effect, so several changes made without download go out in one update.
    // Clearing the flag keeps the next Start from sending them again.
    void Send(Effect& effect)
    {
        m_haptic->UpdateEffect(effect.id, ToHaptic(effect.record, effect.gain));
        effect.changed = false;
    }

    std::shared_ptr<qxPlatformHaptic> m_haptic;
    std::vector<Effect> m_effects;
    bool m_playing = false;
    float m_lastGain = 10.0f;
    float m_lastOffset = 10.0f;
};

} // namespace

// The caller owns the result and has to call Init before any input arrives.
qxInputDevice* CreateInputDevice()
{
    return new qxSystemInput();
}

qxSystemInput::Device::Device(int32_t first_, int32_t count_, int32_t capacity_)
    : first(first_), count(count_), capacity(static_cast<size_t>(capacity_)), down(static_cast<size_t>(count_), 0)
{
}

void qxSystemInput::Device::Queue(const Event& event)
{
    // When the buffer is full the newest event is dropped and the older ones keep their order. A
    // lost release would leave its code down until a later release or a ReleaseAll.
    if (buffered.size() < capacity)
        buffered.push_back(event);
}

// Moves what has gathered since the last step into events, where it stays readable until the next
// call. The clock has to advance here, before Apply, which takes a zero clock as the sign that a
// press has already restarted it.
void qxSystemInput::Device::TakeEvents(float step)
{
    accumulator += step;
    events.assign(buffered.begin(), buffered.end());
    buffered.clear();
}

void qxSystemInput::Device::Apply()
{
    for (const Event& event : events)
    {
        // Mouse motion and wheel events carry code -1 and have no button state; without this test
        // they would index outside down.
        if (!Owns(event.code))
            continue;
        const size_t index = static_cast<size_t>(event.code - first);
        if (event.press)
        {
            down[index] = 1;
            // Two presses in one step: only the first restarts the clock, so only it can repeat.
            if (accumulator != 0.0f)
            {
                lastPressed = event.code;
                accumulator = 0.0f;
            }
        }
        else
        {
            down[index] = 0;
            if (lastPressed == event.code)
                lastPressed = -1;
        }
    }
}

// Clears the state without making release events, so WasReleased does not report these codes. The
// clock keeps running, but with lastPressed at -1 nothing repeats.
void qxSystemInput::Device::ReleaseAll()
{
    std::fill(down.begin(), down.end(), 0);
    lastPressed = -1;
}

qxSystemInput::Controller::Controller(int32_t index)
    : device(qxControllerFirst + qxControllerCodes * index, 128, kControllerBuffer)
{
}

qxSystemInput::~qxSystemInput()
{
    Shutdown();
}

// Also run by Init when the device is already set up, so it has to leave a state that can be
// initialised again. Text targets are kept. The sink is removed first, so that no event arrives
// while the devices are being taken down.
void qxSystemInput::Shutdown()
{
    if (m_window != nullptr)
        m_window->SetInputSink(nullptr);
    if (m_window != nullptr && m_exclusiveMouse && m_window->GetPlatformWindow() != nullptr)
        m_window->GetPlatformWindow()->SetRelativeMouse(false);
    m_controllers.clear();
    m_platformControllers.reset();
    m_keyboard = Device(0, 255, kKeyboardBuffer);
    m_mouse = Device(qxMouseButtonFirst, 8, kMouseBuffer);
    m_motion = {};
    m_cursor = {};
    m_window = nullptr;
    m_initialised = false;
}

void qxSystemInput::Init(qxWindow* window, bool exclusiveMouse)
{
    if (m_initialised)
        Shutdown();
    m_window = window;
    m_exclusiveMouse = exclusiveMouse;
    qxPlatformWindow* const platform = window != nullptr ? window->GetPlatformWindow() : nullptr;
    // A failed Init still stores the window, which is why later code tests GetPlatformWindow as
    // well as m_window.
    if (platform == nullptr)
    {
        LogInfo("ENGINE: Failed initing input");
        return;
    }
    m_initialised = true;
    window->SetInputSink(this);
    LogInfo("ENGINE: Keyboard inited");
    // A captured mouse reports motion only; the cursor is then the sum of the motion.
    platform->SetRelativeMouse(exclusiveMouse);
    LogInfo("ENGINE: Mouse inited");

    // The set of controllers is fixed here until the next Init. Entry d of m_controllers stands
    // for platform controller d, and the two are used with the same index from now on.
    m_platformControllers = platform->OpenControllers();
    const int32_t count = m_platformControllers != nullptr ? m_platformControllers->GetCount() : 0;
    for (int32_t d = 0; d < count; ++d)
        m_controllers.emplace_back(d);
    for (int32_t d = 0; d < count; ++d)
    {
        LogInfo("ENGINE: Setting up joystick %d", d);
        LogInfo("ENGINE: Joystick %d set up", d);
    }
}

// Only queues; button state and events change in Update, so whatever arrives between two steps is
// seen together in the next one.
void qxSystemInput::OnInputEvent(const qxPlatformEvent& event)
{
    Event out;
    switch (event.type)
    {
    case qxPlatformEventType::KeyDown:
    case qxPlatformEventType::KeyUp:
        // The system's auto-repeat is not a press: repeats come from IsRepeating.
        if (event.repeat || event.code <= 0 || event.code > 254)
            return;
        out.code = event.code;
        out.press = event.type == qxPlatformEventType::KeyDown;
        m_keyboard.Queue(out);
        return;
    case qxPlatformEventType::MouseButton:
        if (event.code < 0 || event.code >= 8)
            return;
        out.code = qxMouseButtonFirst + event.code;
        out.press = event.pressed;
        m_mouse.Queue(out);
        return;
    case qxPlatformEventType::MouseMotion:
        // Motion shares the mouse buffer with the clicks and so counts against the same capacity.
        // The code -1 marks it as belonging to no button; UpdateMouse adds up the distances.
        out.code = -1;
        out.dx = event.x;
        out.dy = event.y;
        m_mouse.Queue(out);
        return;
    case qxPlatformEventType::MouseWheel:
        out.code = -1;
        out.wheel = event.y;
        m_mouse.Queue(out);
        return;
    case qxPlatformEventType::ControllerButton: {
        // For a button event x carries the controller's instance, which has to be turned into an
        // index. An unknown instance gives a negative index and the event is dropped.
        const int32_t d = m_platformControllers != nullptr ? m_platformControllers->FindInstance(event.x) : -1;
        if (d < 0 || d >= GetControllerCount() || event.code < 0 || event.code >= 128)
            return;
        Controller& controller = m_controllers[static_cast<size_t>(d)];
        out.code = controller.device.first + event.code;
        out.press = event.pressed;
        controller.device.Queue(out);
        return;
    }
    default:
        return;
    }
}

void qxSystemInput::Update(float step)
{
    m_keyboard.TakeEvents(step);
    m_keyboard.Apply();
    UpdateMouse(step);
    for (size_t d = 0; d < m_controllers.size(); ++d)
    {
        Controller& controller = m_controllers[d];
        controller.device.TakeEvents(step);
        std::array<float, 5> values{};
        // Axes and sliders are read as they are now, while buttons come from the buffer. The
        // pointer needs no test, since m_controllers has entries only when the platform object
        // exists. If the read fails the stick goes to rest rather than keeping an old tilt.
        if (m_platformControllers->ReadAxes(static_cast<int32_t>(d), values))
        {
            controller.axes = {values[0], values[1], values[2]};
            controller.sliders = {values[3], values[4]};
        }
        else
        {
            controller.axes = {};
        }
        controller.device.Apply();
    }
}

void qxSystemInput::UpdateMouse(float step)
{
    m_mouse.TakeEvents(step);
    qxVector3 motion;
    for (const Event& event : m_mouse.events)
    {
        motion.x += static_cast<float>(event.dx);
        motion.y += static_cast<float>(event.dy);
        motion.z += static_cast<float>(event.wheel);
    }
    m_motion = motion;
    if (m_window == nullptr || m_window->GetPlatformWindow() == nullptr)
    {
        // Without a window motion is still reported, but clicks are discarded before Apply, so
        // they neither count as pressed nor change the state.
        m_mouse.events.clear();
        return;
    }

    bool inside = true;
    if (m_window->fullScreen != 0)
    {
        m_cursor.x += TruncateToInt(motion.x);
        m_cursor.y += TruncateToInt(motion.y);
    }
    else
    {
        // Where the pointer is and whether it is over this window, as the window system knows it: two games'
        // windows on one desktop each take only the clicks made on them.
        int32_t cursorX = 0;
        int32_t cursorY = 0;
        // The far edges are outside: in a window 800 wide, x = 799 is inside and x = 800 is not.
        // This has to be decided before the clamp below, which would pull any position inside.
        inside = m_window->GetPlatformWindow()->GetCursorInWindow(cursorX, cursorY) && cursorX >= 0 && cursorY >= 0 &&
                 cursorX < m_window->width && cursorY < m_window->height;
        m_cursor = {cursorX, cursorY};
    }
    // The inner max keeps the upper limit from falling below 0 for a window of no size, which
    // std::clamp does not allow.
    m_cursor.x = std::clamp(m_cursor.x, 0, std::max(m_window->width - 1, 0));
    m_cursor.y = std::clamp(m_cursor.y, 0, std::max(m_window->height - 1, 0));
    if (!inside)
    {
        // Clicks outside the game belong to other windows.
        m_mouse.events.clear();
        // A button held while the pointer leaves counts as up from here on, and coming back does
        // not restore it; it takes a new press inside the window.
        m_mouse.ReleaseAll();
        return;
    }
    m_mouse.Apply();
}

qxSystemInput::Device* qxSystemInput::FindDevice(int32_t code)
{
    if (m_keyboard.Owns(code))
        return &m_keyboard;
    if (m_mouse.Owns(code))
        return &m_mouse;
    for (Controller& controller : m_controllers)
    {
        if (controller.device.Owns(code))
            return &controller.device;
    }
    return nullptr;
}

bool qxSystemInput::HasEvent(int32_t code, bool press)
{
    const Device* const device = FindDevice(code);
    return device != nullptr && std::any_of(device->events.begin(), device->events.end(),
                                            [&](const Event& e) { return e.code == code && e.press == press; });
}

bool qxSystemInput::WasReleased(int32_t code)
{
    return HasEvent(code, false);
}

bool qxSystemInput::WasPressed(int32_t code)
{
    return HasEvent(code, true);
}

bool qxSystemInput::IsDown(int32_t code)
{
    const Device* const device = FindDevice(code);
    return device != nullptr && device->down[static_cast<size_t>(code - device->first)] != 0;
}

bool qxSystemInput::IsRepeating(int32_t code, float delay, float interval)
{
    Device* const device = FindDevice(code);
    if (device == nullptr)
        return false;
    // Each device has one clock, for its last pressed code, so an earlier key still held is passed
    // as not held and does not repeat.
    return RepeatRule(WasPressed(code), IsDown(code) && device->lastPressed == code, device->accumulator, delay,
                      interval);
}

bool qxSystemInput::IsHeldFor(int32_t code, float seconds)
{
    const Device* const device = FindDevice(code);
    return device != nullptr &&
           HoldRule(WasPressed(code), IsDown(code) && device->lastPressed == code, device->accumulator, seconds);
}

qxString qxSystemInput::Text(int32_t key) const
{
    // The text source may be unset; names then come out with empty parts instead of failing.
    return m_texts ? m_texts(key) : qxString();
}

qxString qxSystemInput::GetInputName(int32_t code)
{
    if (code < 0)
        return Text(32768);
    if (code < qxMouseButtonFirst)
    {
        qxPlatformWindow* const platform = m_window != nullptr ? m_window->GetPlatformWindow() : nullptr;
        const std::string name = platform != nullptr ? platform->GetKeyName(code) : std::string();
        // The platform's own name for the key wins. Without a window, or for a key it cannot name,
        // the name is made of a general word and the code.
        if (!name.empty())
            return FromUtf8(name.c_str());
        return FormatString("%s %d", Text(32769), code);
    }
    if (code < qxControllerFirst)
        return Text(code + 32515);
    // A code splits into a controller and an offset in its block, both shown from 1: offset 5 of
    // the third block gives d = 2 and n = 5, shown as 3 and 6. Offsets 128 to 133 take text keys
    // 32785 to 32790, and those from 134 on count up from kSliderNameKey.
    const int32_t d = (code - qxControllerFirst) / qxControllerCodes;
    const int32_t n = (code - qxControllerFirst) % qxControllerCodes;
    if (n < 128)
        return FormatString("%s%d %s %d", Text(32784), d + 1, Text(32791), n + 1);
    if (n < 134)
        return FormatString("%s%d %s", Text(32784), d + 1, Text(n + 32657));
    return FormatString("%s%d %s", Text(32784), d + 1, Text(kSliderNameKey + n - 134));
}

void qxSystemInput::AddTextTarget(qxTextTarget* target)
{
    m_textTargets.insert(m_textTargets.begin(), target);
}

void qxSystemInput::RemoveTextTarget(qxTextTarget* target)
{
    const auto found = std::find(m_textTargets.begin(), m_textTargets.end(), target);
    if (found != m_textTargets.end())
        m_textTargets.erase(found);
}

void qxSystemInput::SetCursorPosition(int32_t x, int32_t y)
{
    // In full screen the cursor is a running sum, so storing it is enough. In a window the next
    // Update reads the pointer's real place again, so the pointer itself has to be moved or this
    // position would be lost. Limits are applied in that Update.
    m_cursor = {x, y};
    if (m_window != nullptr && m_window->GetPlatformWindow() != nullptr && m_window->fullScreen == 0)
        m_window->GetPlatformWindow()->WarpCursor(x, y);
}

qxForceEffect* qxSystemInput::CreateForceEffect(int32_t controller, const qxString& fileName)
{
    // The result is never null: a bad index, a missing motor or an unreadable file gives an effect
    // with no records. The caller owns it.
    if (controller < 0 || controller >= GetControllerCount())
        return new qxSystemForceEffect(nullptr);
    Controller& record = m_controllers[static_cast<size_t>(controller)];
    if (!record.hapticOpened)
    {
        // Marks the attempt, not its success, so a controller without a motor is not asked again
        // for each effect. Effects of one controller share the motor opened here.
        record.hapticOpened = true;
        record.haptic = m_platformControllers->OpenHaptic(controller);
    }
    auto* const effect = new qxSystemForceEffect(record.haptic);
    if (record.haptic == nullptr)
        return effect;
    // The motor reads loose files only, never the pack.
    qxFileStream stream(fileName);
    std::vector<qxForceEffectRecord> records;
    if (!stream.IsOpen())
        LogPrint("ENGINE: Cannot open force-feedback effect file %s", fileName);
    else if (qxForceEffectFile::Read(stream, records))
    {
        for (const qxForceEffectRecord& one : records)
            effect->Add(one);
    }
    return effect;
}

std::array<uint8_t, 16> qxSystemInput::ProductGuid(uint16_t vendor, uint16_t product)
{
    // The product takes the high half and the vendor the low half, written lowest byte first:
    // vendor 0x1234 with product 0xABCD starts with 34 12 CD AB. DirectInput builds its product
    // GUIDs this way. Changing any byte changes the productId hashed from them.
    const uint32_t data1 = (static_cast<uint32_t>(product) << 16) | vendor;
    return {static_cast<uint8_t>(data1),
            static_cast<uint8_t>(data1 >> 8),
            static_cast<uint8_t>(data1 >> 16),
            static_cast<uint8_t>(data1 >> 24),
            0,
            0,
            0,
            0,
            0,
            0,
            'P',
            'I',
            'D',
            'V',
            'I',
            'D'};
}

bool qxSystemInput::GetControllerInfo(int32_t controller, qxString& name, uint32_t& productId, uint32_t& instanceId)
{
    qxPlatformControllerInfo info;
    // The outputs are written only after both checks pass, so on false they keep their old values.
    // Two controllers of the same model share a productId; the instance id comes from the instance
    // GUID.
    if (controller < 0 || controller >= GetControllerCount() || !m_platformControllers->GetInfo(controller, info))
        return false;
    name = FromUtf8(info.name.c_str());
    const std::array<uint8_t, 16> product = ProductGuid(info.vendor, info.product);
    productId = HashBytes(0, product.data(), product.size());
    instanceId = HashBytes(0, info.instanceGuid.data(), info.instanceGuid.size());
    return true;
}

const qxVector3& qxSystemInput::GetControllerAxes(int32_t controller)
{
    if (controller < 0 || controller >= GetControllerCount())
        return kNoAxes;
    // The reference points into m_controllers and ends with Shutdown or a repeated Init; Update
    // changes the value behind it.
    return m_controllers[static_cast<size_t>(controller)].axes;
}

float qxSystemInput::GetControllerSlider(int32_t controller, int32_t slider)
{
    if (controller < 0 || controller >= GetControllerCount() || slider < 0 || slider > 1)
        return 0.0f;
    return m_controllers[static_cast<size_t>(controller)].sliders[static_cast<size_t>(slider)];
}

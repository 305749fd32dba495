// qxScriptedInputDevice: queued events become one step's buffered events.
#include "core/qxScriptedInputDevice.h"

#include "base/qxFormat.h"

#include <algorithm>

namespace
{

// With a journal it notes every call as "force <file> <call> [value download]"; without one it does nothing,
// as the effects of a controller without a motor.
class qxScriptedForceEffect : public qxForceEffect
{
  public:
    // The journal is borrowed, not owned: when it is not null it has to outlive the effect, since
    // Note appends to it on each call.
    qxScriptedForceEffect(std::vector<std::string>* journal, const qxString& file) : m_journal(journal), m_file(file) {}
    void Start() override { Note("Start"); }
    void Stop() override { Note("Stop"); }
    void SetOffset(float value, bool download) override
    {
        Note(FormatString("SetOffset %g %d", value, download ? 1 : 0));
    }
    void SetGain(float value, bool download) override { Note(FormatString("SetGain %g %d", value, download ? 1 : 0)); }

  private:
    void Note(const qxString& call)
    {
        if (m_journal != nullptr)
            m_journal->push_back(NarrowString(FormatString("force %s %s", m_file, call)));
    }

    std::vector<std::string>* m_journal;
    qxString m_file;
};

// Handed out by reference for an index that names no controller, so it has to live as long as the
// program.
const qxVector3 kNoAxes;

} // namespace

qxScriptedInputDevice::qxScriptedInputDevice(int32_t controllers)
{
    // The order of the add calls is a rule of the class: keyboard at index 0, mouse at 1,
    // controllers from 2 on. GetControllerCount subtracts those two and the axis and slider code
    // adds 2 to the controller index, so a device put in between would shift them.
    const auto add = [this](int32_t first, int32_t count) {
        Device device;
        device.first = first;
        device.count = count;
        device.down.assign(static_cast<size_t>(count), 0);
        m_devices.push_back(device);
    };
    add(0, 255);
    add(qxMouseButtonFirst, 8);
    for (int32_t d = 0; d < controllers; ++d)
        add(qxControllerFirst + qxControllerCodes * d, 128);
}

void qxScriptedInputDevice::Init(qxWindow*, bool)
{
}

// Gives null for a code outside the devices' ranges; callers test for that before they use code -
// first as an index into down.
qxScriptedInputDevice::Device* qxScriptedInputDevice::FindDevice(int32_t code)
{
    for (Device& device : m_devices)
    {
        if (code >= device.first && code < device.first + device.count)
            return &device;
    }
    return nullptr;
}

bool qxScriptedInputDevice::HasEvent(int32_t code, bool press) const
{
    return std::any_of(m_events.begin(), m_events.end(),
                       [&](const Event& event) { return event.code == code && event.press == press; });
}

void qxScriptedInputDevice::Update(float step)
{
    ++m_updates;
    m_lastStep = step;
    if (m_journal != nullptr)
        m_journal->push_back("input Update");
    m_events.clear();
    // Adding the step before the events makes a non-zero clock mean that no press has restarted it
    // yet in this step. With a step of 0.1, pressing A and then B in one Update makes A
    // lastPressed and sets the clock to 0; B finds 0, so it counts as pressed and down but does
    // not take over the repeat.
    for (Device& device : m_devices)
        device.accumulator += step;
    for (const Event& event : m_queued)
    {
        Device* const device = FindDevice(event.code);
        // Codes are not checked when queued. One that belongs to no device is dropped here, before
        // it can reach m_events.
        if (device == nullptr)
            continue;
        m_events.push_back(event);
        const size_t index = static_cast<size_t>(event.code - device->first);
        if (event.press)
        {
            device->down[index] = 1;
            if (device->accumulator != 0.0f)
            {
                device->lastPressed = event.code;
                device->accumulator = 0.0f;
            }
        }
        else
        {
            device->down[index] = 0;
            // Releasing another key leaves the last pressed one repeating. Releasing the last one
            // ends the repeat, and no key still held takes its place.
            if (device->lastPressed == event.code)
                device->lastPressed = -1;
        }
    }
    m_queued.clear();
    m_motion = m_queuedMotion;
    m_queuedMotion = {};
    // The text is copied and the member emptied before typing starts, so text queued while
    // TypeCharacter runs waits for the next Update instead of being lost.
    const qxString text = m_queuedText;
    m_queuedText = qxString();
    for (int32_t i = 0; i < text.Length(); ++i)
        TypeCharacter(text[i]);
}

bool qxScriptedInputDevice::WasReleased(int32_t code)
{
    return FindDevice(code) != nullptr && HasEvent(code, false);
}

bool qxScriptedInputDevice::WasPressed(int32_t code)
{
    return FindDevice(code) != nullptr && HasEvent(code, true);
}

// Gives the state after the step's last event: a tap delivered in one Update reads as pressed and
// released, yet not down.
bool qxScriptedInputDevice::IsDown(int32_t code)
{
    const Device* const device = FindDevice(code);
    return device != nullptr && device->down[static_cast<size_t>(code - device->first)] != 0;
}

bool qxScriptedInputDevice::IsRepeating(int32_t code, float delay, float interval)
{
    Device* const device = FindDevice(code);
    if (device == nullptr)
        return false;
    // A device has one clock, which belongs to lastPressed. Another key held on the same device is
    // therefore passed as not held, while a key on a different device repeats independently.
    return RepeatRule(WasPressed(code), IsDown(code) && device->lastPressed == code, device->accumulator, delay,
                      interval);
}

bool qxScriptedInputDevice::IsHeldFor(int32_t code, float seconds)
{
    const Device* const device = FindDevice(code);
    return device != nullptr &&
           HoldRule(WasPressed(code), IsDown(code) && device->lastPressed == code, device->accumulator, seconds);
}

qxString qxScriptedInputDevice::GetInputName(int32_t code)
{
    return code < 0 ? qxString(u"None") : FormatString("Input %d", code);
}

void qxScriptedInputDevice::AddTextTarget(qxTextTarget* target)
{
    // The newest target goes to the front. Duplicates are kept, and RemoveTextTarget takes out one
    // entry per call.
    m_textTargets.insert(m_textTargets.begin(), target);
}

void qxScriptedInputDevice::RemoveTextTarget(qxTextTarget* target)
{
    const auto found = std::find(m_textTargets.begin(), m_textTargets.end(), target);
    if (found != m_textTargets.end())
        m_textTargets.erase(found);
}

qxForceEffect* qxScriptedInputDevice::CreateForceEffect(int32_t controller, const qxString& fileName)
{
    // An index that names no controller gets an effect that does nothing, as on the real device.
    const bool valid = controller >= 0 && controller < GetControllerCount();
    if (valid && m_journal != nullptr)
        m_journal->push_back(NarrowString(FormatString("force %s created on %d", fileName, controller)));
    // The effect keeps the journal pointer of this moment, so a later SetJournal does not reach
    // it. The device stores no pointer to the effect, which leaves deleting it to the caller.
    return new qxScriptedForceEffect(valid ? m_journal : nullptr, fileName);
}

void qxScriptedInputDevice::AddControllers(int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
    {
        Device device;
        // The count grows with each push_back, so it is the index of the controller being added:
        // with two present, the first new one gets index 2.
        device.first = qxControllerFirst + qxControllerCodes * GetControllerCount();
        device.count = 128;
        device.down.assign(static_cast<size_t>(device.count), 0);
        m_devices.push_back(device);
    }
}

void qxScriptedInputDevice::SetControllerAxes(int32_t controller, const qxVector3& axes)
{
    if (controller >= 0 && controller < GetControllerCount())
        m_devices[static_cast<size_t>(controller) + 2].axes = axes;
}

// On false the three outputs are left untouched. The name counts from 1 and the instance id from
// 0, so index 0 gives "Controller 1" and id 0.
bool qxScriptedInputDevice::GetControllerInfo(int32_t controller, qxString& name, uint32_t& productId,
                                              uint32_t& instanceId)
{
    if (controller < 0 || controller >= GetControllerCount())
        return false;
    name = FormatString("Controller %d", controller + 1);
    productId = 0;
    instanceId = static_cast<uint32_t>(controller);
    return true;
}

const qxVector3& qxScriptedInputDevice::GetControllerAxes(int32_t controller)
{
    if (controller < 0 || controller >= GetControllerCount())
        return kNoAxes;
    // This refers into m_devices, so AddControllers can invalidate it by making the vector grow.
    return m_devices[static_cast<size_t>(controller) + 2].axes;
}

float qxScriptedInputDevice::GetControllerSlider(int32_t controller, int32_t slider)
{
    if (controller < 0 || controller >= GetControllerCount() || slider < 0 || slider > 1)
        return 0.0f;
    return m_devices[static_cast<size_t>(controller) + 2].sliders[static_cast<size_t>(slider)];
}

void qxScriptedInputDevice::QueuePress(int32_t code)
{
    m_queued.push_back({code, true});
}

void qxScriptedInputDevice::QueueRelease(int32_t code)
{
    m_queued.push_back({code, false});
}

void qxScriptedInputDevice::QueueTap(int32_t code)
{
    QueuePress(code);
    QueueRelease(code);
}

void qxScriptedInputDevice::QueueText(const qxString& text)
{
    m_queuedText += text;
}

// qxScriptedInputDevice: the input device without hardware. A test (or a headless run) queues presses,
// releases, typed characters and motion; the next Update delivers them as that step's events, with the same
// state, repeat and hold rules as a real device.
#pragma once

#include "core/qxInputDevice.h"

#include <array>
#include <string>
#include <vector>

class qxScriptedInputDevice : public qxInputDevice
{
  public:
    // Keyboard, mouse and `controllers` game controllers.
    explicit qxScriptedInputDevice(int32_t controllers = 0);

    void Init(qxWindow* window, bool exclusiveMouse) override;
    void Update(float step) override;
    bool WasReleased(int32_t code) override;
    bool IsDown(int32_t code) override;
    bool WasPressed(int32_t code) override;
    bool IsRepeating(int32_t code, float delay, float interval) override;
    bool IsHeldFor(int32_t code, float seconds) override;
    qxString GetInputName(int32_t code) override;
    void AddTextTarget(qxTextTarget* target) override;
    void RemoveTextTarget(qxTextTarget* target) override;
    const qxVector3& GetMouseMotion() override { return m_motion; }
    const qxIntPoint& GetCursorPosition() override { return m_cursor; }
    void SetCursorPosition(int32_t x, int32_t y) override { m_cursor = {x, y}; }
    int32_t GetControllerCount() override { return static_cast<int32_t>(m_devices.size()) - 2; }
    qxForceEffect* CreateForceEffect(int32_t controller, const qxString& fileName) override;
    bool GetControllerInfo(int32_t controller, qxString& name, uint32_t& productId, uint32_t& instanceId) override;
    const qxVector3& GetControllerAxes(int32_t controller) override;
    float GetControllerSlider(int32_t controller, int32_t slider) override;

    // Events for the next Update, delivered in the order queued.
    void QueuePress(int32_t code);
    void QueueRelease(int32_t code);
    // Press and release in the same step.
    void QueueTap(int32_t code);
    // Typed at the next Update, after the key events.
    void QueueText(const qxString& text);
    void QueueMotion(const qxVector3& motion) { m_queuedMotion = m_queuedMotion + motion; }
    // More game controllers (buttons only, axes at rest), numbered after the ones there are.
    void AddControllers(int32_t count);
    // The stick's X, Y, Z from now on; nothing for an index that names no controller.
    void SetControllerAxes(int32_t controller, const qxVector3& axes);

    int32_t GetUpdateCount() const { return m_updates; }
    float GetLastStep() const { return m_lastStep; }
    size_t GetTextTargetCount() const { return m_textTargets.size(); }
    // When set, each Update is also appended here as "input Update <step>", and the force effects of a
    // controller note their calls ("force <file> ...").
    void SetJournal(std::vector<std::string>* journal) { m_journal = journal; }

  private:
    struct Event
    {
        int32_t code;
        bool press;
    };
    // One physical device: the codes it owns, their states, its last pressed code and its time since then.
    struct Device
    {
        int32_t first = 0;
        int32_t count = 0;
        std::vector<uint8_t> down;
        int32_t lastPressed = -1;
        float accumulator = 0.0f;
        qxVector3 axes;
        std::array<float, 2> sliders{};
    };

    Device* FindDevice(int32_t code);
    bool HasEvent(int32_t code, bool press) const;

    std::vector<Device> m_devices; // keyboard, mouse, then the controllers
    std::vector<Event> m_queued;
    std::vector<Event> m_events; // this step's
    qxString m_queuedText;
    qxVector3 m_queuedMotion;
    qxVector3 m_motion;
    qxIntPoint m_cursor;
    int32_t m_updates = 0;
    float m_lastStep = 0.0f;
    std::vector<std::string>* m_journal = nullptr;
};

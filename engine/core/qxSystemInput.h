// qxSystemInput: the input device over the platform's keyboard, mouse and game controllers. The window's pump
// hands it every input event; each device keeps them in a buffer of its own (keyboard 32, mouse 512, each
// controller 32 events; a full buffer drops what comes after) until Update makes them that step's presses and
// releases. Force feedback plays effect files on the controllers' motors.
//
// Slider names have language keys of their own (32792-32795: slider 0 -, +, slider 1 -, +), so that a slider
// binding never shows the name of a Y or Z axis binding.
#pragma once

#include "core/qxInputDevice.h"
#include "core/qxWindow.h"

#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

class qxPlatformControllers;
class qxPlatformHaptic;

class qxSystemInput : public qxInputDevice, public qxWindowInputSink
{
  public:
    // The language text of a key; the device builds its input names from these.
    using TextSource = std::function<qxString(int32_t key)>;

    static constexpr int32_t kKeyboardBuffer = 32;
    static constexpr int32_t kMouseBuffer = 512;
    static constexpr int32_t kControllerBuffer = 32;
    static constexpr int32_t kSliderNameKey = 32792;

    qxSystemInput() = default;
    ~qxSystemInput() override;

    void SetTextSource(TextSource source) { m_texts = std::move(source); }

    void Init(qxWindow* window, bool exclusiveMouse) override;
    void Update(float step) override;
    bool WasReleased(int32_t code) override;
    bool IsDown(int32_t code) override;
    bool WasPressed(int32_t code) override;
    // Rewrites the device's accumulator when it fires after the delay: a second query of the same code in the
    // same step then answers false, and codes share their device's accumulator.
    bool IsRepeating(int32_t code, float delay, float interval) override;
    bool IsHeldFor(int32_t code, float seconds) override;
    qxString GetInputName(int32_t code) override;
    void AddTextTarget(qxTextTarget* target) override;
    void RemoveTextTarget(qxTextTarget* target) override;
    const qxVector3& GetMouseMotion() override { return m_motion; }
    const qxIntPoint& GetCursorPosition() override { return m_cursor; }
    void SetCursorPosition(int32_t x, int32_t y) override;
    int32_t GetControllerCount() override { return static_cast<int32_t>(m_controllers.size()); }
    qxForceEffect* CreateForceEffect(int32_t controller, const qxString& fileName) override;
    bool GetControllerInfo(int32_t controller, qxString& name, uint32_t& productId, uint32_t& instanceId) override;
    const qxVector3& GetControllerAxes(int32_t controller) override;
    float GetControllerSlider(int32_t controller, int32_t slider) override;

    void OnInputEvent(const qxPlatformEvent& event) override;
    void OnWindowDestroyed() override { Shutdown(); }

    // The product id's 16 bytes for a controller's USB vendor and product ids.
    static std::array<uint8_t, 16> ProductGuid(uint16_t vendor, uint16_t product);

  private:
    struct Event
    {
        int32_t code = 0; // -1 for mouse motion
        bool press = false;
        int32_t dx = 0;
        int32_t dy = 0;
        int32_t wheel = 0;
    };
    // One device's codes [first, first + count), states, buffered and current events, last pressed code and
    // the time since that press.
    struct Device
    {
        Device(int32_t first, int32_t count, int32_t capacity);

        void Queue(const Event& event);
        // Takes the buffered events as this step's and applies the presses and releases.
        void TakeEvents(float step);
        void Apply();
        void ReleaseAll();
        bool Owns(int32_t code) const { return code >= first && code < first + count; }

        int32_t first;
        int32_t count;
        size_t capacity;
        std::vector<uint8_t> down;
        std::deque<Event> buffered;
        std::vector<Event> events;
        int32_t lastPressed = -1;
        float accumulator = 0.0f;
    };
    struct Controller
    {
        explicit Controller(int32_t index);

        Device device;
        qxVector3 axes;
        std::array<float, 2> sliders{};
        std::shared_ptr<qxPlatformHaptic> haptic;
        bool hapticOpened = false;
    };

    void Shutdown();
    Device* FindDevice(int32_t code);
    bool HasEvent(int32_t code, bool press);
    void UpdateMouse(float step);
    qxString Text(int32_t key) const;

    qxWindow* m_window = nullptr;
    bool m_initialised = false;
    bool m_exclusiveMouse = false;
    Device m_keyboard{0, 255, kKeyboardBuffer};
    Device m_mouse{qxMouseButtonFirst, 8, kMouseBuffer};
    std::vector<Controller> m_controllers;
    std::unique_ptr<qxPlatformControllers> m_platformControllers;
    qxVector3 m_motion;
    qxIntPoint m_cursor;
    TextSource m_texts;
};

// The program's input device, empty until Init.
qxInputDevice* CreateInputDevice();

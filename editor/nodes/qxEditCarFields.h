// qxEditCarFields: the settings the car makers share (the single car and the multiplayer team): the forward
// velocity, health, horn, lights, driver model and target priority, with the same controls in both dialogs.
#pragma once

#include "editor/nodes/qxSettingsForm.h"

#include <cstdint>

struct qxCarFieldControls
{
    static constexpr int32_t kVelocity = 1097;
    static constexpr int32_t kHealth = 1100;
    static constexpr int32_t kMaxHealth = 1102;
    static constexpr int32_t kHorn = 1036;
    static constexpr int32_t kLights = 1038;
    static constexpr int32_t kDriver = 1103;
    static constexpr int32_t kPriority = 1104;
};

// Only the forward velocity (z) is shown.
template <typename Car> void AddCarFields(qxSettingsForm& form, const Car& car)
{
    form.AddFloat(qxCarFieldControls::kVelocity, u"Velocity ", car.velocity.z);
    form.AddFloat(qxCarFieldControls::kHealth, u"HP", car.health);
    form.AddFloat(qxCarFieldControls::kMaxHealth, u"Max HP", car.maxHealth);
    form.AddCheck(qxCarFieldControls::kHorn, u"Turn on horn", car.horn != 0);
    form.AddCheck(qxCarFieldControls::kLights, u"Turn on lights", car.lights != 0);
    form.AddText(qxCarFieldControls::kDriver, u"Driver", car.driverName, true);
    form.AddFloat(qxCarFieldControls::kPriority, u"Priority", car.priority);
}

// x and y of the velocity, which a loaded script may hold, are kept.
template <typename Car> void TakeCarFields(qxSettingsForm& form, Car& car)
{
    car.velocity.z = form.GetFloat(qxCarFieldControls::kVelocity, car.velocity.z);
    car.health = form.GetFloat(qxCarFieldControls::kHealth, car.health);
    car.maxHealth = form.GetFloat(qxCarFieldControls::kMaxHealth, car.maxHealth);
    car.horn = form.GetInt(qxCarFieldControls::kHorn, car.horn) != 0 ? 1 : 0;
    car.lights = form.GetInt(qxCarFieldControls::kLights, car.lights) != 0 ? 1 : 0;
    car.driverName = form.GetText(qxCarFieldControls::kDriver, car.driverName);
    car.priority = form.GetFloat(qxCarFieldControls::kPriority, car.priority);
}

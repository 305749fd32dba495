// qxCarControls: what the driver asks of a car. A human driver's qxCarInput, the computer drivers and the
// scripts set them through the car; the car's step and its network state read them.
#pragma once

#include <cstdint>

struct qxCarControls
{
    float throttle = 0.0f;
    float brake = 0.0f;
    float steering = 0.0f;
    int32_t gear = 0; // -1 reverse, 0 neutral, 1 .. n
    float handbrake = 0.0f;
};

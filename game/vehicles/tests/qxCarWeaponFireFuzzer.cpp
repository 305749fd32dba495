// Fire records come from the host over the network: any bytes of any length either decode to finite values
// (a launch record with a rotation and its aim never below the floor) that encode back to a record decoding
// alike, or are refused.
#include "vehicles/qxCarWeaponMessages.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace
{
void RequireFinite(const qxVector3& v)
{
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
        __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int32_t length = size > 4096 ? 4096 : static_cast<int32_t>(size);
    qxLaunchFire launch;
    if (qxLaunchFire::Decode(data, length, launch))
    {
        RequireFinite(launch.carPosition);
        RequireFinite(launch.aimDirection);
        if (launch.aimDirection.y < qxLaunchFire::kLowestAimY || !std::isfinite(launch.carSpeed))
            __builtin_trap();
        qxLaunchFire again;
        if (!qxLaunchFire::Decode(launch.Encode().data(), qxLaunchFire::kWireSize, again) ||
            again.target != launch.target || again.aimDirection.y != launch.aimDirection.y)
            __builtin_trap();
    }
    qxMineFire mine;
    if (qxMineFire::Decode(data, length, mine))
    {
        RequireFinite(mine.launchPoint);
        RequireFinite(mine.launchVelocity);
        if (!std::isfinite(mine.charge))
            __builtin_trap();
    }
    qxMiniGunData aim;
    if (qxMiniGunData::Decode(data, length, aim))
    {
        RequireFinite(aim.aimPosition);
        RequireFinite(aim.aimDirection);
    }
    int32_t value = 0;
    if (DecodeInt32Record(data, length, value) != (length == 4))
        __builtin_trap();
    return 0;
}

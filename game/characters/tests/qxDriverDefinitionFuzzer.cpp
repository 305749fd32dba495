// Feeds any bytes to the driver definition reader. Whatever it takes must leave joints ODE accepts: finite
// numbers, a mass above 0 and stops within a half turn, the low one first.
#include "base/qxMemoryStream.h"
#include "characters/qxDriverDefinition.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16))
        return 0;
    qxMemoryStream in(u"Players\\Fuzz.QXC", data, static_cast<int32_t>(size));
    qxDriverDefinition definition;
    if (!definition.Read(in))
        return 0;
    for (const qxDriverJoint& joint : definition.joints)
    {
        if (!joint.IsFinite() || !(joint.mass >= qxDriverJoint::kMinimumMass) || joint.firstLow > joint.firstHigh ||
            std::fabs(joint.firstLow) > qxDriverJoint::kMaximumStop ||
            std::fabs(joint.firstHigh) > qxDriverJoint::kMaximumStop)
            std::abort();
    }
    return 0;
}

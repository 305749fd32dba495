// Feeds any bytes to the mesh reader as a car's chassis model and takes the car's geometry and mounts from the
// nodes and tapes of what it accepts. A geometry that is taken must be one the simulation can hold.
#include "base/qxMemoryStream.h"
#include "render/qxMeshReader.h"
#include "vehicles/qxCarType.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    qxMemoryStream in(u"Vehicles\\Fuzz\\Chassis1.QXM", data, static_cast<int32_t>(size));
    qxMeshData mesh;
    if (!qxMeshReader::Read(in, qxMeshReader::Mode::Mesh, mesh))
        return 0;
    qxCarType type;
    type.name = u"Fuzz";
    if (type.TakeModelGeometry(mesh.nodes, mesh.helpers) != nullptr)
        return 0;
    const qxVector3& half = type.bodyBox.halfExtents;
    if (!(half.x > 0.0f && half.y > 0.0f && half.z > 0.0f) || !std::isfinite(half.x + half.y + half.z))
        std::abort();
    for (const float radius : type.wheelRadii)
    {
        if (!(radius >= 0.0f) || !std::isfinite(radius))
            std::abort();
    }
    if (type.rocketMounts.size() > qxCarType::kMaxRocketMounts || type.flamerMounts.size() > qxCarType::kMaxMounts ||
        type.headlights.size() > qxCarType::kMaxMounts || type.sirenLights.size() > qxCarType::kMaxMounts)
        std::abort();
    return 0;
}

// qxPhysicsTriMesh: the ODE triangle mesh, its validated build and the per-triangle filter.
#include "physics/qxPhysicsTriMesh.h"

#include "base/qxLog.h"
#include "physics/private/qxOdeConvert.h"
#include "physics/qxPhysicsMessages.h"
#include "physics/qxPhysicsPass.h"

#include <limits>
#include <memory>
#include <system_error>

namespace
{
int FilterTriMeshTriangle(dGeomID mesh, dGeomID other, int triangle)
{
    auto* self = static_cast<qxPhysicsTriMesh*>(dGeomGetData(mesh));
    if (self == nullptr)
    {
        return 0;
    }
    return self->SendTriangleContact(static_cast<qxPhysicsObject*>(dGeomGetData(other)), triangle) ? 1 : 0;
}

int AcceptRayTriangle(dGeomID, dGeomID, int, dReal, dReal)
{
    return 1;
}
} // namespace

qxPhysicsTriMesh::qxPhysicsTriMesh()
{
    m_data = dGeomTriMeshDataCreate();
    SetGeom(dCreateTriMesh(nullptr, m_data, &FilterTriMeshTriangle, nullptr, &AcceptRayTriangle));
}

qxPhysicsTriMesh::~qxPhysicsTriMesh()
{
    if (m_builder.joinable())
    {
        m_builder.join();
    }
    // No geometry ever saw the data of an unfinished build.
    if (m_pendingData != nullptr)
    {
        dGeomTriMeshDataDestroy(m_pendingData);
    }
    // The geometry may live on until the current pass ends and keeps using the data and the arrays: they go
    // after it.
    ReleaseGeom();
    dTriMeshDataID data = m_data;
    auto vertices = std::make_shared<std::vector<qxVector3>>(std::move(m_builtVertices));
    auto triangles = std::make_shared<std::vector<qxTriMeshTriangle>>(std::move(m_builtTriangles));
    qxPhysicsPass::Edit(nullptr, [data, vertices, triangles] { dGeomTriMeshDataDestroy(data); });
}

bool qxPhysicsTriMesh::CheckArrays() const
{
    const size_t vertexCount = m_vertices.size();
    const size_t triangleCount = m_triangles.size();
    constexpr size_t kMaxCount = static_cast<size_t>(std::numeric_limits<int>::max() / 3);
    if (vertexCount == 0 || triangleCount == 0 || vertexCount > kMaxCount || triangleCount > kMaxCount)
    {
        LogPrint("qxPhysicsTriMesh: cannot build a mesh of %u vertices and %u triangles",
                 static_cast<uint32_t>(vertexCount), static_cast<uint32_t>(triangleCount));
        return false;
    }
    if (!AreFinite(m_vertices))
    {
        LogPrint("qxPhysicsTriMesh: a vertex is not finite");
        return false;
    }
    if (AreWithin(m_triangles, vertexCount))
    {
        return true;
    }
    for (const qxTriMeshTriangle& triangle : m_triangles)
    {
        for (const int32_t index : triangle.index)
        {
            if (index < 0 || static_cast<size_t>(index) >= vertexCount)
            {
                LogPrint("qxPhysicsTriMesh: vertex index %d outside %u vertices", index,
                         static_cast<uint32_t>(vertexCount));
                return false;
            }
        }
    }
    return false;
}

bool qxPhysicsTriMesh::AreFinite(const std::vector<qxVector3>& vertices)
{
    // A float is not finite when its exponent bits are all set: its bits without the sign are at least those.
    constexpr uint32_t kExponent = 0x7F800000u;
    constexpr uint32_t kMagnitude = 0x7FFFFFFFu;
    uint32_t notFinite = 0;
    for (const qxVector3& vertex : vertices)
    {
        const uint32_t x = std::bit_cast<uint32_t>(vertex.x) & kMagnitude;
        const uint32_t y = std::bit_cast<uint32_t>(vertex.y) & kMagnitude;
        const uint32_t z = std::bit_cast<uint32_t>(vertex.z) & kMagnitude;
        notFinite |= static_cast<uint32_t>(x >= kExponent) | static_cast<uint32_t>(y >= kExponent) |
                     static_cast<uint32_t>(z >= kExponent);
    }
    return notFinite == 0;
}

bool qxPhysicsTriMesh::AreWithin(const std::vector<qxTriMeshTriangle>& triangles, size_t vertexCount)
{
    // A negative index compares as a very large one.
    uint32_t outside = 0;
    for (const qxTriMeshTriangle& triangle : triangles)
    {
        const auto a = static_cast<size_t>(static_cast<uint32_t>(triangle.index[0]));
        const auto b = static_cast<size_t>(static_cast<uint32_t>(triangle.index[1]));
        const auto c = static_cast<size_t>(static_cast<uint32_t>(triangle.index[2]));
        outside |= static_cast<uint32_t>(a >= vertexCount) | static_cast<uint32_t>(b >= vertexCount) |
                   static_cast<uint32_t>(c >= vertexCount);
    }
    return outside == 0;
}

namespace
{
// The collision tree of the arrays, into data that no geometry refers to yet.
void BuildTree(dTriMeshDataID data, const std::vector<qxVector3>& vertices,
               const std::vector<qxTriMeshTriangle>& triangles)
{
    static_assert(sizeof(qxVector3) == 12);
    dGeomTriMeshDataBuildSingle(data, vertices.data(), sizeof(qxVector3), static_cast<int>(vertices.size()),
                                triangles.data(), static_cast<int>(3 * triangles.size()), sizeof(qxTriMeshTriangle));
}
} // namespace

bool qxPhysicsTriMesh::Build()
{
    FinishBuild();
    if (!CheckArrays())
    {
        return false;
    }
    qxPhysicsPass::Edit(this, [this] {
        m_builtVertices = m_vertices;
        m_builtTriangles = m_triangles;
        BuildTree(m_data, m_builtVertices, m_builtTriangles);
        // Makes the geometry drop what it cached from earlier data.
        dGeomTriMeshSetData(GetShapeGeom(), m_data);
        m_built = true;
    });
    return true;
}

bool qxPhysicsTriMesh::StartBuild()
{
    // A rebuild would change the arrays the collider reads while the tree is built, and a build asked for
    // during a pass may still be queued to write them: both are done in place, as are small trees.
    if (m_built || m_pendingData != nullptr || qxPhysicsPass::IsRunning() || m_triangles.size() < kMinWorkerTriangles)
    {
        return Build();
    }
    if (!CheckArrays())
    {
        return false;
    }
    // Why the worker needs no lock and no ODE thread data (ODE 0.16 as built by Debian: OPCODE trimeshes,
    // no thread-local caches). dGeomTriMeshDataBuildSingle on a data object stores the array pointers in it
    // and builds its OPCODE model (Opcode::Model::Build: an AABB tree from plain new and the arrays, then
    // the no-leaf tree) and its bounds; it reads no ODE global and none of the per-thread collider caches
    // that dAllocateODEDataForThread makes, which only colliding uses. The data object is made here and
    // reaches a geometry only in FinishBuild, after the join. The worker copies the arrays, which nobody
    // writes until the join, and the copies are not touched by this thread until a join (FinishBuild,
    // Build, the destructor). Thread start and join order the memory both ways.
    m_pendingData = dGeomTriMeshDataCreate();
    m_builderFailed = false;
    const auto build = [this, data = m_pendingData] {
        try
        {
            m_builtVertices = m_vertices;
            m_builtTriangles = m_triangles;
            BuildTree(data, m_builtVertices, m_builtTriangles);
        }
        catch (...)
        {
            m_builderFailed = true;
        }
    };
    try
    {
        m_builder = std::thread(build);
    }
    catch (const std::system_error&)
    {
        // No thread to be had: the tree is built here.
        build();
    }
    return true;
}

void qxPhysicsTriMesh::FinishBuild()
{
    if (m_builder.joinable())
    {
        m_builder.join();
    }
    if (m_pendingData == nullptr)
    {
        return;
    }
    if (m_builderFailed)
    {
        LogPrint("qxPhysicsTriMesh: the collision tree of %u triangles could not be built",
                 static_cast<uint32_t>(m_triangles.size()));
        dGeomTriMeshDataDestroy(m_pendingData);
        m_pendingData = nullptr;
        return;
    }
    qxPhysicsPass::Edit(this, [this] {
        // Asked again while this waited for a pass to end: done by then.
        if (m_pendingData == nullptr)
        {
            return;
        }
        // The empty data the geometry was made with goes: nothing else refers to it.
        dGeomTriMeshSetData(GetShapeGeom(), m_pendingData);
        dGeomTriMeshDataDestroy(m_data);
        m_data = m_pendingData;
        m_pendingData = nullptr;
        m_built = true;
    });
}

bool qxPhysicsTriMesh::CanCollideWith(const qxPhysicsObject& other) const
{
    if (!qxPhysicsObject::CanCollideWith(other))
    {
        return false;
    }
    const auto* mesh = dynamic_cast<const qxPhysicsTriMesh*>(&other);
    return mesh == nullptr || m_builtTriangles.size() > 1 || mesh->m_builtTriangles.size() > 1;
}

bool qxPhysicsTriMesh::SendTriangleContact(qxPhysicsObject* other, int32_t triangle)
{
    // A handler may destroy either object; their geometries stay until the collider is done, without data.
    dGeomID mine = GetGeom();
    dGeomID theirs = other != nullptr ? other->GetGeom() : nullptr;
    const auto alive = [&] {
        return dGeomGetData(mine) == this && (theirs == nullptr || dGeomGetData(theirs) == other);
    };
    if (qxMessageReceiver* owner = GetOwner(0); owner != nullptr)
    {
        qxTriangleContactPayload payload{this, other, triangle, 1};
        SendPhysicsMessage(owner, qxTriangleContact, payload);
        if (payload.accept == 0 || !alive())
        {
            return false;
        }
    }
    if (other != nullptr)
    {
        if (qxMessageReceiver* owner = other->GetOwner(0); owner != nullptr)
        {
            qxTriangleContactPayload payload{other, this, triangle, 1};
            SendPhysicsMessage(owner, qxTriangleContact, payload);
            if (payload.accept == 0 || !alive())
            {
                return false;
            }
        }
    }
    return true;
}

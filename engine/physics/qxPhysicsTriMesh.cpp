// qxPhysicsTriMesh: the ODE triangle mesh, its validated build and the per-triangle filter.
#include "qxPhysicsTriMesh.h"

#include "private/qxOdeConvert.h"
#include "qxLog.h"
#include "qxPhysicsMessages.h"
#include "qxPhysicsPass.h"

#include <limits>
#include <memory>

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
    // The geometry may live on until the current pass ends and keeps using the data and the arrays: they go
    // after it.
    ReleaseGeom();
    dTriMeshDataID data = m_data;
    auto vertices = std::make_shared<std::vector<qxVector3>>(std::move(m_builtVertices));
    auto triangles = std::make_shared<std::vector<qxTriMeshTriangle>>(std::move(m_builtTriangles));
    qxPhysicsPass::Edit(nullptr, [data, vertices, triangles] { dGeomTriMeshDataDestroy(data); });
}

bool qxPhysicsTriMesh::Build()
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
    for (const qxVector3& vertex : m_vertices)
    {
        if (!IsFinite(vertex))
        {
            LogPrint("qxPhysicsTriMesh: a vertex is not finite");
            return false;
        }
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
    qxPhysicsPass::Edit(this, [this] {
        m_builtVertices = m_vertices;
        m_builtTriangles = m_triangles;
        static_assert(sizeof(qxVector3) == 12);
        dGeomTriMeshDataBuildSingle(m_data, m_builtVertices.data(), sizeof(qxVector3),
                                    static_cast<int>(m_builtVertices.size()), m_builtTriangles.data(),
                                    static_cast<int>(3 * m_builtTriangles.size()), sizeof(qxTriMeshTriangle));
        // Makes the geometry drop what it cached from earlier data.
        dGeomTriMeshSetData(GetShapeGeom(), m_data);
        m_built = true;
    });
    return true;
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

// Triangle arrays built from mesh files: arbitrary counts, indices and vertices must never reach the
// collider unchecked.
#include "physics/qxPhysicsBox.h"
#include "physics/qxPhysicsLibrary.h"
#include "physics/qxPhysicsTriMesh.h"
#include "physics/qxPhysicsWorld.h"

#include <cstdint>
#include <cstring>

namespace
{
// Turns fuzzer bytes into a triangle mesh and, if Build accepts it, collides it with a box and
// with a second mesh made from the same arrays. Take consumes the input front to back, so the
// order of the calls is the input format. Nothing is filtered before Build, which is therefore the
// only gate in front of the collider.
template <typename T> bool Take(const uint8_t*& data, size_t& size, T& out)
{
    if (size < sizeof(T))
    {
        return false;
    }
    // Copied bytewise because the input has no alignment guarantee.
    std::memcpy(&out, data, sizeof(T));
    data += sizeof(T);
    size -= sizeof(T);
    return true;
}
} // namespace

// Layout: uint16 vertex count, that many float3, then 16-byte triangles to the end.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Declared outside the inner block so that the meshes and the box are destroyed before it.
    const qxPhysicsLibrary physics;
    {
        qxPhysicsTriMesh mesh;
        uint16_t vertexCount = 0;
        if (!Take(data, size, vertexCount))
        {
            return 0;
        }
        for (uint16_t i = 0; i < vertexCount; ++i)
        {
            qxVector3 vertex;
            if (!Take(data, size, vertex))
            {
                // A short vertex list is still used. Fewer than 12 bytes remain, so no 16-byte
                // triangle follows.
                break;
            }
            mesh.GetVertices().push_back(vertex);
        }
        qxTriMeshTriangle triangle;
        while (Take(data, size, triangle))
        {
            mesh.GetTriangles().push_back(triangle);
        }
        if (mesh.Build())
        {
            qxPhysicsBox box({0.5f, 0.5f, 0.5f});
            qxPhysicsTriMesh copy;
            copy.GetVertices() = mesh.GetVertices();
            copy.GetTriangles() = mesh.GetTriangles();
            copy.Build();
            for (const qxVector3& vertex : mesh.GetVertices())
            {
                // Moving the box to each vertex brings it to the mesh's own corners.
                box.SetPosition(vertex);
                copy.SetPosition(vertex * 0.5f);
                qxPhysicsWorld::CollidePair(nullptr, mesh, box);
                qxPhysicsWorld::CollidePair(nullptr, mesh, copy);
            }
        }
    }
    return 0;
}

// qxPhysicsTriMesh: the triangle-mesh geometry of the static city and large objects. Before the collider
// uses a triangle against another geometry, both owners are asked (qxTriangleContact) and either may
// reject it.
#pragma once

#include "physics/qxPhysicsObject.h"

#include <cstddef>
#include <thread>
#include <vector>

// A triangle as meshes store it: three vertex indices and a fourth, unused value.
struct qxTriMeshTriangle
{
    int32_t index[3] = {0, 0, 0};
    int32_t unused = 0;
};

static_assert(sizeof(qxTriMeshTriangle) == 16 && offsetof(qxTriMeshTriangle, unused) == 12);

class qxPhysicsTriMesh : public qxPhysicsObject
{
  public:
    qxPhysicsTriMesh();
    ~qxPhysicsTriMesh() override;

    // The arrays to fill before Build.
    std::vector<qxVector3>& GetVertices() { return m_vertices; }
    std::vector<qxTriMeshTriangle>& GetTriangles() { return m_triangles; }

    // Hands the arrays to the collider. ODE keeps pointers into the data, so it gets a copy that later edits
    // of the arrays cannot move. Empty arrays, indices outside the vertices and non-finite vertices are
    // refused with a log line (false); the mesh then produces no contacts.
    bool Build();
    // As Build, but the collision tree (the costly part) is built on a worker thread while the caller goes
    // on; FinishBuild hands it to the collider. Until then the mesh produces no contacts, its arrays are
    // read by the worker and must not be written, and it must not be collided nor sit in a space that is
    // collided or cleaned (its bounds come from the tree): adding it to a world is fine, as that only queues
    // the add. A mesh built before, or one asked for while a pass runs, is built as Build builds it, and so
    // is one of fewer than kMinWorkerTriangles triangles.
    bool StartBuild();
    // Below this the tree takes less than starting a thread (a few hundred triangles take a tenth of a
    // millisecond).
    static constexpr size_t kMinWorkerTriangles = 1024;
    // Waits for the tree that StartBuild began and hands it to the collider (queued while a pass runs);
    // nothing without one under way.
    void FinishBuild();
    bool IsBuilt() const { return m_built; }
    bool CanCollide() const override { return m_built && qxPhysicsObject::CanCollide(); }
    // ODE's mesh-against-mesh collider crashes when both meshes hold a single triangle.
    bool CanCollideWith(const qxPhysicsObject& other) const override;

    // Asks the mesh's owner, then the other object's owner, whether triangle t may produce contacts.
    bool SendTriangleContact(qxPhysicsObject* other, int32_t triangle);

    // Whether every coordinate is a finite number, and whether every triangle's three indices name one of
    // vertexCount vertices. A city's arrays hold hundreds of thousands of values: the loops have no early
    // exit, so that the compiler can test several values at once.
    static bool AreFinite(const std::vector<qxVector3>& vertices);
    static bool AreWithin(const std::vector<qxTriMeshTriangle>& triangles, size_t vertexCount);

  private:
    // Empty arrays, counts past ODE's int, indices outside the vertices and non-finite vertices.
    bool CheckArrays() const;

    qxTriMeshDataId m_data = nullptr;
    // The data StartBuild's worker builds; no geometry refers to it until FinishBuild.
    qxTriMeshDataId m_pendingData = nullptr;
    std::thread m_builder;
    bool m_builderFailed = false;
    std::vector<qxVector3> m_vertices;
    std::vector<qxTriMeshTriangle> m_triangles;
    std::vector<qxVector3> m_builtVertices;
    std::vector<qxTriMeshTriangle> m_builtTriangles;
    bool m_built = false;
};

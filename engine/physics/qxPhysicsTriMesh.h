// qxPhysicsTriMesh: the triangle-mesh geometry of the static city and large objects. Before the collider
// uses a triangle against another geometry, both owners are asked (qxTriangleContact) and either may
// reject it.
#pragma once

#include "qxPhysicsObject.h"

#include <cstddef>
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
    bool IsBuilt() const { return m_built; }
    bool CanCollide() const override { return m_built && qxPhysicsObject::CanCollide(); }
    // ODE's mesh-against-mesh collider crashes when both meshes hold a single triangle.
    bool CanCollideWith(const qxPhysicsObject& other) const override;

    // Asks the mesh's owner, then the other object's owner, whether triangle t may produce contacts.
    bool SendTriangleContact(qxPhysicsObject* other, int32_t triangle);

  private:
    qxTriMeshDataId m_data = nullptr;
    std::vector<qxVector3> m_vertices;
    std::vector<qxTriMeshTriangle> m_triangles;
    std::vector<qxVector3> m_builtVertices;
    std::vector<qxTriMeshTriangle> m_builtTriangles;
    bool m_built = false;
};

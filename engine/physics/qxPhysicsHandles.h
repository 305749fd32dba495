// The handles by which the physics layer's classes hold the simulation library's worlds, spaces, geometries,
// bodies, joints and triangle data. Outside the layer they are opaque: only the layer's own sources see what
// they point to, and code that includes the layer's headers needs none of the library's.
#pragma once

struct dxWorld;
struct dxSpace;
struct dxGeom;
struct dxBody;
struct dxJoint;
struct dxJointGroup;
struct dxTriMeshData;

using qxWorldId = dxWorld*;
using qxSpaceId = dxSpace*;
using qxGeomId = dxGeom*;
using qxBodyId = dxBody*;
using qxJointId = dxJoint*;
using qxJointGroupId = dxJointGroup*;
using qxTriMeshDataId = dxTriMeshData*;

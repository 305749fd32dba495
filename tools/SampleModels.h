// Model files of the sample folder and of the renderer's tests: meshes (.QXM), skeletons (.QXSK) and
// animations (.QXA), written from the same records the loaders fill.
#pragma once
#include "base/qxWriter.h"
#include "render/qxAnimation.h"
#include "render/qxBone.h"
#include "render/qxMeshData.h"
#include <cstdint>
#include <vector>

// The records mesh files and the world file share, as the readers read them.
void WriteVector3(qxWriter& out, const qxVector3& v);
void WriteQuaternion(qxWriter& out, const qxQuaternion& q);
void WriteVertexElement(qxWriter& out, const qxVertexElement& e);
void WriteBufferSet(qxWriter& out, const qxMeshBufferData& set);
void WriteMaterial(qxWriter& out, const qxMeshMaterialData& material);

// The lit vertex layout: position, normal and texture coordinate in 32 bytes.
inline std::vector<qxVertexElement> SampleLitElements()
{
    return {{0, 0, 2, 0, 0, 0}, {0, 12, 2, 0, 3, 0}, {0, 24, 1, 0, 5, 0}};
}
std::vector<uint8_t> SampleLitVertexBytes(const std::vector<qxSkinVertex>& vertices);

// The streams' bytes are written as they stand; groups get boxes from version 4 and names from version 3.
// With softSkinNodes, versions 0 and 1 use the soft-skin node layouts (batches inside nodes for 0, no
// trailing word before 2).
std::vector<uint8_t> SampleMeshBytes(const qxMeshData& mesh, int32_t version, bool softSkinNodes = false);
// Versions 1 to 4; the matrix indices are written as the bones hold them (version 2 and later).
std::vector<uint8_t> SampleSkeletonBytes(const std::vector<qxBone>& bones, int32_t version);
// The current layout (4x4 matrices) or the older one (position and quaternion, stored total length).
std::vector<uint8_t> SampleAnimationBytes(const std::vector<qxString>& boneNames, const std::vector<qxAnimKey>& keys,
                                          bool olderLayout);
// The 36-byte records of skinned vertices (position, bone as a float, normal, texture coordinates).
std::vector<uint8_t> SampleSkinRecords(const std::vector<qxSkinVertex>& vertices);

// The share of the ambient light the sample's lit materials reflect ("MatEmissive"); the diffuse light
// takes the rest.
constexpr float kSampleAmbientReflectance = 0.5f;
// A material of the shader sampling the texture as "Tex0", with the sample's "MatEmissive".
qxMeshMaterialData SampleTexturedMaterial(const qxString& shader, const qxString& texture);

// A block of 24 vertices (four per face, texture coordinates 0 to 1 across each face, bone-tagged) and 36
// indices, appended to the lists.
void AddSampleBlock(const qxBox& box, int32_t bone, std::vector<qxSkinVertex>& vertices, std::vector<int32_t>& indices);
// A flat convex polygon (its points in order round it) facing along the normal, with a texture coordinate (x, y)
// per point, appended as a fan of front faces.
void AddSampleFace(const std::vector<qxVector3>& points, const qxVector3& normal, const std::vector<qxVector3>& uvs,
                   std::vector<qxSkinVertex>& vertices, std::vector<int32_t>& indices);
// One buffer set of the vertices (bone-tagged 36-byte records, or 32-byte position, normal and texture
// coordinates), one material of the shader sampling the texture as "Tex0", one group drawing everything and
// one node "Root".
qxMeshData SampleBlockMesh(const std::vector<qxSkinVertex>& vertices, const std::vector<int32_t>& indices,
                           const qxString& shader, const qxString& texture, bool boneStream);

// A unit box with normals and texture coordinates, one material "qxMesh.QXS" with the texture "Box.QXT".
qxMeshData SampleBoxMesh();
// The same box drawn with "qxUnitBox.QXS", which adds the lens flare's unseen query pass.
qxMeshData SampleUnitBoxMesh();
// The driver's checkpoint arrow: a round shaft and a cone of a head about as wide as the shaft is long, pointing
// along -z, 1.5 units long round the origin, drawn with "qxArrow.QXS" (the
// arrows' render pass) on "Arrow.QXT".
// The sample mission's marker over the player's car is the same arrow, this many times as large.
constexpr float kSampleMarkerScale = 8.0f;
qxMeshData SampleArrowMesh(float scale = 1.0f);
// The mission editor's volume: a sphere of radius 1 about the origin (8 bands of 12 quads), drawn
// translucent with "qxVolume.QXS" on "Volume.QXT".
qxMeshData SampleUnitSphereMesh();
// A two-bone body (a lower and an upper block) drawn with "QXSKIN.QXS", its skeleton and two animations.
// The sky's model: a box seen from inside, with the sky's material.
qxMeshData SampleSkyMesh();
qxMeshData SampleBodyMesh();
std::vector<qxBone> SampleBodyBones();
std::vector<qxString> SampleBodyAnimationBones();
std::vector<qxAnimKey> SampleBodyAnimation(int32_t which);

// "Models\Box.QXM", "Models\UnitBox.QXM" and "Models\A.QXM" (the same box), the checkpoint arrow
// "Models\Arrow.QXM" and the marker "Models\Marker.QXM", "Models\Sky.QXM" (the box on
// "SkyDome.QXT"), and in "Pedestrians\Sample": "Body.QXM", "Body.QXSK", "Walk.QXA", "Run.QXA", "Jump.QXA", "Hit.QXA",
// "die_front.QXA", "die_back.QXA", "Idle.QXA"
// and "Wave.QXA"; the explosions' "Models\Shockwave.QXM" (a plate drawn with "qxShockwave.QXS") and the rock
// debris "Models\Debris1.QXM" and "Debris2.QXM"; the mission editor's "Models\UnitSphere.QXM"; the projectiles'
// "Models\Grenade.QXM", "Models\Mine.QXM", "Models\HMissile.QXM" and "Models\Rocket.QXM"; the bullets'
// "Models\Bullet_Trail.QXM" and "Models\Shell.QXM"; the car's "Models\Chaingun.QXM"; the bosses'
// "Models\Chopper.QXM" and "Models\Boulder.QXM".
bool WriteSampleModels();

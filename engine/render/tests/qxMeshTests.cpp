// Meshes on a device without a screen: buffers filled from the file, the cache's exact keys, instances that
// share meshes, the collision mesh, the instance box, the texture name rules, and a skeleton posing a body.
#include "base/qxFileSystem.h"
#include "base/qxFormat.h"
#include "base/qxMemoryStream.h"
#include "base/tests/qxLogCapture.h"
#include "base/tests/qxTestFolder.h"
#include "core/qxNullVideoDevice.h"
#include "render/qxAnimation.h"
#include "render/qxMesh.h"
#include "render/qxMeshInstance.h"
#include "render/qxMeshTextureNames.h"
#include "render/qxSkeleton.h"
#include "render/qxSoftSkinInstance.h"
#include "render/qxSoftSkinning.h"
#include "tools/SampleModels.h"
#include <cstring>
#include <gtest/gtest.h>

// Game files are written to a temporary folder or fed from memory, loaded through a null device,
// and checked in the buffers, caches, shader parameters and draw counts that result. Instances
// with the same key share a mesh, which lives in a static cache until its last instance goes, so
// several tests use an inner scope to watch it empty. A small fake shader and device further down
// stand in for real shaders; their pass mask decides whether a draw is counted. The last tests go
// from bones through skinning or a skeleton to the matrices handed to the shader.
TEST(qxMesh, LoadFillsDeviceBuffers)
{
    qxNullVideoDevice device;
    qxMesh mesh(&device, u"Models\\Box.QXM");
    const qxMeshData box = SampleBoxMesh();
    qxMemoryStream stream(u"Models\\Box.QXM", SampleMeshBytes(box, 4));
    ASSERT_TRUE(mesh.Load(stream, u""));
    ASSERT_EQ(mesh.bufferSets.size(), 1u);
    const qxMeshBuffers& buffers = mesh.bufferSets[0];
    EXPECT_EQ(buffers.declaration->GetElements(), box.bufferSets[0].elements);
    ASSERT_EQ(buffers.streams.size(), 1u);
    EXPECT_EQ(buffers.streams[0]->GetStride(), 32);
    EXPECT_EQ(buffers.streams[0]->GetCount(), 24);
    // The range is a start and a count, here the full 24 vertices of 32 bytes, which the
    // comparison below takes as 768 bytes.
    const void* vertices = buffers.streams[0]->Lock({0, 24}, qxLockRead);
    ASSERT_NE(vertices, nullptr);
    EXPECT_EQ(std::memcmp(vertices, box.bufferSets[0].streams[0].bytes.data(), 24 * 32), 0);
    buffers.streams[0]->Unlock();
    EXPECT_TRUE(buffers.indices->Is16Bit());
    ASSERT_NE(buffers.indices->Lock({0, 36}, qxLockRead), nullptr);
    // Index 35 is the last of 36, read while the buffer is still locked. The value is widened to
    // 32 bits although the buffer stores 16.
    EXPECT_EQ(*buffers.indices->GetElement(35), static_cast<uint32_t>(box.bufferSets[0].indices[35]));
    buffers.indices->Unlock();

    qxMesh broken(&device, u"Broken");
    // Twenty zero bytes have no mesh header, so the load must fail and leave neither buffers nor
    // nodes.
    qxMemoryStream bad(u"Broken", std::vector<uint8_t>(20, 0));
    EXPECT_FALSE(broken.Load(bad, u""));
    EXPECT_TRUE(broken.bufferSets.empty() && broken.data.nodes.empty());
}

TEST(qxMesh, CacheKeysAreExact)
{
    qxMeshCache<qxMesh> cache;
    // These meshes are never loaded, so they need no device. They live on the stack, and the cache
    // gets only their addresses.
    qxMesh upper(nullptr, u"Models\\Box.QXM");
    qxMesh lower(nullptr, u"Models\\box.QXM");
    // A variant's key is the file name with the variant's name put straight after it, the same
    // form the instances use.
    qxMesh variant(nullptr, u"Models\\Box.QXMRed");
    cache.Add(&upper);
    cache.Add(&lower);
    cache.Add(&variant);
    EXPECT_EQ(cache.Find(u"Models\\box.QXM"), &lower);
    EXPECT_EQ(cache.Find(u"Models\\Box.QXMRed"), &variant);
    // Looking up a third spelling finds nothing: case is not folded, so two spellings of one path
    // are two entries.
    EXPECT_EQ(cache.Find(u"Models\\BOX.QXM"), nullptr);
    cache.Remove(&upper);
    EXPECT_EQ(cache.Find(u"Models\\Box.QXM"), nullptr);
    EXPECT_EQ(cache.Size(), 2u);
}

TEST(qxMesh, CollisionMeshMergesEqualPositions)
{
    qxMeshData box = SampleBoxMesh();
    std::vector<qxVector3> vertices;
    std::vector<int32_t> indices;
    // The nodes are passed apart from the mesh data, so an instance can hand in its own, moved or
    // hidden as they are now.
    qxMesh::BuildCollisionMesh(box, box.nodes, vertices, indices);
    EXPECT_EQ(vertices.size(), 8u); // 24 vertices, each corner shared by three faces
    ASSERT_EQ(indices.size(), 36u);
    for (const int32_t index : indices)
        EXPECT_LT(index, 8);

    // A second node moved by 10 adds eight more; a hidden node counts too.
    qxMeshNode moved = box.nodes[0];
    moved.position = {10, 0, 0};
    moved.hidden = 1;
    box.nodes.push_back(moved);
    // Emptied so that the sizes below belong to this call alone.
    vertices.clear();
    indices.clear();
    qxMesh::BuildCollisionMesh(box, box.nodes, vertices, indices);
    EXPECT_EQ(vertices.size(), 16u);
    EXPECT_EQ(indices.size(), 72u);
    // The first vertex of the second node follows the eight of the first. Its corner at x = 0.5
    // moves by 10 to 10.5, so equal corners of the two boxes do not merge.
    EXPECT_EQ(vertices[8].x, 10.5f);

    // A batch whose vertex range leaves out vertex 0 drops the triangles that use it.
    box.nodes.pop_back();
    box.groups[0].batches[0].vertices = {1, 23};
    vertices.clear();
    indices.clear();
    qxMesh::BuildCollisionMesh(box, box.nodes, vertices, indices);
    // Two of the twelve triangles use vertex 0, so 36 - 6 = 30 indices remain.
    EXPECT_EQ(indices.size(), 30u);
}

TEST(qxMesh, InstanceBox)
{
    const qxBox empty = ComputeInstanceBox({});
    EXPECT_EQ(empty.centre.x, 0.0f);
    // With no nodes the half extents are negative, a box turned inside out, which callers can tell
    // from a real box of zero size. A missing mesh shows the same value in its instance.
    EXPECT_EQ(empty.halfExtents.y, -1e8f);
    std::vector<qxMeshNode> nodes(2);
    nodes[0].box = {{0, 0, 0}, {1, 1, 1}};
    nodes[1].box = {{4, 0, 0}, {1, 2, 1}};
    // On x the nodes span -1 to 1 and 3 to 5, together -1 to 5: centre 2, half extent 3. On y both
    // are centred on 0, so the larger extent, 2, wins.
    const qxBox both = ComputeInstanceBox(nodes);
    EXPECT_EQ(both.centre.x, 2.0f);
    EXPECT_EQ(both.halfExtents.x, 3.0f);
    EXPECT_EQ(both.halfExtents.y, 2.0f);
}

TEST(qxMesh, TextureNameRules)
{
    qxTestFolder folder;
    folder.Write("BoxRed.QXT", std::vector<uint8_t>{1});
    folder.Write("Box_S.QXT", std::vector<uint8_t>{1});
    MountGameFolder();
    const ResourceFactory textures(u"TextureFactory", u"Texture");
    EXPECT_EQ(ResolveTextureVariant(textures, u"Box.QXT", u"Red"), qxString(u"BoxRed.QXT"));
    // The variant's name goes in front of the extension and counts only if that file exists. There
    // is no BoxBlue.QXT, so the plain name comes back unchanged.
    EXPECT_EQ(ResolveTextureVariant(textures, u"Box.QXT", u"Blue"), qxString(u"Box.QXT"));
    EXPECT_EQ(ResolveTextureVariant(textures, u"Car.QXT", u"Red"), qxString(u"Car.QXT"));
    EXPECT_EQ(ResolveShininessTexture(textures, u"Box.QXT"), qxString(u"Box_S.QXT"));
    // Unlike a variant, a missing shininess texture gives an empty name, not the original one;
    // otherwise the diffuse texture would be taken for shininess.
    EXPECT_TRUE(ResolveShininessTexture(textures, u"Car.QXT").IsEmpty());
    // Shorter than an extension: the whole name is the base, never a cut before its start.
    EXPECT_EQ(ResolveTextureVariant(textures, u"Box", u"Red"), qxString(u"BoxRed.QXT"));
    EXPECT_TRUE(ResolveShininessTexture(textures, u"B").IsEmpty());
}

TEST(qxMeshInstance, SharesMeshesByExactKey)
{
    qxTestFolder folder;
    folder.Write("Models/Box.QXM", SampleMeshBytes(SampleBoxMesh(), 4));
    MountGameFolder();
    qxNullVideoDevice device;
    {
        qxMeshInstance a(&device, u"Models\\Box.QXM", u"");
        qxMeshInstance b(&device, u"Models\\Box.QXM", u"");
        qxMeshInstance red(&device, u"Models\\Box.QXM", u"Red");
        ASSERT_NE(a.GetMesh(), nullptr);
        EXPECT_EQ(a.GetMesh(), b.GetMesh());
        // Two instances hold this mesh; the red one has its own, although it comes from the same
        // file.
        EXPECT_EQ(a.GetMesh()->refCount, 2);
        EXPECT_NE(red.GetMesh(), a.GetMesh());
        EXPECT_EQ(red.GetMesh()->name, qxString(u"Models\\Box.QXMRed"));
        EXPECT_EQ(qxMesh::cache.Size(), 2u);
        // Each instance has its own nodes and helper points.
        a.nodes[0].hidden = 1;
        // Hiding a node in one instance must not hide it in another that shares the mesh.
        EXPECT_EQ(b.nodes[0].hidden, 0);
        EXPECT_EQ(a.helpers[0].name, qxString(u"Top"));
        EXPECT_EQ(a.box.halfExtents.x, 0.5f);
        std::vector<qxVector3> vertices;
        std::vector<int32_t> indices;
        a.BuildCollisionMesh(vertices, indices);
        EXPECT_EQ(vertices.size(), 8u);
    }
    // The three instances are gone, and the last user of each mesh took it out of the cache.
    EXPECT_EQ(qxMesh::cache.Size(), 0u);

    // Loaded again after the last instance went; a missing file gives an empty mesh that is not cached.
    qxLogCapture log;
    qxMeshInstance again(&device, u"Models\\Box.QXM", u"");
    EXPECT_EQ(again.GetMesh()->refCount, 1);
    EXPECT_EQ(again.GetMesh()->bufferSets.size(), 1u);
    qxMeshInstance missing(&device, u"Models\\None.QXM", u"");
    // Even for a missing file GetMesh gives a mesh object, so callers find empty lists and not a
    // null pointer.
    EXPECT_TRUE(missing.GetMesh()->data.nodes.empty());
    EXPECT_EQ(missing.box.halfExtents.x, -1e8f);
    // Only the box loaded again is counted.
    EXPECT_EQ(qxMesh::cache.Size(), 1u);
    EXPECT_EQ(log.Count("None.QXM"), 1); // the factory says it is not found
}

TEST(qxSoftSkinInstance, SharesBodiesApartFromMeshes)
{
    qxTestFolder folder;
    folder.Write("Pedestrians/Sample/Body.QXM", SampleMeshBytes(SampleBodyMesh(), 4));
    MountGameFolder();
    qxNullVideoDevice device;
    {
        qxSoftSkinInstance a(&device, u"Pedestrians\\Sample\\Body.QXM");
        qxSoftSkinInstance b(&device, u"Pedestrians\\Sample\\Body.QXM");
        // The same path as the two bodies, but it goes through the other cache. Sharing one would
        // hand a rigid instance vertices in the skinning form, or the reverse.
        qxMeshInstance rigid(&device, u"Pedestrians\\Sample\\Body.QXM", u"");
        EXPECT_EQ(a.GetMesh(), b.GetMesh());
        EXPECT_EQ(a.GetMesh()->refCount, 2);
        EXPECT_EQ(a.GetMesh()->skinBuffers.size(), 1u);
        EXPECT_EQ(rigid.GetMesh()->bufferSets.size(), 1u);
        EXPECT_EQ(qxSoftSkinMesh::cache.Size(), 1u);
        EXPECT_EQ(qxMesh::cache.Size(), 1u);
    }
    EXPECT_EQ(qxSoftSkinMesh::cache.Size(), 0u);
}

namespace
{
// Accepts whatever style, pass and fragment it is asked for, so the mask alone decides whether
// something is drawn.
class qxFakeShader : public qxShader
{
  public:
    int32_t FindStyleIndexById(uint32_t) override { return 0; }
    bool BeginPass(int32_t, int32_t) override { return true; }
    int32_t GetFragmentCount(int32_t, int32_t) override { return 1; }
    bool ApplyFragment(int32_t, int32_t, int32_t) override { return true; }
    uint32_t GetPassMask(uint32_t) const override { return mask; }
    uint32_t mask = 0;
};

// Hands out shaders that keep their parameters, and remembers which were asked for.
class qxShaderDevice : public qxNullVideoDevice
{
  public:
    qxShader* LoadShader(const qxString& name) override
    {
        loaded.push_back(name);
        // Ownership passes to the caller; the mesh's material keeps the shader.
        auto* shader = new qxFakeShader();
        // The mask is copied at load time, so changing the device's mask later does not reach
        // shaders already handed out.
        shader->mask = mask;
        return shader;
    }
    std::vector<qxString> loaded;
    uint32_t mask = 0b1010; // passes 1 and 3
};

// Looks only at the shader's own parameters, not at its parents', and gives null if the name is
// absent. The draw test relies on this to show that the world matrix belongs to the instance.
const qxShaderParam* FindParam(const qxShader* shader, const char* name)
{
    for (const qxShaderParam& param : shader->GetParams())
    {
        if (param.name == qxString(name))
            return &param;
    }
    return nullptr;
}
} // namespace

TEST(qxMesh, MaterialsBindTexturesAndBytes)
{
    qxTestFolder folder;
    folder.Write("BoxRed.QXT", std::vector<uint8_t>{1});
    folder.Write("Box_S.QXT", std::vector<uint8_t>{1});
    MountGameFolder();
    qxMeshData source = SampleBoxMesh();
    source.materials[0].params.push_back({u"Colour", 5, {}, {1, 2, 3, 4}});
    qxShaderDevice device;
    qxMesh mesh(&device, u"Box.QXMRed");
    qxMemoryStream stream(u"Box.QXM", SampleMeshBytes(source, 4));
    // The variant is passed separately from the mesh's name; it turns Box.QXT into BoxRed.QXT,
    // while the companion Box_S.QXT is the other texture found.
    ASSERT_TRUE(mesh.Load(stream, u"Red"));
    ASSERT_EQ(mesh.materials.size(), 1u);
    EXPECT_EQ(device.loaded, std::vector<qxString>{u"qxMesh.QXS"});
    // The material keeps the spelling from the file although the device was asked for another one.
    EXPECT_EQ(mesh.materials[0].name, qxString(u"QXMESH.QXS"));
    const qxShader* shader = mesh.materials[0].shader.get();
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(mesh.GetShader(0), shader);
    // A batch without a material asks for index -1 and gets no shader.
    EXPECT_EQ(mesh.GetShader(-1), nullptr);
    // The diffuse texture and its shininess companion: two handles, each bound to its parameter.
    ASSERT_EQ(mesh.materials[0].textures.size(), 2u);
    const qxShaderParam* diffuse = FindParam(shader, "Tex0");
    const qxShaderParam* shininess = FindParam(shader, "ShininessTex");
    ASSERT_TRUE(diffuse != nullptr && shininess != nullptr);
    // The parameter holds a bare pointer, so the handle in the material must live as long as the
    // shader may use it.
    EXPECT_EQ(diffuse->value.pointer, mesh.materials[0].textures[0].get());
    EXPECT_EQ(shininess->value.pointer, mesh.materials[0].textures[1].get());
    const qxShaderParam* colour = FindParam(shader, "Colour");
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(colour->kind, 5);
    EXPECT_EQ(colour->flags & qxParamTypeMask, 4u);
    // The raw bytes arrive in file order: the fourth of 1, 2, 3, 4 is 4.
    EXPECT_EQ(static_cast<const uint8_t*>(colour->value.pointer)[3], 4);
}

TEST(qxMesh, SoftSkinsSwapTheSkinningShader)
{
    qxTestFolder folder;
    folder.Write("Body.QXM", SampleMeshBytes(SampleBodyMesh(), 4));
    MountGameFolder();
    qxShaderDevice device;
    qxSoftSkinInstance soft(&device, u"Body.QXM");
    qxMeshInstance rigid(&device, u"Body.QXM", u"");
    // The order follows the two constructors: the soft instance asks for the swapped shader, the
    // rigid one for the name in the file. The soft material still keeps its original name.
    EXPECT_EQ(device.loaded, (std::vector<qxString>{u"qxSoftSkin.QXS", u"QXSKIN.QXS"}));
    EXPECT_EQ(soft.GetMesh()->materials[0].name, qxString(u"QXSKIN.QXS"));
}

TEST(qxMeshInstance, DrawsInThePassesOfItsMask)
{
    qxTestFolder folder;
    folder.Write("Box.QXM", SampleMeshBytes(SampleBoxMesh(), 4));
    MountGameFolder();
    qxShaderDevice device;
    qxMatrix world;
    world.Translate({0, 0, 7});
    const qxShader* shader = nullptr;
    {
        qxMeshInstance box(&device, u"Box.QXM", u"");
        shader = box.GetMesh()->GetShader(0);
        // Shares the mesh, and so the shader, with the first instance; the shader's parent
        // therefore shows which of the two drew last.
        qxMeshInstance other(&device, u"Box.QXM", u"");
        EXPECT_EQ(box.GetPassMask(0), 0b1010);
        box.Render(world, 0, 0); // not in the mask: nothing bound or drawn
        EXPECT_EQ(device.GetStats().drawCalls, 0);
        EXPECT_EQ(shader->GetParent(), nullptr);
        // Only the low five bits of the pass choose the mask bit: 33 - 32 = 1, and bit 1 of 0b1010
        // is set.
        box.Render(world, 33, 0); // pass 33 is bit 1
        EXPECT_EQ(device.GetStats().drawCalls, 1);
        EXPECT_EQ(shader->GetParent(), &box);
        // "World" is the transposed node x world, kept by the instance after the draw.
        EXPECT_EQ(FindParam(shader, "World"), nullptr); // it is the instance's, found through the parent chain
        const qxShaderParam& own = box.GetParams()[0];
        EXPECT_EQ(own.name, qxString(u"World"));
        const auto* m = static_cast<const qxMatrix*>(own.value.pointer);
        ASSERT_NE(m, nullptr);
        // World moves by 7 along z, which stands in m[3][2]; transposing brings it to m[2][3].
        EXPECT_EQ(m->m[2][3], 7.0f);
        // Hidden nodes draw nothing; the mask still says where the shaders draw.
        box.nodes[0].hidden = 1;
        // Pass 3 is in the mask, so only the hidden node can keep the count at 1.
        box.Render(world, 3, 0);
        EXPECT_EQ(device.GetStats().drawCalls, 1);
        EXPECT_EQ(box.GetPassMask(0), 0b1010);
        // A posed draw uses the first matrix as the world.
        other.RenderPosed(&world, 1, 3, 0);
        EXPECT_EQ(device.GetStats().drawCalls, 2);
        EXPECT_EQ(shader->GetParent(), &other);
    }
    EXPECT_EQ(qxMesh::cache.Size(), 0u);
}

TEST(qxSoftSkinInstance, SkinsAndDrawsWithIdentityWorld)
{
    qxTestFolder folder;
    folder.Write("Body.QXM", SampleMeshBytes(SampleBodyMesh(), 4));
    MountGameFolder();
    qxShaderDevice device;
    qxSoftSkinInstance body(&device, u"Body.QXM");
    EXPECT_TRUE(body.SkinsOnCPU());
    EXPECT_EQ(body.GetPassMask(5), 0b1010);
    qxMatrix bones[2];
    bones[1].Translate({0, 0, 4});
    // Pass 2 is bit 2, which 0b1010 leaves clear.
    body.RenderPosed(bones, 2, 2, 0); // not in the mask: not even skinned
    const qxVertexBuffer* output = body.GetMesh()->skinBuffers[0].streams[0].output->vertices.get();
    EXPECT_EQ(device.GetStats().drawCalls, 0);
    body.RenderPosed(bones, 2, 1, 7);
    EXPECT_EQ(device.GetStats().drawCalls, 1);
    const auto* identity = static_cast<const qxMatrix*>(body.GetParams()[0].value.pointer);
    ASSERT_NE(identity, nullptr);
    // The bones have already placed the skinned vertices, so a world matrix other than identity
    // would move them a second time.
    EXPECT_EQ(identity->m[3][2], 0.0f);
    // Vertex 30 belongs to the upper block, bone 1.
    auto* vertices = static_cast<qxSkinnedVertex*>(const_cast<qxVertexBuffer*>(output)->Lock({0, 48}, qxLockRead));
    ASSERT_NE(vertices, nullptr);
    // Bone 1 moves by 4 along z, and the difference from the vertex as read shows just that
    // movement.
    EXPECT_EQ(vertices[30].position.z - body.GetMesh()->data.bufferSets[0].streams[0].skinned[30].position.z, 4.0f);
    const_cast<qxVertexBuffer*>(output)->Unlock();
    // One world matrix for a body of two bones: bone 1 uses the last matrix there is.
    qxMatrix world;
    world.Translate({1, 0, 0});
    // Bone 1 has no matrix of its own here, so without the fallback to the last one the lookup
    // would run past the single matrix.
    body.Render(world, 3, 0);
    EXPECT_EQ(device.GetStats().drawCalls, 2);
}

TEST(qxSkeleton, PosesARealMeshInstanceDraw)
{
    qxTestFolder folder;
    folder.Write("Body.QXM", SampleMeshBytes(SampleBodyMesh(), 4));
    folder.Write("Body.QXSK", SampleSkeletonBytes(SampleBodyBones(), 4));
    folder.Write("Wave.QXA", SampleAnimationBytes(SampleBodyAnimationBones(), SampleBodyAnimation(1), false));
    MountGameFolder();
    qxShaderDevice device;
    qxMeshInstance body(&device, u"Body.QXM", u"");
    // The skeleton is given the instance it poses and draws through it, so the instance's shader
    // and pass mask apply to its draws.
    qxSkeleton skeleton(u"Body.QXSK", &body);
    const qxAnimation wave(u"Wave.QXA", true);
    skeleton.AddAnimation(&wave);
    skeleton.PlayAnimation(&wave, 0.0f, -1, 0.0f, 1.0f);
    // Updating comes before rendering: it moves the animation on to the pose that the checks below
    // read.
    skeleton.Update(0.5f);
    qxMatrix world;
    world.Translate({0, 0, 7});
    skeleton.Render(world, 2, 0); // not a pass of the skinning shader
    EXPECT_EQ(device.GetStats().drawCalls, 0);
    skeleton.Render(world, 3, 0);
    EXPECT_EQ(device.GetStats().drawCalls, 1);
    // The body's shader reaches every bone's matrix x world, transposed, through the instance it draws for.
    auto* const shader = const_cast<qxShader*>(body.GetMesh()->GetShader(0));
    ASSERT_EQ(shader->GetParent(), &body);
    const qxBone* const chest = skeleton.FindBone(u"Chest");
    ASSERT_NE(chest, nullptr);
    // The bone's matrix index picks both the posed matrix here and the WorldArray entry in the
    // shader, so the two must use the same numbering.
    const qxMatrix& posed = skeleton.GetBoneMatrices()[static_cast<size_t>(chest->matrixIndex)];
    EXPECT_NE(posed.m[0][1], 0.0f); // half-way into the bend
    const qxShaderParam* const param =
        shader->FindParamInChain(RegisterShaderParamName(FormatString("WorldArray[%d]", chest->matrixIndex)));
    // The name is found by climbing from the shader to its parent, the instance, which the draw
    // has just set.
    ASSERT_NE(param, nullptr);
    const auto* const handed = static_cast<const qxMatrix*>(param->value.pointer);
    ASSERT_NE(handed, nullptr);
    // The bone's matrix comes first and the world second, then the product is transposed. Swapping
    // the factors would apply the world's move of 7 before the bend.
    const qxMatrix expected = (posed * world).Transposed();
    for (int32_t r = 0; r < 4; ++r)
        for (int32_t c = 0; c < 4; ++c)
            EXPECT_FLOAT_EQ(handed->m[r][c], expected.m[r][c]) << r << c;
}

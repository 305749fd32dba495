// The .QXM reader in both readings: versions, the soft-skin differences, and every damaged-file check; the
// checked reads of vectors it is built from.
#include "base/qxMemoryStream.h"
#include "base/tests/qxLogCapture.h"
#include "render/qxCheckedReader.h"
#include "render/qxMeshReader.h"
#include "tools/SampleModels.h"
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace
{
using Mode = qxMeshReader::Mode;

// Builds sample meshes in memory, writes them out as file bytes for a chosen version, and reads
// those back through a memory stream, so a test can change one field or byte and see what the
// reader makes of it. The stream's name matters: the reader puts it in its messages, and the tests
// count messages by that text. Good files are compared with their source mesh, while refused ones
// must leave the output mesh empty. The last test leaves meshes aside and compares the checked
// reader with plain float reads of the same bytes.
bool ReadBytes(const std::vector<uint8_t>& bytes, Mode mode, qxMeshData& out)
{
    qxMemoryStream stream(u"Models\\Test.QXM", bytes);
    return qxMeshReader::Read(stream, mode, out);
}

// The box with a second group (placed by a turned, moved node), a second buffer set and a helper point.
qxMeshData TwoGroupMesh()
{
    qxMeshData mesh = SampleBoxMesh();
    mesh.bufferSets.push_back(mesh.bufferSets[0]);
    qxMeshGroupData group = mesh.groups[0];
    // Three different half extents make a swap of axes visible; a cube would look the same after
    // the quarter turn.
    group.box = {{1, 0, 0}, {1, 2, 3}};
    group.batches[0].bufferSet = 1;
    // -1 stands for no material and must be accepted, while -2 is refused as damage further down.
    group.batches[0].material = -1;
    mesh.groups.push_back(group);
    qxMeshNode node = mesh.nodes[0];
    node.name = u"Turned";
    node.group = 1;
    node.position = {10, 0, 0};
    node.rotation = {0.0f, 0.70710677f, 0.0f, 0.70710677f}; // a quarter turn about y
    mesh.nodes.push_back(node);
    return mesh;
}

void ExpectVertexNear(const qxVector3& a, const qxVector3& b)
{
    // The quarter turn's quaternion is rounded to float, so turned boxes come out only nearly
    // exact.
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}
} // namespace

TEST(qxMeshReader, VersionsSelectGroupFields)
{
    const qxMeshData source = TwoGroupMesh();
    // The list goes below and above the layouts told apart here: -1 must read like the old files
    // without group boxes, and 7 like version 4.
    for (const int32_t version : {-1, 2, 3, 4, 7})
    {
        qxLogCapture log;
        qxMeshData mesh;
        ASSERT_TRUE(ReadBytes(SampleMeshBytes(source, version), Mode::Mesh, mesh)) << version;
        // The count is exact: two messages for this mesh of two groups below version 3, and
        // silence from version 3 on.
        EXPECT_EQ(log.Count("Please re-export Models\\Test.QXM"), version < 3 ? 2 : 0) << version;
        ASSERT_EQ(mesh.bufferSets.size(), 2u);
        // The second buffer set is a copy of the first, so both are compared with source set 0. A
        // reader that lost its place after the first set would fail here.
        EXPECT_EQ(mesh.bufferSets[1].streams[0].bytes, source.bufferSets[0].streams[0].bytes);
        EXPECT_EQ(mesh.bufferSets[1].indices, source.bufferSets[0].indices);
        EXPECT_EQ(mesh.bufferSets[0].elements, source.bufferSets[0].elements);
        ASSERT_EQ(mesh.materials.size(), 1u);
        EXPECT_EQ(mesh.materials[0].params[0].textureFile, qxString(u"Box.QXT"));
        ASSERT_EQ(mesh.groups.size(), 2u);
        EXPECT_EQ(mesh.groups[1].batches[0].material, -1);
        ASSERT_EQ(mesh.nodes.size(), 2u);
        EXPECT_EQ(mesh.nodes[1].hidden, 0);
        EXPECT_EQ(mesh.nodes[1].inheritsWorld, 1);
        ASSERT_EQ(mesh.helpers.size(), 1u);
        ExpectVertexNear(mesh.helpers[0].second, {0, 1, 0});
        if (version >= 4)
        {
            // The node turns the group's box a quarter about y and moves it: x and z extents swap.
            ExpectVertexNear(mesh.nodes[1].box.centre, {10, 0, -1});
            // Worked through: the group's centre {1, 0, 0} turns to {0, 0, -1}, and the node's
            // position {10, 0, 0} makes it {10, 0, -1}. The half extents {1, 2, 3} become {3, 2,
            // 1}, still positive although the turn flips a sign.
            ExpectVertexNear(mesh.nodes[1].box.halfExtents, {3, 2, 1});
        }
        else
        {
            // Version 3 lands here too, without a message. With no group box the extents are zero,
            // and the node's box shrinks to a point at the node's own position.
            ExpectVertexNear(mesh.groups[1].box.halfExtents, {0, 0, 0});
            ExpectVertexNear(mesh.nodes[1].box.centre, {10, 0, 0});
        }
    }
}

TEST(qxMeshReader, RawParametersAndHeaders)
{
    qxMeshData source = SampleBoxMesh();
    // Behind the sample material's own parameters.
    const size_t first = source.materials[0].params.size();
    source.materials[0].params.push_back({u"Colour", 5, {}, {1, 2, 3, 4}});
    // A parameter with no bytes must still be read as an entry, or those behind it would move up
    // by one.
    source.materials[0].params.push_back({u"Empty", 5, {}, {}});
    qxMeshData mesh;
    ASSERT_TRUE(ReadBytes(SampleMeshBytes(source, 4), Mode::Mesh, mesh));
    ASSERT_EQ(mesh.materials[0].params.size(), first + 2);
    EXPECT_EQ(mesh.materials[0].params[first].data, (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_TRUE(mesh.materials[0].params[first + 1].data.empty());

    std::vector<uint8_t> bytes = SampleMeshBytes(source, 4);
    qxLogCapture log;
    // Changing this byte gives a different message from a wrong first byte. It stays changed for
    // the next read, which shows that the first byte is judged before it.
    bytes[7] = 4;
    EXPECT_FALSE(ReadBytes(bytes, Mode::Mesh, mesh));
    EXPECT_EQ(log.Count("Models\\Test.QXM is not a mesh"), 1);
    bytes[0] = 'X';
    EXPECT_FALSE(ReadBytes(bytes, Mode::SoftSkin, mesh));
    // Nine bytes that start well but stop too early count as an invalid file, the second message
    // of that kind after the 'X'.
    EXPECT_FALSE(ReadBytes({'Q', 'X', '2', 0, 0, 0, 0, 3, 0}, Mode::Mesh, mesh));
    EXPECT_EQ(log.Count("Models\\Test.QXM is not a valid mesh"), 2);
    // The same mesh object was filled by the successful read at the top of this test, so this also
    // proves that a failed read clears old contents.
    EXPECT_TRUE(mesh.nodes.empty() && mesh.bufferSets.empty() && mesh.materials.empty());
}

TEST(qxMeshReader, SoftSkinReading)
{
    qxMeshData body = SampleBodyMesh();
    // Vertex 3's bone, the fourth float of its record, stored as 2.9: truncation gives bone 2.
    const float bone = 2.9f;
    // With 36 bytes to a record, vertex 3 starts at byte 108 and its bone lies at byte 120.
    std::memcpy(body.bufferSets[0].streams[0].bytes.data() + 3 * 36 + 12, &bone, 4);
    qxMeshData mesh;
    ASSERT_TRUE(ReadBytes(SampleMeshBytes(body, 4), Mode::SoftSkin, mesh));
    const std::vector<qxSkinVertex>& skinned = mesh.bufferSets[0].streams[0].skinned;
    ASSERT_EQ(skinned.size(), 48u);
    EXPECT_TRUE(mesh.bufferSets[0].elements.empty());
    // Rounding to the nearest would give 3 here.
    EXPECT_EQ(skinned[3].bone, 2);
    EXPECT_EQ(skinned[30].bone, 1);
    ExpectVertexNear(skinned[0].normal, {1, 0, 0});
    ExpectVertexNear(skinned[0].position, {0.25f, 0.0f, -0.25f});
    // The mesh reading keeps the same records as raw vertex bytes.
    ASSERT_TRUE(ReadBytes(SampleMeshBytes(body, 4), Mode::Mesh, mesh));
    // The same file passes both readings; only the form in which the vertices are kept differs,
    // here 48 records of 36 bytes, 1728 in all.
    EXPECT_EQ(mesh.bufferSets[0].streams[0].bytes.size(), 48u * 36u);

    // Version 0 keeps batches in the nodes (one group per node); version 1 has no trailing node word.
    body.nodes.push_back(body.nodes[0]);
    for (const int32_t version : {0, 1})
    {
        qxLogCapture log;
        ASSERT_TRUE(ReadBytes(SampleMeshBytes(body, version, true), Mode::SoftSkin, mesh)) << version;
        // Version 1 expects three messages for this mesh of two nodes and one group, version 0 a
        // single one.
        EXPECT_EQ(log.Count("Please re-export"), version == 0 ? 1 : 2 + 1) << version;
        ASSERT_EQ(mesh.nodes.size(), 2u);
        EXPECT_EQ(mesh.groups.size(), version == 0 ? 2u : 1u);
        EXPECT_EQ(mesh.nodes[1].group, version == 0 ? 1 : 0);
        EXPECT_EQ(mesh.groups.back().batches.size(), 1u);
    }
}

// Each case damages one field of a good file; the reader must refuse it whole, with a message.
TEST(qxMeshReader, DamagedFilesGiveEmptyMeshes)
{
    const struct
    {
        const char* what;
        Mode mode;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*damage)(qxMeshData&);
    } cases[] = {
        {"buffer set index", Mode::Mesh, [](qxMeshData& m) { m.groups[0].batches[0].bufferSet = 1; }},
        {"negative buffer set", Mode::Mesh, [](qxMeshData& m) { m.groups[0].batches[0].bufferSet = -1; }},
        {"material index", Mode::Mesh, [](qxMeshData& m) { m.groups[0].batches[0].material = 1; }},
        {"material below -1", Mode::Mesh, [](qxMeshData& m) { m.groups[0].batches[0].material = -2; }},
        {"vertex range", Mode::Mesh,
         [](qxMeshData& m) {
             // First vertex 1 and count 48 would end at 49, one past the body's 48 vertices.
             // Either number would be fine by itself, so the check has to be on their sum.
             m.groups[0].batches[0].vertices = {1, 48};
         }},
        {"index range", Mode::Mesh,
         [](qxMeshData& m) {
             // 70 + 3 ends at index 73, past the end of the index list although the range starts
             // inside it.
             m.groups[0].batches[0].indices = {70, 3};
         }},
        {"negative count", Mode::Mesh,
         [](qxMeshData& m) {
             // A negative count gives an end of 3 - 1 = 2, which looks in range, so the sign has
             // to be checked apart from the sum.
             m.groups[0].batches[0].indices = {3, -1};
         }},
        {"node group", Mode::Mesh, [](qxMeshData& m) { m.nodes[0].group = 1; }},
        {"index value", Mode::Mesh, [](qxMeshData& m) { m.bufferSets[0].indices[5] = 48; }},
        {"element past stride", Mode::Mesh, [](qxMeshData& m) { m.bufferSets[0].elements[3].offset = 32; }},
        {"element stream", Mode::Mesh, [](qxMeshData& m) { m.bufferSets[0].elements[0].stream = 1; }},
        {"element type", Mode::Mesh, [](qxMeshData& m) { m.bufferSets[0].elements[0].type = 17; }},
        {"zero stride", Mode::Mesh, [](qxMeshData& m) { m.bufferSets[0].streams[0].stride = 0; }},
        {"skin stride", Mode::SoftSkin,
         [](qxMeshData& m) {
             m.bufferSets[0].streams[0].stride = 32;
             // The bytes shrink along with the stride, so the file stays consistent in length and
             // the stride is the only thing wrong with it.
             m.bufferSets[0].streams[0].bytes.resize(48 * 32);
         }},
        {"skinned bone", Mode::SoftSkin,
         [](qxMeshData& m) {
             // 3e9 is above the largest int32_t, 2147483647, and converting such a float to an
             // integer is undefined in C++. The range must therefore be checked before the
             // conversion.
             const float huge = 3e9f;
             std::memcpy(m.bufferSets[0].streams[0].bytes.data() + 12, &huge, 4);
         }},
        {"skinned vertex count", Mode::SoftSkin,
         [](qxMeshData& m) {
             m.bufferSets[0].vertexCount = qxMeshReader::kMaxSkinVertices + 1;
             // The vertex bytes grow to match the count, so the refusal comes from the limit and
             // not from data running out.
             m.bufferSets[0].streams[0].bytes.resize(36 * (qxMeshReader::kMaxSkinVertices + 1));
         }},
    };
    for (const auto& c : cases)
    {
        // A fresh sample for each case keeps one case's damage out of the next.
        qxMeshData source = SampleBodyMesh();
        c.damage(source);
        qxLogCapture log;
        qxMeshData mesh;
        EXPECT_FALSE(ReadBytes(SampleMeshBytes(source, 4), c.mode, mesh)) << c.what;
        EXPECT_EQ(log.Count("Models\\Test.QXM is a damaged mesh"), 1) << c.what;
        EXPECT_TRUE(mesh.bufferSets.empty() && mesh.groups.empty() && mesh.nodes.empty()) << c.what;
    }
}

TEST(qxMeshReader, EveryTruncationIsRefused)
{
    const std::vector<uint8_t> bytes = SampleMeshBytes(TwoGroupMesh(), 4);
    qxLogCapture log(0);
    // The full length is left out, since that file is good.
    for (size_t size = 0; size < bytes.size(); ++size)
    {
        // Copying the prefix gives it an allocation of its own, so a read past the cut leaves the
        // buffer instead of quietly finding the rest of the file.
        const std::vector<uint8_t> prefix(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
        for (const Mode mode : {Mode::Mesh, Mode::SoftSkin})
        {
            qxMeshData mesh;
            EXPECT_FALSE(ReadBytes(prefix, mode, mesh)) << size;
        }
    }
}

TEST(qxMeshReader, CountsLargerThanTheFileAllocateNothing)
{
    // A buffer-set count of two billion in a 40-byte file.
    std::vector<uint8_t> bytes = SampleMeshBytes(qxMeshData(), 4);
    const int32_t huge = 0x7fffffff;
    // 20 bytes before the end of the 40-byte file is byte 20, where the buffer-set count stands.
    std::memcpy(bytes.data() + bytes.size() - 20, &huge, 4);
    qxLogCapture log;
    qxMeshData mesh;
    EXPECT_FALSE(ReadBytes(bytes, Mode::Mesh, mesh));
    EXPECT_EQ(log.Count("damaged mesh"), 1);
}

TEST(qxCheckedReader, VectorsQuaternionsAndBoxesReadAsTheirFloatsWhetherWholeOrCutShort)
{
    // Six floats whose bytes differ in every position, so a value put together from the wrong bytes shows.
    const float values[6] = {1.5f, -2.25f, 3.0e7f, -0.125f, 6.0f, 1.0e-3f};
    std::vector<uint8_t> bytes;
    for (const float value : values)
    {
        uint32_t bits = 0;
        std::memcpy(&bits, &value, 4);
        // Lowest byte first, whatever the machine's own order: 1.5f is 0x3FC00000 and becomes 00
        // 00 C0 3F.
        for (int32_t k = 0; k < 4; ++k)
            bytes.push_back(static_cast<uint8_t>(bits >> (8 * k)));
    }
    // What reading the floats one by one gives from the first `size` bytes: a partly read float keeps the
    // bytes it got and zeros for the rest.
    const auto oneByOne = [&bytes](size_t size, int32_t count) {
        std::vector<float> expected;
        qxMemoryStream stream(u"Floats", std::vector<uint8_t>(bytes.begin(), bytes.begin() + size));
        for (int32_t i = 0; i < count; ++i)
            expected.push_back(stream.ReadFloat());
        // The failure flag is returned with the values, because a short read must match the plain
        // stream in both.
        return std::pair{expected, stream.Failed()};
    };
    // Sizes 0 to 24 inclusive cover cuts inside a float, cuts between floats, and the whole data.
    for (size_t size = 0; size <= bytes.size(); ++size)
    {
        for (const int32_t count : {3, 4, 6})
        {
            qxMemoryStream stream(u"Floats", std::vector<uint8_t>(bytes.begin(), bytes.begin() + size));
            qxCheckedReader in(stream);
            std::vector<float> read;
            if (count == 3)
            {
                const qxVector3 v = in.ReadVector3();
                read = {v.x, v.y, v.z};
            }
            else if (count == 4)
            {
                const qxQuaternion q = in.ReadQuaternion();
                read = {q.x, q.y, q.z, q.w};
            }
            else
            {
                const qxBox box = in.ReadBox();
                read = {box.centre.x,      box.centre.y,      box.centre.z,
                        box.halfExtents.x, box.halfExtents.y, box.halfExtents.z};
            }
            const auto [expected, failed] = oneByOne(size, count);
            // Exact comparison works even for cut floats: the missing bytes include the top one,
            // so the value is zero or tiny and cannot be a NaN, which would not equal itself.
            EXPECT_EQ(read, expected) << size << " bytes, " << count << " floats";
            EXPECT_EQ(in.Failed(), failed) << size << " bytes, " << count << " floats";
            // The position stops at whichever comes first, the data's end or the value's: three
            // floats from 10 bytes end at 10, and from 20 bytes at 12.
            EXPECT_EQ(stream.Tell(), static_cast<int32_t>(std::min<size_t>(size, 4u * count))) << size;
        }
    }
}

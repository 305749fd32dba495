// The .QXM loader: header, buffer sets, materials, groups with their batches, nodes, helper points.
#include "render/qxMeshReader.h"
#include "base/qxLog.h"
#include "render/qxCheckedReader.h"
#include <cmath>

namespace
{
constexpr int32_t kMeshKind = 3;
constexpr int32_t kElementBytes = 8;
constexpr int32_t kSkinRecordBytes = 36;
// Smallest on-disk sizes, so that counts are checked against what remains before anything is allocated.
constexpr int32_t kMinStreamBytes = 5;
constexpr int32_t kMinParamBytes = 12;
// A material has at least its name and its parameter count, four bytes each when the name is
// empty.
constexpr int32_t kMinMaterialBytes = 8;
// Only the batch count is certain to be there; the box and the string before it depend on the
// version.
constexpr int32_t kMinGroupBytes = 4;
// Six 32-bit integers, the fields that ReadBatches takes one by one.
constexpr int32_t kBatchBytes = 24;
// Two empty strings (8), two vectors (24), a quaternion (16), one skipped integer (4) and the
// group index (4) make 56. The trailing word is left out because some versions lack it.
constexpr int32_t kMinNodeBytes = 56;
constexpr int32_t kMinHelperBytes = 28;
// Four counts of four bytes: elements, vertices, streams and indices, all of them zero in the
// smallest set.
constexpr int32_t kMinBufferSetBytes = 16;

// Parses one file front to back. The methods share the reader's position and the version, so each
// must consume exactly its own record or everything after it is misread. Results go straight into
// the caller's data, which stays half filled when a step returns false; qxMeshReader::Read clears
// it then.
class Loader
{
  public:
    Loader(qxStream& stream, qxMeshReader::Mode mode, qxMeshData& out)
        : m_stream(stream), m_in(stream), m_name(stream.GetName()), m_soft(mode == qxMeshReader::Mode::SoftSkin),
          m_out(out)
    {
    }

    bool Load();

  private:
    bool ReadBufferSet(qxMeshBufferData& set);
    bool ReadMaterial(qxMeshMaterialData& material);
    bool ReadBatches(std::vector<qxMeshBatchData>& batches);
    bool ReadNode(qxMeshNode& node, bool trailingWord);
    bool ReadGroupsAndNodes();
    bool ReadNodesWithBatches();
    bool ReadHelpers();
    // A record that does not hold together: one message, and the caller drops everything read so far.
    bool Damaged(const char* what)
    {
        LogWarning("%s is a damaged mesh (%s)", m_name, qxString(what));
        return false;
    }

    qxStream& m_stream;
    qxCheckedReader m_in;
    const qxString m_name;
    const bool m_soft;
    int32_t m_version = 0;
    qxMeshData& m_out;
};

bool Loader::Load()
{
    if (m_stream.GetSize() <= 9)
    {
        LogWarning("%s is not a valid mesh", m_name);
        return false;
    }
    // Zeroed first, so the comparison never sees indeterminate bytes if the read comes up short.
    char magic[3] = {};
    m_in.ReadFully(magic, 3);
    if (magic[0] != 'Q' || magic[1] != 'X' || magic[2] != '2')
    {
        LogWarning("%s is not a valid mesh", m_name);
        return false;
    }
    // Read only to move past it, like the integer and the string after the version.
    m_in.ReadInt();
    const int32_t kind = m_in.ReadInt();
    if (kind != kMeshKind)
    {
        LogWarning("%s is not a mesh", m_name);
        return false;
    }
    // Decides which optional fields the groups and nodes carry, so it must be known before either
    // is read.
    m_version = m_in.ReadInt();
    m_in.ReadInt();
    m_in.ReadString();

    // Buffer sets and materials have to be complete before any batch is read, since ReadBatches
    // checks its indices against both arrays.
    const int32_t setCount = m_in.ReadCount(kMinBufferSetBytes);
    m_out.bufferSets.resize(static_cast<size_t>(setCount));
    for (qxMeshBufferData& set : m_out.bufferSets)
    {
        if (!ReadBufferSet(set))
            return false;
    }
    const int32_t materialCount = m_in.ReadCount(kMinMaterialBytes);
    m_out.materials.resize(static_cast<size_t>(materialCount));
    for (qxMeshMaterialData& material : m_out.materials)
    {
        if (!ReadMaterial(material))
            return false;
    }
    // Only version 0 in the soft-skin reading keeps batches inside the nodes; the mesh reading of
    // version 0 takes the other branch.
    if (m_soft && m_version == 0)
    {
        LogPrint("Please re-export %s", m_name);
        if (!ReadNodesWithBatches())
            return false;
    }
    else if (!ReadGroupsAndNodes())
        return false;
    return ReadHelpers();
}

bool Loader::ReadBufferSet(qxMeshBufferData& set)
{
    const char* const damage = ReadMeshBufferSet(m_in, m_soft, set);
    return damage == nullptr || Damaged(damage);
}

bool Loader::ReadMaterial(qxMeshMaterialData& material)
{
    const char* const damage = ReadMeshMaterial(m_in, material);
    return damage == nullptr || Damaged(damage);
}

bool Loader::ReadBatches(std::vector<qxMeshBatchData>& batches)
{
    const int32_t batchCount = m_in.ReadCount(kBatchBytes);
    batches.resize(static_cast<size_t>(batchCount));
    for (qxMeshBatchData& batch : batches)
    {
        batch.bufferSet = m_in.ReadInt();
        batch.material = m_in.ReadInt();
        batch.vertices.first = m_in.ReadInt();
        batch.vertices.count = m_in.ReadInt();
        batch.indices.first = m_in.ReadInt();
        batch.indices.count = m_in.ReadInt();
        // Material -1 is allowed and means none, but a buffer set is required: with two sets only
        // 0 and 1 pass.
        if (batch.bufferSet < 0 || batch.bufferSet >= static_cast<int32_t>(m_out.bufferSets.size()) ||
            batch.material < -1 || batch.material >= static_cast<int32_t>(m_out.materials.size()))
            return Damaged("batch");
        const qxMeshBufferData& set = m_out.bufferSets[static_cast<size_t>(batch.bufferSet)];
        const auto inside = [](qxRange range, int64_t size) {
            // The sum is widened to 64 bits because first 2147483647 plus count 1 would overflow
            // 32. With 100 vertices, first 90 and count 10 end at 100 and pass, while count 11
            // fails.
            return range.first >= 0 && range.count >= 0 && static_cast<int64_t>(range.first) + range.count <= size;
        };
        if (!inside(batch.vertices, set.vertexCount) ||
            !inside(batch.indices, static_cast<int64_t>(set.indices.size())))
            return Damaged("batch range");
    }
    // Catches a read failure that the range checks let through, including one in the count when
    // the loop never ran.
    return !m_in.Failed() || Damaged("batches");
}

bool Loader::ReadNode(qxMeshNode& node, bool trailingWord)
{
    node.name = m_in.ReadString();
    node.position = m_in.ReadVector3();
    node.rotation = m_in.ReadQuaternion();
    node.extra = m_in.ReadVector3();
    m_in.ReadInt();
    node.secondName = m_in.ReadString();
    // Version 0 soft-skin nodes store no group index; ReadNodesWithBatches assigns it afterwards.
    if (!m_soft || m_version != 0)
        node.group = m_in.ReadInt();
    if (trailingWord)
        m_in.ReadInt();
    return !m_in.Failed() || Damaged("node");
}

bool Loader::ReadGroupsAndNodes()
{
    const int32_t groupCount = m_in.ReadCount(kMinGroupBytes);
    m_out.groups.resize(static_cast<size_t>(groupCount));
    for (qxMeshGroupData& group : m_out.groups)
    {
        // The box comes before the string, and each has its own starting version: version 4 has
        // both, version 3 only the string, version 2 neither.
        if (m_version >= 4)
            group.box = m_in.ReadBox();
        if (m_version >= 3)
            m_in.ReadString();
        else
            LogPrint("Please re-export %s", m_name);
        if (!ReadBatches(group.batches))
            return false;
    }
    const int32_t nodeCount = m_in.ReadCount(kMinNodeBytes);
    m_out.nodes.resize(static_cast<size_t>(nodeCount));
    for (qxMeshNode& node : m_out.nodes)
    {
        // The mesh reading has the extra word in each version. In the soft-skin reading it starts
        // at version 2, so a version 1 node ends with its group index.
        const bool trailingWord = !m_soft || m_version >= 2;
        if (!trailingWord)
            LogPrint("Please re-export %s", m_name);
        if (!ReadNode(node, trailingWord))
            return false;
        // Has to come before the box is computed, which uses this index on the groups array.
        if (node.group < 0 || node.group >= groupCount)
            return Damaged("node group");
        const qxMatrix placement(node.rotation, node.position);
        node.box = TransformBox(m_out.groups[static_cast<size_t>(node.group)].box, placement);
    }
    return true;
}

bool Loader::ReadNodesWithBatches()
{
    // These nodes lack the four-byte group index, so the smallest size drops from 56 to 52.
    const int32_t nodeCount = m_in.ReadCount(kMinNodeBytes - 4);
    m_out.nodes.resize(static_cast<size_t>(nodeCount));
    // Node i owns group i, so both arrays have the same length. No boxes are read in this layout,
    // and those of groups and nodes keep their defaults.
    m_out.groups.resize(static_cast<size_t>(nodeCount));
    for (int32_t i = 0; i < nodeCount; ++i)
    {
        qxMeshNode& node = m_out.nodes[static_cast<size_t>(i)];
        if (!ReadNode(node, false) || !ReadBatches(m_out.groups[static_cast<size_t>(i)].batches))
            return false;
        node.group = i;
    }
    return true;
}

bool Loader::ReadHelpers()
{
    // Two vectors take 24 bytes and an empty name 4, giving 28.
    const int32_t helperCount = m_in.ReadCount(kMinHelperBytes);
    m_out.helpers.resize(static_cast<size_t>(helperCount));
    for (qxHelperPoint& helper : m_out.helpers)
    {
        helper.name = m_in.ReadString();
        helper.position = m_in.ReadVector3();
        helper.second = m_in.ReadVector3();
    }
    return !m_in.Failed() || Damaged("helper points");
}
} // namespace

int32_t VertexElementSize(uint8_t type)
{
    static constexpr int32_t kSizes[17] = {4, 8, 12, 16, 4, 4, 4, 8, 4, 4, 8, 4, 8, 4, 4, 4, 8};
    // Types 17 and up give 0, which ReadMeshBufferSet treats as damage instead of indexing past
    // the table.
    return type < 17 ? kSizes[type] : 0;
}

qxVertexElement ReadVertexElement(qxCheckedReader& in)
{
    uint8_t bytes[kElementBytes] = {};
    in.ReadFully(bytes, kElementBytes);
    qxVertexElement element;
    // Low byte first, whatever the machine's own byte order: bytes 10 and 1 give 10 + 256 = 266.
    element.stream = static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
    element.offset = static_cast<uint16_t>(bytes[2] | bytes[3] << 8);
    element.type = bytes[4];
    element.method = bytes[5];
    element.usage = bytes[6];
    element.usageIndex = bytes[7];
    return element;
}

namespace
{
const char* ReadMeshStream(qxCheckedReader& in, bool softSkin, qxMeshBufferData& set, qxMeshStreamData& stream)
{
    stream.dynamic = in.ReadByte() != 0;
    stream.stride = in.ReadInt();
    if (softSkin)
    {
        // The count is tested against the stream before the resize, so a false vertex count cannot
        // cause a huge allocation.
        if (stream.stride != kSkinRecordBytes || !in.CheckCount(set.vertexCount, kSkinRecordBytes))
            return "skinned stream";
        stream.skinned.resize(static_cast<size_t>(set.vertexCount));
        for (qxSkinVertex& vertex : stream.skinned)
        {
            // The file puts the bone between position and normal, unlike qxSkinVertex, so records
            // are read field by field and not copied whole.
            vertex.position = in.ReadVector3();
            // The bone is stored as a float: 2.9 becomes bone 2. The range test is written negated
            // so that NaN, which fails both comparisons, is refused before the cast.
            const float bone = in.ReadFloat();
            // Truncation toward zero is the file's meaning; values an int32 cannot hold are damage.
            if (!(bone > -2147483648.0f && bone < 2147483648.0f))
                return "bone index";
            vertex.bone = static_cast<int32_t>(bone);
            vertex.normal = in.ReadVector3();
            vertex.u = in.ReadFloat();
            vertex.v = in.ReadFloat();
        }
        return nullptr;
    }
    // Multiplied in 64 bits, as a stride of 70000 with 70000 vertices would not fit in 32.
    if (stream.stride <= 0 || !in.CheckCount(static_cast<int64_t>(stream.stride) * set.vertexCount, 1))
        return "vertex stream";
    stream.bytes.resize(static_cast<size_t>(stream.stride) * static_cast<size_t>(set.vertexCount));
    in.ReadFully(stream.bytes.data(), static_cast<int32_t>(stream.bytes.size()));
    return nullptr;
}
} // namespace

const char* ReadMeshBufferSet(qxCheckedReader& in, bool softSkin, qxMeshBufferData& set)
{
    const int32_t elementCount = in.ReadCount(kElementBytes);
    // The declaration is passed over and the elements stay empty, so the element check further
    // down has nothing to do.
    if (softSkin)
        in.Skip(elementCount * kElementBytes);
    else
    {
        set.elements.resize(static_cast<size_t>(elementCount));
        for (qxVertexElement& element : set.elements)
            element = ReadVertexElement(in);
    }
    // Needed before the streams, which store no length of their own and are sized from this count.
    set.vertexCount = in.ReadInt();
    if (in.Failed() || set.vertexCount < 0)
        return "vertex count";
    // Skinned output goes through a buffer of fixed size, so a larger set is refused here and not
    // at draw time.
    if (softSkin && set.vertexCount > qxMeshReader::kMaxSkinVertices)
        return "too many skinned vertices";
    const int32_t streamCount = in.ReadCount(kMinStreamBytes);
    set.streams.resize(static_cast<size_t>(streamCount));
    for (qxMeshStreamData& stream : set.streams)
    {
        if (const char* damage = ReadMeshStream(in, softSkin, set, stream))
            return damage;
    }
    // Each element must address bytes inside a vertex of its stream, or the device would read past it.
    for (const qxVertexElement& element : set.elements)
    {
        // Done after all streams are read, because only then are their strides known. With stride
        // 24, a 12-byte element at offset 12 ends at 24 and passes; at offset 16 it would end at
        // 28 and fail.
        const int32_t size = VertexElementSize(element.type);
        if (size == 0 || element.stream >= set.streams.size() ||
            element.offset + size > set.streams[element.stream].stride)
            return "vertex element";
    }
    const int32_t indexCount = in.ReadCount(4);
    set.indices.resize(static_cast<size_t>(indexCount));
    in.ReadInts(set.indices.data(), indexCount);
    // Indices are checked against the vertex count of the whole set, not against the vertex range
    // of the batch that uses them.
    for (const int32_t index : set.indices)
    {
        if (index < 0 || index >= set.vertexCount)
            return "index value";
    }
    return in.Failed() ? "buffer set" : nullptr;
}

const char* ReadMeshMaterial(qxCheckedReader& in, qxMeshMaterialData& material)
{
    material.name = in.ReadString();
    const int32_t paramCount = in.ReadCount(kMinParamBytes);
    material.params.resize(static_cast<size_t>(paramCount));
    for (qxMaterialParam& param : material.params)
    {
        param.name = in.ReadString();
        param.type = in.ReadInt();
        // The type decides what follows in the file: a string for a texture, or a byte count and
        // that many raw bytes for anything else.
        if (param.type == qxMaterialParam::kTexture)
            param.textureFile = in.ReadString();
        else
        {
            const int32_t byteCount = in.ReadCount(1);
            param.data.resize(static_cast<size_t>(byteCount));
            in.ReadFully(param.data.data(), byteCount);
        }
        // Tested for each parameter, so a broken one ends the loop before more is read from a
        // failed stream.
        if (in.Failed())
            return "material parameter";
    }
    return in.Failed() ? "material" : nullptr;
}

bool qxMeshReader::Read(qxStream& stream, Mode mode, qxMeshData& out)
{
    // Clears whatever the caller passed in, so old contents cannot mix with the new or survive a
    // failure.
    out = qxMeshData();
    // A negative size marks a missing file and returns without logging here.
    if (stream.GetSize() < 0)
        return false;
    Loader loader(stream, mode, out);
    if (loader.Load())
        return true;
    // Loader fills the output as it goes, so a late failure leaves earlier records behind; they
    // are dropped so that callers get all or nothing.
    out = qxMeshData();
    return false;
}

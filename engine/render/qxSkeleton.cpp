// Skeleton loading, bone queries and drawing.
#include "render/qxSkeleton.h"
#include "base/qxFileSystem.h"
#include "base/qxFormat.h"
#include "base/qxLog.h"
#include "render/qxCheckedReader.h"
#include <algorithm>

namespace
{
// Reads a bone tree from a stream, finds bones by name, carries points with the current bone
// matrices and passes the posed matrices to the model instance. Load builds the tree, checks its
// matrix indices and only then sizes the matrix array, which posing and SetBoneMatrix write and
// Render reads. The animated root and the bindings hold pointers into the tree, so Release drops
// them together with it.
constexpr int32_t kSkeletonKind = 4;
// Name (4), matrix index or child count (4): the least a bone record of any version takes.
constexpr int32_t kMinBoneBytes = 8;

qxString UpperCase(const qxString& text)
{
    qxString upper = text;
    upper.ToUpper();
    return upper;
}
} // namespace

qxSkeleton::qxSkeleton(const qxString& fileName, qxModelInstance* instance) : m_instance(instance)
{
    if (instance != nullptr)
        RegisterBoneParams(instance);
    std::unique_ptr<qxStream> stream = OpenFile(fileName);
    Load(*stream);
}

void qxSkeleton::Release()
{
    // After a reload the animations must be added again before they can play. The instance and the
    // registered parameters are kept.
    m_layers.clear();
    m_bindings.clear();
    m_boneMatrices.clear();
    m_bones.clear();
    m_animatedRoot = nullptr;
}

bool qxSkeleton::Load(qxStream& stream)
{
    Release();
    const qxString& name = stream.GetName();
    qxCheckedReader in(stream);
    char magic[3] = {};
    // A stream of 9 bytes or less is not read here: the magic stays zero and fails the next test.
    if (stream.GetSize() > 9)
        in.ReadFully(magic, 3);
    if (magic[0] != 'Q' || magic[1] != 'X' || magic[2] != '2')
    {
        LogWarning("%s is not a valid skeleton", name);
        return false;
    }
    in.ReadInt();
    if (in.ReadInt() != kSkeletonKind)
    {
        LogWarning("%s is not a skeleton", name);
        return false;
    }
    // Versions outside the range are read with the nearest layout: 0 as 1, 7 as 4.
    m_version = Clamp(in.ReadInt(), 1, 4);
    if (m_version > 1)
        in.ReadInt();
    m_boneCounter = 0;
    const int32_t topCount = in.ReadCount(kMinBoneBytes);
    // One more than the limit is enough to detect an excess: a count of 5000 makes 101 bones, and
    // ReadBone refuses the 101st at the latest.
    m_bones.resize(static_cast<size_t>(std::min(topCount, kMaxBones + 1)));
    bool ok = !in.Failed();
    for (qxBone& bone : m_bones)
    {
        ok = ok && ReadBone(in, bone, nullptr, 0);
        if (!ok)
            break;
        // The last top-level bone decides: its first child becomes the root, or null if it has no
        // children, even when an earlier one had some.
        m_animatedRoot = bone.children.empty() ? nullptr : &bone.children.front();
    }
    // The matrix indices must name every slot once, or posing and drawing would write or read past them.
    std::vector<uint8_t> seen(static_cast<size_t>(m_boneCounter), 0);
    // There are as many slots as bones, so in-range indices without a repeat fill them all. For
    // three bones, 0, 2, 1 passes, while 0, 1, 1 and 0, 1, 3 fail.
    const auto mark = [&seen](const qxBone& bone, auto&& self) -> bool {
        if (bone.matrixIndex < 0 || bone.matrixIndex >= static_cast<int32_t>(seen.size()) ||
            seen[static_cast<size_t>(bone.matrixIndex)] != 0)
            return false;
        seen[static_cast<size_t>(bone.matrixIndex)] = 1;
        return std::all_of(bone.children.begin(), bone.children.end(),
                           [&self](const qxBone& child) { return self(child, self); });
    };
    for (const qxBone& bone : m_bones)
        ok = ok && mark(bone, mark);
    if (!ok)
    {
        LogWarning("%s is a damaged skeleton", name);
        Release();
        return false;
    }
    m_boneMatrices.assign(static_cast<size_t>(m_boneCounter), qxMatrix());
    rootMotion = 1;
    return true;
}

// Reads one bone and then its children, depth first. A false result at any depth ends the whole
// load, and Load then releases what was read.
bool qxSkeleton::ReadBone(qxCheckedReader& in, qxBone& bone, const qxBone* parent, int32_t depth)
{
    // At most kMaxBones bones in all, which also bounds the recursion.
    if (m_boneCounter >= kMaxBones || depth >= kMaxBones)
        return false;
    bone.name = in.ReadString();
    if (m_version >= 2)
    {
        bone.head = in.ReadVector3();
        bone.tail = in.ReadVector3();
        // Measured from the parent's tail, not its head: a tail at (0, 2, 0) and a head at (0, 3,
        // 0) give (0, 1, 0).
        if (parent != nullptr)
            bone.offsetFromParent = bone.head - parent->tail;
        if (m_version >= 3)
            bone.third = in.ReadVector3();
        else
            LogPrint("Update your model exporter");
        bone.matrixIndex = in.ReadInt();
        if (m_version >= 4)
            bone.box = in.ReadBox();
        else
            LogPrint("Update your model exporter");
    }
    else
    {
        // Version 1 stores no index, so bones are numbered in reading order, a parent before its
        // children.
        bone.matrixIndex = m_boneCounter;
        LogPrint("Update your model exporter");
    }
    ++m_boneCounter;
    const int32_t childCount = in.ReadCount(kMinBoneBytes);
    if (in.Failed() || childCount > kMaxBones)
        return false;
    // Sized once before the children are read, so the addresses of the bones, which the animated
    // root and the bindings keep, do not move.
    bone.children.resize(static_cast<size_t>(childCount));
    for (qxBone& child : bone.children)
    {
        if (!ReadBone(in, child, &bone, depth + 1))
            return false;
    }
    return true;
}

const qxBone* qxSkeleton::FindBone(const qxString& name) const
{
    if (m_animatedRoot == nullptr)
        return nullptr;
    const qxString wanted = UpperCase(name);
    const auto search = [&wanted](const qxBone& bone, auto&& self) -> const qxBone* {
        if (UpperCase(bone.name) == wanted)
            return &bone;
        // With duplicate names the first bone in depth-first order is returned.
        for (const qxBone& child : bone.children)
        {
            if (const qxBone* found = self(child, self))
                return found;
        }
        return nullptr;
    };
    return search(*m_animatedRoot, search);
}

void qxSkeleton::GetBonePosition(const qxBone* bone, qxVector3& point) const
{
    if (bone == nullptr || bone->matrixIndex >= static_cast<int32_t>(m_boneMatrices.size()))
        return;
    point = point.TransformPoint(m_boneMatrices[static_cast<size_t>(bone->matrixIndex)]);
}

void qxSkeleton::SetBoneMatrix(int32_t index, const qxMatrix& matrix)
{
    if (index >= 0 && index < static_cast<int32_t>(m_boneMatrices.size()))
        m_boneMatrices[static_cast<size_t>(index)] = matrix;
}

void qxSkeleton::GetBonePositionAndAxis(const qxBone* bone, qxVector3& point, qxVector3& direction) const
{
    if (bone == nullptr || bone->matrixIndex >= static_cast<int32_t>(m_boneMatrices.size()))
        return;
    const qxMatrix& m = m_boneMatrices[static_cast<size_t>(bone->matrixIndex)];
    point = point.TransformPoint(m);
    qxMatrix rotation = m;
    // Row 3 holds the translation. Without it the direction is only turned, not shifted by the
    // bone's position; a scale in the matrix would still change its length.
    rotation.m[3][0] = rotation.m[3][1] = rotation.m[3][2] = 0.0f;
    direction = direction.TransformPoint(rotation);
}

// The ids belong to this block, so the two are replaced together. The block must not be null; the
// constructor tests that before the call.
void qxSkeleton::RegisterBoneParams(qxShaderParams* block)
{
    m_paramBlock = block;
    for (int32_t i = 0; i < kMaxBones; ++i)
        m_paramIds[i] = block->AddParam(FormatString("WorldArray[%d]", i), 3, true);
}

void qxSkeleton::Render(const qxMatrix& world, int32_t pass, int32_t style)
{
    // The mask has 32 bits, so the pass number wraps: pass 33 tests bit 1.
    if (m_instance == nullptr || (m_instance->GetPassMask(style) & (1u << (pass & 31))) == 0)
        return;
    const int32_t count = std::min(static_cast<int32_t>(m_boneMatrices.size()), kMaxBones);
    const bool transpose = !m_instance->SkinsOnCPU();
    for (int32_t i = 0; i < count; ++i)
    {
        // Vectors are rows, so the bone matrix on the left acts first and the world matrix second.
        const qxMatrix m = m_boneMatrices[static_cast<size_t>(i)] * world;
        m_renderMatrices[i] = transpose ? m.Transposed() : m;
        // Set on the block that holds the parameters: local parameters are found only from their own block.
        if (m_paramBlock != nullptr)
            m_paramBlock->SetMatrix(m_paramIds[i], &m_renderMatrices[i]);
    }
    m_instance->RenderPosed(m_renderMatrices, count, pass, style);
}

// Fuzz target for pedestrian type folders: the bytes stand in, in turn, for the skeleton, the body and the
// walk of a type folder whose other files are the sample's. A damaged folder is refused; an accepted one
// gives a type with a finite size whose attacks and sounds agree, and a pedestrian of it builds its limbs,
// mounts and box without a fault.
#include "tools/SampleModels.h"
#include "tools/SamplePedestrians.h"

#include "base/qxFileSource.h"
#include "base/qxFileSystem.h"
#include "base/qxMemoryStream.h"
#include "characters/qxPedType.h"
#include "characters/qxSmartPed.h"
#include "core/qxNullVideoDevice.h"
#include "physics/qxPhysicsBox.h"
#include "physics/qxPhysicsLibrary.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

namespace
{

// One type folder "Pedestrians\Fuzz\" held in memory.
class FolderSource : public qxFileSource
{
  public:
    bool Exists(const qxString& name) override { return files.count(Upper(name)) != 0; }
    bool IsWritable(const qxString&) override { return false; }
    std::unique_ptr<qxStream> Open(const qxString& name) override
    {
        const auto found = files.find(Upper(name));
        if (found == files.end())
            return nullptr;
        return std::make_unique<qxMemoryStream>(name, found->second);
    }
    bool List(std::vector<qxString>& out, const qxString& pattern, bool, bool) override
    {
        if (Upper(pattern) != qxString(u"PEDESTRIANS\\*."))
            return false;
        out.push_back(u"Fuzz");
        return true;
    }

    std::map<qxString, std::vector<uint8_t>> files;

  private:
    static qxString Upper(qxString name) { return name.ToUpper(); }
};

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The sample's files are made once; the physics library is started once, as the program starts it.
    static const std::vector<uint8_t> skeleton = SampleSkeletonBytes(SamplePedBones(), 4);
    static const std::vector<uint8_t> mesh = SampleMeshBytes(SamplePedMesh(), 4);
    static const qxPhysicsLibrary physics;
    // Body files of a few kilobytes: anything much larger only repeats what these hold.
    if (size > 16384)
        return 0;
    const std::vector<uint8_t> input(data, data + size);
    for (const char16_t* role :
         {u"PEDESTRIANS\\FUZZ\\BODY.QXSK", u"PEDESTRIANS\\FUZZ\\BODY.QXM", u"PEDESTRIANS\\FUZZ\\WALK.QXA"})
    {
        auto source = std::make_unique<FolderSource>();
        source->files[u"PEDESTRIANS\\FUZZ\\BODY.QXSK"] = skeleton;
        source->files[u"PEDESTRIANS\\FUZZ\\BODY.QXM"] = mesh;
        source->files[role] = input;
        RemoveAllFileSources();
        AddFileSource(std::move(source));

        // A back buffer of the screen's size is filled at every construction; the types never draw.
        qxNullVideoDevice video(16, 16);
        video.SetCaps(qxCapsHardwareVertexShaders);
        qxPedTypeTable table;
        LoadPedTypes(table, &video, nullptr);
        if (table.IsEmpty())
            continue;
        qxPedType& type = *table.GetTypes()[0];
        Check(std::isfinite(type.size.x) && std::isfinite(type.size.y) && std::isfinite(type.size.z));
        Check(type.size.x > 0.0f && type.size.y > 0.0f && type.size.z > 0.0f);
        Check(type.attacks.size() == type.attackSounds.size());
        qxSmartPed ped(qxPedServices{});
        ped.SetType(&type);
        const qxVector3 half = ped.GetBox().GetHalfExtents();
        Check(half.x > 0.0f && half.y > 0.0f && half.z > 0.0f);
    }
    RemoveAllFileSources();
    return 0;
}

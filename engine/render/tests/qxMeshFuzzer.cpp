// Feeds any bytes to the .QXM reader in both readings, and skins whatever the soft-skin reading accepts.
#include "base/qxMemoryStream.h"
#include "render/qxMeshReader.h"
#include "render/qxSoftSkinning.h"
#include <cstddef>
#include <cstdint>

// Skinning runs on whatever vertices a successful read leaves behind, with three matrices whatever
// bone numbers the file names, so the bone lookup has to cope with numbers past the end. A refused
// read goes straight on to the other mode.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 24))
        return 0;
    for (const qxMeshReader::Mode mode : {qxMeshReader::Mode::Mesh, qxMeshReader::Mode::SoftSkin})
    {
        qxMemoryStream stream(u"Fuzz.QXM", data, static_cast<int32_t>(size));
        qxMeshData mesh;
        if (!qxMeshReader::Read(stream, mode, mesh))
            continue;
        const qxMatrix matrices[3];
        for (const qxMeshBufferData& set : mesh.bufferSets)
        {
            for (const qxMeshStreamData& source : set.streams)
            {
                // One output vertex per input record, so the skinning has no spare room to write
                // into.
                std::vector<qxSkinnedVertex> out(source.skinned.size());
                SkinVertices(source.skinned.data(), static_cast<int32_t>(out.size()), matrices, 3, out.data());
            }
        }
    }
    return 0;
}

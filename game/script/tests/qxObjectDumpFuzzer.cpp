// Fuzz target for mission scripts: any bytes read as an object dump without a fault, make no more objects than
// the bytes could describe, keep no more memory than a small multiple of their size, and leave a scene that
// saves and destroys cleanly. Inputs of a few megabytes are taken (-max_len), as a mission file may be that large.
#include "base/qxMemoryStream.h"
#include "base/qxMemoryWriter.h"
#include "net/qxServerRouter.h"
#include "script/machinery/qxScriptMessages.h"
#include "script/machinery/qxScriptServices.h"
#include "script/machinery/qxSerializeLoad.h"
#include "script/machinery/qxSerializeSave.h"
#include "script/tests/qxHeapInUse.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 8 << 20)
        return 0;
    qxScriptServices services;
    qxServerRouter scene;
    qxMemoryStream stream(u"Scripts\\Fuzz.qxScript", data, static_cast<int32_t>(size));
    qxSerializeLoad reader(&scene, &services);
    services.registry.PrimeReader(reader);
    std::vector<int32_t> roots;
    const int64_t heapBefore = HeapInUse();
    const bool read = reader.ReadDump(stream, roots, size % 2 == 0);
    // Every object takes at least its index and class id.
    if (static_cast<size_t>(scene.GetObjectCount()) > size / 8)
        std::abort();
    if (heapBefore >= 0 && HeapInUse() - heapBefore > ReaderMemoryBound(static_cast<int64_t>(size)))
        std::abort();
    // A whole read writes back; what it writes reads again.
    if (read)
    {
        qxMemoryWriter out(u"Scripts\\Fuzz.qxScript");
        qxSerializeSave(&scene).WriteDump(out, roots);
        qxServerRouter again;
        qxMemoryStream saved(u"Scripts\\Fuzz.qxScript", out.Bytes());
        qxSerializeLoad rereader(&again, &services);
        services.registry.PrimeReader(rereader);
        std::vector<int32_t> reroots;
        if (!rereader.ReadDump(saved, reroots, true) || again.GetObjectCount() != scene.GetObjectCount())
            std::abort();
        qxTriggerDestroy destroy;
        again.Broadcast(qxTriggerDestroy::kMessageId, &destroy, sizeof(destroy), 0);
    }
    qxTriggerDestroy destroy;
    scene.Broadcast(qxTriggerDestroy::kMessageId, &destroy, sizeof(destroy), 0);
    return 0;
}

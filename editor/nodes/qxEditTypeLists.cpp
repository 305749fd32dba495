// qxEditTypeLists: the game folder's car and pedestrian types, and the mode line.
#include "editor/nodes/qxEditTypeLists.h"

#include "base/qxFileSystem.h"
#include "base/qxFormat.h"

std::vector<qxString> ListCarTypes()
{
    std::vector<qxString> types;
    for (const qxString& file : ListFilesInEverySource(u"Vehicles\\*.QXC"))
    {
        // The pattern's extension has four characters with its dot; a name that is all extension names nothing.
        if (file.Length() > 4)
            types.push_back(file.Substring({0, file.Length() - 4}));
    }
    return types;
}

std::vector<qxString> ListPedestrianTypes()
{
    return ListFilesInEverySource(u"Pedestrians\\*");
}

qxString PedModeLine(int32_t mode)
{
    const qxString name = NameAt(kPedModeNames, mode);
    return name.IsEmpty() ? FormatString("Mode: %d", mode) : FormatString("Mode: %s", name);
}

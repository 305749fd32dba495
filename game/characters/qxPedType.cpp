// Stand-in for the characters' pedestrian types: the table of folders and their kind flags.
#include "characters/qxPedType.h"

#include "base/qxFileSystem.h"

qxPedType::qxPedType(const qxString& folder) : name(folder)
{
    qxString upper = folder;
    upper.ToUpper();
    if (upper.StartsWith(u"TERRORIST"))
        kindFlags = kTerrorist;
    else if (upper.StartsWith(u"HOOKER"))
        kindFlags = kHooker;
    else if (upper.StartsWith(u"COP"))
        kindFlags = kCop;
    else if (upper.StartsWith(u"SPECIAL"))
        kindFlags = kSpecial;
    else
        kindFlags = kOrdinary;
}

void LoadPedTypes(qxPedTypeTable& table)
{
    qxArray<qxString> names = ListFilesArray(u"Pedestrians\\*.");
    table.clear();
    for (int32_t i = 0; i < names.count; ++i)
        table.push_back(std::make_unique<qxPedType>(names[i]));
    names.Free();
}

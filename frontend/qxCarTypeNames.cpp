// Stand-in for the car-type table's names: the car-type files of the file sources.
#include "frontend/qxCarTypeNames.h"

#include "core/qxFileSystem.h"

std::vector<qxString> ListCarTypeNames()
{
    std::vector<qxString> files;
    ListFiles(files, u"Vehicles\\*.QXC", false, true);
    std::vector<qxString> names;
    for (const qxString& file : files)
        names.push_back(SplitPath(file).name);
    return names;
}

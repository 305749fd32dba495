// Stand-in for the characters' pedestrian types, until pedestrians are built: one type per folder of
// "Pedestrians", with the kind flags its folder name gives. The bodies, animations and sounds of a type
// come with the pedestrians.
#pragma once

#include "base/qxString.h"

#include <cstdint>
#include <memory>
#include <vector>

class qxPedType
{
  public:
    static constexpr int32_t kTerrorist = 1;
    static constexpr int32_t kHooker = 2;
    static constexpr int32_t kCop = 4;
    static constexpr int32_t kOrdinary = 8;
    static constexpr int32_t kSpecial = 16;

    // The kind flags from the folder name (compared upper-cased).
    explicit qxPedType(const qxString& folder);

    qxString name;
    int32_t kindFlags = 0;
};

using qxPedTypeTable = std::vector<std::unique_ptr<qxPedType>>;

// Replaces the table by one type per name matching "Pedestrians\*." (sorted, without the folder).
void LoadPedTypes(qxPedTypeTable& table);

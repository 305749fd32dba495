// Stand-in for the decorative objects, until they are built: a model that will glide along the deco path
// graph, with its mesh and its path of deco node indices. It does not move or draw yet.
#pragma once

#include "core/qxMessageMap.h"
#include "core/qxMessageReceiver.h"
#include "core/qxTypedObject.h"
#include "render/qxMeshInstance.h"

#include <cstdint>
#include <memory>
#include <vector>

class qxDecoObject : public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxDecoObject)
    QX_DECLARE_MESSAGE_MAP(qxDecoObject, qxMessageReceiver)

  public:
    std::unique_ptr<qxMeshInstance> mesh;
    std::vector<int32_t> path;
};

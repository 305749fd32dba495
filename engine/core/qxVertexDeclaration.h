// qxVertexDeclaration: the handle on a vertex layout; equal element lists share one device declaration.
#pragma once

#include "core/qxVideoTypes.h"

#include <vector>

class qxVertexDeclaration
{
  public:
    virtual ~qxVertexDeclaration() = default;
    virtual const std::vector<qxVertexElement>& GetElements() const = 0;
};

// qxGLVertexDeclaration: a handle on a vertex layout shared by every handle with the same elements.
#pragma once

#include "core/qxVertexDeclaration.h"

#include <cstdint>
#include <vector>

class qxGLVideo;

// The layout shared by every declaration handle with the same element list.
struct qxGLSharedDeclaration
{
    qxGLVideo* device = nullptr;
    int32_t references = 0;
    std::vector<qxVertexElement> elements;
};

class qxGLVertexDeclaration : public qxVertexDeclaration
{
  public:
    explicit qxGLVertexDeclaration(qxGLSharedDeclaration* shared);
    ~qxGLVertexDeclaration() override;
    const std::vector<qxVertexElement>& GetElements() const override { return m_shared->elements; }
    qxGLSharedDeclaration* GetShared() const { return m_shared; }

  private:
    qxGLSharedDeclaration* m_shared;
};

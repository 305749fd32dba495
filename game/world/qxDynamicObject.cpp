// Named objects: construction and the extension chain.
#include "world/qxDynamicObject.h"

#include "base/qxLog.h"

qxDynamicObject::qxDynamicObject() = default;

// The box geom leaves the objects' space as it goes; the chain's links go with the object.
qxDynamicObject::~qxDynamicObject() = default;

void qxDynamicObject::AddExtension(qxObjectExtension* extension)
{
    if (extension == nullptr)
        return;
    if (m_chain == nullptr)
    {
        m_chain = extension;
        return;
    }
    if (m_chain->IsChainable())
    {
        qxObjectExtension::AppendChain(m_chain, extension);
        return;
    }
    if (!extension->IsChainable())
    {
        LogInfo("Extension loop not possible!!");
        return;
    }
    qxObjectExtension::AppendChain(extension, m_chain);
    m_chain = extension;
}

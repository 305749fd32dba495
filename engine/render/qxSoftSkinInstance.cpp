// Attaching soft-skin instances to shared bodies.
#include "qxSoftSkinInstance.h"
#include "ResourceFactory.h"
#include "qxEngine.h"

qxSoftSkinInstance::qxSoftSkinInstance(const qxString& name)
    : qxSoftSkinInstance(qxEngine::Get().GetVideoDevice(), name)
{
}

qxSoftSkinInstance::qxSoftSkinInstance(qxVideoDevice* device, const qxString& name) : qxMeshAttachment(device)
{
    Attach(name);
}

void qxSoftSkinInstance::Attach(const qxString& name)
{
    Bind(SkinFactory.Resolve(name, true), qxString());
}

// qxTextureLoader: a texture decoder of the texture factory's registry. The video device asks the loader
// registered for a name's extension to make the texture of a resolved path.
#pragma once

#include "ResourceFactory.h"

class qxTexture;
class qxVideoDevice;

class qxTextureLoader : public qxDecoderFactory
{
  public:
    // A new texture made on the device, or null when the file cannot be decoded (the loader says why).
    virtual qxTexture* Load(const qxString& path, qxVideoDevice* device) = 0;
};

// qxTextureLoader: a texture decoder registered with the texture factory by the extensions it reads; the
// video device asks it for a texture when a file of that kind is first requested.
#pragma once

#include "core/ResourceFactory.h"

class qxTexture;
class qxVideoDevice;

class qxTextureLoader : public qxDecoderFactory
{
  public:
    // A new texture made on the device from the file, or null when the file cannot be read.
    virtual qxTexture* Load(const qxString& path, qxVideoDevice& device) = 0;
};

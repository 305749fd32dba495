// qxSoundLoader: a sound decoder's maker, registered with the sound factory by the extension it reads. The
// audio device asks it for a decoder when a sound of that kind is requested; the loaders themselves (WAV,
// OGG) live in the audio library.
#pragma once

#include "core/ResourceFactory.h"

class qxSoundDecoder;

class qxSoundLoader : public qxDecoderFactory
{
  public:
    // A decoder that reads the file for its whole life; never null (a file that fails gives silence).
    virtual qxSoundDecoder* CreateDecoder(const qxString& resolvedName) = 0;

  protected:
    explicit qxSoundLoader(const char* extension)
    {
        extensions.Resize(1);
        extensions[0] = extension;
    }
};

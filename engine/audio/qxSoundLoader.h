// qxSoundLoader: the sound factory's decoder factories. Each makes the decoder for a resolved sound name
// by the name's extension: qxWavLoader (".WAV") and qxOggLoader (".OGG"), registered in that order.
#pragma once

#include "ResourceFactory.h"

class qxSoundDecoder;

class qxSoundLoader : public qxDecoderFactory
{
  public:
    // A decoder that reads the file for its whole life; never null (a file that fails gives silence).
    virtual qxSoundDecoder* CreateDecoder(const qxString& resolvedName) = 0;

  protected:
    explicit qxSoundLoader(const char* extension);
};

class qxWavLoader final : public qxSoundLoader
{
  public:
    qxWavLoader() : qxSoundLoader(".WAV") {}
    qxSoundDecoder* CreateDecoder(const qxString& resolvedName) override;
};

class qxOggLoader final : public qxSoundLoader
{
  public:
    qxOggLoader() : qxSoundLoader(".OGG") {}
    qxSoundDecoder* CreateDecoder(const qxString& resolvedName) override;
};

// Start-up: the WAV loader, then the OGG loader, into SoundFactory.
void RegisterSoundLoaders();

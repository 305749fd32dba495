// qxSoundFileLoaders: the sound factory's loaders of sound files. Each makes the decoder for a resolved sound
// name: qxWavLoader (".WAV") and qxOggLoader (".OGG"), installed in that order.
#pragma once

#include "core/qxSoundLoader.h"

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

// The factory's loaders become the WAV loader, then the OGG loader (whatever it held before goes).
void InstallSoundLoaders(qxSoundFactory& factory);

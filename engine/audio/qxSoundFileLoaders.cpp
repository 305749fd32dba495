// qxSoundFileLoaders: the WAV and OGG decoder makers.
#include "audio/qxSoundFileLoaders.h"

#include "audio/qxOggDecoder.h"
#include "audio/qxWavDecoder.h"
#include "base/qxFileSystem.h"

// Opens the resolved file and wraps its stream in a new WAV or OGG decoder, and installs the
// makers of both in a given factory.
qxSoundDecoder* qxWavLoader::CreateDecoder(const qxString& resolvedName)
{
    return new qxWavDecoder(resolvedName, OpenFile(resolvedName));
}

qxSoundDecoder* qxOggLoader::CreateDecoder(const qxString& resolvedName)
{
    return new qxOggDecoder(resolvedName, OpenFile(resolvedName));
}

void InstallSoundLoaders(qxSoundFactory& factory)
{
    // Emptying comes first, so a repeated call does not pile up loaders.
    factory.ClearDecoders();
    factory.AddDecoder(std::make_unique<qxWavLoader>());
    factory.AddDecoder(std::make_unique<qxOggLoader>());
}

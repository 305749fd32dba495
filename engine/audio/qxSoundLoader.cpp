// qxSoundLoader: the WAV and OGG decoder factories.
#include "qxSoundLoader.h"

#include "qxFileSystem.h"
#include "qxOggDecoder.h"
#include "qxWavDecoder.h"

// Gives each loader its single extension, makes decoders that take over the opened file, and adds
// both loaders to the global factory.
qxSoundLoader::qxSoundLoader(const char* extension)
{
    extensions.Resize(1);
    extensions[0] = extension;
}

qxSoundDecoder* qxWavLoader::CreateDecoder(const qxString& resolvedName)
{
    return new qxWavDecoder(resolvedName, OpenFile(resolvedName));
}

qxSoundDecoder* qxOggLoader::CreateDecoder(const qxString& resolvedName)
{
    return new qxOggDecoder(resolvedName, OpenFile(resolvedName));
}

void RegisterSoundLoaders()
{
    // Nothing is cleared first, so these join whatever the factory already holds.
    SoundFactory.AddDecoder(std::make_unique<qxWavLoader>());
    SoundFactory.AddDecoder(std::make_unique<qxOggLoader>());
}

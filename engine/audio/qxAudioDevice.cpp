// qxAudioDevice: the helpers that turn a sound name into a request, a voice or a fire-and-forget sound.
#include "qxAudioDevice.h"

#include "ResourceFactory.h"
#include "qxSoundDecoder.h"
#include "qxSoundLoader.h"
#include "qxSoundRequest.h"

// Passes a sound name on as a qxSoundRequest. ResolveSound fills in the resolved name and a
// decoder from the loader registered for the extension. CreateSound builds a voice from that
// request and falls back to silence when the name does not resolve, while PlaySound and
// PlaySound3D then return without playing.
bool qxAudioDevice::ResolveSound(const qxString& name, qxSoundRequest& request)
{
    request.name = SoundFactory.Resolve(name, true);
    if (request.name.IsEmpty())
        return false;
    // Only sound loaders are registered with the sound factory.
    auto* const loader = static_cast<qxSoundLoader*>(SoundFactory.FindByExtension(name));
    if (loader == nullptr)
        return false;
    // A request may already own a decoder; it is released here, after the checks, so a failed
    // resolve leaves it untouched.
    delete request.decoder;
    request.decoder = loader->CreateDecoder(request.name);
    return true;
}

qxSoundInstance* qxAudioDevice::CreateSound(const qxString& name, bool is3D, bool streamed, bool flag)
{
    qxSoundRequest request;
    request.is3D = is3D;
    request.streamed = streamed;
    request.flag = flag;
    if (!ResolveSound(name, request))
    {
        // The caller still gets a voice for an unknown name: silence, not streamed and with the
        // flag cleared, while is3D stays as asked.
        request.name = "Default";
        request.streamed = false;
        request.flag = false;
        delete request.decoder;
        request.decoder = new qxSilenceDecoder();
    }
    return CreateVoice(request);
}

void qxAudioDevice::PlaySound(const qxString& name, float volume, qxSoundHandle* handle)
{
    // Written as a negated comparison so that a NaN volume returns too, before a decoder is
    // created.
    if (!(volume > 0.0f))
        return;
    qxSoundRequest request;
    if (!ResolveSound(name, request))
        return;
    request.streamed = true; // handed over
    PlayOneShot(request, volume, handle);
}

void qxAudioDevice::PlaySound3D(const qxString& name, const qxVector3& position, float minDistance, float maxDistance,
                                float volume, qxSoundHandle* handle)
{
    if (!(volume > 0.0f))
        return;
    qxSoundRequest request;
    request.is3D = true;
    if (!ResolveSound(name, request))
        return;
    request.streamed = true; // handed over
    PlayOneShot3D(request, position, minDistance, maxDistance, volume, handle);
}

// The video and audio settings' holders: ranges, effects, the video-mode list and the options' availability.
#include "frontend/profile/qxSettings.h"

#include "audio/qxVolumeGroup.h"
#include "base/qxFormat.h"
#include "core/qxVideoDevice.h"
#include "frontend/profile/qxProfile.h"
#include "ui/qxFocusWidget.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace
{

// The menus' own mode, and the mode a new profile or an unknown mode falls back to.
constexpr const char16_t* kMenuMode = u"800*600@32";
// These two repeat the numbers in kMenuMode and have to change together with it: ChooseVideoMode
// measures its distances from them.
constexpr int32_t kMenuModeWidth = 800;
constexpr int32_t kMenuModeHeight = 600;

// The finiteness test has to come first: std::clamp passes NaN through, since its comparisons with
// NaN are false. An infinite value becomes 0 as well, so a damaged number gives silence and not
// full volume.
float Fraction(float value)
{
    return std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f;
}

void SetVolumeOf(qxVolumeGroup* group, float volume)
{
    if (group != nullptr)
        group->SetVolume(volume);
}

} // namespace

void qxSettings::BuildVideoModeList(const qxVideoDevice* video)
{
    // Cleared first, so that a second call replaces the list. With no device it stays empty, which
    // GetVideoModeText answers with the stored text.
    m_videoModes.clear();
    if (video == nullptr)
        return;
    for (const qxDisplayMode& mode : video->GetDisplayModes())
    {
        // A display without a size of its own (an off-screen one) may list an empty mode: no game runs in it.
        if (mode.width <= 0 || mode.height <= 0)
            continue;
        // Modes that differ only in something outside these three numbers give the same text, and
        // the first one's place in the device's order is kept.
        const qxString text = FormatString("%d*%d@%d", mode.width, mode.height, mode.bitsPerPixel);
        if (std::find(m_videoModes.begin(), m_videoModes.end(), text) == m_videoModes.end())
            m_videoModes.push_back(text);
    }
}

// A miss looks the same as a match at entry 0, so a caller that must tell them apart has to check
// the text itself.
int32_t qxSettings::FindVideoModeIndex(const qxString& text) const
{
    const auto found = std::find(m_videoModes.begin(), m_videoModes.end(), text);
    return found == m_videoModes.end() ? 0 : static_cast<int32_t>(found - m_videoModes.begin());
}

int32_t qxSettings::ChooseVideoMode(const qxString& text) const
{
    for (const qxString& wanted : {text, qxString(kMenuMode)})
    {
        const auto found = std::find(m_videoModes.begin(), m_videoModes.end(), wanted);
        if (found != m_videoModes.end())
            return static_cast<int32_t>(found - m_videoModes.begin());
    }
    // Reached when neither text is listed. Only the size counts, not the depth, and the strict
    // comparison keeps the earlier of two equally near modes. With 640*480@32 and 1024*768@32 the
    // distances are 160 + 120 = 280 and 224 + 168 = 392, so the first is chosen. An empty list
    // gives 0.
    int32_t nearest = 0;
    int64_t nearestDistance = std::numeric_limits<int64_t>::max();
    for (size_t i = 0; i < m_videoModes.size(); ++i)
    {
        int32_t width = 0;
        int32_t height = 0;
        int32_t depth = 0;
        if (!ParseVideoMode(m_videoModes[i], width, height, depth))
            continue;
        const int64_t distance = std::llabs(static_cast<int64_t>(width) - kMenuModeWidth) +
                                 std::llabs(static_cast<int64_t>(height) - kMenuModeHeight);
        if (distance < nearestDistance)
        {
            nearest = static_cast<int32_t>(i);
            nearestDistance = distance;
        }
    }
    return nearest;
}

qxString qxSettings::GetVideoModeText() const
{
    // Without a list the index means nothing, so the text from the last Apply is handed back, and
    // saving on such a run does not lose the player's mode.
    if (m_videoModes.empty())
        return m_storedModeText.IsEmpty() ? qxString(kMenuMode) : m_storedModeText;
    return m_videoModes[static_cast<size_t>(std::clamp(videoMode.current, 0, int32_t(m_videoModes.size()) - 1))];
}

void qxSettings::SetDefaults()
{
    qxSettingValues values;
    values.videoMode = kMenuMode;
    values.textureDetail = 2;
    values.shaderDetail = 2;
    values.motionBlur = 1;
    values.dynamicReflections = 0;
    values.carLightShadows = 2;
    values.brightness = 10;
    values.contrast = 25;
    values.effectsVolume = 0.6f;
    values.musicVolume = 0.6f;
    // Going through Apply makes the defaults take effect on the devices and arms the autosave,
    // just as values from the file do.
    Apply(values);
}

void qxSettings::Apply(const qxSettingValues& values)
{
    // Kept before it is turned into an index, because the index cannot bring back a mode this
    // machine does not have.
    m_storedModeText = values.videoMode;
    videoMode.Change(ChooseVideoMode(values.videoMode));
    textureDetail.Change(values.textureDetail);
    shaderDetail.Change(values.shaderDetail);
    motionBlur.Change(values.motionBlur);
    dynamicReflections.Change(values.dynamicReflections);
    carLightShadows.Change(values.carLightShadows);
    // Each of these two sets the gamma with the other's current value. The first call pairs the
    // new brightness with the old contrast; the second sets the final pair.
    brightness.Change(values.brightness);
    contrast.Change(values.contrast);
    effectsVolume.Change(values.effectsVolume);
    musicVolume.Change(values.musicVolume);
}

qxSettingValues qxSettings::GetValues() const
{
    qxSettingValues values;
    // Saved as text, since an index holds only for this machine's list.
    values.videoMode = GetVideoModeText();
    values.textureDetail = textureDetail.current;
    values.shaderDetail = shaderDetail.current;
    values.motionBlur = motionBlur.current;
    values.dynamicReflections = dynamicReflections.current;
    values.carLightShadows = carLightShadows.current;
    values.brightness = brightness.current;
    values.contrast = contrast.current;
    values.effectsVolume = effectsVolume.current;
    values.musicVolume = musicVolume.current;
    return values;
}

void qxSettings::UpdateVideoOptionAvailability()
{
    if (shaderDetail.widget == nullptr || m_updatingAvailability)
        return;
    // Setting shader detail below runs ChangeShaderDetail, which calls this method again; the flag
    // makes that inner call return at once.
    m_updatingAvailability = true;
    const qxVideoDevice* const video = m_profile.GetServices().video;
    const int32_t shaderModel = video != nullptr ? video->GetPixelShaderVersion() : 0;
    if (shaderModel <= 0 && shaderDetail.current != 0)
        shaderDetail.Change(0);
    shaderDetail.widget->Enable(shaderModel > 0);
    // The car lights draw their shadow map into a render target with a depth surface of its own.
    const bool renderTargets = video != nullptr && (video->GetCaps() & qxCapsRenderTargetDepth) != 0;
    // Judged after shader detail may have been forced to 0 above, so the shadows go off in the
    // same pass. The version counts in tenths: 20 is model 2.
    const bool lightShadows = shaderModel >= 20 && shaderDetail.current != 0 && renderTargets;
    if (!lightShadows && carLightShadows.current != 0)
        carLightShadows.Change(0);
    if (carLightShadows.widget != nullptr)
        carLightShadows.widget->Enable(lightShadows);
    m_updatingAvailability = false;
}

void qxSettings::KeepAdapter(int32_t& value)
{
    // The list holds the one adapter the device describes.
    value = 0;
}

void qxSettings::ChangeVideoMode(int32_t& value)
{
    // The inner max keeps the upper bound at 0 for an empty list, where size - 1 would be -1 and
    // std::clamp would get its bounds in the wrong order.
    value = std::clamp(value, 0, std::max(0, static_cast<int32_t>(m_videoModes.size()) - 1));
    m_profile.ArmAutosave();
}

void qxSettings::ChangeTextureDetail(int32_t& value)
{
    value = std::clamp(value, 0, 2);
    // The level is the most detailed mip level drawn: 0 at the highest detail.
    if (qxVideoDevice* const video = m_profile.GetServices().video)
        video->SetMaxMipLevel(2 - value);
    m_profile.ArmAutosave();
}

void qxSettings::ChangeShaderDetail(int32_t& value)
{
    value = std::clamp(value, 0, 2);
    if (qxVideoDevice* const video = m_profile.GetServices().video)
        video->SetDetailLevel(4 - value);
    m_profile.ArmAutosave();
    // The availability of the dependent options is judged on the new value.
    shaderDetail.current = value;
    // On a device without shaders, with the page built, a proposed 2 is put in the holder, the
    // update changes it to 0 through a nested call of this rule, and 0 is read back below. Without
    // that read the holder would keep the 2.
    UpdateVideoOptionAvailability();
    // What the availability decided is what the holder keeps.
    value = shaderDetail.current;
}

void qxSettings::ChangeSwitch(int32_t& value)
{
    value = std::clamp(value, 0, 1);
    m_profile.ArmAutosave();
}

void qxSettings::ChangeCarLightShadows(int32_t& value)
{
    // Only the range is kept here; UpdateVideoOptionAvailability judges whether the shadows can be
    // drawn.
    value = std::clamp(value, 0, 3);
    m_profile.ArmAutosave();
}

void qxSettings::ChangeBrightness(int32_t& value)
{
    value = std::clamp(value, 0, 100);
    // The holder still has the old brightness while its rule runs, so the new one is passed as an
    // argument.
    ApplyGamma(value, contrast.current);
    m_profile.ArmAutosave();
}

void qxSettings::ChangeContrast(int32_t& value)
{
    value = std::clamp(value, 0, 100);
    ApplyGamma(brightness.current, value);
    m_profile.ArmAutosave();
}

void qxSettings::ApplyGamma(int32_t brightnessPercent, int32_t contrastPercent)
{
    // Brightness 0..100 becomes 0..0.5 and contrast 0..100 becomes 0..1/3; the defaults 10 and 25
    // give 0.05 and about 0.083.
    if (qxVideoDevice* const video = m_profile.GetServices().video)
        video->SetGamma(static_cast<float>(brightnessPercent) * 0.005f, static_cast<float>(contrastPercent) / 300.0f);
}

void qxSettings::ChangeEffectsVolume(float& value)
{
    value = Fraction(value);
    SetVolumeOf(m_profile.GetServices().menuSounds, value);
    SetVolumeOf(m_profile.GetServices().engineSounds, value);
    m_profile.ArmAutosave();
}

void qxSettings::ChangeMusicVolume(float& value)
{
    value = Fraction(value);
    SetVolumeOf(m_profile.GetServices().music, value);
    m_profile.ArmAutosave();
}

bool ParseVideoMode(const qxString& text, int32_t& width, int32_t& height, int32_t& depth)
{
    // In "1024*768@32" the star is at 4 and the at sign at 8, so the numbers are read from 0, 5
    // and 9. The outputs are written even when the result is false, and the depth has no part in
    // that result.
    const int32_t star = text.FindChar(u'*');
    const int32_t at = text.FindChar(u'@');
    width = text.ToInt(0);
    height = star < text.Length() ? text.ToInt(star + 1) : 0;
    depth = at < text.Length() ? text.ToInt(at + 1) : 0;
    return width > 0 && height > 0;
}

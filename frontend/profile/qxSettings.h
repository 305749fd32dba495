// The video and audio settings: one holder per option that the Video and Audio pages edit. A proposed value is
// first kept in its range (a file or a page can only give values the option lists can show), then its effect
// runs (detail levels and gamma on the video device, volumes on the volume groups) and the profile's autosave
// is armed; then the holder keeps it.
#pragma once

#include "frontend/profile/qxProfileRecord.h"
#include "frontend/profile/qxRuledValue.h"

#include <cstdint>
#include <vector>

class qxProfile;
class qxSettings;
class qxVideoDevice;

template <typename T> using qxSetting = qxRuledValue<qxSettings, T>;

class qxSettings
{
  public:
    explicit qxSettings(qxProfile& profile) : m_profile(profile) {}

    qxSettings(const qxSettings&) = delete;
    qxSettings& operator=(const qxSettings&) = delete;

    // The one adapter; not saved.
    qxSetting<int32_t> videoAdapter{*this, &qxSettings::KeepAdapter};
    // An index into the video-mode list.
    qxSetting<int32_t> videoMode{*this, &qxSettings::ChangeVideoMode};
    // 0..2 each.
    qxSetting<int32_t> textureDetail{*this, &qxSettings::ChangeTextureDetail};
    qxSetting<int32_t> shaderDetail{*this, &qxSettings::ChangeShaderDetail};
    // 0/1 each.
    qxSetting<int32_t> motionBlur{*this, &qxSettings::ChangeSwitch};
    qxSetting<int32_t> dynamicReflections{*this, &qxSettings::ChangeSwitch};
    // 0 off, 1 the player's car without the world pass, 2 with it, 3 every car.
    qxSetting<int32_t> carLightShadows{*this, &qxSettings::ChangeCarLightShadows};
    // Percent, 0..100.
    qxSetting<int32_t> brightness{*this, &qxSettings::ChangeBrightness};
    qxSetting<int32_t> contrast{*this, &qxSettings::ChangeContrast};
    // 0..1.
    qxSetting<float> effectsVolume{*this, &qxSettings::ChangeEffectsVolume};
    qxSetting<float> musicVolume{*this, &qxSettings::ChangeMusicVolume};

    // The mode texts ("width*height@depth") of the device's modes in its order, each text once, modes without
    // a size left out. Fixed for the run once built.
    void BuildVideoModeList(const qxVideoDevice* video);
    const std::vector<qxString>& GetVideoModes() const { return m_videoModes; }
    // Index of the first mode equal to the text; 0 when none is.
    int32_t FindVideoModeIndex(const qxString& text) const;
    // The mode a stored text chooses: that text; when this machine has no such mode, "800*600@32"; failing
    // that, the mode nearest 800 x 600 (entry 0 could be any mode, usually the largest).
    int32_t ChooseVideoMode(const qxString& text) const;
    // The chosen mode's text; while the device lists no modes, the text last stored.
    qxString GetVideoModeText() const;

    // The defaults, through the holders.
    void SetDefaults();
    // Values read from the file, through the holders in file order.
    void Apply(const qxSettingValues& values);
    qxSettingValues GetValues() const;

    // With the Video page built (its shader-detail row exists): shader detail is offered only when the device
    // has programmable shaders, car-light shadows only with shaders of model 2 or later, shader detail above 0
    // and render targets with depth surfaces; an option that is not offered is set to 0.
    void UpdateVideoOptionAvailability();

  private:
    void KeepAdapter(int32_t& value);
    void ChangeVideoMode(int32_t& value);
    void ChangeTextureDetail(int32_t& value);
    void ChangeShaderDetail(int32_t& value);
    void ChangeSwitch(int32_t& value);
    void ChangeCarLightShadows(int32_t& value);
    void ChangeBrightness(int32_t& value);
    void ChangeContrast(int32_t& value);
    void ChangeEffectsVolume(float& value);
    void ChangeMusicVolume(float& value);
    void ApplyGamma(int32_t brightnessPercent, int32_t contrastPercent);

    qxProfile& m_profile;
    std::vector<qxString> m_videoModes;
    qxString m_storedModeText;
    // Setting shader detail updates the availability, which may set shader detail: once is enough.
    bool m_updatingAvailability = false;
};

// The numbers of a mode text "width*height@depth": before the first '*', between it and the first '@', after
// the '@'. False when width or height is not above 0.
bool ParseVideoMode(const qxString& text, int32_t& width, int32_t& height, int32_t& depth);

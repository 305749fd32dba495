// Shared by the front end's tests: a video device with a mode list and a shader model, an input device whose
// joysticks have product hashes and deflections, a byte builder that writes profile files field by field from
// the file's layout (independently of the game's writer), and a profile in a temporary folder on those devices.
#pragma once

#include "audio/qxVolumeGroup.h"
#include "base/tests/qxLogCapture.h"
#include "base/tests/qxTestFolder.h"
#include "core/qxNullVideoDevice.h"
#include "core/qxScriptedInputDevice.h"
#include "frontend/profile/qxProfile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

class qxTestVideo : public qxNullVideoDevice
{
  public:
    void SetModes(const std::vector<qxDisplayMode>& modes) { m_displayModes = modes; }
    void SetShaderModel(int32_t model) { m_pixelShaderVersion = model; }
};

// Joysticks with a name, a product hash, stick axes and sliders of the test's choosing; a joystick can refuse its
// information, as one whose driver cannot name it does.
class qxTestInput : public qxScriptedInputDevice
{
  public:
    struct Joystick
    {
        uint32_t productHash = 0;
        bool named = true;
        qxVector3 axes;
        float sliders[2] = {0.0f, 0.0f};
    };

    // Joysticks of these product hashes.
    static std::vector<Joystick> WithHashes(std::initializer_list<uint32_t> hashes)
    {
        std::vector<Joystick> joysticks;
        for (const uint32_t hash : hashes)
        {
            Joystick joystick;
            joystick.productHash = hash;
            joysticks.push_back(joystick);
        }
        return joysticks;
    }

    explicit qxTestInput(std::vector<Joystick> joysticks = {})
        : qxScriptedInputDevice(static_cast<int32_t>(joysticks.size())), joysticks(std::move(joysticks))
    {
    }

    bool GetControllerInfo(int32_t controller, qxString& name, uint32_t& productId, uint32_t& instanceId) override
    {
        if (controller < 0 || controller >= static_cast<int32_t>(joysticks.size()) ||
            !joysticks[static_cast<size_t>(controller)].named)
            return false;
        name = FormatString("Pad %d", controller + 1);
        productId = joysticks[static_cast<size_t>(controller)].productHash;
        instanceId = static_cast<uint32_t>(controller);
        return true;
    }
    const qxVector3& GetControllerAxes(int32_t controller) override
    {
        return joysticks.at(static_cast<size_t>(controller)).axes;
    }
    float GetControllerSlider(int32_t controller, int32_t slider) override
    {
        return joysticks.at(static_cast<size_t>(controller)).sliders[slider];
    }

    std::vector<Joystick> joysticks;
};

// A profile file written field by field as the layout describes it.
class qxFileBytes
{
  public:
    qxFileBytes& Raw(std::initializer_list<uint8_t> bytes)
    {
        data.insert(data.end(), bytes);
        return *this;
    }
    qxFileBytes& Byte(uint8_t value) { return Raw({value}); }
    qxFileBytes& Int(int32_t value)
    {
        const uint32_t v = static_cast<uint32_t>(value);
        return Raw({uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
    }
    qxFileBytes& Float(float value)
    {
        int32_t bits = 0;
        std::memcpy(&bits, &value, sizeof(bits));
        return Int(bits);
    }
    // Bytes as given: a narrow string of the file.
    qxFileBytes& Narrow(const std::string& text)
    {
        Int(static_cast<int32_t>(text.size()));
        data.insert(data.end(), text.begin(), text.end());
        return *this;
    }
    qxFileBytes& Wide(const std::u16string& text)
    {
        Int(static_cast<int32_t>(text.size()));
        for (const char16_t unit : text)
            Raw({uint8_t(unit), uint8_t(unit >> 8)});
        return *this;
    }
    qxFileBytes& Header(int32_t version)
    {
        data.insert(data.end(), {'Q', 'X', '2'});
        return Int(version);
    }
    // The settings of a new profile: "800*600@32", details 2 2, blur 1, reflections 0, shadows 2, brightness 10,
    // contrast 25, volumes 0.6.
    qxFileBytes& DefaultSettings()
    {
        Narrow("800*600@32");
        for (const int32_t value : {2, 2, 1, 0, 2, 10, 25})
            Int(value);
        return Float(0.6f).Float(0.6f);
    }
    // The keyboard set of a new profile.
    qxFileBytes& KeyboardSet()
    {
        Int(-1).Int(12);
        for (const int32_t code :
             {200, -1, 208, -1, 203, -1, 205, -1, 57, 56, 29, 157, 30, -1, 44, -1, 35, -1, 38, -1, 46, -1, 48, -1})
            Int(code);
        return Byte(0).Float(0.0f);
    }

    std::vector<uint8_t> data;
};

// The first run's file with the default texts "Player" and "Server" and no joystick: 260 bytes.
inline std::vector<uint8_t> DefaultProfileBytes()
{
    qxFileBytes file;
    file.Header(0x10000002).DefaultSettings().Int(1).KeyboardSet();
    file.Int(0).Wide(u"Player").Int(0).Int(0).Int(0).Int(0);
    file.Int(0).Narrow("").Int(0).Byte(1).Byte(0).Int(0).Int(0).Int(0).Int(0);
    file.Wide(u"Server").Int(4).Int(1);
    return file.data;
}

// A profile of some history: a joystick set, an accented name, cars, race results and high scores.
inline std::vector<uint8_t> PlayedProfileBytes()
{
    qxFileBytes file;
    file.Header(0x10000002).Narrow("1024*768@32");
    for (const int32_t value : {1, 2, 0, 1, 3, 40, 60})
        file.Int(value);
    file.Float(0.25f).Float(1.0f);
    file.Int(2).KeyboardSet();
    file.Int(0x17d650db).Int(12);
    for (int32_t k = 0; k < 12; ++k)
        file.Int(269 + k).Int(k == 4 ? 57 : -1);
    file.Byte(1).Float(0.5f);
    file.Int(1).Wide(u"Ren\u00e9e").Int(250).Int(12000).Int(2).Int(5);
    file.Int(2).Narrow("Sports").Narrow("Van\xe9").Narrow("Van\xe9").Int(3).Byte(0).Byte(1).Int(2).Int(1);
    file.Int(3).Narrow("Scripts\\Contact0_C1.qxScript").Int(1).Narrow("Race2").Int(0).Narrow("Race3").Int(2);
    file.Int(1).Narrow("Race2").Int(2).Wide(u"Ann").Wide(u"Sports").Float(61.5f).Wide(u"Bo").Wide(u"Van").Float(75.25f);
    file.Int(0).Wide(u"R\u00e9n's game").Int(4).Int(0);
    return file.data;
}

// A file of the first version: 8-bit player, high-score and server names ("Ren\xe9" is a Windows-1252 text).
inline std::vector<uint8_t> FirstVersionProfileBytes()
{
    qxFileBytes v1;
    v1.Header(0x10000001).DefaultSettings().Int(1).KeyboardSet().Int(0).Narrow("Ann");
    v1.Int(5).Int(6).Int(1).Int(2).Int(1).Narrow("Van\xe9").Narrow("Van\xe9").Int(0).Byte(1).Byte(1).Int(0).Int(0);
    v1.Int(0).Int(1).Narrow("Race2").Int(1).Narrow("Ren\xe9").Narrow("Van\xe9").Float(60.0f).Int(0);
    v1.Narrow("Ren\xe9's game").Int(4).Int(1);
    return v1.data;
}

// A profile in a temporary folder on test devices, with the language texts it asks for, set as the program's.
class qxProfileTest : public ::testing::Test
{
  protected:
    qxProfileTest()
    {
        video.SetModes({{640, 480, 32}, {800, 600, 32}, {1024, 768, 32}, {1024, 768, 32}});
        video.SetShaderModel(30);
        // A card that can draw the car lights' shadow map, as the GL device can.
        video.SetCaps(qxCapsRenderTargetDepth);
        profile.SetFolder(folder.Path().string());
        profile.SetServices(Services());
    }

    qxProfileServices Services()
    {
        qxProfileServices services;
        services.video = &video;
        services.input = &input;
        services.gameEffects = &gameEffects;
        services.menuSounds = &menuSounds;
        services.engineSounds = &engineSounds;
        services.music = &music;
        services.text = [](int32_t key) {
            switch (key)
            {
            case qxProfile::kDefaultPlayerNameText:
                return qxString(u"Player");
            case qxProfile::kDefaultServerNameText:
                return qxString(u"Server");
            case qxProfile::kKeyboardText:
                return qxString(u"Keyboard");
            default:
                return qxString();
            }
        };
        services.resetTimer = [this] { ++timerResets; };
        return services;
    }

    // The profile's file in the folder, written as the player's earlier run left it.
    void WriteFile(const std::vector<uint8_t>& bytes, const std::string& name = "Misc/Config.ZKS")
    {
        folder.Write(name, bytes);
    }
    std::vector<uint8_t> FileBytes(const std::string& name = "Misc/Config.ZKS") const
    {
        std::ifstream in(folder.Path() / name, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(folder.Path() / name); }

    // The first start: the file read, the controllers matched, the start-up choice made.
    void StartUp()
    {
        profile.LoadOrDefaults();
        profile.controls.ChooseStartupController(profile.controls.AssignControllerSets());
    }

    qxTestFolder folder;
    qxTestVideo video;
    qxTestInput input;
    qxVolumeGroup gameEffects;
    qxVolumeGroup menuSounds;
    qxVolumeGroup engineSounds;
    qxVolumeGroup music;
    int32_t timerResets = 0;
    qxProfile profile;
};

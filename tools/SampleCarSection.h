// The select menu's car section in the sample folder: its language texts and its page headings' pictures.
#pragma once

#include "core/qxLanguage.h"

#include <cstdint>

// The language texts the sample car types show as their names: the select screen, the lobby and the race's high
// scores name a car by its type's text, so no two types share one.
constexpr int32_t kSampleCarNameText = 52000;
constexpr int32_t kSamplePoliceCarNameText = 52001;
constexpr int32_t kSampleSmallCarNameText = 52002;
constexpr int32_t kSampleSportsCarNameText = 52003;

// Adds the section's texts in the language (0 English, 1 Czech, 2 German) where the table has none yet.
void AddSampleCarSectionTexts(qxLanguageTable& table, int32_t language);
// "Menu\MS_Main1.QXT" .. "Menu\MS_Main4.QXT": 128 x 16 bands, A8R8G8B8, fading out to the right.
bool WriteSampleCarSection();

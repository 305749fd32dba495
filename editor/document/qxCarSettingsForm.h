// The car settings window without its window: the 29 fields it shows of a car type's numbers, how each is
// written into its box and read back, and the rules a record must meet before it replaces the one the game drives
// with (or is written to the car's file). The window (qxCarSettingsDialog) only moves texts between these and its
// boxes, so everything it decides is tested without a display.
#pragma once

#include "base/qxString.h"

#include <cstdint>
#include <span>
#include <vector>

class qxCarTypeTable;
struct qxCarSettings;

enum class qxCarFieldKind
{
    Int,
    Float,
    Gears,  // the gear ratios, one a line with three decimals; the gear count follows from them
    Torque, // the torque curve, one a line, whole numbers
};

struct qxCarSettingsField
{
    int32_t control; // the dialog's control id
    const char16_t* label;
    qxCarFieldKind kind;
    int32_t qxCarSettings::*intValue = nullptr;
    float qxCarSettings::*floatValue = nullptr;
};

// In the window's order, which is also the order a refusal is looked for in.
std::span<const qxCarSettingsField> CarSettingsFields();

// The texts of the boxes for a record, one per field.
std::vector<qxString> ShowCarSettings(const qxCarSettings& settings);

// One value a line, "%.<decimals>f", lines joined with "\n" (the window's multi-line boxes use it) and no break
// after the last.
qxString FormatCarList(const std::vector<float>& values, int32_t decimals);
// Lines split at "\n" with a "\r" before it dropped, so text from either kind of box reads the same; blank lines
// are skipped. False, values untouched, when a line is not one number.
bool ParseCarList(const qxString& text, std::vector<float>& values);

struct qxCarSettingsRefusal
{
    int32_t field = -1; // index in CarSettingsFields, -1 for a rule across fields
    qxString message;
};

// Reads every box into a copy of the record and checks it as the game's reader would read it back; only a record
// that passes replaces `settings`. False with the first refusal otherwise (`settings` untouched: a half-stored
// record would reach the game's cars or the file).
bool TakeCarSettings(const std::vector<qxString>& texts, qxCarSettings& settings, qxCarSettingsRefusal& refusal);

// The window's state over the car-type table: the record shown and the three commands that store the boxes first.
// Each of them does nothing more when the boxes are refused, so edits are neither lost nor half kept.
class qxCarSettingsSession
{
  public:
    // The table must outlive the session.
    explicit qxCarSettingsSession(qxCarTypeTable& table) : m_table(table) {}

    std::vector<qxString> GetNames() const;
    // -1 while the table has no type (the window then shows nothing and writes nothing).
    int32_t GetIndex() const;
    // The texts of the record shown; empty without one.
    std::vector<qxString> Show() const;

    // Stores the boxes into the record shown, then shows the record at the index.
    bool Select(int32_t index, const std::vector<qxString>& texts, qxCarSettingsRefusal& refusal);
    // Stores the boxes, then writes the record to its car file; a file that could not be written is a refusal.
    bool Save(const std::vector<qxString>& texts, qxCarSettingsRefusal& refusal);
    // Stores the boxes (the window closes only when this is true).
    bool Store(const std::vector<qxString>& texts, qxCarSettingsRefusal& refusal);

  private:
    qxCarTypeTable& m_table;
    int32_t m_index = 0;
};

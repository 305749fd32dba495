// qxEditNodeRules: what several node kinds ask of the nodes they link to: the runtime class behind a node, the
// list of a volume's or player-car trigger's Normal links that a target event goes into, whether a target can be
// switched on and off at all, and the texts the summaries share.
#pragma once

#include "base/qxString.h"

#include <cstdint>
#include <span>
#include <vector>

class qxEditNode;
class qxColor;
class qxEditorUserInterface;
struct qxSettingsForm;

// Whether the node's runtime part is of the class (its type id); false for a node without one.
bool IsRuntimeOfClass(const qxEditNode& node, int32_t typeId);

// The list a Normal link to the target goes into: enter for an enter event, leave for a leave event, null for
// any other node.
std::vector<int32_t>* VolumeEventListFor(const qxEditNode& target, std::vector<int32_t>& enter,
                                         std::vector<int32_t>& leave);

// The target's handle appended to / its first occurrence removed from the list VolumeEventListFor chooses;
// nothing for a target that is no enter or leave event.
void AddVolumeEventLink(const qxEditNode& target, std::vector<int32_t>& enter, std::vector<int32_t>& leave);
void RemoveVolumeEventLink(const qxEditNode& target, std::vector<int32_t>& enter, std::vector<int32_t>& leave);

// Whether the target's runtime part answers qxTriggerEnable and qxTriggerDisable. A volume trigger and a
// player-car trigger do not (their tables have no trigger fallback): an enable or disable node linked to them
// would do nothing in the game.
bool AnswersSwitchMessages(const qxEditNode& target);

// What the race gates ask of their sender. A Checkpoint arms, and a Finish counts, only the cars that the node
// which fired it reports (qxGetTriggerTarget); a node that reports none hands a gate nothing, so a link from it can
// never arm the gate. The mission root reports none: the first gates of a race hang on a Create Car (or another
// node that reports cars), not on the root.
bool ActsOnCarsOfSender(const qxEditNode& node);
// Whether the node's Normal links fire their targets: not those of a Reset, Enable or Disable Trigger, which
// reset or switch them instead.
bool FiresNormalLinks(const qxEditNode& node);
// Whether the node fires its Normal links in the name of whoever fired it (a Dummy, Delay or Count trigger, a text
// message, a sound, the mission root ...) rather than in its own: a gate behind it sees that earlier sender.
bool PassesOnItsSender(const qxEditNode& node);
// Whether the node may report a car when asked: false for a node that answers nothing, and for the ones that report
// only what is never a car (the human driver's player, pedestrians, a character, a trigger target).
bool MayReportCars(const qxEditNode& node);
// Why links into a gate from where no car comes can never arm it, and what to do instead: the first line of the
// editor's warnings about such links.
inline constexpr const char16_t* kCarlessGateText =
    u"A Checkpoint or Finish acts only on the cars reported by the node that fires it, and nothing that fires "
    u"these links reports a car (the mission root, a Time Trigger or a Create Human Driver reports none): fire the "
    u"gate from a node that reports a car, such as the Create Car that makes the player's car.";

// "True" or "False".
qxString BoolText(bool value);

// The mode a check box stores: unticked 0; ticked keeps a mode that was already on (a value other than 0 or 1
// written by another tool or a later version) and turns 0 into 1. Confirming a dialog without touching the box
// then changes nothing.
int32_t ModeFromCheck(int32_t stored, bool ticked);

// A dialog with one unlabelled edit box for a name the script file keeps as a byte string (ASCII only, see
// qxSettingsField::asciiOnly); on OK the name is stored and the result is true.
bool EditNameSetting(qxEditorUserInterface& ui, int32_t dialog, const qxString& caption, int32_t control,
                     qxString& name);

// A fixed name table of a kind, in index order; the file stores the index.
using qxNameTable = std::span<const char16_t* const>;
// The entry at the index; empty for an index outside the table (from a file, another tool or a typed slip), so a
// summary never reads past the table.
qxString NameAt(qxNameTable table, int32_t index);
// The table's texts, the items of a Choice.
std::vector<qxString> NameTexts(qxNameTable table);
// The index the form's Choice holds when it names an entry of the table; otherwise the stored index, unchanged.
int32_t ChosenIndex(qxSettingsForm& form, int32_t control, qxNameTable table, int32_t stored);

// A colour's four components (r, g, b, a) in four float fields, shown on 0..255 and stored on 0..1; the label
// stands before the first. A component confirmed as shown keeps its stored float bit for bit.
inline constexpr float kColourShownPerStored = 255.0f;
// The float nearest 1/255, as the stored files were made with.
inline constexpr float kColourStoredPerShown = 0.003921569f;
void AddColourFields(qxSettingsForm& form, const int32_t (&controls)[4], const qxString& label, const qxColor& colour);
void TakeColourFields(qxSettingsForm& form, const int32_t (&controls)[4], qxColor& colour);

// Line breaks between the file and a multi-line edit box. The file keeps "\r\n" (as the game's own tools wrote
// it); the platform's control gives and takes "\n" alone. Shown: every "\r\n" becomes "\n". Stored: every "\n"
// not already after a "\r" becomes "\r\n".
qxString ShownLineBreaks(const qxString& stored);
qxString StoredLineBreaks(const qxString& shown);
// The text a multi-line field of the form gives back for the stored text: the stored text itself, byte for byte,
// when the user left the field as it was shown (a file with lone "\n" or "\r" then keeps them), else the typed
// text with the file's line breaks.
qxString MultiLineSetting(qxSettingsForm& form, int32_t control, const qxString& stored);
// The text on one summary line: each line break ("\r\n", "\n" or "\r") becomes one space, since the diagram's
// text drawing would break the line there and overdraw the lines below.
qxString OneLine(const qxString& text);

// Whether the user changed a float field the dialog showed through a scale (degrees for radians, 0..255 for 0..1),
// with the typed value. A field confirmed as shown keeps the stored value bit for bit instead of passing it
// through the scale and back, which would not always give the same float.
bool FloatChanged(qxSettingsForm& form, int32_t control, float shown, float& typed);

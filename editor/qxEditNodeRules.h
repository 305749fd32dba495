// qxEditNodeRules: what several node kinds ask of the nodes they link to and of the messages they get: the
// runtime class behind a node, the list of a volume's or player-car trigger's Normal links that a target event
// goes into, whether a target can be switched on and off at all, the pose the game sends, and the texts the
// summaries share.
#pragma once

#include "base/qxString.h"

#include <cstdint>
#include <vector>

class qxEditNode;
class qxEditorUserInterface;
struct qxTriggerSendOrientation;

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

// The pose of a qxTriggerSendOrientation payload; false (pose untouched) for a payload of any other size.
bool ReadSentPose(const void* payload, int32_t size, qxTriggerSendOrientation& pose);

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

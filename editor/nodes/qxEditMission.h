// qxEditMission: the node of the mission itself, the script's start trigger (qxStartTrigger) whose fields are
// the mission's header. Every document has exactly one; the document writes it as the dump's only root, and
// the graph model refuses to delete it. A fixed red box titled "Mission": it starts Normal links only, into
// nodes that are not the mission, and any node may link to it. Its settings dialog edits the header: the texts
// the mission list shows, the start flags, the multiplayer teams with their cars, the Rush thresholds, the AI mode
// and the four forced cars.
#pragma once

#include "editor/nodes/qxEditNodeOf.h"

#include "script/actions/qxStartTrigger.h"

class qxEditMission : public qxEditNodeOf<qxStartTrigger>
{
  public:
    static constexpr int32_t kDialog = 289;
    static constexpr int32_t kNameControl = 1097;
    static constexpr int32_t kDescriptionControl = 1103;
    static constexpr int32_t kInternalNameControl = 1116;
    static constexpr int32_t kImageNameControl = 1111;
    static constexpr int32_t kAllowStartControl = 1115;
    static constexpr int32_t kPauseOnStartControl = 1119;
    static constexpr int32_t kMultiplayControl = 1117;
    // Per team, in the order Red, Blue, Green, Gold: its check box, its name key and its car list.
    static constexpr int32_t kTeamControls[4] = {1033, 1034, 1035, 1036};
    static constexpr int32_t kTeamNameControls[4] = {1100, 1101, 1102, 1104};
    static constexpr int32_t kTeamCarControls[4] = {1118, 1090, 1089, 1091};
    static constexpr int32_t kRespectControl = 1105;
    static constexpr int32_t kMoneyControl = 1106;
    static constexpr int32_t kContactsControl = 1107;
    static constexpr int32_t kAIModeControl = 1138;
    static constexpr int32_t kPlayOnceControl = 1120;
    // Per forced car: its car type and its colour (shown counted from 1).
    static constexpr int32_t kForcedCarControls[4] = {1108, 1110, 1121, 1123};
    static constexpr int32_t kForcedColourControls[4] = {1109, 1112, 1122, 1124};

    explicit qxEditMission(qxScriptServices* services = nullptr);

    void GetClassName(qxString& name) const override { name = u"qxEditMission"; }
    // Links of every kind are kept in the one target list (only Normal ones can be started).
    void AddLink(qxEditNode& target, int32_t kind) override;
    void RemoveLink(qxEditNode& target, int32_t kind) override;
    // 120 by 60.
    qxIntPoint GetSize() const override;
    // Normal links to nodes of node kind 0 only.
    bool MayLinkTo(qxEditNode& target, int32_t kind) override;
    // The teams come back in the order Red, Blue, Green, Gold, one record per ticked box. A team's list offers the
    // game folder's car types; a stored name is matched ignoring case and keeps its spelling, and one that names
    // no file is offered as an extra entry, chosen, so confirming never drops a car. Records no box shows (a team
    // number outside 0..3, a second record of a team, both only in files the editor did not write) are kept
    // unchanged after the four. A forced colour is shown counted from 1.
    bool EditSettings(qxEditorUserInterface& ui) override;
};

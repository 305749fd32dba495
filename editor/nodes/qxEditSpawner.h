// qxEditSpawnerOf<Runtime>: what the nodes of the pedestrian and traffic spawners share: an action that shows
// its count, with Normal links into the runtime targets and one dialog for the seven settings. The zone list is
// reached by no link.
#pragma once

#include "editor/document/qxEditorUserInterface.h"
#include "editor/nodes/qxEditNodeOf.h"
#include "editor/nodes/qxSettingsForm.h"

#include "base/qxFormat.h"

// Gives the spawner nodes one constructor, dialog and summary, written against the fields of the
// class passed as Runtime. The constructor sizes the summary, registers the Normal list and fills
// the first line. The dialog copies the seven fields into a form, runs it, copies them back only
// when it is confirmed, then rebuilds the summary. Runtime must therefore have targets and the
// seven fields under the names used here; the summary reads count alone.
template <typename Runtime> class qxEditSpawnerOf : public qxEditNodeOf<Runtime>
{
  public:
    static constexpr int32_t kDialog = 284;
    // Each control id names its field twice, when the form is filled and when it is read back, so
    // both calls must use the same one.
    static constexpr int32_t kSpawnInControl = 1100;
    static constexpr int32_t kSpawnOutControl = 1101;
    static constexpr int32_t kRemoveControl = 1102;
    static constexpr int32_t kCountControl = 1103;
    static constexpr int32_t kTypeControl = 1033;
    static constexpr int32_t kFullStartControl = 1034;
    static constexpr int32_t kInstantEmptyControl = 1036;

    explicit qxEditSpawnerOf(qxScriptServices* services) : qxEditNodeOf<Runtime>(services)
    {
        // The base class depends on Runtime, so its members need this-> to be found.
        this->summaryLines.SetLineCount(1);
        this->RegisterLinkList(kNormalLink, &this->targets);
        qxEditSpawnerOf::RefreshSummary();
    }

    bool EditSettings(qxEditorUserInterface& ui) override
    {
        qxSettingsForm form(kDialog, u"Spawn Traffic", u"");
        form.AddFloat(kSpawnInControl, u"Spawn In", this->spawnInDistance);
        form.AddFloat(kSpawnOutControl, u"Spawn Out", this->spawnOutDistance);
        form.AddFloat(kRemoveControl, u"Remove", this->removeDistance);
        form.AddInt(kCountControl, u"Count", this->count);
        form.AddInt(kTypeControl, u"Type", this->type);
        form.AddCheck(kFullStartControl, u"Full Start", this->fullStart != 0);
        form.AddCheck(kInstantEmptyControl, u"Instant Empty", this->instantEmpty != 0);
        if (!ui.RunSettings(form))
            return false;
        this->spawnInDistance = form.GetFloat(kSpawnInControl, this->spawnInDistance);
        this->spawnOutDistance = form.GetFloat(kSpawnOutControl, this->spawnOutDistance);
        this->removeDistance = form.GetFloat(kRemoveControl, this->removeDistance);
        this->count = form.GetInt(kCountControl, this->count);
        this->type = form.GetInt(kTypeControl, this->type);
        // Check boxes are stored as exactly 0 or 1, whatever non-zero number the field held
        // before.
        this->fullStart = form.GetInt(kFullStartControl, this->fullStart) != 0 ? 1 : 0;
        this->instantEmpty = form.GetInt(kInstantEmptyControl, this->instantEmpty) != 0 ? 1 : 0;
        RefreshSummary();
        return true;
    }

    // "Count = %d".
    void RefreshSummary() override
    {
        this->summaryLines.SetLine(0, FormatString("Count = %d", this->count));
        this->SetGroupColours(qxNodeGroup::Action);
    }
};

// qxCarSection: the base of the select menu's car sections (single player and lobby): the car preview, the
// previous/next car buttons, the car flag and start buttons, the car's name, the player-name field and one row
// of paint swatches per selectable car type. The base steps through the cars, selects by name, and puts a car
// a mission forces in place of the player's choice; the sections lay the widgets out, animate, and draw the
// player's progress.
//
// The section is a panel of the select menu: its widgets tell the section of their clicks (previous, next,
// paint swatches and car flag are handled here; the start button calls the start handler the select menu sets).
#pragma once

#include "frontend/select/qxCarPreview.h"

#include "ui/qxFocusStack.h"
#include "ui/qxNewButton.h"
#include "ui/qxNewEditField.h"
#include "ui/qxNewPanel.h"
#include "ui/qxNewText.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class qxProfile;
struct qxItemPayload;

// A car a mission prescribes for one player slot: a car-type name hash (0 prescribes nothing) and a paint job.
struct qxForcedCar
{
    int32_t hash = 0;
    int32_t paint = 0;
};

// What a mission says about the players' cars: the four slots' prescribed cars, and whether the car flag is
// switched off for it.
struct qxMissionCars
{
    std::array<qxForcedCar, 4> forcedCars{};
    uint8_t carFlagForbidden = 0;
};

class qxCarSection : public qxNewPanel
{
    QX_DECLARE_CLASS(qxCarSection)
    QX_DECLARE_MESSAGE_MAP(qxCarSection, qxNewPanel)

  public:
    // Language texts of the section's widgets.
    static constexpr int32_t kPreviousText = 50002;
    static constexpr int32_t kNextText = 50003;
    static constexpr int32_t kStartText = 50006;
    static constexpr int32_t kCarFlagOnText = 50013;
    static constexpr int32_t kCarFlagOffText = 50014;
    static constexpr int32_t kCarFlagText = 50015;
    static constexpr int32_t kNameText = 50300;

    ~qxCarSection() override;

    // ---- The slots the select menu drives, in this order. ----
    // The panel to its entry position, the preview rectangle to nothing.
    virtual void Activate() = 0;
    // The preview's SelectCar, then the name label shows and is placed for the shown car.
    virtual void SelectCar(int32_t car, int32_t paint);
    // The preview's selected car and paint (-1, -1 before any).
    virtual void GetSelection(int32_t& car, int32_t& paint) const;
    // Stores the car flag; the car flag button shows it (disabled, reading "off", while the mission applied
    // last forbids it).
    virtual void SetCarFlag(bool on);
    // The mission's prescribed car for this section's player slot is forced, or the force is lifted; the
    // mission's car flag rule is kept for SetCarFlag. Null: no mission (nothing prescribed, nothing forbidden).
    virtual void ApplyMissionCars(const qxMissionCars* mission);
    // The panel's widgets; the current car's paint row too while no car is forced.
    void Input(qxFocusStack& stack) override;
    // The preview rectangle and the entry slide; dt in seconds.
    virtual void Update(float dt) = 0;
    using qxNewPanel::Update;
    // The widgets, the section's texts and the preview.
    void Draw() override;

    // ---- The base's operations. ----
    // The next / previous selectable car with wrap-around, paint job 0; nothing while a car is forced or
    // when there are no cars.
    void NextCar();
    void PreviousCar();
    // The first selectable car whose type's name equals the name, with the paint job; the first car with
    // paint 0 when none matches.
    void SelectCarByName(const qxString& name, int32_t paint);
    // The selected type's name and the paint job; false (name empty) before any car is selected.
    bool GetSelectedCar(qxString& name, int32_t& paint) const;
    // The preview forces the car; the arrows are greyed and hidden. False when that car is already forced.
    bool ForceMissionCar(int32_t hash, int32_t paint);
    // The force is lifted, the arrows shown again. False when no car was forced.
    bool ReleaseMissionCar();
    // Handles a click of one of the section's widgets; false for an id that is not the section's.
    bool HandleClick(int32_t widgetId);
    // Called when the start button is clicked.
    void SetStartHandler(std::function<void()> handler) { m_onStart = std::move(handler); }

    // False when there are no car types at all: every widget is then disabled and no car can be chosen.
    bool IsUsable() const { return m_preview->GetCarCount() > 0; }
    bool GetCarFlag() const { return m_carFlag != 0; }
    bool IsSinglePlayer() const { return m_singlePlayer != 0; }
    // The name field holds the player's name.
    const qxString& GetPlayerName() const { return m_nameField.GetText(); }

    qxCarPreview& GetPreview() { return *m_preview; }
    const qxCarPreview& GetPreview() const { return *m_preview; }
    qxNewButton& GetPreviousButton() { return m_previous; }
    qxNewButton& GetNextButton() { return m_next; }
    qxNewButton& GetCarFlagButton() { return m_carFlagButton; }
    qxNewButton& GetStartButton() { return m_start; }
    qxNewEditField& GetNameField() { return m_nameField; }
    const qxNewText& GetCarName() const { return m_carName; }
    // The paint row of selectable car i (null when the type has at most one paint job, or i is outside).
    qxNewPanel* GetPaintRow(int32_t car) const;
    const std::vector<std::unique_ptr<qxNewButton>>& GetPaintButtons(int32_t car) const;
    // Where the preview is drawn (absolute virtual pixels) and how large; size 0 after Activate.
    const qxPoint& GetPreviewRectPosition() const { return m_previewPosition; }
    const qxPoint& GetPreviewRectSize() const { return m_previewSize; }

  protected:
    // The preview of the size, the widgets with their texts, the paint rows, the car flag from the profile's
    // lastCarFlag. The sections place the widgets.
    qxCarSection(const qxCarSectionServices& services, qxProfile& profile, bool singlePlayer,
                 const qxPoint& previewSize);

    // The player slot whose prescribed car this section forces (0 in single player).
    virtual int32_t MissionSlot() const { return 0; }
    // The language text, empty without an engine.
    qxString Text(int32_t key) const;
    // The label's text and place for the shown car.
    void ShowCarName();
    // The current car's paint row 15 below the car name, ending 15 left of the name's right side; drawn only
    // while no car is forced.
    void PlacePaintRow();
    void DrawPaintRow();
    // The row that takes input and is drawn: the selected car's, none while a car is forced.
    qxNewPanel* CurrentPaintRow() const;

    struct PaintRow
    {
        std::unique_ptr<qxNewPanel> panel;
        std::vector<std::unique_ptr<qxNewButton>> buttons;
    };

    qxCarSectionServices m_services;
    qxProfile& m_profile;
    std::unique_ptr<qxCarPreview> m_preview;
    uint8_t m_singlePlayer = 1;
    std::vector<PaintRow> m_paintRows; // one per selectable car
    const std::vector<std::unique_ptr<qxNewButton>> m_noButtons;
    qxNewButton m_previous;
    qxNewButton m_next;
    qxNewButton m_carFlagButton;
    qxNewButton m_start;
    qxNewText m_carName;
    qxPoint m_carNamePosition;
    qxNewText m_nameLabel;
    qxNewEditField m_nameField;
    uint8_t m_carFlag = 0;
    uint8_t m_carFlagForbidden = 0;
    qxPoint m_previewPosition;
    qxPoint m_previewSize;
    // The preview rectangle's centre in the panel: the lobby's car page lowers it below its car row.
    qxPoint m_previewCentre{230.0f, 300.0f};
    std::function<void()> m_onStart;

  private:
    void OnItemClicked(const qxItemPayload& item, const qxMessageContext& context);
};

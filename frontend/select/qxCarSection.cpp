// qxCarSection: the widgets both car sections share, stepping through the cars, and the forced car.
#include "frontend/select/qxCarSection.h"

#include "frontend/profile/qxProfile.h"
#include "vehicles/qxCarType.h"

#include "core/qxEngine.h"
#include "core/qxLanguageList.h"
#include "ui/qxUI.h"
#include "ui/qxWidgetMessages.h"

namespace
{
const qxColor kNormal{1.0f, 1.0f, 1.0f, 1.0f};
const qxColor kGreyed{0.4f, 0.4f, 0.4f, 1.0f};
const qxColor kClear{0.0f, 0.0f, 0.0f, 0.0f};
// The paint swatches: 15 x 15, one every 25 pixels.
constexpr float kSwatchSize = 15.0f;
constexpr float kSwatchStep = 25.0f;
// The car name's centre line and height in the two sections.
constexpr float kNameCentre = 80.0f + 190.0f;
constexpr float kNameYSinglePlayer = 405.0f;
constexpr float kNameYNetwork = 205.0f;
constexpr float kNameHeight = 30.0f;
} // namespace

qxCarSection::qxCarSection(const qxCarSectionServices& services, qxProfile& profile, bool singlePlayer,
                           const qxPoint& previewSize)
    : m_services(services), m_profile(profile),
      m_preview(std::make_unique<qxCarPreview>(services, previewSize, profile.unlockedCars)),
      m_singlePlayer(singlePlayer ? 1 : 0)
{
    QX_REGISTER_MESSAGE(qxItemClicked, OnItemClicked);
    SetEngine(services.engine);
    SetFrameOn(false);

    m_previous.Text().text = Text(kPreviousText);
    m_next.Text().text = Text(kNextText);
    m_start.Text().text = Text(kStartText);
    m_start.SetLine(0, Text(kStartText));
    m_carFlagButton.SetLine(0, Text(kCarFlagOffText));
    m_carFlagButton.SetLine(1, Text(kCarFlagText));
    m_nameLabel.text = Text(kNameText);
    // Text buttons: only their captions show.
    for (qxNewButton* button : {&m_previous, &m_next, &m_start, &m_carFlagButton})
        button->Background().color = kClear;
    m_nameField.SetText(profile.playerName);
    // The section is both parent and owner of these five widgets. The base panel handles them as
    // children, while their clicks go to the owner, where OnItemClicked tells them apart by widget
    // id.
    for (qxNewWidget* widget : {static_cast<qxNewWidget*>(&m_previous), static_cast<qxNewWidget*>(&m_next),
                                static_cast<qxNewWidget*>(&m_carFlagButton), static_cast<qxNewWidget*>(&m_start),
                                static_cast<qxNewWidget*>(&m_nameField)})
    {
        AddChild(widget);
        widget->SetOwner(this);
    }

    // One row of swatches per selectable car with more than one paint job; the section draws and feeds only
    // the current car's row, so the rows are not children of the panel.
    m_paintRows.resize(static_cast<size_t>(m_preview->GetCarCount()));
    for (int32_t i = 0; i < m_preview->GetCarCount(); ++i)
    {
        const qxCarType* const type = m_preview->GetCar(i);
        const int32_t paints = type != nullptr ? static_cast<int32_t>(type->paintJobs.size()) : 0;
        // A car with a single paint job, or a null type counted as zero, keeps an empty PaintRow.
        // Its slot stays in m_paintRows, so a row's index equals the car's index in the preview.
        if (paints <= 1)
            continue;
        PaintRow& row = m_paintRows[static_cast<size_t>(i)];
        row.panel = std::make_unique<qxNewPanel>();
        row.panel->SetFrameOn(false);
        // The last swatch has no gap after it: four paints give 25 * 4 - 10 = 90, which is the
        // fourth swatch's start at 75 plus its 15 pixels.
        row.panel->SetSize({kSwatchStep * static_cast<float>(paints) - 10.0f, kSwatchSize});
        AddChild(row.panel.get());
        RemoveChild(row.panel.get());
        row.panel->SetParent(this);
        for (int32_t p = 0; p < paints; ++p)
        {
            auto button = std::make_unique<qxNewButton>();
            button->SetPosition({kSwatchStep * static_cast<float>(p), 0.0f});
            button->SetSize({kSwatchSize, kSwatchSize});
            button->Background().ShareTexture(type->paintJobs[static_cast<size_t>(p)].texture.get());
            row.panel->AddChild(button.get());
            // The swatch is a child of the row but is owned by the section, so its click arrives
            // at HandleClick like those of the other widgets.
            button->SetOwner(this);
            row.buttons.push_back(std::move(button));
        }
    }

    m_carFlag = profile.lastCarFlag != 0 ? 1 : 0;
    // Inside the constructor this virtual call runs the base version, not a derived section's
    // override. No mission has been applied yet, so m_carFlagForbidden is still 0 and the caption
    // follows the profile.
    SetCarFlag(m_carFlag != 0);
    if (!IsUsable())
    {
        // No car types at all: nothing can be chosen or started.
        SetEnabledAll(false);
        m_previous.SetVisible(false);
        m_next.SetVisible(false);
    }
}

// The swatches outlive this body, because m_paintRows is destroyed after it. They are detached
// first so that none still points to the section as its owner while the members are torn down.
qxCarSection::~qxCarSection()
{
    for (PaintRow& row : m_paintRows)
    {
        for (auto& button : row.buttons)
            button->SetOwner(nullptr);
    }
}

qxString qxCarSection::Text(int32_t key) const
{
    return m_services.engine != nullptr ? m_services.engine->GetLanguages().GetText(key) : qxString();
}

void qxCarSection::SelectCar(int32_t car, int32_t paint)
{
    m_preview->SelectCar(car, paint);
    // Must follow the preview's SelectCar: the name is taken from the type the preview shows at
    // that moment.
    ShowCarName();
}

void qxCarSection::GetSelection(int32_t& car, int32_t& paint) const
{
    car = m_preview->GetSelectedCar();
    paint = m_preview->GetSelectedPaint();
}

// Centres the name on x = 270: a name 100 wide starts at 270 - 50 = 220. The text has to be set
// before GetWidth measures it. PlacePaintRow builds on the position stored here.
void qxCarSection::ShowCarName()
{
    const qxCarType* const type = m_preview->GetShownType();
    m_carName.text = type != nullptr ? Text(type->settings.displayNameKey) : qxString();
    const float width = m_carName.GetWidth(UI());
    m_carNamePosition = {kNameCentre - width / 2.0f, m_singlePlayer != 0 ? kNameYSinglePlayer : kNameYNetwork};
}

// The choice is stored even while a mission forbids the flag; only the button's look and caption
// change. With the flag on, a forbidding mission makes the button read "off", and the next mission
// that allows it brings "on" back without a click.
void qxCarSection::SetCarFlag(bool on)
{
    m_carFlag = on ? 1 : 0;
    const bool forbidden = m_carFlagForbidden != 0;
    m_carFlagButton.SetEnabled(!forbidden && IsUsable());
    // The disabled look: a grey plate behind the lines (the lines themselves keep the button's colour).
    m_carFlagButton.Background().color = forbidden ? qxColor(0.4f, 0.4f, 0.4f, 0.5f) : kClear;
    m_carFlagButton.SetLine(0, Text(!forbidden && on ? kCarFlagOnText : kCarFlagOffText));
    m_carFlagButton.SetLine(1, Text(kCarFlagText));
}

void qxCarSection::ApplyMissionCars(const qxMissionCars* mission)
{
    m_carFlagForbidden = mission != nullptr ? mission->carFlagForbidden : 0;
    // Runs after m_carFlagForbidden is stored, since SetCarFlag reads it. Passing the stored flag
    // back leaves the player's choice as it was and only refreshes the button.
    SetCarFlag(m_carFlag != 0);
    // forcedCars has four entries, so a slot outside 0 to 3 from a derived section is clamped
    // before it is used as an index.
    const int32_t slot = std::clamp(MissionSlot(), 0, 3);
    const qxForcedCar forced = mission != nullptr ? mission->forcedCars[static_cast<size_t>(slot)] : qxForcedCar{};
    if (forced.hash != 0)
    {
        // Another mission may force the same car in another paint job: the force stands, the paint follows.
        // (The select menu applies the mission every frame: an unchanged paint makes no new model.)
        const qxCarType* const shown = m_preview->GetShownType();
        // ForceMissionCar is evaluated first and does the forcing; the paints are compared only
        // when it returns false. The requested paint is clamped for the comparison, so that a
        // number beyond the car's paint jobs does not count as a change on each call.
        if (!ForceMissionCar(forced.hash, forced.paint) &&
            m_preview->GetShownPaint() != qxCarPreview::ClampPaint(shown, forced.paint))
            m_preview->ShowCar(shown, forced.paint);
    }
    else
        ReleaseMissionCar();
    ShowCarName();
}

// The index wraps at the end: with five cars, 4 + 1 = 5 becomes 0. Before any selection the index
// is -1, so the first step lands on car 0.
void qxCarSection::NextCar()
{
    const int32_t count = m_preview->GetCarCount();
    // Leaving early while a car is forced keeps the player's own selection untouched until the
    // force is lifted.
    if (count == 0 || m_preview->IsForced())
        return;
    const int32_t car = m_preview->GetSelectedCar() + 1;
    SelectCar(car >= count ? 0 : car, 0);
    m_carName.SetColor(kNormal);
}

void qxCarSection::PreviousCar()
{
    const int32_t count = m_preview->GetCarCount();
    if (count == 0 || m_preview->IsForced())
        return;
    // With five cars, stepping back from 0 gives -1 and wraps to 4; so does stepping back from the
    // unselected -1, which gives -2.
    const int32_t car = m_preview->GetSelectedCar() - 1;
    SelectCar(car < 0 ? count - 1 : car, 0);
    m_carName.SetColor(kNormal);
}

// Scans in preview order, so of two types with the same name the lower index wins. The given paint
// is used only for a match.
void qxCarSection::SelectCarByName(const qxString& name, int32_t paint)
{
    for (int32_t i = 0; i < m_preview->GetCarCount(); ++i)
    {
        if (m_preview->GetCar(i)->name == name)
        {
            SelectCar(i, paint);
            return;
        }
    }
    SelectCar(0, 0);
}

// Depends on GetCar returning null for the index -1 that GetSelection reports before a selection.
// The paint is written even when the result is false.
bool qxCarSection::GetSelectedCar(qxString& name, int32_t& paint) const
{
    int32_t car = -1;
    GetSelection(car, paint);
    const qxCarType* const type = m_preview->GetCar(car);
    name = type != nullptr ? type->name : qxString();
    return type != nullptr;
}

bool qxCarSection::ForceMissionCar(int32_t hash, int32_t paint)
{
    if (!m_preview->ForceCar(hash, paint))
        return false;
    for (qxNewButton* arrow : {&m_previous, &m_next})
    {
        arrow->Text().SetColor(kGreyed);
        arrow->SetVisible(false);
        arrow->SetEnabled(false);
    }
    ShowCarName();
    return true;
}

// Returning early when nothing was forced leaves the arrows alone. Otherwise they come back only
// if there are cars, which matches the state the constructor set up.
bool qxCarSection::ReleaseMissionCar()
{
    if (!m_preview->ReleaseForcedCar())
        return false;
    for (qxNewButton* arrow : {&m_previous, &m_next})
    {
        arrow->Text().SetColor(kNormal);
        arrow->SetVisible(IsUsable());
        arrow->SetEnabled(IsUsable());
    }
    ShowCarName();
    return true;
}

qxNewPanel* qxCarSection::GetPaintRow(int32_t car) const
{
    if (car < 0 || car >= static_cast<int32_t>(m_paintRows.size()))
        return nullptr;
    return m_paintRows[static_cast<size_t>(car)].panel.get();
}

// Returns a reference, so an index outside the rows is answered with the member m_noButtons, which
// lives as long as the section. A car without swatches yields its own empty vector.
const std::vector<std::unique_ptr<qxNewButton>>& qxCarSection::GetPaintButtons(int32_t car) const
{
    if (car < 0 || car >= static_cast<int32_t>(m_paintRows.size()))
        return m_noButtons;
    return m_paintRows[static_cast<size_t>(car)].buttons;
}

// Ids that match no fixed widget are looked up among the selected car's swatches; the position in
// the row is the paint index, so the third swatch selects paint 2. A start click counts as handled
// even when no start handler is set.
bool qxCarSection::HandleClick(int32_t widgetId)
{
    if (widgetId == m_previous.GetId())
        PreviousCar();
    else if (widgetId == m_next.GetId())
        NextCar();
    else if (widgetId == m_carFlagButton.GetId())
        SetCarFlag(m_carFlag == 0);
    else if (widgetId == m_start.GetId())
    {
        if (m_onStart)
            m_onStart();
    }
    else
    {
        const int32_t car = m_preview->GetSelectedCar();
        const auto& buttons = GetPaintButtons(car);
        for (size_t p = 0; p < buttons.size(); ++p)
        {
            if (buttons[p]->GetId() == widgetId)
            {
                SelectCar(car, static_cast<int32_t>(p));
                return true;
            }
        }
        return false;
    }
    return true;
}

void qxCarSection::OnItemClicked(const qxItemPayload& item, const qxMessageContext&)
{
    HandleClick(item.widgetId);
}

qxNewPanel* qxCarSection::CurrentPaintRow() const
{
    return m_preview->IsForced() ? nullptr : GetPaintRow(m_preview->GetSelectedCar());
}

// Works from the position ShowCarName stored. In single player a name at x = 220, 100 wide, has
// its right side at 320; a row 90 wide then goes to 320 - 15 - 90 = 215, and to y = 405 + 30 + 15
// = 450.
void qxCarSection::PlacePaintRow()
{
    qxNewPanel* const row = CurrentPaintRow();
    if (row == nullptr)
        return;
    const float right = m_carNamePosition.x + m_carName.GetWidth(UI());
    row->SetPosition({right - 15.0f - row->GetWidth(), m_carNamePosition.y + kNameHeight + 15.0f});
}

void qxCarSection::DrawPaintRow()
{
    qxNewPanel* const row = CurrentPaintRow();
    // EndClip pairs only with a BeginClip that succeeded, so a failed clip leaves without calling
    // it.
    if (row == nullptr || !BeginClip())
        return;
    PlacePaintRow();
    row->Draw();
    EndClip();
}

void qxCarSection::Input(qxFocusStack& stack)
{
    qxNewPanel* const row = CurrentPaintRow();
    // The row is placed before it takes input, so that clicks are tested where the current name
    // puts it. A null row is handled inside PlacePaintRow.
    PlacePaintRow();
    // The row enters the focus stack before the panel's widgets in single player and after them in
    // the network section.
    if (row != nullptr && m_singlePlayer != 0)
        row->Input(stack);
    qxNewPanel::Input(stack);
    if (row != nullptr && m_singlePlayer == 0)
        row->Input(stack);
}

// Does not draw the paint row; that happens in DrawPaintRow, which is a separate call.
void qxCarSection::Draw()
{
    qxNewPanel::Draw();
}

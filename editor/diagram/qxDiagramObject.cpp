// qxDiagramObject: geometry, hit tests, link storage and drawing of a diagram box.
#include "editor/diagram/qxDiagramObject.h"

#include "editor/diagram/qxDiagramGeometry.h"
#include "editor/document/qxEditorUserInterface.h"
#include "editor/nodes/qxEditNode.h"
#include "editor/nodes/qxGetNodeMessage.h"

#include "core/qxMessageReceiver.h"

#include <algorithm>
#include <utility>

namespace
{

// The four corner handles of a rectangle, each side wide: top-left, top-right, bottom-left, bottom-right. In
// 64 bits, since they stick out of the rectangle.
struct qxHandleBox
{
    int64_t left;
    int64_t top;
    int64_t right;
    int64_t bottom;

    bool Contains(qxIntPoint point) const { return RectContains(left, top, right, bottom, point); }
};

// The order is a contract with DragBy, whose tables of moved sides use the same index. The boxes
// touch the rectangle's corners from outside: {100, 50, 200, 90} with side 6 starts with {94, 44,
// 100, 50}. The 64-bit side makes each sum 64 bits wide.
std::array<qxHandleBox, 4> HandleBoxes(const qxIntRect& r, int64_t side)
{
    return {{{r.left - side, r.top - side, r.left, r.top},
             {r.right, r.top - side, r.right + side, r.top},
             {r.left - side, r.bottom, r.left, r.bottom + side},
             {r.right, r.bottom, r.right + side, r.bottom + side}}};
}

// For painting only; hit tests use the unclamped 64-bit box.
qxIntRect ToIntRect(const qxHandleBox& box)
{
    return {static_cast<int32_t>(std::clamp<int64_t>(box.left, INT32_MIN, INT32_MAX)),
            static_cast<int32_t>(std::clamp<int64_t>(box.top, INT32_MIN, INT32_MAX)),
            static_cast<int32_t>(std::clamp<int64_t>(box.right, INT32_MIN, INT32_MAX)),
            static_cast<int32_t>(std::clamp<int64_t>(box.bottom, INT32_MIN, INT32_MAX))};
}

constexpr qxDiagramColour kBlack{0, 0, 0};
constexpr qxDiagramColour kSelectedLinkColour{255, 0, 0};

} // namespace

// The range check must come first, since kind indexes both arrays.
bool qxDiagramObject::CanStartLink(int32_t kind) const
{
    return IsValidKind(kind) &&
           (!m_linkLists[static_cast<size_t>(kind)].empty() || m_singleLinks[static_cast<size_t>(kind)] != nullptr);
}

// No search for an existing entry is made, so adding a target twice lists it twice; IsNotLinked
// tells a caller beforehand.
void qxDiagramObject::AddLink(qxEditNode& target, int32_t kind)
{
    if (!IsValidKind(kind))
        return;
    const auto& lists = m_linkLists[static_cast<size_t>(kind)];
    if (!lists.empty())
        lists.front()->push_back(target.GetRuntimeHandle());
    else if (int32_t* const field = m_singleLinks[static_cast<size_t>(kind)])
        *field = target.GetRuntimeHandle();
}

void qxDiagramObject::RemoveLink(qxEditNode& target, int32_t kind)
{
    if (!IsValidKind(kind))
        return;
    const auto& lists = m_linkLists[static_cast<size_t>(kind)];
    if (!lists.empty())
    {
        std::vector<int32_t>& list = *lists.front();
        const auto found = std::find(list.begin(), list.end(), target.GetRuntimeHandle());
        // The target may not be in the list, and erasing the end iterator is undefined.
        if (found != list.end())
            list.erase(found);
    }
    else if (int32_t* const field = m_singleLinks[static_cast<size_t>(kind)])
    {
        *field = 0;
    }
}

qxIntPoint qxDiagramObject::GetSize() const
{
    return {50, titleHeight};
}

// The base refuses links in both directions, so a node kind that takes part in links has to
// override these rules.
bool qxDiagramObject::MayLinkTo(qxEditNode&, int32_t)
{
    return false;
}

bool qxDiagramObject::AcceptsLinkFrom(qxEditNode&, int32_t)
{
    return false;
}

bool qxDiagramObject::EditSettings(qxEditorUserInterface& ui)
{
    ui.ShowMessage(u"No settings available for this object.", u"Settings", qxMessageIcon::Information);
    return false;
}

qxMessageReceiver* qxDiagramObject::GetRuntimeReceiver()
{
    return nullptr;
}

// Reuses the one virtual, so kinds override a single method. An override must not change the
// object, because const callers such as GetRuntimeHandle come through here.
const qxMessageReceiver* qxDiagramObject::GetRuntimeReceiver() const
{
    return const_cast<qxDiagramObject*>(this)->GetRuntimeReceiver();
}

void qxDiagramObject::Draw(qxDiagramPainter& painter) const
{
    DrawFrame(painter);
}

void qxDiagramObject::DrawFrame(qxDiagramPainter& painter) const
{
    const qxIntRect rect = GetRect();
    // The bar is 18 units high, and the body starts on the same line: a top of 50 puts both at 68.
    const int32_t barBottom = AddDiagramUnits(rect.top, titleHeight + 2);
    painter.Save();
    // Set before anything is drawn, so a title longer than the box is cut at its edge. The Restore
    // below ends the clip.
    painter.ClipTo(rect);
    painter.SetPen(kBlack, 1);
    painter.SetBrush(m_selected ? m_selectedTitleColour : m_titleColour);
    painter.Rectangle({rect.left, rect.top, rect.right, barBottom});
    painter.SetBrush(m_selected ? m_selectedBodyColour : m_bodyColour);
    painter.Rectangle({rect.left, barBottom, rect.right, rect.bottom});
    painter.SetFont(titleFont);
    painter.SetTransparentText();
    painter.SetTextColour(m_titleTextColour);
    painter.Text({AddDiagramUnits(rect.left, 1), AddDiagramUnits(rect.top, 1)}, name);
    painter.Restore();
    // The handles stick out of the box, so they are drawn outside its clip.
    if (m_selected)
    {
        for (const qxHandleBox& box : HandleBoxes(rect, handleSize))
            painter.FillRect(ToIntRect(box), kBlack);
    }
}

// Works from the stored handles on every call: each is looked up in the manager, and a zero handle
// or one without a node is skipped. Nothing is cached, so moved or deleted targets show at the
// next drawing.
void qxDiagramObject::DrawLinks(const qxEntityManager& manager, const std::vector<qxLinkRecord>& selectedLinks,
                                qxDiagramPainter& painter) const
{
    const int32_t source = GetRuntimeHandle();
    const qxIntRect rect = GetRect();
    const qxIntPoint from = RectCentre(rect);
    painter.Save();
    for (int32_t kind = 0; kind < kLinkKindCount; ++kind)
    {
        for (const int32_t handle : GetLinkHandles(kind))
        {
            const qxEditNode* const target = handle != 0 ? FindEditNode(manager, handle) : nullptr;
            if (target == nullptr)
                continue;
            const qxIntRect targetRect = target->GetRect();
            const qxIntPoint to = RectCentre(targetRect);
            // Coinciding centres give the link no direction.
            if (from.x == to.x && from.y == to.y)
                continue;
            // Compared by value in all three fields, so two equal links in a list are highlighted
            // together.
            const bool selected = std::find(selectedLinks.begin(), selectedLinks.end(),
                                            qxLinkRecord{source, handle, kind}) != selectedLinks.end();
            painter.SetPen(selected ? kSelectedLinkColour : LinkColour(kind), selected ? 2 : 1);
            // Each end is cut at its own box's edge, but the arrow takes its direction from the
            // centres. Between {0, 0, 100, 40} and {200, 0, 300, 40} the line runs from (100, 20)
            // to (200, 20), with barbs at (180, 16) and (180, 24).
            const qxIntPoint end = EdgePoint(targetRect, from);
            painter.Line(EdgePoint(rect, to), end);
            qxIntPoint barb1;
            qxIntPoint barb2;
            ArrowBarbs(from, to, end, barb1, barb2);
            painter.Line(barb1, end);
            painter.Line(end, barb2);
        }
    }
    painter.Restore();
}

bool qxDiagramObject::HitTest(qxIntPoint point) const
{
    const qxIntRect rect = GetRect();
    if (rect.Contains(point))
        return true;
    // Handles are drawn only while selected, so only then do they catch the mouse.
    if (!m_selected)
        return false;
    const auto boxes = HandleBoxes(rect, handleSize);
    return std::any_of(boxes.begin(), boxes.end(), [point](const qxHandleBox& box) { return box.Contains(point); });
}

// Only corners are tested, so a band lying inside a large box or crossing just its middle does not
// find it. By the half-open rule, a band whose right edge equals the box's right edge does not
// hold the right corners.
bool qxDiagramObject::InRect(const qxIntRect& band, bool full) const
{
    const qxIntRect area = NormaliseRect(band);
    const qxIntRect rect = GetRect();
    const qxIntPoint corners[4] = {
        {rect.left, rect.bottom}, {rect.left, rect.top}, {rect.right, rect.bottom}, {rect.right, rect.top}};
    const auto inside = [&area](const qxIntPoint& corner) { return area.Contains(corner); };
    return full ? std::all_of(std::begin(corners), std::end(corners), inside)
                : std::any_of(std::begin(corners), std::end(corners), inside);
}

// Works on a copy of the rectangle and stores it once at the end. With {100, 50, 200, 90}, a step
// from (203, 93) to (213, 98) starts in the bottom-right handle and gives {100, 50, 210, 95}.
void qxDiagramObject::DragBy(qxIntPoint from, qxIntPoint to)
{
    // The subtraction is done in double because the difference of two int32 values can exceed
    // their range.
    const int32_t dx = TruncateToDiagramUnit(static_cast<double>(to.x) - from.x);
    const int32_t dy = TruncateToDiagramUnit(static_cast<double>(to.y) - from.y);
    qxIntRect rect = GetRect();
    // Taken before any side moves, so the test uses the box as it was at the start of the step.
    const auto boxes = HandleBoxes(rect, handleSize);
    // Entry i names the sides that meet at handle i of HandleBoxes; a change of order there must
    // be made here too.
    int32_t* const movedX[4] = {&rect.left, &rect.right, &rect.left, &rect.right};
    int32_t* const movedY[4] = {&rect.top, &rect.top, &rect.bottom, &rect.bottom};
    bool corner = false;
    for (size_t i = 0; i < boxes.size() && !corner; ++i)
    {
        if (boxes[i].Contains(from))
        {
            *movedX[i] = AddDiagramUnits(*movedX[i], dx);
            *movedY[i] = AddDiagramUnits(*movedY[i], dy);
            corner = true;
        }
    }
    if (!corner)
    {
        rect = {AddDiagramUnits(rect.left, dx), AddDiagramUnits(rect.top, dy), AddDiagramUnits(rect.right, dx),
                AddDiagramUnits(rect.bottom, dy)};
    }
    // A corner dragged past the opposite side swaps them: a left of 100 moved to 210 with the
    // right at 200 is stored as 200 to 210.
    SetRect(NormaliseRect(rect));
}

qxIntPoint qxDiagramObject::GetCentre() const
{
    return RectCentre(GetRect());
}

// Leaves out the title's height and a one-unit border. The result is not normalised, so a box
// lower than its title gives a bottom above the top.
qxIntRect qxDiagramObject::GetTextRect() const
{
    const qxIntRect rect = GetRect();
    return {AddDiagramUnits(rect.left, 1), AddDiagramUnits(rect.top, measureFont.height + 2),
            AddDiagramUnits(rect.right, -1), AddDiagramUnits(rect.bottom, -1)};
}

bool qxDiagramObject::IsNotLinked(const qxEditNode& target, int32_t kind) const
{
    const std::vector<int32_t> handles = GetLinkHandles(kind);
    return std::find(handles.begin(), handles.end(), target.GetRuntimeHandle()) == handles.end();
}

// Measures from centre to centre, so the stretch hidden under a box counts as well. The outputs
// are written only on a hit; after false they hold what the caller put there.
bool qxDiagramObject::HitTestLinks(const qxEntityManager& manager, qxIntPoint point, int32_t& targetHandle,
                                   int32_t& kind) const
{
    const qxIntPoint from = GetCentre();
    for (int32_t k = 0; k < kLinkKindCount; ++k)
    {
        for (const int32_t handle : GetLinkHandles(k))
        {
            const qxEditNode* const target = handle != 0 ? FindEditNode(manager, handle) : nullptr;
            if (target != nullptr && PointOnLink(from, target->GetCentre(), point))
            {
                targetHandle = handle;
                kind = k;
                return true;
            }
        }
    }
    return false;
}

// Returns a copy, so a caller can go on iterating while the stored links change.
std::vector<int32_t> qxDiagramObject::GetLinkHandles(int32_t kind) const
{
    std::vector<int32_t> handles;
    if (!IsValidKind(kind))
        return handles;
    const auto& lists = m_linkLists[static_cast<size_t>(kind)];
    for (const std::vector<int32_t>* const list : lists)
        handles.insert(handles.end(), list->begin(), list->end());
    if (lists.empty())
    {
        // An empty field is returned as a 0, which is why DrawLinks and HitTestLinks test for it
        // before the lookup.
        if (const int32_t* const field = m_singleLinks[static_cast<size_t>(kind)])
            handles.push_back(*field);
    }
    return handles;
}

int32_t qxDiagramObject::GetRuntimeHandle() const
{
    const qxMessageReceiver* const receiver = GetRuntimeReceiver();
    return receiver != nullptr ? receiver->GetHandle() : 0;
}

void qxDiagramObject::ForgetSingleLinksTo(int32_t handle)
{
    // Zero marks an empty field, so there is nothing to clear.
    if (handle == 0)
        return;
    // Goes through the fields of all kinds and skips unregistered ones. Handle lists are left
    // alone.
    for (int32_t* const field : m_singleLinks)
    {
        if (field != nullptr && *field == handle)
            *field = 0;
    }
}

// A kind may have several lists, kept in registration order; the first receives new links. Once a
// kind has a list, AddLink, RemoveLink and GetLinkHandles ignore its single field.
void qxDiagramObject::RegisterLinkList(int32_t kind, std::vector<int32_t>* list)
{
    if (IsValidKind(kind) && list != nullptr)
        m_linkLists[static_cast<size_t>(kind)].push_back(list);
}

// One field per kind: a later call replaces the earlier pointer, and null withdraws it.
void qxDiagramObject::RegisterSingleLink(int32_t kind, int32_t* field)
{
    if (IsValidKind(kind))
        m_singleLinks[static_cast<size_t>(kind)] = field;
}

// Normal links and numbers outside the enum both fall to black. DrawLinks asks for this colour
// only when the link is not selected.
qxDiagramColour qxDiagramObject::LinkColour(int32_t kind)
{
    switch (kind)
    {
    case kSubjectLink:
        return {0, 192, 0};
    case kTargetLink:
        return {0, 0, 255};
    case kAlternateLink:
        return {255, 128, 0};
    default:
        return {0, 0, 0};
    }
}

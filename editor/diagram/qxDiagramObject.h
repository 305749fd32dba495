// qxDiagramObject: a box of the mission diagram: its geometry, hit tests, drawing, and the link storage that
// points into the runtime trigger it stands for. A link is not an object of its own: it is the target node's
// runtime handle, kept in a handle list or a single handle field of the source node's runtime part that the
// node kind registers per link kind. So the links travel in the script file as the runtime object's own
// references, and a handle whose object is gone is simply not drawn.
//
// Coordinates are logical diagram units; "inside" is the half-open rule (left <= x < right, top <= y < bottom).
#pragma once

#include "editor/diagram/qxDiagramPainter.h"

#include "base/qxPoint.h"
#include "base/qxRect.h"
#include "base/qxString.h"

#include <array>
#include <cstdint>
#include <vector>

class qxEditNode;
class qxEditorUserInterface;
class qxEntityManager;
class qxMessageReceiver;

// Link kinds, the numbers the link records, the palette's link tools and the drawing share.
enum qxLinkKind : int32_t
{
    kNormalLink = 0,
    kSubjectLink = 1,
    kTargetLink = 2,
    kAlternateLink = 3
};
inline constexpr int32_t kLinkKindCount = 4;
// "Normal", "Subject", "Target", "Alternate" (the palette's link tools say them); empty for any other number.
inline const char16_t* LinkKindName(int32_t kind)
{
    constexpr const char16_t* kNames[kLinkKindCount] = {u"Normal", u"Subject", u"Target", u"Alternate"};
    return kind >= 0 && kind < kLinkKindCount ? kNames[kind] : u"";
}

// A selected link: the runtime handles of the node that holds it and of its target, and its kind.
struct qxLinkRecord
{
    int32_t source = 0;
    int32_t target = 0;
    int32_t kind = 0;

    friend bool operator==(const qxLinkRecord&, const qxLinkRecord&) = default;
};
static_assert(sizeof(qxLinkRecord) == 12);

class qxDiagramObject
{
  public:
    virtual ~qxDiagramObject() = default;

    qxDiagramObject(const qxDiagramObject&) = delete;
    qxDiagramObject& operator=(const qxDiagramObject&) = delete;

    // Whether links of the kind can start here: a list or a field is registered for it.
    virtual bool CanStartLink(int32_t kind) const;
    // Stores the target's runtime handle: appended to the first list of the kind, or written into the kind's
    // field (replacing the link there) when the kind has no list.
    virtual void AddLink(qxEditNode& target, int32_t kind);
    // Removes the first occurrence of the target's handle from the first list of the kind; with no list,
    // clears the kind's field whatever it holds.
    virtual void RemoveLink(qxEditNode& target, int32_t kind);
    // Width and height for a new box.
    virtual qxIntPoint GetSize() const;
    // The rectangle kept in the runtime part (so it travels in the script file).
    virtual qxIntRect GetRect() const = 0;
    virtual void SetRect(const qxIntRect& rect) = 0;
    // The rules of a link gesture from this node / into this node.
    virtual bool MayLinkTo(qxEditNode& target, int32_t kind);
    virtual bool AcceptsLinkFrom(qxEditNode& source, int32_t kind);
    // The node's settings dialog; true when the user changed the node. Without one, an information box.
    virtual bool EditSettings(qxEditorUserInterface& ui);
    // The runtime object's receiver (registered with the document's script manager); null for none.
    virtual qxMessageReceiver* GetRuntimeReceiver();
    const qxMessageReceiver* GetRuntimeReceiver() const;
    virtual void Draw(qxDiagramPainter& painter) const;
    // Every link of every kind as a line with an arrow head into its target, found through the manager; the
    // links the selection holds are drawn thick and red.
    virtual void DrawLinks(const qxEntityManager& manager, const std::vector<qxLinkRecord>& selectedLinks,
                           qxDiagramPainter& painter) const;

    // Inside the rectangle, or, while selected, inside one of the four corner handles.
    bool HitTest(qxIntPoint point) const;
    // Whether the corners lie inside the band (swapped to be normalised first): all four when full, else any.
    bool InRect(const qxIntRect& band, bool full) const;
    // One step of a drag from the first point to the second: a press in a corner handle moves that corner,
    // anywhere else the whole box; the rectangle is normalised after.
    void DragBy(qxIntPoint from, qxIntPoint to);

    void SetSelected(bool selected) { m_selected = selected; }
    bool IsSelected() const { return m_selected; }
    qxIntPoint GetCentre() const;
    // The area of the summary lines.
    qxIntRect GetTextRect() const;
    // False when the target's handle is among the handles of the kind.
    bool IsNotLinked(const qxEditNode& target, int32_t kind) const;
    // The first link, in drawing order, that passes through the point: its target handle and kind.
    bool HitTestLinks(const qxEntityManager& manager, qxIntPoint point, int32_t& targetHandle, int32_t& kind) const;
    // The handles of the kind, in drawing order: every registered list in order, or the field when the kind has
    // no list. Zeros included.
    std::vector<int32_t> GetLinkHandles(int32_t kind) const;
    // The runtime receiver's handle; 0 without one.
    int32_t GetRuntimeHandle() const;
    // Clears every registered single-link field that holds the handle (its object was deleted): a stale
    // handle there would still count as a link to the kinds that allow only one.
    void ForgetSingleLinksTo(int32_t handle);

    void SetSelectedBodyColour(qxDiagramColour colour) { m_selectedBodyColour = colour; }
    void SetBodyColour(qxDiagramColour colour) { m_bodyColour = colour; }
    void SetTitleTextColour(qxDiagramColour colour) { m_titleTextColour = colour; }
    void SetTextColour(qxDiagramColour colour) { m_textColour = colour; }
    qxDiagramColour GetSelectedBodyColour() const { return m_selectedBodyColour; }
    qxDiagramColour GetBodyColour() const { return m_bodyColour; }
    qxDiagramColour GetTitleTextColour() const { return m_titleTextColour; }
    qxDiagramColour GetTextColour() const { return m_textColour; }

    // Kinds register where their runtime part keeps the links of each kind. The storage belongs to the node
    // itself, so the pointers live as long as it.
    void RegisterLinkList(int32_t kind, std::vector<int32_t>* list);
    void RegisterSingleLink(int32_t kind, int32_t* field);

    // The pen colour of each link kind.
    static qxDiagramColour LinkColour(int32_t kind);

    // The title.
    qxString name;
    // Links started here skip the target's AcceptsLinkFrom.
    bool skipAcceptCheck = false;

    const int32_t handleSize = 6;
    // The one font description both fonts come from: it draws the title and the lines.
    const qxDiagramFont titleFont{};
    const qxDiagramFont measureFont{};
    // Heights of the title and of one summary line, both the font's height. The title bar is drawn with this
    // height too rather than the font's measured one, so the box GetSize gives always fits its lines whatever
    // the platform's font metrics.
    const int32_t titleHeight = 16;
    const int32_t lineHeight = 16;

  protected:
    qxDiagramObject() = default;

    // The title bar, the body and the title, then the handles while selected.
    void DrawFrame(qxDiagramPainter& painter) const;

  private:
    bool IsValidKind(int32_t kind) const { return kind >= 0 && kind < kLinkKindCount; }

    qxDiagramColour m_selectedBodyColour{255, 255, 0};
    qxDiagramColour m_bodyColour{200, 200, 0};
    qxDiagramColour m_titleColour{0, 0, 100};
    qxDiagramColour m_selectedTitleColour{0, 0, 196};
    qxDiagramColour m_titleTextColour{255, 255, 255};
    qxDiagramColour m_textColour{0, 0, 0};
    bool m_selected = false;
    std::array<std::vector<std::vector<int32_t>*>, kLinkKindCount> m_linkLists;
    std::array<int32_t*, kLinkKindCount> m_singleLinks{};
};

// qxEditNode: the defaults of the node kinds and the drawing of the summary lines.
#include "editor/nodes/qxEditNode.h"

#include "editor/diagram/qxDiagramGeometry.h"

// Gives node kinds their default size, link consent, drawing and colours. Size and drawing both
// depend on summaryLines and lineHeight, so a change to the line layout has to be made in GetSize
// and Draw together.
qxIntPoint qxEditNode::GetSize() const
{
    return {150, summaryLines.GetLineCount() * lineHeight + titleHeight + 5};
}

bool qxEditNode::MayLinkTo(qxEditNode&, int32_t)
{
    return true;
}

bool qxEditNode::AcceptsLinkFrom(qxEditNode&, int32_t)
{
    return true;
}

void qxEditNode::Draw(qxDiagramPainter& painter) const
{
    DrawFrame(painter);
    const qxIntRect area = GetTextRect();
    // Save and Restore bracket the clip, font and text settings, so they do not carry over into
    // what is drawn next.
    painter.Save();
    painter.ClipTo(area);
    painter.SetFont(titleFont);
    painter.SetTextColour(GetTextColour());
    painter.SetTransparentText();
    for (int32_t i = 0; i < summaryLines.GetLineCount(); ++i)
    {
        // Row i starts i * lineHeight + 1 below the area's top, summed as double so that large
        // coordinates cannot overflow before the conversion.
        const int32_t y =
            TruncateToDiagramUnit(static_cast<double>(area.top) + static_cast<double>(i) * lineHeight + 1);
        painter.Text({AddDiagramUnits(area.left, 1), y}, summaryLines.GetLine(i));
    }
    painter.Restore();
}

void qxEditNode::SetGroupColours(qxNodeGroup group)
{
    switch (group)
    {
    case qxNodeGroup::Condition:
        SetSelectedBodyColour({255, 155, 0});
        SetBodyColour({255, 155, 155});
        break;
    case qxNodeGroup::Action:
        SetSelectedBodyColour({0, 155, 255});
        SetBodyColour({155, 155, 255});
        break;
    case qxNodeGroup::MissionRoot:
        SetSelectedBodyColour({255, 0, 0});
        SetBodyColour({128, 0, 0});
        break;
    }
}

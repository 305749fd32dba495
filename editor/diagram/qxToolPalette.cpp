// qxToolPalette: the current tool and the zoom commands.
#include "editor/diagram/qxToolPalette.h"

#include "editor/diagram/qxDiagramController.h"
#include "editor/nodes/qxToolTable.h"

void qxToolPalette::SetCurrentTool(int32_t tool)
{
    if (tool < 1 || tool >= qxToolTable::kEntryCount)
        return;
    m_currentTool = tool;
    // The callback runs after the tool is stored, so it reads the new one, and also when the same
    // tool is chosen again. Calling an empty std::function would throw, hence the test.
    if (onToolChanged)
        onToolChanged();
}

void qxToolPalette::ZoomMore()
{
    if (m_view != nullptr)
        m_view->ZoomIn();
}

void qxToolPalette::ZoomLess()
{
    if (m_view != nullptr)
        m_view->ZoomOut();
}

void qxToolPalette::ZoomText(const qxString& text)
{
    if (m_view != nullptr)
        m_view->SetZoom(text.ToInt());
}

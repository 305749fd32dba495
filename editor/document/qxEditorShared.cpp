// qxEditorShared: publishing and forgetting the pair.
#include "editor/document/qxEditorShared.h"

#include <utility>

void qxEditorShared::Publish(qxEntityManager* manager, std::vector<int32_t> selection)
{
    // A note about another manager's nodes does not carry over to this one.
    if (manager != m_manager)
        m_posesTaken = false;
    m_manager = manager;
    m_selection = manager != nullptr ? std::move(selection) : std::vector<int32_t>();
}

void qxEditorShared::Forget(const qxEntityManager* manager)
{
    if (manager != nullptr && manager == m_manager)
        Publish(nullptr, {});
}

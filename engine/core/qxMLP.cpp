// qxMLP: the layer base and its command map.
#include "core/qxMLP.h"

#include "core/qxConsoleCommand.h"

qxConsoleCommand::~qxConsoleCommand()
{
    if (m_owner != nullptr)
        m_owner->RemoveCommand(this);
}

qxMLP::qxMLP() : m_name(u"Unknown MLP")
{
}

qxMLP::~qxMLP()
{
    m_name = u"Destroyed MLP";
    // The commands outlive the layer; they must not keep pointing at it.
    for (auto& [name, command] : m_commands)
        command->m_owner = nullptr;
    m_commands.clear();
}

bool qxMLP::AddCommand(qxConsoleCommand* command)
{
    // Setting the owner of a command that was not inserted would let its RemoveCommand, or its destructor,
    // unregister the other command that holds the name.
    const bool inserted = m_commands.try_emplace(command->GetName(), command).second;
    if (inserted)
        command->m_owner = this;
    return inserted;
}

int32_t qxMLP::RemoveCommand(qxConsoleCommand* command)
{
    const auto found = m_commands.find(command->GetName());
    if (found == m_commands.end() || found->second != command)
        return 0;
    m_commands.erase(found);
    command->m_owner = nullptr;
    return 1;
}

bool qxMLP::ExecuteCommand(const qxString& name, const qxString& argument)
{
    const auto found = m_commands.find(name);
    if (found == m_commands.end())
        return false;
    found->second->Execute(argument);
    return true;
}

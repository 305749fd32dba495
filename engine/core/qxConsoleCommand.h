// qxConsoleCommand: a command typed on the console, registered with a layer under its name. The layer
// that holds it is its owner; the engine offers typed lines to the layers in turn.
#pragma once

#include "base/qxString.h"

class qxMLP;

class qxConsoleCommand
{
  public:
    explicit qxConsoleCommand(const qxString& name) : m_name(name) {}
    // A command destroyed while registered leaves its layer first, so no map keeps a dead command.
    virtual ~qxConsoleCommand();

    qxConsoleCommand(const qxConsoleCommand&) = delete;
    qxConsoleCommand& operator=(const qxConsoleCommand&) = delete;

    // The argument is what followed the first blank of the typed line, upper-cased, possibly starting with
    // more blanks.
    virtual void Execute(const qxString& argument) = 0;

    const qxString& GetName() const { return m_name; }
    qxMLP* GetOwner() const { return m_owner; }

  private:
    friend class qxMLP;

    qxMLP* m_owner = nullptr;
    qxString m_name;
};

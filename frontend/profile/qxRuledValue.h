// qxRuledValue: a widget's value holder whose proposed values go through a rule of its owner, which keeps the
// value in range and acts on it before the holder keeps it.
#pragma once

#include "ui/qxWidgetValue.h"

template <typename Owner, typename T> class qxRuledValue : public qxWidgetValue<T>
{
  public:
    using Rule = void (Owner::*)(T& value);

    qxRuledValue(Owner& owner, Rule rule) : m_owner(owner), m_rule(rule) {}

    void OnChange(T* value) override { (m_owner.*m_rule)(*value); }

  private:
    Owner& m_owner;
    Rule m_rule;
};

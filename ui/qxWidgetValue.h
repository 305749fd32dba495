// qxWidgetValue: the value holder an option page gives a widget, one subclass per setting. The widget
// proposes every new value to OnChange, which may change it, and then keeps the result as the current value.
#pragma once

class qxFocusWidget;

template <typename T> class qxWidgetValue
{
  public:
    virtual ~qxWidgetValue() = default;

    virtual void OnChange(T* /*value*/) {}

    // OnChange on a copy, then the copy becomes the current value.
    void Change(T value)
    {
        OnChange(&value);
        current = value;
    }

    qxFocusWidget* widget = nullptr;
    T current{};
};

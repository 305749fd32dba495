// qxLabelWidget: static text on an options page; never focused, bright unless made greyed.
#pragma once

#include "ui/qxTextWidget.h"

class qxLabelWidget : public qxTextWidget
{
  public:
    qxLabelWidget(const qxString& text, bool greyed, qxFont* font);

    void Activate(int32_t) override {}
};

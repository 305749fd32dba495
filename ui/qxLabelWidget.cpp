// qxLabelWidget: a disabled text widget, drawn bright unless greyed.
#include "ui/qxLabelWidget.h"

qxLabelWidget::qxLabelWidget(const qxString& text, bool greyed, qxFont* font) : qxTextWidget(text, font)
{
    Enable(false);
    if (!greyed)
        m_state |= qxStateAlwaysBright;
}

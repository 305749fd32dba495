// qxBackButton: the item that leaves an options page for the layer below it.
#pragma once

#include "ui/qxTextWidget.h"
#include "ui/qxWidgetValue.h"

#include <cstdint>

class qxBackButton : public qxTextWidget
{
  public:
    qxBackButton(const qxString& caption, qxWidgetValue<uint8_t>* holder);

    // With a previous layer: the holder hears 0, the previous layer comes back (when layers stack) and
    // "Back.WAV" plays; then the holder hears 1 in every case.
    void Activate(int32_t kind) override;

  private:
    qxWidgetValue<uint8_t>* m_holder;
};

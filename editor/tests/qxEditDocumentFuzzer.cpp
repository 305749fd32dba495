// Fuzz target: any bytes opened as a mission document through the editor's node kinds, then everything the
// editor does with a document's geometry (drawing nodes and links, hit tests, bands, drags, the scroll size),
// then a save that must read back whole and write the same bytes again. No input may make more nodes than
// it has bytes for.
#include "editor/diagram/qxDiagramController.h"
#include "editor/diagram/qxDiagramWindow.h"
#include "editor/diagram/qxRecordingDiagramPainter.h"
#include "editor/document/qxEditDocument.h"
#include "editor/document/qxEditor.h"
#include "editor/document/qxEditorUserInterface.h"

#include "base/qxMemoryStream.h"
#include "base/qxMemoryWriter.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{

class qxSilentUserInterface : public qxEditorUserInterface
{
  public:
    void Beep() override {}
    void ShowStatus(const qxString&) override {}
    void ShowMessage(const qxString&, const qxString&, qxMessageIcon) override {}
    bool RunSettings(qxSettingsForm&) override { return false; }
};

class qxNoWindow : public qxDiagramWindow
{
  public:
    void Repaint() override {}
    void RepaintRect(const qxIntRect&) override {}
    void SetScrollSize(int32_t, int32_t) override {}
    void CaptureMouse() override {}
    void ReleaseMouse() override {}
};

std::vector<uint8_t> SaveBytes(const qxEditDocument& document)
{
    qxMemoryWriter out(u"Fuzz.qxScript");
    if (!document.Save(out))
        std::abort();
    return out.Bytes();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    qxSilentUserInterface ui;
    qxEditor editor(ui);
    const auto document = editor.CreateDocument();
    qxMemoryStream stream(u"Fuzz.qxScript", data, static_cast<int32_t>(size));
    const qxEditDocument::OpenResult result = document->Open(stream);
    if (document->GetNodes().size() > size / 8 + 1)
        std::abort();
    if (result == qxEditDocument::OpenResult::Refused)
        return 0;

    qxNoWindow window;
    qxDiagramController view(editor, *document, window);
    qxRecordingDiagramPainter painter;
    view.Draw(painter);
    view.UpdateScrollSizes();
    qxGraphModel& model = view.GetModel();
    for (const auto& node : document->GetNodes())
    {
        const qxIntPoint centre = node->GetCentre();
        model.Press(centre, false);
        model.Press({centre.x, node->GetRect().bottom}, false);
    }
    model.SelectInRect({INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MAX}, false);
    model.DragSelection({0, 0}, {INT32_MAX, INT32_MIN});
    view.Draw(painter);
    view.UpdateScrollSizes();

    const std::vector<uint8_t> saved = SaveBytes(*document);
    const auto reopened = editor.CreateDocument();
    qxMemoryStream again(u"Fuzz.qxScript", saved);
    if (reopened->Open(again) != qxEditDocument::OpenResult::Opened || SaveBytes(*reopened) != saved)
        std::abort();
    return 0;
}

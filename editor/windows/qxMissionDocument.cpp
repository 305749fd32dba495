// qxMissionDocument: the wxWidgets document over the editor's document core.
#include "editor/windows/qxMissionDocument.h"

#include "editor/document/qxEditor.h"
#include "editor/document/qxEditorGame.h"
#include "editor/nodes/qxEditNodeRules.h"
#include "editor/windows/qxDcPainter.h"

#include "base/qxPathResolver.h"

#include <wx/filehistory.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>

wxIMPLEMENT_DYNAMIC_CLASS(qxMissionDocument, wxDocument);

namespace
{

constexpr int kRecentFileCount = 4;
// The editor's own caption for its messages.
const char* const kCaption = "Stravon";

// True without lines; else whether the user answers Yes to the text, the lines, and the question.
bool AskAboutLines(const std::vector<qxString>& lines, const wxString& text, const wxString& question, wxWindow* parent)
{
    if (lines.empty())
        return true;
    wxString message = text;
    for (const qxString& line : lines)
        message += "\n" + ToWxString(line);
    message += "\n\n" + question;
    return wxMessageBox(message, kCaption, wxYES_NO | wxICON_WARNING, parent) == wxYES;
}

std::vector<qxString> NodeTitles(const qxEditDocument& document, const std::vector<const qxEditNode*>& nodes)
{
    std::vector<qxString> titles;
    for (const qxEditNode* const node : nodes)
        titles.push_back(document.DescribeNode(*node));
    return titles;
}

std::vector<qxString> LinkLines(const qxEditDocument& document, const std::vector<qxCarlessGateLink>& links)
{
    std::vector<qxString> lines;
    for (const qxCarlessGateLink& link : links)
        lines.push_back(document.DescribeLink(*link.source, *link.gate));
    return lines;
}

} // namespace

qxMissionDocManager::qxMissionDocManager(qxEditor& editor) : m_editor(editor)
{
}

bool qxMissionDocManager::StartInScriptsFolder()
{
    wxFileName folder = wxFileName::DirName(wxString::FromUTF8(qxPathResolver::Get().Resolve(u"Scripts")));
    folder.MakeAbsolute();
    if (!folder.DirExists())
        return false;
    SetLastDirectory(folder.GetPath());
    return true;
}

wxFileHistory* qxMissionDocManager::OnCreateFileHistory()
{
    return new wxFileHistory(kRecentFileCount);
}

wxString qxMissionDocManager::MakeNewDocumentName()
{
    return wxString::Format("Mission%d", ++m_newMissions);
}

qxMissionDocument::~qxMissionDocument() = default;

qxMissionDocManager& qxMissionDocument::GetManager() const
{
    return *static_cast<qxMissionDocManager*>(GetDocumentManager());
}

void qxMissionDocument::ShowMessage(const wxString& text, long style) const
{
    wxMessageBox(text, kCaption, style, GetDocumentWindow());
}

bool qxMissionDocument::OnCreate(const wxString& path, long flags)
{
    m_core = GetManager().GetEditor().CreateDocument();
    return wxDocument::OnCreate(path, flags);
}

bool qxMissionDocument::OnNewDocument()
{
    if (!wxDocument::OnNewDocument())
        return false;
    m_core->NewMission();
    m_core->SetModified(false);
    return true;
}

void qxMissionDocument::RestoreGameDirectory() const
{
    if (qxEditorGame* const game = GetManager().GetEditor().GetGame())
        game->RestoreCurrentDirectory();
}

bool qxMissionDocument::DoOpenDocument(const wxString& path)
{
    RestoreGameDirectory();
    switch (m_core->Open(FromWxString(path)))
    {
    case qxEditDocument::OpenResult::Opened:
        return true;
    case qxEditDocument::OpenResult::Damaged:
        ShowMessage(wxString::Format("%s is damaged or holds nodes this editor does not know; only its first part "
                                     "was read. Saving it over the file would lose the rest.",
                                     path),
                    wxOK | wxICON_WARNING);
        return true;
    case qxEditDocument::OpenResult::Refused:
        break;
    }
    ShowMessage(wxString::Format("%s is not a mission file: the editor opens a script file that holds a start "
                                 "trigger (the Mission node) among its top-level objects.",
                                 path),
                wxOK | wxICON_ERROR);
    return false;
}

bool qxMissionDocument::DoSaveDocument(const wxString& path)
{
    // The file holds only what the mission reaches through links; say what would be lost before it goes. The
    // editor reads its own kinds back, but the game refuses a whole script holding one.
    // A link into a gate from where no car comes is kept by the game and does nothing there.
    if (!AskAboutLines(NodeTitles(*m_core, m_core->FindUnreachableNodes()),
                       "Nothing links to these nodes, so the file will not keep them:", "Save without them?",
                       GetDocumentWindow()) ||
        !AskAboutLines(NodeTitles(*m_core, m_core->FindNodesTheGameCannotRead()),
                       "The game cannot load a mission holding these nodes, which only the editor makes:",
                       "Save anyway?", GetDocumentWindow()) ||
        !AskAboutLines(LinkLines(*m_core, m_core->FindCarlessGateLinks()), ToWxString(kCarlessGateText) + "\n",
                       "Save anyway?", GetDocumentWindow()))
        return false;
    RestoreGameDirectory();
    qxString error;
    if (m_core->Save(FromWxString(path), error))
        return true;
    ShowMessage(wxString::Format("%s could not be saved: %s", path, ToWxString(error)), wxOK | wxICON_ERROR);
    return false;
}

bool qxMissionDocument::OnSaveDocument(const wxString& path)
{
    if (!wxDocument::OnSaveDocument(path))
        return false;
    // The tab takes the file's name before the box says it saved: Save As names the document only once this
    // returns, and while the box stood (or stood hidden) the tab still showed the new mission's name.
    SetTitle(wxFileNameFromPath(path));
    SetFilename(path, true);
    ShowMessage("Mission saved", wxOK);
    return true;
}

bool qxMissionDocument::OnSaveModified()
{
    if (!IsModified())
        return true;
    // The toolkit's question with the editor's own caption, as its other boxes have.
    switch (wxMessageBox(wxString::Format("Do you want to save changes to %s?", GetUserReadableName()), kCaption,
                         wxYES_NO | wxCANCEL | wxICON_QUESTION | wxCENTRE, GetDocumentWindow()))
    {
    case wxNO:
        Modify(false);
        return true;
    case wxYES:
        return Save();
    default:
        return false;
    }
}

bool qxMissionDocument::IsModified() const
{
    return wxDocument::IsModified() || (m_core != nullptr && m_core->IsModified());
}

void qxMissionDocument::Modify(bool modified)
{
    if (m_core != nullptr)
        m_core->SetModified(modified);
    wxDocument::Modify(modified);
}

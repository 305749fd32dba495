// qxEditDocument: one mission script as the editor holds it, without any window: the editor nodes in their
// order (creation or file order; the view draws and hit-tests in it), the mission root among them, and the
// script manager of the document's own with which every node's runtime object is registered (handles from 3,
// which is what links store). It makes new missions, reads and writes script files through the object dump,
// and writes the dump with other roots for running a selection.
//
// Every read checks what it reads (the dump reader refuses damaged files with one log line); a file that yields
// no mission root is refused, since a document without one cannot be saved. A save writes only what the root
// reaches through links; FindUnreachableNodes names what a save would drop, so that the user can be warned.
#pragma once

#include "editor/nodes/qxEditNode.h"

#include "base/qxString.h"
#include "net/qxServerRouter.h"
#include "script/machinery/qxScriptServices.h"

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

class qxEditMission;
class qxEditorShared;
class qxStream;
class qxToolTable;
class qxWriter;

// A link into a race gate that can never hand the gate a car (see qxEditDocument::FindCarlessGateLinks).
struct qxCarlessGateLink
{
    const qxEditNode* source = nullptr;
    const qxEditNode* gate = nullptr;
};

// A car's start with every race gate the car is armed at standing on it: the car passes them all as it is made.
struct qxGatesOnStart
{
    const qxEditNode* car = nullptr;
    std::vector<const qxEditNode*> gates;
};

// Told when a node leaves the document, before it is destroyed (selections holding it drop it), and when the
// document itself goes.
class qxEditDocumentListener
{
  public:
    virtual ~qxEditDocumentListener() = default;
    virtual void NodeRemoved(qxEditNode& node) = 0;
    virtual void DocumentDestroyed() = 0;
};

class qxEditDocument
{
  public:
    // The data version the editor writes.
    static constexpr int32_t kDataVersion = 35;
    // Where a new mission's root box goes.
    static constexpr int32_t kRootLeft = 100;
    static constexpr int32_t kRootTop = 100;

    enum class OpenResult
    {
        Opened,
        // The mission root and part of the graph were read, then a fault stopped the read (logged). Saving
        // over the file would lose the rest of it.
        Damaged,
        // Not a mission: no dump, or no mission root (logged). The document is left empty.
        Refused
    };

    // The tools give the factories for reading files; the shared values get the document's manager (and lose
    // it again when the document goes). Both must outlive the document.
    qxEditDocument(const qxToolTable& tools, qxEditorShared& shared);
    ~qxEditDocument();

    qxEditDocument(const qxEditDocument&) = delete;
    qxEditDocument& operator=(const qxEditDocument&) = delete;

    // Replaces the content with a new mission: the root alone, at (100, 100).
    void NewMission();
    // Replaces the content with the file's objects as editor nodes, in file order. The path is the user's:
    // relative to the current folder or absolute, folders matched without regard to letter case.
    OpenResult Open(const qxString& path);
    OpenResult Open(qxStream& stream);
    // The dump with the mission root as its one root. False without a root, and when objects are linked deeper
    // than the game reads (what out got then is not a whole mission); for a path also when the file cannot be
    // written, with the reason in error, and the file as it was. A save to a path clears the modified flag.
    bool Save(qxWriter& out) const;
    bool Save(const qxString& path, qxString& error);
    // The dump with the given roots, in order (running a selection); false as for Save.
    bool SaveWithRoots(qxWriter& out, const std::vector<int32_t>& roots) const;
    bool SaveWithRoots(const qxString& path, const std::vector<int32_t>& roots, qxString& error) const;
    // The reason given when a save fails for the depth of its links.
    static qxString TooDeepError();

    // Appends the node and registers its runtime object with the script manager.
    void AddNode(std::unique_ptr<qxEditNode> node);
    // Takes the node out of the list and the manager and destroys it; false when it is not this document's.
    // Single links other nodes hold to it are cleared; handles in their link lists stay (drawn nowhere, saved
    // as empty references).
    bool RemoveNode(qxEditNode& node);

    const std::vector<std::unique_ptr<qxEditNode>>& GetNodes() const { return m_nodes; }
    // The node whose runtime object is registered under the handle; null for none.
    qxEditNode* FindNode(int32_t handle) const;
    // Null only while the document is empty.
    qxEditMission* GetMissionRoot() const { return m_root; }
    qxServerRouter& GetScriptManager() { return m_manager; }
    const qxServerRouter& GetScriptManager() const { return m_manager; }
    qxScriptServices& GetServices() { return m_services; }
    // Nodes that no chain of links from the mission root reaches, in list order.
    std::vector<const qxEditNode*> FindUnreachableNodes() const;
    // Nodes a save with the roots (null: the mission root) would write whose runtime class the game's class
    // registry cannot make, in list order. The editor makes a few such kinds; the game refuses a whole script
    // that holds one, since the format cannot skip an object it does not know.
    std::vector<const qxEditNode*> FindNodesTheGameCannotRead(const std::vector<int32_t>* roots = nullptr) const;

    // The Normal and Alternate links, among the nodes a save with the roots (null: the mission root) would write,
    // into a gate that acts on the cars of its sender (a Checkpoint or a Finish) from a source in whose name
    // nothing that reports a car can ever fire it: the source itself when it fires in its own name, else, through
    // every chain of nodes that pass on their sender, whatever fires them (the mission root starting its chain in
    // its own name). The game keeps such a link and never arms or counts a car through it. In list order.
    std::vector<qxCarlessGateLink> FindCarlessGateLinks(const std::vector<int32_t>* roots = nullptr) const;
    // Whether a link of the kind from the source into the target is, or would be, such a link.
    bool IsCarlessGateLink(const qxEditNode& source, const qxEditNode& target, int32_t kind) const;
    // The Create Car nodes, among the nodes a save with the roots (null: the mission root) would write, whose car
    // is armed at Checkpoints (through its links, and on from gate to gate) that all stand within a gate's
    // smallest reach of the car's start, in list order: such a mission ends as it begins (the nodes' default
    // place, the centre crossing, is one start for all).
    std::vector<qxGatesOnStart> FindGatesOnCarStart(const std::vector<int32_t>* roots = nullptr) const;

    // The node's title, and where other nodes share it, its number among them counted row by row from the
    // diagram's top left ("Checkpoint 2 of 3"), so that a message can say which one it means.
    qxString DescribeNode(const qxEditNode& node) const;
    // A link into a gate on a line: "Source -> Gate", each described so.
    qxString DescribeLink(const qxEditNode& source, const qxEditNode& target) const;
    // The Rush end nodes say whether they pay every win or only the first, as the mission root's "Play once"
    // asks: after a new mission, a read, a node placed, or a dialog confirmed.
    void RefreshRewardLines();

    bool IsModified() const { return m_modified; }
    void SetModified(bool modified) { m_modified = modified; }

    void AddListener(qxEditDocumentListener* listener);
    void RemoveListener(qxEditDocumentListener* listener);

  private:
    // Destroys every node.
    void Clear();
    // The nodes that chains of links from the roots reach, the roots included.
    std::set<const qxEditNode*> FindReachedNodes(const std::vector<int32_t>& roots) const;
    // The same from the roots given, or from the mission root for null.
    std::set<const qxEditNode*> FindReachedFrom(const std::vector<int32_t>* roots) const;
    // Whether every node in whose name the source's links of the kind can fire reports no car, and there is one.
    bool FiresOnlyWithoutCars(const qxEditNode& source, int32_t kind) const;
    // Takes into the node list the nodes the reader registered under the handles first to end - 1.
    void AdoptReadNodes(int32_t first, int32_t end);

    const qxToolTable& m_tools;
    qxEditorShared& m_shared;
    // Nodes are handed no network: the editor's copy of a script never plays.
    qxScriptServices m_services;
    // Declared before the nodes, so it outlives them.
    qxServerRouter m_manager;
    std::vector<std::unique_ptr<qxEditNode>> m_nodes;
    qxEditMission* m_root = nullptr;
    bool m_modified = false;
    std::vector<qxEditDocumentListener*> m_listeners;
};

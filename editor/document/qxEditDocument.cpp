// qxEditDocument: new missions, reading and writing script files, and the node list.
#include "editor/document/qxEditDocument.h"

#include "editor/document/qxEditFile.h"
#include "editor/document/qxEditorShared.h"
#include "editor/nodes/qxEditMission.h"
#include "editor/nodes/qxEditNodeFactory.h"
#include "editor/nodes/qxEditNodeRules.h"
#include "editor/nodes/qxEditRushEndGame.h"
#include "editor/nodes/qxGetNodeMessage.h"
#include "editor/nodes/qxToolTable.h"

#include "base/qxFileStream.h"
#include "base/qxFormat.h"
#include "base/qxLog.h"
#include "base/qxMemoryWriter.h"
#include "base/qxPathResolver.h"
#include "script/actions/qxCreateCar.h"
#include "script/machinery/qxScriptClassRegistry.h"
#include "script/machinery/qxSerializeLoad.h"
#include "script/machinery/qxSerializeSave.h"
#include "script/race/qxCheckpoint.h"

#include <algorithm>
#include <set>

// Keeps two things in step: the node list, which owns the editor nodes, and the script manager,
// where their runtime objects are registered by handle. Links store handles, so questions about
// the graph resolve them through FindNode and mostly start from the set FindReachedFrom returns.
// Opening a script or making a new one empties the document first, then sets the mission root and
// passes its play-once setting to the Rush end nodes. Saving to a path builds the whole dump in
// memory before the file is replaced. Listeners hear of a node's removal while it is still alive.
qxEditDocument::qxEditDocument(const qxToolTable& tools, qxEditorShared& shared) : m_tools(tools), m_shared(shared)
{
    RegisterGetNodeMessageName();
    m_shared.Publish(&m_manager, {});
}

qxEditDocument::~qxEditDocument()
{
    // Forget comes first, so the shared values no longer hold this manager while Clear destroys
    // the nodes. Listeners then get NodeRemoved for each remaining node, and DocumentDestroyed
    // last.
    m_shared.Forget(&m_manager);
    Clear();
    // A copy: a listener may detach itself.
    const std::vector<qxEditDocumentListener*> listeners = m_listeners;
    for (qxEditDocumentListener* const listener : listeners)
        listener->DocumentDestroyed();
}

// Tells every listener about every node before the first is destroyed, so a callback can still
// look at the whole list. The loop walks m_listeners itself, so a listener must not attach or
// detach from within NodeRemoved.
void qxEditDocument::Clear()
{
    for (const std::unique_ptr<qxEditNode>& node : m_nodes)
    {
        for (qxEditDocumentListener* const listener : m_listeners)
            listener->NodeRemoved(*node);
    }
    // m_root points into m_nodes without owning, so it is dropped before its node goes.
    m_root = nullptr;
    // Each runtime object leaves the manager as it is destroyed.
    m_nodes.clear();
}

void qxEditDocument::NewMission()
{
    Clear();
    auto root = std::make_unique<qxEditMission>(&m_services);
    const qxIntPoint size = root->GetSize();
    // The rectangle is left, top, right, bottom: a box 80 wide and 50 high spans 100 to 180 across
    // and 100 to 150 down.
    root->SetRect({kRootLeft, kRootTop, kRootLeft + size.x, kRootTop + size.y});
    // Taken before the move, since root is null afterwards; the node itself stays at the same
    // address.
    m_root = root.get();
    AddNode(std::move(root));
    RefreshRewardLines();
    m_modified = false;
}

qxEditDocument::OpenResult qxEditDocument::Open(const qxString& path)
{
    qxFileStream stream(path);
    if (!stream.IsOpen())
    {
        // The old content goes even when the file cannot be opened, so Refused means an empty
        // document on this path too.
        Clear();
        LogPrint("Mission editor: cannot open %s", path);
        return OpenResult::Refused;
    }
    return Open(stream);
}

qxEditDocument::OpenResult qxEditDocument::Open(qxStream& stream)
{
    Clear();
    qxSerializeLoad reader(&m_manager, &m_services);
    m_tools.PrimeReader(reader);
    // Not a palette tool: the root's factory carries no label, so the root keeps its own title.
    const qxEditNodeFactoryOf<qxEditMission> missionFactory;
    reader.RegisterFactory(&missionFactory);
    // Noted before the read, so that the handles given out during it can be told apart: with 3
    // here and 8 afterwards, AdoptReadNodes looks at 3 to 7.
    const int32_t first = m_manager.GetNextHandle();
    std::vector<int32_t> roots;
    const bool whole = reader.ReadDump(stream, roots, true);
    // Runs even when the read broke off, so objects registered before the fault are owned or
    // destroyed. It must come before the refusal below, whose Clear only destroys what m_nodes
    // holds.
    AdoptReadNodes(first, m_manager.GetNextHandle());
    // The game starts every root of a file, so a mission's start need not come first: the first start is the
    // mission, and what no link reaches from it stays out of a save (which says so).
    m_root = nullptr;
    for (const int32_t handle : roots)
    {
        // A handle that finds no node gives null, and the cast of null is null, so such a root is
        // passed over like one of another class.
        m_root = dynamic_cast<qxEditMission*>(FindNode(handle));
        if (m_root != nullptr)
            break;
    }
    m_modified = false;
    if (m_root == nullptr)
    {
        // A read that failed before any root has named the file already; one line per refused file.
        if (whole || !roots.empty())
            LogPrint("Mission editor: %s holds no mission to edit (no start trigger among its roots)",
                     stream.GetName());
        Clear();
        return OpenResult::Refused;
    }
    RefreshRewardLines();
    return whole ? OpenResult::Opened : OpenResult::Damaged;
}

// Walks the handles upward, which gives the list its file order. A handle may have no object and
// is skipped. An editor node passes into the ownership of m_nodes; anything else is destroyed
// through the manager, because nothing in the list would ever free it.
void qxEditDocument::AdoptReadNodes(int32_t first, int32_t end)
{
    for (int32_t handle = first; handle < end; ++handle)
    {
        qxMessageReceiver* const object = m_manager.FindObjectByHandle(handle);
        if (object == nullptr)
            continue;
        if (qxEditNode* const node = FindEditNode(m_manager, handle))
            m_nodes.emplace_back(node);
        else
            m_manager.DestroyObject(object);
    }
}

bool qxEditDocument::Save(qxWriter& out) const
{
    // The null test must stand first, as the right side reads the root's handle. This form leaves
    // the modified flag alone.
    return m_root != nullptr && SaveWithRoots(out, {m_root->GetRuntimeHandle()});
}

bool qxEditDocument::Save(const qxString& path, qxString& error)
{
    if (m_root == nullptr)
    {
        error = u"The document has no mission root.";
        return false;
    }
    if (!SaveWithRoots(path, {m_root->GetRuntimeHandle()}, error))
        return false;
    // Reached only once the file has been replaced; after a failed save the document still counts
    // as modified.
    m_modified = false;
    return true;
}

qxString qxEditDocument::TooDeepError()
{
    return FormatString("nodes are linked more than %d deep, deeper than the game reads a mission; nothing was written",
                        qxSerializeLoad::kMaxDepth);
}

bool qxEditDocument::SaveWithRoots(qxWriter& out, const std::vector<int32_t>& roots) const
{
    // The writer only looks objects up and sends them qxSerializeSave.
    qxSerializeSave writer(const_cast<qxServerRouter*>(&m_manager), kDataVersion);
    return writer.WriteDump(out, roots);
}

bool qxEditDocument::SaveWithRoots(const qxString& path, const std::vector<int32_t>& roots, qxString& error) const
{
    // The dump goes to memory first, so a writer that gives up halfway has not touched the file on
    // disk.
    qxMemoryWriter out(path);
    if (!SaveWithRoots(out, roots))
    {
        error = TooDeepError();
        return false;
    }
    std::string reason;
    if (!ReplaceFileSafely(qxPathResolver::Get().Resolve(path), out.Bytes(), reason))
    {
        error = FromUtf8(reason.c_str());
        return false;
    }
    return true;
}

// A null node is ignored. The modified flag is not set here or in RemoveNode; that is left to the
// caller through SetModified.
void qxEditDocument::AddNode(std::unique_ptr<qxEditNode> node)
{
    if (node == nullptr)
        return;
    if (qxMessageReceiver* const receiver = node->GetRuntimeReceiver())
        m_manager.AddObject(receiver);
    // Looked up before the move empties node. A Rush end placed later thus gets the root's current
    // setting without a pass over all nodes; without a root it is set to false.
    auto* const end = dynamic_cast<qxEditRushEndGame*>(node.get());
    m_nodes.push_back(std::move(node));
    if (end != nullptr)
        end->SetPlayOnce(m_root != nullptr && m_root->playOnce != 0);
}

// The order matters: listeners are told while the node is whole, its handle is read while it
// exists, and the manager lets go of the receiver before the erase destroys it. After the erase
// the node reference is dead, so the last loop works from the saved handle.
bool qxEditDocument::RemoveNode(qxEditNode& node)
{
    const auto found = std::find_if(m_nodes.begin(), m_nodes.end(),
                                    [&node](const std::unique_ptr<qxEditNode>& held) { return held.get() == &node; });
    if (found == m_nodes.end())
        return false;
    for (qxEditDocumentListener* const listener : m_listeners)
        listener->NodeRemoved(node);
    if (m_root == &node)
        m_root = nullptr;
    const int32_t handle = node.GetRuntimeHandle();
    if (qxMessageReceiver* const receiver = node.GetRuntimeReceiver())
        m_manager.RemoveObject(receiver);
    m_nodes.erase(found);
    for (const std::unique_ptr<qxEditNode>& other : m_nodes)
        other->ForgetSingleLinksTo(handle);
    return true;
}

// Handle 0 stands for no node and is answered without a lookup.
qxEditNode* qxEditDocument::FindNode(int32_t handle) const
{
    return handle != 0 ? FindEditNode(m_manager, handle) : nullptr;
}

// Walks the links with a stack of its own instead of recursion, so a long chain cannot exhaust the
// call stack. A node is pushed only when its insert into reached succeeds, which ends loops: with
// A -> B and B -> A, starting at A, B is added, then A is found present and the walk stops.
// Handles left over from removed nodes find nothing and are skipped.
std::set<const qxEditNode*> qxEditDocument::FindReachedNodes(const std::vector<int32_t>& roots) const
{
    std::set<const qxEditNode*> reached;
    std::vector<const qxEditNode*> pending;
    for (const int32_t handle : roots)
    {
        const qxEditNode* const root = FindNode(handle);
        if (root != nullptr && reached.insert(root).second)
            pending.push_back(root);
    }
    while (!pending.empty())
    {
        const qxEditNode* const node = pending.back();
        pending.pop_back();
        for (int32_t kind = 0; kind < kLinkKindCount; ++kind)
        {
            for (const int32_t handle : node->GetLinkHandles(kind))
            {
                const qxEditNode* const target = FindNode(handle);
                if (target != nullptr && reached.insert(target).second)
                    pending.push_back(target);
            }
        }
    }
    return reached;
}

// Null and an empty list differ: null means the mission root, an empty list reaches nothing. Null
// without a root also reaches nothing, so FindUnreachableNodes then returns every node.
std::set<const qxEditNode*> qxEditDocument::FindReachedFrom(const std::vector<int32_t>* roots) const
{
    if (roots != nullptr)
        return FindReachedNodes(*roots);
    std::vector<int32_t> missionRoot;
    if (m_root != nullptr)
        missionRoot.push_back(m_root->GetRuntimeHandle());
    return FindReachedNodes(missionRoot);
}

std::vector<const qxEditNode*> qxEditDocument::FindUnreachableNodes() const
{
    const std::set<const qxEditNode*> reached = FindReachedFrom(nullptr);
    std::vector<const qxEditNode*> unreachable;
    // Goes through m_nodes rather than the set, which is ordered by address, to keep list order.
    for (const std::unique_ptr<qxEditNode>& node : m_nodes)
    {
        if (reached.count(node.get()) == 0)
            unreachable.push_back(node.get());
    }
    return unreachable;
}

std::vector<const qxEditNode*> qxEditDocument::FindNodesTheGameCannotRead(const std::vector<int32_t>* roots) const
{
    // A fresh registry holding just the script classes, not the editor's tool factories, decides
    // which class ids are known.
    qxScriptClassRegistry registry;
    registry.RegisterScriptClasses();
    std::set<int32_t> known;
    for (const std::unique_ptr<qxScriptClassFactory>& factory : registry.GetFactories())
        known.insert(factory->classId);
    const std::set<const qxEditNode*> reached = FindReachedFrom(roots);
    std::vector<const qxEditNode*> unreadable;
    for (const std::unique_ptr<qxEditNode>& node : m_nodes)
    {
        const qxMessageReceiver* const receiver = node->GetRuntimeReceiver();
        if (receiver != nullptr && reached.count(node.get()) != 0 && known.count(receiver->GetTypeId()) == 0)
            unreadable.push_back(node.get());
    }
    return unreadable;
}

// Searches backward from the source for the nodes in whose name it can fire. Take a relay fired by
// T, which reports no car, and by C, which does: C makes the answer false. With T alone it is
// true.
bool qxEditDocument::FiresOnlyWithoutCars(const qxEditNode& source, int32_t kind) const
{
    // An Alternate link fires in the source's own name.
    if (kind == kAlternateLink)
        return !MayReportCars(source);
    // A source that does not fire its Normal links, or a link of another kind, is not called
    // carless.
    if (kind != kNormalLink || !FiresNormalLinks(source))
        return false;
    // Back from the source through the nodes that pass on their sender, to the nodes in whose name they fire.
    bool anySender = false;
    std::set<const qxEditNode*> seen{&source};
    std::vector<const qxEditNode*> pending{&source};
    while (!pending.empty())
    {
        const qxEditNode* const node = pending.back();
        pending.pop_back();
        const bool relays = PassesOnItsSender(*node);
        // The root is judged as a sender even when it relays, since it starts its chain itself; if
        // it relays, the search also continues behind it.
        if (!relays || node == m_root)
        {
            if (MayReportCars(*node))
                return false;
            anySender = true;
        }
        if (!relays)
            continue;
        const int32_t handle = node->GetRuntimeHandle();
        // Links are stored at their source only, so finding what fires this node means scanning
        // every node's list. The seen set keeps relays that link in a circle from running forever.
        for (const std::unique_ptr<qxEditNode>& other : m_nodes)
        {
            const std::vector<int32_t> links = other->GetLinkHandles(kNormalLink);
            if (FiresNormalLinks(*other) && std::find(links.begin(), links.end(), handle) != links.end() &&
                seen.insert(other.get()).second)
                pending.push_back(other.get());
        }
    }
    // False when no sender was found, as for a relay that nothing fires.
    return anySender;
}

bool qxEditDocument::IsCarlessGateLink(const qxEditNode& source, const qxEditNode& target, int32_t kind) const
{
    return ActsOnCarsOfSender(target) && FiresOnlyWithoutCars(source, kind);
}

std::vector<qxCarlessGateLink> qxEditDocument::FindCarlessGateLinks(const std::vector<int32_t>* roots) const
{
    const std::set<const qxEditNode*> reached = FindReachedFrom(roots);
    std::vector<qxCarlessGateLink> carless;
    for (const std::unique_ptr<qxEditNode>& source : m_nodes)
    {
        if (reached.count(source.get()) == 0)
            continue;
        for (const int32_t kind : {kNormalLink, kAlternateLink})
        {
            // One entry per link, so a source joined to the same gate by both kinds can appear
            // twice.
            for (const int32_t handle : source->GetLinkHandles(kind))
            {
                const qxEditNode* const gate = FindNode(handle);
                if (gate != nullptr && IsCarlessGateLink(*source, *gate, kind))
                    carless.push_back({source.get(), gate});
            }
        }
    }
    return carless;
}

std::vector<qxGatesOnStart> qxEditDocument::FindGatesOnCarStart(const std::vector<int32_t>* roots) const
{
    const std::set<const qxEditNode*> reached = FindReachedFrom(roots);
    std::vector<qxGatesOnStart> found;
    for (const std::unique_ptr<qxEditNode>& node : m_nodes)
    {
        const auto* const car = dynamic_cast<const qxCreateCar*>(node.get());
        if (car == nullptr || reached.count(node.get()) == 0)
            continue;
        // The gates the car is armed at, and those each of them arms in turn.
        qxGatesOnStart entry{node.get(), {}};
        std::set<const qxEditNode*> seen;
        std::vector<const qxEditNode*> pending{node.get()};
        bool allOnStart = true;
        // One gate out of reach settles the matter for this car, so the walk stops early and the
        // entry is dropped below.
        while (!pending.empty() && allOnStart)
        {
            const qxEditNode* const from = pending.back();
            pending.pop_back();
            for (const int32_t kind : {kNormalLink, kAlternateLink})
            {
                for (const int32_t handle : from->GetLinkHandles(kind))
                {
                    const qxEditNode* const target = FindNode(handle);
                    const auto* const gate = dynamic_cast<const qxCheckpoint*>(target);
                    if (gate == nullptr || !seen.insert(target).second)
                        continue;
                    // Measured from the car's start, even for gates armed by another gate. Squared
                    // lengths are compared, which needs no root: if the radius were 10, an offset
                    // of (6, 8, 0) gives 100 against 100 and still counts as on the start.
                    const qxVector3 offset = gate->position - car->position;
                    allOnStart = allOnStart &&
                                 offset.Dot(offset) <= qxCheckpoint::kFallbackRadius * qxCheckpoint::kFallbackRadius;
                    entry.gates.push_back(target);
                    pending.push_back(target);
                }
            }
        }
        // A car linked to no gate keeps allOnStart true, so the empty list has to be ruled out
        // separately.
        if (allOnStart && !entry.gates.empty())
            found.push_back(std::move(entry));
    }
    return found;
}

// The node must be one of this document's, or its place among the namesakes cannot be found. A
// name nobody shares is returned bare.
qxString qxEditDocument::DescribeNode(const qxEditNode& node) const
{
    std::vector<const qxEditNode*> namesakes;
    for (const std::unique_ptr<qxEditNode>& other : m_nodes)
    {
        if (other->name == node.name)
            namesakes.push_back(other.get());
    }
    if (namesakes.size() < 2)
        return node.name;
    // Sorts by top edge, then left. Boxes at (left 300, top 40), (100, 40) and (50, 200) come out
    // as second, first and third, so the first of them reads "2 of 3". Boxes on the same spot keep
    // list order.
    std::stable_sort(namesakes.begin(), namesakes.end(), [](const qxEditNode* a, const qxEditNode* b) {
        const qxIntRect ra = a->GetRect();
        const qxIntRect rb = b->GetRect();
        return ra.top != rb.top ? ra.top < rb.top : ra.left < rb.left;
    });
    const auto place = std::find(namesakes.begin(), namesakes.end(), &node) - namesakes.begin();
    return FormatString("%s %d of %d", node.name, static_cast<int32_t>(place + 1),
                        static_cast<int32_t>(namesakes.size()));
}

qxString qxEditDocument::DescribeLink(const qxEditNode& source, const qxEditNode& target) const
{
    return DescribeNode(source) + u" -> " + DescribeNode(target);
}

void qxEditDocument::RefreshRewardLines()
{
    const bool playOnce = m_root != nullptr && m_root->playOnce != 0;
    for (const std::unique_ptr<qxEditNode>& node : m_nodes)
    {
        if (auto* const end = dynamic_cast<qxEditRushEndGame*>(node.get()))
            end->SetPlayOnce(playOnce);
    }
}

// Null and repeated listeners are ignored, so one listener is told once per event. The pointers
// are not owned: a listener must be removed before it is destroyed.
void qxEditDocument::AddListener(qxEditDocumentListener* listener)
{
    if (listener != nullptr && std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void qxEditDocument::RemoveListener(qxEditDocumentListener* listener)
{
    // Removing a listener that was never added changes nothing.
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
}

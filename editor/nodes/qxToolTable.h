// qxToolTable: the editor's vocabulary, the 63 tools of the palette: the arrow, the four link tools and one
// tool per node kind, each with its label, palette control and icon and, for the node tools, the factory of
// its node kind. The same factories turn a script file's runtime class ids into editor nodes, so the table is
// built by the editor whether or not a palette window exists.
//
// Entry 0 stays empty; entry i is tool i. A node tool whose kind the editor does not have yet has no factory:
// it places nothing, and a file holding its runtime class is read only up to that object.
#pragma once

#include "editor/nodes/qxEditNodeFactory.h"

#include "base/qxString.h"

#include <array>
#include <cstdint>
#include <memory>

class qxSerializeLoad;

struct qxToolEntry
{
    qxString label = u"None";
    int32_t iconId = 0;
    int32_t controlId = 0;
    int32_t toolIndex = 0;
    // The editor and runtime class names of a node tool; null for the arrow and the link tools.
    const char* editorClass = nullptr;
    const char* runtimeClass = nullptr;
    std::unique_ptr<qxEditNodeFactory> factory;
};

class qxToolTable
{
  public:
    static constexpr int32_t kEntryCount = 64;
    static constexpr int32_t kArrowTool = 1;
    // Entries from here on create nodes.
    static constexpr int32_t kFirstNodeTool = 6;

    qxToolTable();

    // Entry 0 for an index outside the table.
    const qxToolEntry& GetEntry(int32_t index) const;
    // The factory of the tool; null for tools that make no node.
    const qxEditNodeFactory* GetFactory(int32_t tool) const { return GetEntry(tool).factory.get(); }
    // Registers every factory with the reader, in table order.
    void PrimeReader(qxSerializeLoad& reader) const;

  private:
    std::array<qxToolEntry, kEntryCount> m_entries;
};

// The link kind a link tool makes: tools 2 to 5 make Normal, Target, Subject and Alternate links; -1 for any
// other tool.
int32_t LinkKindOfTool(int32_t tool);

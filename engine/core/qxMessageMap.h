// qxMessageMap: a class's table of message handlers, and the macros that give a class its table.
//
// The pattern every receiver class follows:
//
//     class qxCar : public qxTypedObject, public qxMessageReceiver   // or a base that already is a receiver
//     {
//         QX_DECLARE_CLASS(qxCar)
//         QX_DECLARE_MESSAGE_MAP(qxCar, qxVehicle)   // the direct base; qxMessageReceiver when there is none
//       public:
//         qxCar()
//         {
//             QX_REGISTER_MESSAGE(qxUpdate, OnUpdate);
//             QX_REGISTER_MESSAGE(qxOrientation::kMessageId, OnOrientation);
//         }
//       private:
//         void OnUpdate(void* payload, int32_t size, int32_t extra);         // any result type; it is ignored
//         void OnOrientation(void* payload, int32_t size, int32_t extra);
//     };
//
// The table is a function-local static and the registered flags are constant-initialised, so a static
// object constructed before anything else in the program still registers every handler. Each
// QX_REGISTER_MESSAGE line appends its entry once, on the first construction that reaches it; later
// constructions cost one atomic load per line. A class without its own QX_DECLARE_MESSAGE_MAP uses its
// base's table. Lookups fall back to the base class's table when the class's own has no entry.
#pragma once

#include <atomic>
#include <cstdint>

class qxLock;
class qxMessageReceiver;

// A handler gets the object (already known to be of the handler's class), the payload, its size and extra.
using qxMessageHandler = void (*)(qxMessageReceiver& object, void* payload, int32_t size, int32_t extra);

class qxMessageMap
{
  public:
    explicit qxMessageMap(const qxMessageMap* base) : m_base(base) {}
    ~qxMessageMap();

    qxMessageMap(const qxMessageMap&) = delete;
    qxMessageMap& operator=(const qxMessageMap&) = delete;

    // Appends {id, handler} unless the flag is already set; the flag is tested again under the registration
    // lock, so two threads constructing the first objects of a class append the entry once.
    void Register(std::atomic<uint8_t>& registered, int32_t id, qxMessageHandler handler);

    // The last hit, then this table from its first entry, then the base's table (whose own last hit moves,
    // not this one's).
    bool CanHandle(int32_t id) const;
    // The same lookup; runs the handler on a match and returns 1, else the base table's result or 0.
    int32_t Handle(qxMessageReceiver& object, int32_t id, void* payload, int32_t size, int32_t extra) const;

    int32_t GetEntryCount() const { return m_count.load(std::memory_order_acquire); }
    // Index of the entry found by the last successful lookup in this table; -1 before the first.
    int32_t GetLastHit() const { return m_lastHit.load(std::memory_order_relaxed); }
    const qxMessageMap* GetBase() const { return m_base; }

  private:
    static constexpr int32_t kBlockSize = 16;

    struct Entry
    {
        int32_t id;
        qxMessageHandler handler;
    };

    // Entries never move once written: a lookup on one thread may run while another thread appends. The
    // count is published after the entry, so a reader sees only complete entries.
    struct Block
    {
        Entry entries[kBlockSize];
        Block* next = nullptr;
    };

    const Entry* Find(int32_t id) const;
    const Entry& EntryAt(int32_t index) const;

    const qxMessageMap* const m_base;
    Block m_first{};
    std::atomic<int32_t> m_count{0};
    // An index, not a pointer into the entries, so an append can never leave it dangling.
    mutable std::atomic<int32_t> m_lastHit{-1};
};

// The lock that serialises appends to every class's table and to the message-name map.
qxLock& GetMessageRegistrationLock();

// The base class's table, or null when the base declares none (e.g. qxMessageReceiver itself).
template <typename Base> const qxMessageMap* qxBaseMessageMap()
{
    if constexpr (requires { Base::GetMessageMap(); })
        return &Base::GetMessageMap();
    else
        return nullptr;
}

// Calls a member handler. A static_cast from the receiver base, never an offset computed by hand.
template <typename Class, auto Method>
void qxMessageThunk(qxMessageReceiver& object, void* payload, int32_t size, int32_t extra)
{
    (static_cast<Class&>(object).*Method)(payload, size, extra);
}

// Put at the top of the class body, after QX_DECLARE_CLASS. Base is the direct base class. Leaves the
// access private.
#define QX_DECLARE_MESSAGE_MAP(Class, Base)                                                                            \
  public:                                                                                                              \
    using qxMapOwner = Class;                                                                                          \
    static qxMessageMap& GetMessageMap()                                                                               \
    {                                                                                                                  \
        static qxMessageMap map(qxBaseMessageMap<Base>());                                                             \
        return map;                                                                                                    \
    }                                                                                                                  \
    bool CanHandle(int32_t id) const override                                                                          \
    {                                                                                                                  \
        return GetMessageMap().CanHandle(id);                                                                          \
    }                                                                                                                  \
    int32_t Handle(int32_t id, void* payload, int32_t size, int32_t extra) override                                    \
    {                                                                                                                  \
        return GetMessageMap().Handle(*this, id, payload, size, extra);                                                \
    }                                                                                                                  \
                                                                                                                       \
  private:

// In a constructor of the class: route the message id to the member function method(payload, size, extra).
#define QX_REGISTER_MESSAGE(id, method)                                                                                \
    do                                                                                                                 \
    {                                                                                                                  \
        static constinit std::atomic<uint8_t> qxRegistered{0};                                                         \
        GetMessageMap().Register(qxRegistered, (id), &qxMessageThunk<qxMapOwner, &qxMapOwner::method>);                \
    } while (false)

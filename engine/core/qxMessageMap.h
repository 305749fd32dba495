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
//             QX_REGISTER_MESSAGE(qxUpdate, OnUpdate);   // a record several ids share
//             QX_ON_MESSAGE(OnOrientation);              // a record that carries its own kMessageId
//         }
//       private:
//         void OnUpdate(const qxStepPayload& step, const qxMessageContext& context);   // any result type
//         void OnOrientation(qxOrientation& where, const qxMessageContext& context);   // a query: filled in
//     };
//
// A handler says what it takes by its first parameter, and the one thunk every handler is called through
// checks the payload against it, so no handler looks at the size or casts the bytes itself:
//   - `const R&` (or `R&` for a query it answers): exactly one R; a payload of another size is dropped with
//     one log line per handler.
//   - `const R*`: an optional R; null when the message came without a payload.
//   - `qxMessageBytes`: the bytes as sent, for wire records a decoder of their own reads.
//   - no payload parameter: the handler does not read the payload.
//
// The table is a function-local static and the registered flags are constant-initialised, so a static
// object constructed before anything else in the program still registers every handler. Each
// QX_REGISTER_MESSAGE line appends its entry once, on the first construction that reaches it; later
// constructions cost one atomic load per line. A class without its own QX_DECLARE_MESSAGE_MAP uses its
// base's table. Lookups fall back to the base class's table when the class's own has no entry.
#pragma once

#include <atomic>
#include <cstdint>
#include <type_traits>

class qxLock;
class qxMessageReceiver;

// What a typed handler hears besides its record: the message id and the sender's free int32.
struct qxMessageContext
{
    int32_t id = 0;
    int32_t extra = 0;
};

// A payload read as bytes (data is null when the size is 0).
struct qxMessageBytes
{
    const uint8_t* data = nullptr;
    int32_t size = 0;
};

// A thunk gets the object (already known to be of the handler's class), the payload, its size and extra.
using qxMessageHandler = void (*)(qxMessageReceiver& object, int32_t id, void* payload, int32_t size, int32_t extra);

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

// Says once per handler that a record of the wrong size was dropped before it.
void qxReportDroppedMessage(std::atomic<uint8_t>& reported, const qxMessageReceiver& object, int32_t id, int32_t size,
                            int32_t expected);

namespace qxMessageDetail
{
template <typename T> struct HandlerTraits;

template <typename C, typename R, typename P> struct HandlerTraits<R (C::*)(P, const qxMessageContext&)>
{
    using Payload = P;
};
template <typename C, typename R> struct HandlerTraits<R (C::*)(const qxMessageContext&)>
{
    using Payload = void;
};
template <typename C, typename R> struct HandlerTraits<R (C::*)()>
{
    using Payload = void;
};
template <typename C, typename R, typename P> struct HandlerTraits<R (C::*)(P, const qxMessageContext&) const>
{
    using Payload = P;
};
template <typename C, typename R> struct HandlerTraits<R (C::*)(const qxMessageContext&) const>
{
    using Payload = void;
};
} // namespace qxMessageDetail

// The record type a handler takes (its first parameter without reference or const), void when it takes none.
template <auto Method>
using qxHandlerRecord =
    std::remove_cvref_t<std::remove_pointer_t<typename qxMessageDetail::HandlerTraits<decltype(Method)>::Payload>>;

// The one thunk every handler is called through: the static_cast from the receiver base, and the payload
// checked against the handler's record type before the handler sees it.
template <typename Class, auto Method>
void qxMessageThunk(qxMessageReceiver& object, int32_t id, void* payload, int32_t size, int32_t extra)
{
    using Payload = typename qxMessageDetail::HandlerTraits<decltype(Method)>::Payload;
    Class& self = static_cast<Class&>(object);
    const qxMessageContext context{id, extra};
    if constexpr (std::is_void_v<Payload>)
    {
        if constexpr (std::is_invocable_v<decltype(Method), Class&, const qxMessageContext&>)
            (self.*Method)(context);
        else
            (self.*Method)();
    }
    else if constexpr (std::is_same_v<Payload, qxMessageBytes>)
    {
        (self.*Method)(qxMessageBytes{size > 0 ? static_cast<const uint8_t*>(payload) : nullptr, size > 0 ? size : 0},
                       context);
    }
    else
    {
        using Record = std::remove_cvref_t<std::remove_pointer_t<Payload>>;
        static_assert(std::is_trivially_copyable_v<Record> || !std::is_pointer_v<Payload>,
                      "an optional record is a plain record");
        constexpr int32_t kSize = static_cast<int32_t>(sizeof(Record));
        static constinit std::atomic<uint8_t> reported{0};
        if constexpr (std::is_pointer_v<Payload>)
        {
            if (payload == nullptr || size == 0)
            {
                (self.*Method)(nullptr, context);
                return;
            }
        }
        if (payload == nullptr || size != kSize)
        {
            qxReportDroppedMessage(reported, self, id, size, kSize);
            return;
        }
        if constexpr (std::is_pointer_v<Payload>)
            (self.*Method)(static_cast<Record*>(payload), context);
        else
            (self.*Method)(*static_cast<Record*>(payload), context);
    }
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

// The same for a handler whose record carries its own id (kMessageId).
#define QX_ON_MESSAGE(method) QX_REGISTER_MESSAGE(qxHandlerRecord<&qxMapOwner::method>::kMessageId, method)

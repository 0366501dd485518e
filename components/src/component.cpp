// Values, member descriptions and late-bound calls; the host's message port
// and event pump as components see them.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>
#include <limits>
#include <memory>
#include <new>

#include "components/component.hpp"
#include "platform/numtext.hpp"
#include "platform/text.hpp"

namespace components {

// The platform layer's errors, texts and ports, used throughout.
using namespace platform;

namespace {

// Gives two error numbers their own texts and takes every other number's text from the platform
// layer's error_description. The one-argument ComponentError constructor gets its description
// here.
std::string description_of(int number) {
    switch (number) {
        case errnum::object_not_set:
            return "Variable de objeto o bloque With no establecido";
        case errnum::wrong_arguments:
            return "Número de argumentos incorrecto o asignación de propiedad no válida";
        default:
            return std::string(error_description(number));
    }
}

// Folds only the ASCII letters A to Z, so "Nombre" becomes "nombre". Bytes of multi-byte UTF-8
// characters pass through unchanged, so those characters match only in their exact case.
std::string lower_ascii(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    }
    return out;
}

// The converted arguments of one call: up to four are built in place, only
// as many as there are; more go to the heap. Each is built directly from
// the conversion's result, without a move in between.
class Arguments {
  public:
    // No Variant is built here. For more than four arguments it takes one aligned block sized for
    // exactly `count`, so six arguments get 6 * sizeof(Variant) bytes. Otherwise base_ stays on
    // the inline buffer. `add` must run at most `count` times.
    explicit Arguments(std::size_t count) {
        if (count > kInline) {
            heap_.reset(static_cast<unsigned char*>(
                ::operator new(count * sizeof(Variant), std::align_val_t(alignof(Variant)))));
            base_ = heap_.get();
        }
    }
    // Destroys only the built_ arguments. If a conversion throws partway, the ones already built
    // are destroyed and the unbuilt slots are left alone. heap_ then releases the block.
    ~Arguments() {
        for (std::size_t i = 0; i < built_; ++i) std::launder(slot(i))->~Variant();
    }
    Arguments(const Arguments&) = delete;
    Arguments& operator=(const Arguments&) = delete;
    // Builds the next argument from what `make` returns.
    template <class F>
    void add(F&& make) {
        // make() returns a prvalue, so the Variant is constructed directly in the slot. built_
        // rises only after construction succeeds, which keeps the destructor's count right when
        // make throws.
        new (base_ + built_ * sizeof(Variant)) Variant(make());
        ++built_;
    }
    // The span covers only the built arguments. std::launder is used because they were created by
    // placement new in byte storage.
    std::span<Variant> span() { return {std::launder(slot(0)), built_}; }

  private:
    static constexpr std::size_t kInline = 4;
    // Pairs the aligned operator new in the constructor with the matching aligned delete.
    struct Liberar {
        void operator()(unsigned char* p) const {
            ::operator delete(p, std::align_val_t(alignof(Variant)));
        }
    };
    Variant* slot(std::size_t i) { return reinterpret_cast<Variant*>(base_ + i * sizeof(Variant)); }
    alignas(Variant) unsigned char raw_[kInline * sizeof(Variant)];
    // Points into this object's own raw_ when the arguments fit inline. This self-reference is why
    // copying is deleted.
    unsigned char* base_ = raw_;
    std::size_t built_ = 0;
    std::unique_ptr<unsigned char, Liberar> heap_;
};

}  // namespace

ComponentError::ComponentError(int number, const std::string& description)
    : std::runtime_error(description), number_(number) {}
ComponentError::ComponentError(int number) : ComponentError(number, description_of(number)) {}
ComponentError::~ComponentError() = default;

// ---- Variant ----

Variant& Variant::operator=(const Variant& o) {
    v_ = o.v_;
    own();
    return *this;
}

Variant& Variant::operator=(Variant&& o) {
    v_ = std::move(o.v_);
    own();
    return *this;
}

// Empty gives "", a boolean gives "True" or "False", and an int32 gives its decimal form (-42
// gives "-42"). Objects have no text and throw type_mismatch.
std::string Variant::to_text() const& {
    switch (type()) {
        case Type::empty:
            return {};
        case Type::text:
            return std::string(view());
        case Type::boolean:
            return std::get<bool>(v_) ? "True" : "False";
        case Type::int32:
            return std::to_string(std::get<std::int32_t>(v_));
        case Type::object:
            break;
    }
    throw ComponentError(err::type_mismatch);
}

// True converts to -1 and false to 0. Text must pass is_number. Its value is rounded half to even,
// so "2.5" gives 2 and "3.5" gives 4, and "3000000000" throws overflow.
std::int32_t Variant::to_int32() const {
    switch (type()) {
        case Type::empty:
            return 0;
        case Type::boolean:
            return std::get<bool>(v_) ? -1 : 0;
        case Type::int32:
            return std::get<std::int32_t>(v_);
        case Type::text: {
            const std::string_view t = view();
            if (!is_number(t)) break;
            double v = std::nearbyint(leading_value(t));  // half to even
            // The range test is negated so that a NaN also fails it and throws overflow instead of
            // reaching the cast.
            if (!(v >= std::numeric_limits<std::int32_t>::min() &&
                  v <= std::numeric_limits<std::int32_t>::max()))
                throw ComponentError(err::overflow);
            return std::int32_t(v);
        }
        case Type::object:
            break;
    }
    throw ComponentError(err::type_mismatch);
}

// Text is trimmed and then compared with "True" and "False" through iequals. Numeric text is true
// when its value is nonzero. Any other text, and any object, throws type_mismatch.
bool Variant::to_bool() const {
    switch (type()) {
        case Type::empty:
            return false;
        case Type::boolean:
            return std::get<bool>(v_);
        case Type::int32:
            return std::get<std::int32_t>(v_) != 0;
        case Type::text: {
            std::string_view t = trim(view());
            if (iequals(t, "True")) return true;
            if (iequals(t, "False")) return false;
            if (is_number(t)) return leading_value(t) != 0;
            break;
        }
        case Type::object:
            break;
    }
    throw ComponentError(err::type_mismatch);
}

// Empty converts to a null reference, so an empty value can be passed where an object is expected.
ObjectRef Variant::to_object() const {
    if (type() == Type::empty) return nullptr;
    if (type() == Type::object) return std::get<ObjectRef>(v_);
    throw ComponentError(err::type_mismatch);
}

// A target of Type::empty means "keep the value as it is", and the same type gives a plain copy.
// An int32 5 converted to text gives "5".
Variant Variant::converted(Type t) const {
    if (t == Type::empty || t == type()) return *this;
    switch (t) {
        case Type::text:
            return Variant(to_text());
        case Type::boolean:
            return Variant(to_bool());
        case Type::int32:
            return Variant(to_int32());
        case Type::object:
            return Variant(to_object());
        case Type::empty:
            break;
    }
    return *this;
}

// ---- Classes and calls ----

ClassInfo::ClassInfo(std::string name, std::vector<Member> members)
    : name_(std::move(name)), members_(std::move(members)) {
    // emplace keeps an existing key, so when two members share a lowered name, find returns the
    // earlier index.
    for (std::size_t i = 0; i < members_.size(); ++i)
        index_.emplace(lower_ascii(members_[i].name), int(i));
}

int ClassInfo::find(std::string_view member) const {
    auto it = index_.find(lower_ascii(member));
    return it == index_.end() ? -1 : it->second;
}

Object::~Object() = default;

TextFunction Object::text_function(int) const {
    return nullptr;
}

namespace {

// The member a call runs and the kind it runs as, after the checks every call
// makes: 438 when the object lacks the member or all the kinds asked for, 450
// when the number of arguments is wrong. `last_is_object`: the last argument
// is an object, which an assignment gives to a set.
struct Chosen {
    const Member& m;
    CallKind kind;
};

// The preference order is method, then get, then set, then let. Set beats let only when let is not
// usable or the last argument is an object. For example, a member offering let and set, assigned
// an object, runs as set, and assigned text, runs as let. An assignment carries one extra
// argument, so a property with one parameter assigned by let needs two.
Chosen choose(Object& object, int member, unsigned kinds, std::size_t count, bool last_is_object) {
    const std::vector<Member>& members = object.class_info().members();
    if (member < 0 || std::size_t(member) >= members.size()) [[unlikely]]
        throw ComponentError(err::no_such_member);
    const Member& m = members[std::size_t(member)];
    const unsigned usable = kinds & m.kinds;
    if (usable == 0) [[unlikely]]
        throw ComponentError(err::no_such_member);

    CallKind kind;
    if (usable & call_method) {
        kind = call_method;
    } else if (usable & call_get) {
        kind = call_get;
    } else if ((usable & call_set) && (!(usable & call_let) || (count > 0 && last_is_object))) {
        kind = call_set;
    } else {
        kind = call_let;
    }
    const bool assigns = kind == call_let || kind == call_set;
    if (count != m.params.size() + (assigns ? 1 : 0)) [[unlikely]]
        throw ComponentError(errnum::wrong_arguments);
    return {m, kind};
}

// The type argument i converts to: its parameter's, the value type for the
// value a let assigns, an object for the one a set assigns.
Variant::Type type_of_argument(const Chosen& c, std::size_t i) {
    if (i < c.m.params.size()) return c.m.params[i].type;
    return c.kind == call_set ? Variant::Type::object : c.m.value_type;
}

}  // namespace

// Resolves the kind first, converts each argument to its target type, and calls the object. After
// the call, by-ref parameters with a target receive their converted value back. The assigned value
// is never written back. If the object's invoke throws, nothing is written back.
Variant invoke(Object& object, int member, unsigned kinds, std::span<const Arg> args) {
    const Chosen c = choose(object, member, kinds, args.size(),
                            !args.empty() && args.back().type() == Variant::Type::object);

    // Arguments converted to the parameter types; a few fit without allocating.
    Arguments work(args.size());
    for (std::size_t i = 0; i < args.size(); ++i)
        work.add([&] { return args[i].converted(type_of_argument(c, i)); });

    Variant result = object.invoke(member, c.kind, work.span());

    for (std::size_t i = 0; i < c.m.params.size(); ++i) {
        // The converted value is moved out. work destroys the moved-from Variant when invoke
        // returns.
        if (c.m.params[i].by_ref && args[i].target()) *args[i].target() = std::move(work.span()[i]);
    }
    return result;
}

// Runs the same checks as invoke, so a missing member or a wrong count throws the same errors. A
// fast path is offered only for a method or get whose value and parameters are all text or
// untyped.
TextFunction text_function(Object& object, int member, unsigned kinds, std::size_t count) {
    const Chosen c = choose(object, member, kinds, count, false);
    if (c.kind != call_method && c.kind != call_get) return nullptr;
    const auto as_is = [](Variant::Type t) {
        return t == Variant::Type::text || t == Variant::Type::empty;
    };
    if (!as_is(c.m.value_type)) return nullptr;
    for (const Parameter& p : c.m.params)
        if (!as_is(p.type)) return nullptr;
    return object.text_function(member);
}

// Name lookup goes through the lowered index, so member names match in ASCII letters of any case.
Variant invoke(Object& object, std::string_view member, unsigned kinds, std::span<const Arg> args) {
    int id = object.class_info().find(member);
    if (id < 0) throw ComponentError(err::no_such_member);
    return invoke(object, id, kinds, args);
}

void Dispatch::no_object() {
    throw ComponentError(errnum::object_not_set);
}

// Allows both method and get, so reading a property through call works. choose still prefers the
// method.
Variant Dispatch::call(std::string_view member, std::initializer_list<Arg> args) const {
    return components::invoke(target(), member, call_method | call_get,
                              std::span<const Arg>(args.begin(), args.size()));
}

Variant Dispatch::get(std::string_view member, std::initializer_list<Arg> args) const {
    return components::invoke(target(), member, call_get,
                              std::span<const Arg>(args.begin(), args.size()));
}

// The value goes in as the only argument. Because an assignment needs parameters plus one, this
// works only for members without parameters, and any other member throws wrong_arguments.
void Dispatch::let(std::string_view member, Variant value) const {
    Arg a(std::move(value));
    components::invoke(target(), member, call_let, std::span<const Arg>(&a, 1));
}

void Dispatch::set(std::string_view member, ObjectRef value) const {
    Arg a(std::move(value));
    components::invoke(target(), member, call_set, std::span<const Arg>(&a, 1));
}

// Resolving the name once lets later calls use the integer overload of invoke and skip the lookup.
int Dispatch::member_id(std::string_view member) const {
    int id = target().class_info().find(member);
    if (id < 0) throw ComponentError(err::no_such_member);
    return id;
}

// Copies at most one byte less than the buffer, leaving room for the terminator. When the text is
// cut, n backs up past bytes of the form 10xxxxxx. For an 8-byte buffer n starts at 7, and if byte
// 7 is a continuation byte, n drops to that character's lead byte, which is then left out. It
// returns `number` so that callers can return the call directly, even with a null err.
std::int32_t fill_error(orvex_error* err, int number, std::string_view description) {
    if (err) {
        err->number = number;
        std::size_t n = std::min(description.size(), sizeof err->description - 1);
        // Never cut a UTF-8 sequence in two.
        if (n < description.size()) {
            while (n > 0 && (static_cast<unsigned char>(description[n]) & 0xC0) == 0x80) --n;
        }
        std::memcpy(err->description, description.data(), n);
        err->description[n] = '\0';
    }
    return number;
}

// ---- The host ----

namespace {

// While this is null, show_message falls back to a console port on standard error. No lock guards
// these globals.
MessagePort* g_port = nullptr;
EventPump g_pump;

}  // namespace

// Keeps only the pointer. The port must stay alive until it is replaced or cleared with nullptr.
void set_message_port(MessagePort* port) {
    g_port = port;
}

Answer show_message(const std::string& text, const std::string& title, Buttons buttons, Icon icon) {
    if (g_port) return g_port->message(text, title, buttons, icon);
    ConsolePort console(std::cerr);
    return console.message(text, title, buttons, icon);
}

void set_event_pump(EventPump pump) {
    g_pump = std::move(pump);
}

// Without a pump set, this does nothing.
void pump_events() {
    if (g_pump) g_pump();
}

}  // namespace components

// Late-bound calls, value conversions, the C interface and the message port,
// on the probe component.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "../support/temp_folder.hpp"
#include "components/component.hpp"
#include "scripted_port.hpp"

namespace comp = components;
using comp::Arg;
using comp::ComponentError;
using comp::Dispatch;
using comp::Variant;

namespace {

// A registration file of the test's own with the probe library registered.
class ProbeTest : public ::testing::Test {
  protected:
    // SetUp points ORVEX_COMPONENTS at a components folder inside this test's temporary folder,
    // overwriting any earlier value, and then registers the probe library. Every ProbeTest creates
    // objects by the probe's identifier, so registration must reach stage done; a fatal failure
    // here keeps the test body from running.
    void SetUp() override {
        ::setenv("ORVEX_COMPONENTS", (folder_ / "components").c_str(), 1);
        auto r = comp::register_library(COMPONENT_PROBE_PATH);
        ASSERT_EQ(r.stage, comp::LibraryResult::Stage::done) << r.error.description;
    }
    void TearDown() override {
        // Clears any port a test installed, such as a ScriptedPort that lives on the test's stack,
        // so it is not still set once that object is gone.
        comp::set_message_port(nullptr);
        ::unsetenv("ORVEX_COMPONENTS");
    }
    // Constructed before SetUp and destroyed after TearDown, so the components folder exists for
    // the whole test.
    testsupport::TempFolder folder_;
};

// Runs f and returns the number of the ComponentError it throws, or 0 when f returns normally. Any
// other exception passes through to the test.
int error_of(const std::function<void()>& f) {
    try {
        f();
    } catch (const ComponentError& e) {
        return e.number();
    }
    return 0;
}

}  // namespace

TEST_F(ProbeTest, MembersAreFoundWithoutRegardToLetterCase) {
    // The class identifier is also given in mixed letter case here.
    Dispatch o(comp::CreateObject("orvexprobe.CONTADOR"));
    o.let("valor", 7);
    EXPECT_EQ(o.get("VALOR").to_int32(), 7);
    // A property can be read back through call as well as get.
    o.let("NoMbRe", "Peña");
    EXPECT_EQ(o.call("nombre").text(), "Peña");
    o.let("ACTIVO", true);
    EXPECT_EQ(o.get("Activo"), Variant(true));
    EXPECT_EQ(o.call("clase").text(), "Contador");
}

TEST_F(ProbeTest, CallErrorsCarryTheirNumbers) {
    Dispatch o(comp::CreateObject("OrvexProbe.Contador"));
    struct Case {
        const char* what;
        std::function<void()> call;
        int number;
    };
    // Each case gives the number its failure carries. The get-only Clase called with one argument
    // counts as too many arguments. The text 3000000000 parses as a number but lies beyond the
    // int32 range, and an object offered for a text fails like a text that is no number. A default
    // Dispatch holds no object at all.
    const std::vector<Case> cases = {
        {"unknown member", [&] { o.call("NoExiste"); }, 438},
        {"let of a get-only property", [&] { o.let("Clase", "x"); }, 438},
        {"get of a method", [&] { o.get("Fallar"); }, 438},
        {"too few arguments", [&] { o.call("Duplicar"); }, 450},
        {"too many arguments", [&] { o.call("Clase", {1}); }, 450},
        {"text that is no number", [&] { o.call("Copiar", {"abc"}); }, 13},
        {"number out of range", [&] { o.call("Copiar", {"3000000000"}); }, 6},
        {"object for a text", [&] { o.let("Nombre", o.object()); }, 13},
        {"error raised by the member", [&] { o.call("Fallar"); }, 5},
        {"no object held", [] { Dispatch().call("Valor"); }, 91},
    };
    // The case's label is streamed so a failed expectation names the case.
    for (const Case& c : cases) EXPECT_EQ(error_of(c.call), c.number) << c.what;

    try {
        o.call("Fallar");
    } catch (const ComponentError& e) {
        // Besides its number, an error raised by the member carries the member's own description.
        EXPECT_EQ(e.description(), "Falla pedida");
    }
}

TEST_F(ProbeTest, ByReferenceParametersWriteBackOnlyToVariablesPassedByReference) {
    Dispatch o(comp::CreateObject("OrvexProbe.Contador"));
    Variant n = 21;
    // Arg::ref binds the caller's variable, so the value the member leaves in its parameter is
    // written back, 21 doubled to 42.
    o.call("Duplicar", {Arg::ref(n)});
    EXPECT_EQ(n, Variant(42));

    Variant copy = n;  // passed by value: untouched
    o.call("Duplicar", {copy});
    EXPECT_EQ(copy, Variant(42));

    // A by-value parameter never reaches the caller's variable.
    Variant m = 5;
    // Copiar's parameter is by value, so even a variable passed through Arg::ref keeps 5 while the
    // result is 6.
    EXPECT_EQ(o.call("Copiar", {Arg::ref(m)}), Variant(6));
    EXPECT_EQ(m, Variant(5));

    // The argument is converted to the parameter's type and comes back so.
    Variant t = "8";
    // The text "8" is converted to the int32 parameter, doubled, and written back as the number
    // 16.
    o.call("Duplicar", {Arg::ref(t)});
    EXPECT_EQ(t, Variant(16));

    Variant texto = "abc";
    // Anexar appends its second argument to the first in place and returns the resulting length:
    // "abc" plus "de" gives "abcde", length 5.
    EXPECT_EQ(o.call("Anexar", {Arg::ref(texto), "de"}), Variant(5));
    EXPECT_EQ(texto, Variant("abcde"));

    // A failing call writes nothing back.
    Variant x = "no";
    // "no" cannot be converted, so the call fails with 13 and x keeps its text.
    EXPECT_EQ(error_of([&] { o.call("Duplicar", {Arg::ref(x)}); }), 13);
    EXPECT_EQ(x, Variant("no"));
}

TEST_F(ProbeTest, TextsLentToAMemberAreCopiedWhenKept) {
    Dispatch o(comp::CreateObject("OrvexProbe.Contador"));
    // Texts passed as views reach the member without a copy; what the member
    // returns or stores is its own, whatever the caller does with its buffer.
    std::string buffer = "abc";
    Variant eco = o.call("Eco", {std::string_view(buffer)});
    const Arg nombre[] = {std::string_view(buffer)};
    // The lower-level path: a member id from member_id, a call kind, and the arguments as an array
    // of Arg.
    o.invoke(o.member_id("Nombre"), comp::call_let, nombre);
    // Overwriting the buffer after both calls shows that neither the returned value nor the stored
    // property still refers to it.
    buffer.assign("xyz");
    EXPECT_EQ(eco, Variant("abc"));
    EXPECT_EQ(o.get("Nombre"), Variant("abc"));

    std::string mio = "12";
    // Variant::lent wraps mio without copying, as the equal data pointers confirm, yet compares
    // and converts like any text.
    Variant lent = Variant::lent(mio);
    EXPECT_EQ(lent.type(), Variant::Type::text);
    EXPECT_EQ(lent.view().data(), mio.data());
    EXPECT_EQ(lent, Variant("12"));
    EXPECT_EQ(lent.to_int32(), 12);
    // Copying or moving a lent Variant gives an owned copy, so copy and taken keep "12" after mio
    // changes.
    Variant copy = lent, moved = Variant::lent(mio);
    Variant taken = std::move(moved);
    mio.assign("99");
    EXPECT_EQ(copy, Variant("12"));
    EXPECT_EQ(taken, Variant("12"));
    // Until text() is called, lent still reads through mio and sees "99". Afterwards it holds its
    // own copy, so the later change to "00" is not seen.
    EXPECT_EQ(lent.text(), "99");  // asked for as a string, it takes its own copy then
    mio.assign("00");
    EXPECT_EQ(lent.view(), "99");
}

TEST(ComponentVariant, ConvertsAsLateBoundCallsDo) {
    struct Case {
        Variant v;
        const char* text;
        std::int32_t number;
        bool boolean;
    };
    // The empty Variant gives "", 0 and false. True converts to -1. Surrounding spaces are kept as
    // text but ignored as a number. Numeric text is rounded half to even, so 2.5 gives 2 and 3.5
    // gives 4, and "0" counts as false.
    const std::vector<Case> cases = {
        {Variant(), "", 0, false},           {Variant(true), "True", -1, true},
        {Variant(false), "False", 0, false}, {Variant(-12), "-12", -12, true},
        {Variant(" 42 "), " 42 ", 42, true}, {Variant("2.5"), "2.5", 2, true},  // half to even
        {Variant("3.5"), "3.5", 4, true},    {Variant("0"), "0", 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.v.to_text(), c.text);
        EXPECT_EQ(c.v.to_int32(), c.number) << c.text;
        EXPECT_EQ(c.v.to_bool(), c.boolean) << c.text;
    }
    EXPECT_TRUE(Variant("true").to_bool());
    EXPECT_FALSE(Variant("FALSE").to_bool());
    EXPECT_EQ(error_of([] { Variant("sí").to_bool(); }), 13);
    EXPECT_EQ(error_of([] { Variant("x").to_int32(); }), 13);
    // 2147483648 is one past the int32 maximum and fails with 6, while -2147483648 is the exact
    // minimum and converts.
    EXPECT_EQ(error_of([] { Variant("2147483648").to_int32(); }), 6);
    EXPECT_EQ(Variant("-2147483648").to_int32(), INT32_MIN);
    EXPECT_EQ(error_of([] { Variant(1).to_object(); }), 13);
    // Only the empty Variant converts to a null object; a number fails with 13.
    EXPECT_EQ(Variant().to_object(), nullptr);
}

TEST_F(ProbeTest, MessagesGoToTheProgramsPortElseToStandardError) {
    Dispatch o(comp::CreateObject("OrvexProbe.Contador"));
    testsupport::ScriptedPort port;
    // The scripted port answers from this queue, and Mostrar returns that answer as an int.
    port.answers.push_back(platform::Answer::no);
    comp::set_message_port(&port);
    EXPECT_EQ(o.call("Mostrar", {"\xBFSeguir?"}), Variant(int(platform::Answer::no)));
    ASSERT_EQ(port.calls.size(), 1u);
    EXPECT_EQ(port.calls[0].text, "¿Seguir?");
    EXPECT_EQ(port.calls[0].title, "Sonda");
    EXPECT_EQ(port.calls[0].buttons, platform::Buttons::yes_no);
    EXPECT_EQ(port.calls[0].icon, platform::Icon::question);

    // With no port set, the message goes to standard error as the title, a colon and the text. The
    // unchanged call count shows the removed port is not used.
    comp::set_message_port(nullptr);
    ::testing::internal::CaptureStderr();
    o.call("Mostrar", {"hola"});
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Sonda: hola\n");
    EXPECT_EQ(port.calls.size(), 1u);
}

// ---- The C interface ----

namespace {

// Builds an argument that points at s's bytes without copying them, so s must outlive the call.
// The explicit length lets embedded NUL bytes through.
orvex_variant text_arg(const std::string& s, int flags = 0) {
    orvex_variant v{};
    v.type = ORVEX_TEXT;
    v.flags = flags;
    v.text = s.data();
    v.length = s.size();
    return v;
}

orvex_variant int_arg(int n, int flags = 0) {
    orvex_variant v{};
    v.type = ORVEX_INT32;
    v.flags = flags;
    v.number = n;
    return v;
}

// Reads by length rather than up to a NUL, so embedded NUL bytes survive.
std::string text_of(const orvex_variant& v) {
    return std::string(v.text, v.length);
}

}  // namespace

TEST_F(ProbeTest, CInterfaceCreatesCallsAndPassesByReference) {
    orvex_error err{};
    orvex_object* o = nullptr;
    // Every C entry point returns 0 on success, or the error number with err filled in.
    ASSERT_EQ(orvex_create_object("OrvexProbe.Contador", &o, &err), 0) << err.description;

    int32_t kinds = 0, params = -1;
    // Member lookup ignores letter case and reports the call kinds as a bit mask and the parameter
    // count.
    ASSERT_EQ(orvex_member_info(o, "anexar", &kinds, &params, &err), 0);
    EXPECT_EQ(kinds, ORVEX_METHOD);
    EXPECT_EQ(params, 2);
    ASSERT_EQ(orvex_member_info(o, "NOMBRE", &kinds, &params, &err), 0);
    EXPECT_EQ(kinds, ORVEX_PROPERTY_GET | ORVEX_PROPERTY_LET);
    EXPECT_EQ(orvex_member_info(o, "Nada", &kinds, &params, &err), 438);
    EXPECT_EQ(err.number, 438);

    // A text passed by reference comes back in a text the layer owns; the
    // caller's buffer is left alone.
    const std::string mine = "ab\xF1";  // Windows-1252 bytes pass unchanged
    // A three-byte text with a NUL in the middle, to check lengths are honoured end to end.
    const std::string suffix = std::string("c\0d", 3);
    orvex_variant args[2] = {text_arg(mine, ORVEX_BYREF), text_arg(suffix)};
    orvex_variant result{};
    // On success the by-reference argument is replaced by a text the layer owns, marked by
    // ORVEX_OWNED added to its flags. The result 6 is the 3 plus 3 bytes.
    ASSERT_EQ(orvex_invoke(o, "Anexar", ORVEX_METHOD, args, 2, &result, &err), 0)
        << err.description;
    EXPECT_EQ(result.type, ORVEX_INT32);
    EXPECT_EQ(result.number, 6);
    EXPECT_EQ(args[0].flags, ORVEX_BYREF | ORVEX_OWNED);
    EXPECT_EQ(text_of(args[0]), std::string("ab\xF1"
                                            "c\0d",
                                            6));
    // The owned text also has a NUL terminator after its length.
    EXPECT_EQ(args[0].text[6], '\0');
    EXPECT_EQ(mine, "ab\xF1");
    // Clearing frees the owned text and resets the type to ORVEX_EMPTY.
    orvex_variant_clear(&args[0]);
    EXPECT_EQ(args[0].type, ORVEX_EMPTY);
    orvex_variant_clear(&result);

    // Property let and get; a Boolean comes back as 1.
    orvex_variant yes{};
    yes.type = ORVEX_BOOLEAN;
    yes.number = -1;
    // The kind argument is a mask, so LET together with SET is accepted for a property that has a
    // let. A null result pointer is allowed when no value is wanted.
    ASSERT_EQ(
        orvex_invoke(o, "activo", ORVEX_PROPERTY_LET | ORVEX_PROPERTY_SET, &yes, 1, nullptr, &err),
        0);
    ASSERT_EQ(
        orvex_invoke(o, "Activo", ORVEX_METHOD | ORVEX_PROPERTY_GET, nullptr, 0, &result, &err), 0);
    EXPECT_EQ(result.type, ORVEX_BOOLEAN);
    EXPECT_EQ(result.number, 1);

    // An object comes back as a new reference of its own.
    orvex_variant self{};
    self.type = ORVEX_OBJECT;
    self.object = o;
    // The object passed in comes back as a different handle, which is released later by clearing
    // result. By-reference int32 arguments write back in place, 4 doubled to 8.
    ASSERT_EQ(orvex_invoke(o, "Eco", ORVEX_METHOD, &self, 1, &result, &err), 0);
    ASSERT_EQ(result.type, ORVEX_OBJECT);
    ASSERT_NE(result.object, o);
    orvex_variant n = int_arg(4, ORVEX_BYREF);
    ASSERT_EQ(orvex_invoke(result.object, "Duplicar", ORVEX_METHOD, &n, 1, nullptr, &err), 0);
    EXPECT_EQ(n.number, 8);
    orvex_variant_clear(&result);

    // A failure fills the error and leaves by-reference arguments as they were.
    const std::string x = "x";
    orvex_variant bad = text_arg(x, ORVEX_BYREF);
    // The failed conversion returns 13 with its description. bad keeps its original flags and
    // still points at x, and result is left ORVEX_EMPTY.
    EXPECT_EQ(orvex_invoke(o, "Duplicar", ORVEX_METHOD, &bad, 1, &result, &err), 13);
    EXPECT_EQ(std::string(err.description), "No coinciden los tipos");
    EXPECT_EQ(bad.flags, ORVEX_BYREF);
    EXPECT_EQ(result.type, ORVEX_EMPTY);
    EXPECT_EQ(orvex_invoke(o, "Fallar", ORVEX_METHOD, nullptr, 0, &result, &err), 5);
    EXPECT_EQ(std::string(err.description), "Falla pedida");

    orvex_object_release(o);
}

TEST_F(ProbeTest, CInterfaceReportsCreationErrors) {
    orvex_error err{};
    // o starts non-null so the test can check that a failed creation stores nullptr.
    orvex_object* o = reinterpret_cast<orvex_object*>(1);
    EXPECT_EQ(orvex_create_object("Nadie.Registrado", &o, &err), 429);
    EXPECT_EQ(o, nullptr);
    EXPECT_EQ(err.number, 429);
    EXPECT_EQ(std::string(err.description),
              "No se puede crear el objeto \"Nadie.Registrado\": el identificador no está "
              "registrado");
}

TEST_F(ProbeTest, CInterfaceMessageHandlerReceivesComponentMessages) {
    struct Seen {
        std::string text, title;
        int buttons = 0, icon = 0;
    } seen;
    // A captureless lambda converts to the C function pointer. The user pointer is handed back on
    // each call, and the handler's return value becomes Mostrar's result, here 7.
    orvex_set_message_handler(
        [](const char* text, const char* title, int32_t buttons, int32_t icon, void* user) {
            auto* s = static_cast<Seen*>(user);
            *s = {text, title, buttons, icon};
            return int32_t(7);
        },
        &seen);
    Dispatch o(comp::CreateObject("OrvexProbe.Contador"));
    EXPECT_EQ(o.call("Mostrar", {"hola"}), Variant(7));
    EXPECT_EQ(seen.text, "hola");
    EXPECT_EQ(seen.title, "Sonda");
    EXPECT_EQ(seen.buttons, int(platform::Buttons::yes_no));
    EXPECT_EQ(seen.icon, int(platform::Icon::question));
    // Removes the handler so it is not called after seen goes out of scope.
    orvex_set_message_handler(nullptr, nullptr);
}

namespace {

// A class with direct forms of some members, beside members that convert
// their arguments or are assigned.
class Directa final : public comp::TableObject<Directa> {
  public:
    static const comp::ClassTable<Directa>& table() {
        using T = Variant::Type;
        using A = std::span<Variant>;
        using V = std::span<const std::string_view>;
        // Built once, on the first call. The first list holds the late-bound members, each with
        // its parameter specs and return type. The second list holds direct text forms, matched to
        // members by name regardless of letter case, since "une" serves Une.
        static const comp::ClassTable<Directa> t(
            "Directa",
            {
                {{"Une",
                  comp::call_method,
                  {{"a", T::text, true}, {"b", T::empty, false}},
                  T::text},
                 [](Directa& o, comp::CallKind, A a) -> Variant {
                     // view() is used directly here because the table declares a as text.
                     return o.une(a[0].view(), a[1].view());
                 }},
                {{"Doble", comp::call_method, {{"n", T::int32, false}}, T::text},
                 [](Directa&, comp::CallKind, A a) -> Variant {
                     // Doble's int32 parameter means a text argument needs conversion, so its
                     // direct form returning "nunca" is never handed out.
                     return std::to_string(2 * a[0].to_int32());
                 }},
                {{"Nombre", comp::call_get | comp::call_let, {}, T::text},
                 [](Directa& o, comp::CallKind kind, A a) -> Variant {
                     // One function serves both kinds: a let stores the text first, and both kinds
                     // return the current name.
                     if (kind == comp::call_let) o.nombre_ = a[0].text();
                     return o.nombre_;
                 }},
            },
            {
                {"une",
                 [](comp::Object& o, V t) { return static_cast<Directa&>(o).une(t[0], t[1]); }},
                {"Doble", [](comp::Object&, V) { return std::string("nunca"); }},
                {"Nombre", [](comp::Object& o, V) { return static_cast<Directa&>(o).nombre_; }},
            });
        return t;
    }
    std::string une(std::string_view a, std::string_view b) {
        // Counts calls through either path; the test expects 2 after one direct call and one
        // late-bound call.
        ++llamadas;
        return std::string(a) + "+" + std::string(b);
    }
    int llamadas = 0;

  private:
    std::string nombre_;
};

}  // namespace

// The direct form of a member is handed out only where it does what a
// late-bound call does, after the same checks.
TEST(ComponentTextFunction, GivenOnlyWhereACallWithTextsNeedsNoConversion) {
    auto o = std::make_shared<Directa>();
    const comp::ClassInfo& info = o->class_info();
    const int une = info.find("UNE"), doble = info.find("Doble"), nombre = info.find("Nombre");

    // A mask combining method and get is accepted, and 2 matches Une's two parameters.
    comp::TextFunction f = comp::text_function(*o, une, comp::call_method | comp::call_get, 2);
    ASSERT_NE(f, nullptr);
    const std::string_view textos[] = {"ab", "cd"};
    EXPECT_EQ(f(*o, std::span<const std::string_view>(textos)), "ab+cd");
    const Arg args[] = {"ab", "cd"};
    EXPECT_EQ(comp::invoke(*o, une, comp::call_method, args), Variant("ab+cd"));
    EXPECT_EQ(o->llamadas, 2);

    // A conversion, or an assignment, takes the late-bound call.
    EXPECT_EQ(comp::text_function(*o, doble, comp::call_method, 1), nullptr);
    EXPECT_EQ(comp::text_function(*o, nombre, comp::call_let, 1), nullptr);
    const Arg nombre_nuevo[] = {"Peña"};
    comp::invoke(*o, nombre, comp::call_let, nombre_nuevo);
    f = comp::text_function(*o, nombre, comp::call_method | comp::call_get, 0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f(*o, {}), "Peña");
    // The checks of a call, with its error numbers.
    EXPECT_EQ(error_of([&] { comp::text_function(*o, une, comp::call_method, 1); }), 450);
    EXPECT_EQ(error_of([&] { comp::text_function(*o, une, comp::call_let, 2); }), 438);
    EXPECT_EQ(error_of([&] { comp::text_function(*o, 99, comp::call_method, 0); }), 438);
}

// Objects without direct forms, such as the probe, are called late-bound.
TEST_F(ProbeTest, ObjectsWithoutDirectFormsGiveNone) {
    comp::ObjectRef o = comp::CreateObject("OrvexProbe.Contador");
    // The probe defines no direct forms, so even Eco, which needs no conversion, gives nullptr.
    EXPECT_EQ(comp::text_function(*o, o->class_info().find("Eco"), comp::call_method, 1), nullptr);
}

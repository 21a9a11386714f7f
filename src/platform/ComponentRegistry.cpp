/*
 * Finds component types by name or C++ type, runs their operations from text, and turns JSON
 * values into typed field values. A type, field or operation that is not found gives null or
 * false, while a value of the wrong kind or range throws FieldError with a message for the
 * content's author. The codecs share the helpers in detail for numbers and error wording, and
 * write to the field only once the value has passed its checks.
 */
#include "platform/ComponentRegistry.h"

#include <cxxabi.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>

#include "platform/EngineComponents.h"
#include "platform/JsonText.h"
#include "platform/Strings.h"

namespace mobrix {

const FieldInfo* ComponentType::FindField(std::string_view fieldName) const {
    for (const FieldInfo& f : fields) {
        if (f.name == fieldName) return &f;
    }
    return nullptr;
}

const std::function<void(Component&)>* ComponentType::FindOperation(std::string_view operation) const {
    for (const auto& [n, fn] : operations) {
        if (n == operation) return &fn;
    }
    return nullptr;
}

namespace {

// "SelectIndex(3)" -> "SelectIndex" and 3; nothing for a plain name or a malformed argument.
std::optional<std::pair<std::string_view, int>> SplitCall(std::string_view call) {
    const size_t open = call.find('(');
    // At least one character must stand between the brackets: "f(3)" has 4 characters with its
    // bracket at 1 and passes, "f()" has 3 and is refused.
    if (open == std::string_view::npos || call.size() < open + 3 || call.back() != ')') return std::nullopt;
    // For "SelectIndex(3)" open is 11 and the size 14, so this takes 14 - 11 - 2 = 1 character
    // from position 12.
    const std::string_view digits = call.substr(open + 1, call.size() - open - 2);
    int argument = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), argument);
    // The parse must use up the whole argument: "3x" stops early and a number too large for int
    // reports an error, so neither counts as a call.
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    // The name is a view into the caller's text and is valid only as long as that text.
    return std::pair{call.substr(0, open), argument};
}

}  // namespace

// Searches as Call() does without running anything, so a binding can be checked ahead of its use.
// Keep the two in step, or a call accepted here could fail there.
bool ComponentType::Accepts(std::string_view call) const {
    if (FindOperation(call)) return true;
    const auto split = SplitCall(call);
    return split && std::any_of(intOperations.begin(), intOperations.end(),
                                [&](const auto& op) { return op.first == split->first; });
}

// The whole text is tried as a plain operation first, and only then as a name with an int
// argument. False means nothing ran.
bool ComponentType::Call(Component& c, std::string_view call) const {
    if (const auto* op = FindOperation(call)) {
        (*op)(c);
        return true;
    }
    const auto split = SplitCall(call);
    if (!split) return false;
    for (const auto& [n, fn] : intOperations) {
        if (n == split->first) {
            fn(c, split->second);
            return true;
        }
    }
    return false;
}

bool ComponentType::HasReferences() const {
    return std::any_of(fields.begin(), fields.end(), [](const FieldInfo& f) { return bool(f.remap); });
}

namespace detail {

std::string TypeOf(const Json& j) {
    switch (j.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::boolean:
            return "a boolean";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
            return "an integer";
        case Json::value_t::number_float:
            return "a number";
        case Json::value_t::string:
            return "a string";
        case Json::value_t::array:
            return "an array";
        case Json::value_t::object:
            return "an object";
        // JSON text has no binary kind, so a binary value here stands for a number that did not
        // fit.
        case Json::value_t::binary:
            return "a number out of range (" + OutOfRangeText(j) + ")";
        default:
            return "a value of another kind";
    }
}

float ReadNumber(const Json& j) {
    // Tested before the kind, so that such a value is reported with its own text and not as a
    // wrong type.
    if (IsOutOfRangeNumber(j)) throw FieldError("number out of range (" + OutOfRangeText(j) + ")");
    if (!j.is_number()) throw FieldError("expected a number, got " + TypeOf(j));
    const double d = j.get<double>();
    // The limit is checked while the value is still a double: 1e39 is finite there but beyond
    // float's largest value, about 3.4e38, and converting it would be undefined.
    if (!std::isfinite(d) || std::abs(d) > std::numeric_limits<float>::max())
        throw FieldError("number out of range");
    return static_cast<float>(d);
}

// Null is a valid empty reference, but a path or template name that finds nothing is an error. The
// key must be the object's only one, so {"ref": "a", "x": 1} falls through to the last throw. A
// resolver without the needed lookup function counts as finding nothing.
GameObject* ReadObjectRef(const Json& j, const RefResolver& resolve) {
    if (j.is_null()) return nullptr;
    if (j.is_object() && j.size() == 1 && j.contains("ref") && j["ref"].is_string()) {
        const auto path = j["ref"].get<std::string>();
        GameObject* o = resolve.object ? resolve.object(path) : nullptr;
        if (!o) throw FieldError("dangling reference '" + path + "': no such object");
        return o;
    }
    if (j.is_object() && j.size() == 1 && j.contains("template") && j["template"].is_string()) {
        const auto name = j["template"].get<std::string>();
        GameObject* o = resolve.templ ? resolve.templ(name) : nullptr;
        if (!o) throw FieldError("dangling reference to template '" + name + "': no such template");
        return o;
    }
    throw FieldError("expected {\"ref\": \"path\"}, {\"template\": \"name\"} or null, got " + TypeOf(j));
}

Handle ComponentHandleOn(GameObject* obj, const std::function<Component*(GameObject*)>& pick,
                         std::string_view wanted) {
    Component* c = pick(obj);
    if (!c) {
        int status = 0;
        // wanted is a mangled C++ type name. The demangler needs terminated text, hence the
        // std::string copy, and returns a malloc'd buffer that must go back through free; on
        // failure the mangled name is shown as it is.
        char* plain = abi::__cxa_demangle(std::string(wanted).c_str(), nullptr, nullptr, &status);
        std::string name = status == 0 && plain ? plain : std::string(wanted);
        std::free(plain);
        // Drops the namespaces: "mobrix::BoxCollider" becomes "BoxCollider".
        if (auto at = name.rfind("::"); at != std::string::npos) name = name.substr(at + 2);
        throw FieldError("dangling reference: object '" + obj->Path() + "' has no " + name + " component");
    }
    return c->handle();
}

}  // namespace detail

void FieldCodec<int>::Read(int& v, const Json& j, const RefResolver&) {
    if (IsOutOfRangeNumber(j))
        throw FieldError("integer out of the 32-bit range (" + OutOfRangeText(j) + ")");
    if (!j.is_number_integer() && !j.is_number_unsigned())
        throw FieldError("expected an integer, got " + detail::TypeOf(j));
    // An unsigned value is compared as uint64_t, since reading 18446744073709551615 as int64_t
    // would give -1 and pass the range test.
    if (j.is_number_unsigned() ? j.get<uint64_t>() > uint64_t{std::numeric_limits<int32_t>::max()}
                               : (j.get<int64_t>() < std::numeric_limits<int32_t>::min() ||
                                  j.get<int64_t>() > std::numeric_limits<int32_t>::max()))
        throw FieldError("integer out of the 32-bit range");
    v = static_cast<int>(j.get<int64_t>());
}

void FieldCodec<bool>::Read(bool& v, const Json& j, const RefResolver&) {
    if (!j.is_boolean()) throw FieldError("expected true or false, got " + detail::TypeOf(j));
    v = j.get<bool>();
}

std::string RelabelText(const StringTable& table, const std::string& key) {
    return table.Text(key);
}

void FieldCodec<std::string>::Read(std::string& v, const Json& j, const RefResolver&) {
    if (!j.is_string()) throw FieldError("expected a string, got " + detail::TypeOf(j));
    v = j.get<std::string>();
}

void FieldCodec<Color>::Read(Color& v, const Json& j, const RefResolver&) {
    if (j.is_string()) {
        const auto s = j.get<std::string>();
        // The length and digits are checked in full first, because std::stoi would throw on "GG"
        // and quietly accept the first digit of "1G".
        const bool ok =
            (s.size() == 7 || s.size() == 9) && s[0] == '#' &&
            std::all_of(s.begin() + 1, s.end(), [](unsigned char ch) { return std::isxdigit(ch) != 0; });
        if (!ok) throw FieldError("expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", got \"" + s + "\"");
        auto byte = [&](size_t at) {
            return static_cast<float>(std::stoi(s.substr(at, 2), nullptr, 16)) / 255.0f;
        };
        // "#FF8000" reads FF, 80 and 00 from positions 1, 3 and 5, giving 1, 128 / 255 = 0.502 and
        // 0, with alpha 1 as there is no fourth pair.
        v = Color{byte(1), byte(3), byte(5), s.size() == 9 ? byte(7) : 1.0f};
        return;
    }
    if (!j.is_array() || (j.size() != 3 && j.size() != 4))
        throw FieldError("expected a colour [r, g, b] or [r, g, b, a] or \"#RRGGBB\", got " +
                         detail::TypeOf(j));
    // Array components are taken as written, with no clamping to 0..1; three of them leave alpha
    // at 1.
    v = Color{detail::ReadNumber(j[0]), detail::ReadNumber(j[1]), detail::ReadNumber(j[2]),
              j.size() == 4 ? detail::ReadNumber(j[3]) : 1.0f};
}

// ---- registry ---------------------------------------------------------------------------------

ComponentRegistry::ComponentRegistry() {
    RegisterEngineComponents(*this);
}

// The maps point at the heap object, which stays put when its unique_ptr moves into types_.
// Inserting a name again makes lookups find the newer type, while the older one stays in types_.
ComponentType& ComponentRegistry::Insert(std::unique_ptr<ComponentType> type) {
    ComponentType& t = *type;
    byName_[t.name] = &t;
    byType_[t.type] = &t;
    types_.push_back(std::move(type));
    return t;
}

const ComponentType* ComponentRegistry::Find(std::string_view name) const {
    auto it = byName_.find(std::string(name));
    return it == byName_.end() ? nullptr : it->second;
}

const ComponentType* ComponentRegistry::Find(std::type_index type) const {
    auto it = byType_.find(type);
    return it == byType_.end() ? nullptr : it->second;
}

std::vector<std::string> ComponentRegistry::Names() const {
    std::vector<std::string> out;
    for (const auto& t : types_)
        out.push_back(t->name);
    // Sorted, so the result does not depend on the order of registration.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace mobrix

// ComponentRegistry: component classes by name, with their fields and operations, so content
// can create them, set their fields by name, bind buttons and delayed calls to operations.
//
//     class Spinner : public Component {
//     public:
//         float speed = 90;
//         Ref<Transform> pivot;
//         void Flip();
//         static void Describe(TypeBuilder<Spinner>& t) {
//             t.Field("speed", &Spinner::speed);
//             t.Field("pivot", &Spinner::pivot);
//             t.Operation("Flip", &Spinner::Flip);
//         }
//     };
//     registry.Add<Spinner>("Spinner");
//
// An operation may take a whole number (`void Pick(int)`); a button binds it with the number in
// the name, "operation": "Pick(3)", so a row of buttons shares one handler.
//
// Field types: int, float, bool, std::string, Vec2, Vec3, Vec4, Color, Ref<GameObject>/Ref<Transform>,
// Ref<AnyComponent>, and std::vector of any of these. Their content syntax is in content/README.md.
// A bad value throws FieldError with the reason; the loader adds the file, object and field.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Math.h"

namespace mobrix {

using Json = nlohmann::json;

// A bad field value. The text is kept whole: what() would stop at a NUL byte read from a file.
class FieldError : public std::runtime_error {
public:
    explicit FieldError(const std::string& text) : std::runtime_error(text), text_(text) {}
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

// How the loader resolves references while it sets fields; both return nullptr when nothing matches.
struct RefResolver {
    std::function<GameObject*(std::string_view path)> object;
    std::function<GameObject*(std::string_view templateName)> templ;
    // A player's text by its key in the string table (`{"key": "start.play"}`); nothing when no
    // table holds the key.
    std::function<std::optional<std::string>(std::string_view key)> words;
};
class StringTable;
// The table's text for `key` (ComponentRegistry.cpp, so this header needs no Strings.h).
std::string RelabelText(const StringTable& table, const std::string& key);
// Maps a handle inside a copied tree to its counterpart in the copy (others map to themselves).
using RefRemap = std::function<Handle(Handle)>;

struct FieldInfo {
    std::string name;
    bool scalar = false;  // shown by --dump-scene
    std::function<void(Component&, const Json&, const RefResolver&)> read;
    std::function<Json(const Component&)> write;             // set for scalar fields
    std::function<void(Component&, const RefRemap&)> remap;  // set for fields holding references
    // Set for a player's text given by key: reads it anew from the table (the language changed).
    std::function<void(Component&, const StringTable&)> relabel;
};

struct ComponentType {
    std::string name;
    std::type_index type = typeid(void);
    std::function<std::unique_ptr<Component>()> create;
    std::vector<FieldInfo> fields;
    std::vector<std::pair<std::string, std::function<void(Component&)>>> operations;
    // Operations that take a whole number, bound as "Name(3)": one handler for a row of buttons.
    std::vector<std::pair<std::string, std::function<void(Component&, int)>>> intOperations;

    const FieldInfo* FindField(std::string_view fieldName) const;
    const std::function<void(Component&)>* FindOperation(std::string_view operation) const;
    // Whether `call` names an operation: "Name", or "Name(N)" for one that takes a number.
    bool Accepts(std::string_view call) const;
    // Calls it on `c`; false when `call` names none.
    bool Call(Component& c, std::string_view call) const;
    bool HasReferences() const;
};

// ---- field codecs -----------------------------------------------------------------------------
template <typename M, typename = void>
struct FieldCodec;

namespace detail {
std::string TypeOf(const Json& j);
float ReadNumber(const Json& j);
template <int N>
glm::vec<N, float> ReadVec(const Json& j) {
    if (!j.is_array() || j.size() != N)
        throw FieldError("expected an array of " + std::to_string(N) + " numbers, got " + TypeOf(j));
    glm::vec<N, float> v;
    for (int i = 0; i < N; ++i)
        v[i] = ReadNumber(j[static_cast<size_t>(i)]);
    return v;
}
template <int N>
Json WriteVec(const glm::vec<N, float>& v) {
    Json a = Json::array();
    for (int i = 0; i < N; ++i)
        a.push_back(v[i]);
    return a;
}
// Reads {"ref": "path"}, {"template": "name"} or null into an object; throws on anything else.
GameObject* ReadObjectRef(const Json& j, const RefResolver& resolve);
Handle ComponentHandleOn(GameObject* obj, const std::function<Component*(GameObject*)>& pick,
                         std::string_view wanted);
}  // namespace detail

template <>
struct FieldCodec<int> {
    static constexpr bool kScalar = true;
    static void Read(int& v, const Json& j, const RefResolver&);
    static Json Write(const int& v) { return v; }
};
template <>
struct FieldCodec<float> {
    static constexpr bool kScalar = true;
    static void Read(float& v, const Json& j, const RefResolver&) { v = detail::ReadNumber(j); }
    static Json Write(const float& v) { return v; }
};
template <>
struct FieldCodec<bool> {
    static constexpr bool kScalar = true;
    static void Read(bool& v, const Json& j, const RefResolver&);
    static Json Write(const bool& v) { return v; }
};
template <>
struct FieldCodec<std::string> {
    static constexpr bool kScalar = true;
    static void Read(std::string& v, const Json& j, const RefResolver&);
    static Json Write(const std::string& v) { return v; }
};
template <int N>
struct FieldCodec<glm::vec<N, float>> {
    static constexpr bool kScalar = true;
    static void Read(glm::vec<N, float>& v, const Json& j, const RefResolver&) { v = detail::ReadVec<N>(j); }
    static Json Write(const glm::vec<N, float>& v) { return detail::WriteVec<N>(v); }
};
template <>
struct FieldCodec<Color> {
    static constexpr bool kScalar = true;
    static void Read(Color& v, const Json& j, const RefResolver&);
    static Json Write(const Color& v) { return Json::array({v.r, v.g, v.b, v.a}); }
};
// A counted field (ColliderEdits.h) reads and writes as its value.
template <typename T>
struct FieldCodec<ColliderField<T>> {
    static constexpr bool kScalar = FieldCodec<T>::kScalar;
    static void Read(ColliderField<T>& v, const Json& j, const RefResolver& r) {
        T value = v;
        FieldCodec<T>::Read(value, j, r);
        v = value;
    }
    static Json Write(const ColliderField<T>& v) { return FieldCodec<T>::Write(v.get()); }
};
template <typename T>
struct FieldCodec<Ref<T>> {
    static constexpr bool kScalar = false;
    static constexpr bool kRef = true;
    static void Read(Ref<T>& v, const Json& j, const RefResolver& resolve) {
        GameObject* obj = detail::ReadObjectRef(j, resolve);
        if constexpr (std::is_base_of_v<Component, T>) {
            if (!obj) {
                v = nullptr;
                return;
            }
            v = Ref<T>::FromHandle(detail::ComponentHandleOn(
                obj, [](GameObject* o) -> Component* { return o->GetComponent<T>(); }, typeid(T).name()));
        } else {
            v = Ref<T>(obj);
        }
    }
    static void Remap(Ref<T>& v, const RefRemap& remap) { v = Ref<T>::FromHandle(remap(v.handle())); }
};
template <typename E>
struct FieldCodec<std::vector<E>> {
    static constexpr bool kScalar = false;
    static constexpr bool kRef = requires(E & e, const RefRemap& r) { FieldCodec<E>::Remap(e, r); };
    static void Read(std::vector<E>& v, const Json& j, const RefResolver& resolve) {
        if (!j.is_array()) throw FieldError("expected an array, got " + detail::TypeOf(j));
        std::vector<E> out(j.size());
        for (size_t i = 0; i < j.size(); ++i) {
            try {
                FieldCodec<E>::Read(out[i], j[i], resolve);
            } catch (const FieldError& e) {
                throw FieldError("element " + std::to_string(i) + ": " + e.text());
            }
        }
        v = std::move(out);
    }
    static void Remap(std::vector<E>& v, const RefRemap& remap) requires kRef {
        for (E& e : v)
            FieldCodec<E>::Remap(e, remap);
    }
};

template <typename T>
class TypeBuilder {
public:
    explicit TypeBuilder(ComponentType& type) : type_(type) {}

    template <typename M>
    TypeBuilder& Field(std::string name, M T::*member) {
        using Codec = FieldCodec<M>;
        FieldInfo f;
        f.name = std::move(name);
        f.scalar = Codec::kScalar;
        f.read = [member](Component& c, const Json& j, const RefResolver& r) {
            Codec::Read(static_cast<T&>(c).*member, j, r);
        };
        if constexpr (Codec::kScalar) {
            f.write = [member](const Component& c) { return Codec::Write(static_cast<const T&>(c).*member); };
        }
        if constexpr (requires(M & m, const RefRemap& rm) { Codec::Remap(m, rm); }) {
            f.remap = [member](Component& c, const RefRemap& rm) {
                Codec::Remap(static_cast<T&>(c).*member, rm);
            };
        }
        type_.fields.push_back(std::move(f));
        return *this;
    }

    // A whole-number field that content may set only within lo .. hi (content/README.md, "Limits");
    // a value outside is refused as it loads, naming the file, object and field.
    TypeBuilder& Field(std::string name, int T::*member, int lo, int hi) {
        Field(std::move(name), member);
        type_.fields.back().read = [member, lo, hi](Component& c, const Json& j, const RefResolver& r) {
            int v = 0;
            FieldCodec<int>::Read(v, j, r);
            if (v < lo || v > hi)
                throw FieldError(std::to_string(v) + " is out of range (" + std::to_string(lo) + " to " +
                                 std::to_string(hi) + ")");
            static_cast<T&>(c).*member = v;
        };
        return *this;
    }

    // A text the player reads: content gives it as it stands ("12", a number) or by its key in the
    // string table (`{"key": "start.play"}`). The key is kept in `keyMember`, so the text can be read
    // anew when the player picks another language; a plain text clears it.
    TypeBuilder& Words(std::string name, std::string T::*member, std::string T::*keyMember) {
        Field(std::move(name), member);
        type_.fields.back().read = [member, keyMember](Component& c, const Json& j, const RefResolver& r) {
            T& self = static_cast<T&>(c);
            if (j.is_object() && j.size() == 1 && j.contains("key") && j["key"].is_string()) {
                const std::string key = j["key"].get<std::string>();
                std::optional<std::string> text = r.words ? r.words(key) : std::nullopt;
                if (!text) throw FieldError("no text for key '" + key + "' in strings/en.json");
                self.*member = std::move(*text);
                self.*keyMember = key;
                return;
            }
            FieldCodec<std::string>::Read(self.*member, j, r);
            (self.*keyMember).clear();
        };
        type_.fields.back().relabel = [member, keyMember](Component& c, const StringTable& table) {
            T& self = static_cast<T&>(c);
            if (!(self.*keyMember).empty()) self.*member = RelabelText(table, self.*keyMember);
        };
        return *this;
    }

    TypeBuilder& Operation(std::string name, void (T::*fn)()) {
        type_.operations.emplace_back(std::move(name), [fn](Component& c) { (static_cast<T&>(c).*fn)(); });
        return *this;
    }
    TypeBuilder& Operation(std::string name, void (T::*fn)(int)) {
        type_.intOperations.emplace_back(
            std::move(name), [fn](Component& c, int argument) { (static_cast<T&>(c).*fn)(argument); });
        return *this;
    }
    // An operation that is a routine starts it on the component.
    TypeBuilder& Operation(std::string name, Routine (T::*fn)()) {
        type_.operations.emplace_back(std::move(name), [fn](Component& c) {
            auto& t = static_cast<T&>(c);
            t.StartCoroutine((t.*fn)());
        });
        return *this;
    }

private:
    ComponentType& type_;
};

class ComponentRegistry {
public:
    ComponentRegistry();  // knows the engine's own components
    ComponentRegistry(const ComponentRegistry&) = delete;
    ComponentRegistry& operator=(const ComponentRegistry&) = delete;

    template <typename T>
    ComponentType& Add(std::string name) {
        auto type = std::make_unique<ComponentType>();
        type->name = std::move(name);
        type->type = typeid(T);
        type->create = []() -> std::unique_ptr<Component> {
            auto c = std::make_unique<T>();
            c->template BindCloner<T>();
            return c;
        };
        if constexpr (requires(TypeBuilder<T> & b) { T::Describe(b); }) {
            TypeBuilder<T> builder(*type);
            T::Describe(builder);
        }
        return Insert(std::move(type));
    }

    const ComponentType* Find(std::string_view name) const;
    const ComponentType* Find(std::type_index type) const;
    std::vector<std::string> Names() const;

private:
    ComponentType& Insert(std::unique_ptr<ComponentType> type);
    std::vector<std::unique_ptr<ComponentType>> types_;
    std::unordered_map<std::string, ComponentType*> byName_;
    std::unordered_map<std::type_index, ComponentType*> byType_;
};

}  // namespace mobrix

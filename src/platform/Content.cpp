/*
 * Turns a content folder's JSON into game objects: the scene list, scenes, templates and settings.
 * Attach gives the world a loader that picks the source for a scene, parses it and hands the
 * document to a Builder. The Builder works in two passes, first creating every object and
 * component, then setting component fields, so references can point anywhere in the file.
 * Templates are built on demand by the same Builder, which may ask for further templates while it
 * works. Inside the Builder a failure travels as a LoadError; the Content methods turn it into a
 * one-line error text for their caller.
 */
#include "platform/Content.h"

#include <algorithm>
#include <set>
#include <stdexcept>

#include "platform/Button.h"
#include "platform/ComponentRegistry.h"
#include "platform/JsonText.h"

namespace mobrix {

namespace fs = std::filesystem;

namespace {

// One load failure, already formatted as the single line the user sees. The text is kept whole:
// what() would stop at a NUL byte that came from a file.
class LoadError : public std::runtime_error {
public:
    explicit LoadError(const std::string& text) : std::runtime_error(text), text_(text) {}
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

// On failure `error` comes back already prefixed with `display`, so callers can return it as it
// stands. `display` is the name for the message and need not be the path that is opened.
std::optional<Json> ParseFile(const fs::path& file, const std::string& display, std::string& error) {
    auto doc = ReadJsonFile(file, error);
    if (!doc) error = display + ": " + error;
    return doc;
}

// How many objects a tree holds and how many levels deep it goes (1: the root alone), without
// recursion.
struct TreeShape {
    size_t objects = 0;
    int levels = 0;
};

// Each stack entry carries its own level, and only a sum and a maximum are kept, so the order of
// the visit doesn't matter. A root with two children, one of which has a child, gives 4 objects
// and 3 levels.
TreeShape ShapeOf(const GameObject& root) {
    TreeShape shape;
    std::vector<std::pair<const GameObject*, int>> stack{{&root, 1}};
    while (!stack.empty()) {
        const auto [obj, level] = stack.back();
        stack.pop_back();
        ++shape.objects;
        shape.levels = std::max(shape.levels, level);
        for (const GameObject* child : obj->children())
            stack.emplace_back(child, level + 1);
    }
    return shape;
}

// A template's name becomes a file name under templates/, so dots and separators are refused along
// with the empty name and those over 128 characters. The cast matters: isalnum is undefined for a
// negative char, which a non-ASCII byte can be.
bool IsPlainName(const std::string& s) {
    return !s.empty() && s.size() <= 128 && std::all_of(s.begin(), s.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
    });
}

// A listed scene file must stay inside the content folder: relative, no "..", no root.
bool IsSafeRelative(const std::string& s) {
    // A backslash separates folders only on Windows; refusing it everywhere gives a scene list the
    // same meaning on every platform.
    if (s.empty() || s.find('\\') != std::string::npos || s.find('\0') != std::string::npos) return false;
    const fs::path p(s);
    // is_absolute alone is not enough on Windows: "C:a.json" has a root name and "/a.json" a root
    // directory, yet neither counts as absolute there.
    if (p.is_absolute() || p.has_root_name() || p.has_root_directory()) return false;
    // Whole path parts are compared, so "a..b.json" passes while "a/../b.json" is refused even
    // though it would end up inside the folder.
    for (const auto& part : p) {
        if (part == ".." || part == ".") return false;
    }
    // The comparison is case-sensitive: "Menu.JSON" is refused.
    return p.extension() == ".json";
}

// A key missing from this set fails the load, so a new key must be added here as well as handled
// in BuildNode or ApplyCommon.
const std::set<std::string> kNodeKeys = {"name",     "tag",      "layer",    "active",
                                         "rotation", "position", "scale",    "components",
                                         "children", "template", "override", "surviveSceneLoads"};
// An override changes an object the template already has: it may rename it, move it or give it
// components, but not add children, nest a template or mark a survivor.
const std::set<std::string> kOverrideKeys = {"tag",      "layer", "active",     "position",
                                             "rotation", "scale", "components", "name"};

// Builds one file (a scene or a template) into the world.
class Builder {
public:
    // `templateFile` decides how objects are created or copied and where ResolvePath starts.
    // Content and world are held by reference and must outlive the Builder.
    Builder(const Content& content, World& world, std::string display, bool templateFile)
        : content_(content), world_(world), display_(std::move(display)), template_(templateFile) {}

    // `level`: 1 for a root, 2 for its children, ...
    GameObject* BuildNode(const Json& node, GameObject* parent, const std::string& where, int level = 1) {
        if (!node.is_object())
            Fail(where, "", "an object must be a JSON object, got " + detail::TypeOf(node));
        // Checked on entry, before anything is created, so this also bounds the recursion over
        // children.
        if (level > Content::kMaxLevels)
            Fail(where, "children",
                 "objects nest more than " + std::to_string(Content::kMaxLevels) + " levels deep");
        for (const auto& [key, value] : node.items()) {
            if (!kNodeKeys.count(key)) Fail(where, key, "unknown key");
        }
        // An instance may leave out its name and then keeps the one its template's root has; any
        // other object must give one.
        const bool instance = node.contains("template");
        std::string name;
        if (node.contains("name")) {
            if (!node["name"].is_string() || node["name"].get<std::string>().empty())
                Fail(where, "name", "expected a non-empty string");
            name = node["name"].get<std::string>();
            // '/' separates the names in a reference path, so a name holding one could not be told
            // from two names.
            if (name.find('/') != std::string::npos) Fail(where, "name", "a name cannot contain '/'");
        } else if (!instance) {
            Fail(where, "name", "every object needs a name");
        }
        GameObject* obj = nullptr;
        if (instance) {
            if (!node["template"].is_string()) Fail(where, "template", "expected a template name");
            const auto tname = node["template"].get<std::string>();
            std::string err;
            // Builds the template if this is its first use. `err` already names the template's
            // file, and the throw below adds who asked for it.
            GameObject* t = content_.Template(world_, tname, err);
            if (!t) throw LoadError(err + " (used by " + display_ + " object '" + where + "')");
            const TreeShape shape = ShapeOf(*t);
            // The template's root takes the instance's own level, hence the -1: a template 2
            // levels deep placed at level 3 reaches level 3 - 1 + 2 = 4. Checking before the copy
            // means nothing has to be undone.
            if (level - 1 + shape.levels > Content::kMaxLevels)
                Fail(where, "template",
                     "objects nest more than " + std::to_string(Content::kMaxLevels) +
                         " levels deep with template '" + tname + "'");
            Count(where, "template", shape.objects);
            obj = template_ ? world_.CopyTemplate(*t, parent) : world_.Instantiate(*t, parent);
            if (!obj)
                Fail(where, "template", "the game holds too many objects for a copy of '" + tname + "'");
            if (!name.empty()) obj->name = name;
        } else {
            Count(where, "", 1);
            obj = template_ ? world_.CreateTemplateObject(name, parent) : world_.CreateObject(name, parent);
        }
        // Recorded before anything below can fail, because Template destroys the roots of a failed
        // build through this list.
        if (!parent) roots_.push_back(obj);
        // From here on messages use the object's real path in place of `where`, which the caller
        // had to make up before the object existed.
        const std::string path = obj->Path();
        // The instance's own entries go in before its overrides. Pending fields are set in the
        // order they were queued, so where both set the same field of the root, the override wins.
        ApplyCommon(*obj, node, path, instance);
        if (node.contains("surviveSceneLoads")) {
            if (!node["surviveSceneLoads"].is_boolean())
                Fail(path, "surviveSceneLoads", "expected true or false");
            if (parent) Fail(path, "surviveSceneLoads", "only a root object can survive scene loads");
            // Marked only once the whole file loads, so a failed scene leaves no survivor behind.
            if (node["surviveSceneLoads"].get<bool>() && !template_) survivors_.push_back(obj);
        }
        if (node.contains("override")) {
            if (!instance) Fail(path, "override", "only a template instance has overrides");
            const Json& ov = node["override"];
            if (!ov.is_object()) Fail(path, "override", "expected an object of path: changes");
            // nlohmann::json keeps object keys sorted, so overrides run in key order and not in
            // file order. A rename made by one entry is already in force when the next path is
            // looked up.
            for (const auto& [sub, changes] : ov.items()) {
                GameObject* target = obj->Find(sub);
                if (!target) Fail(path, "override", "the template has no object '" + sub + "'");
                const std::string tpath = target->Path();
                if (!changes.is_object()) Fail(tpath, "override", "expected an object");
                // All keys are checked before the first change to the target.
                for (const auto& [key, value] : changes.items()) {
                    if (!kOverrideKeys.count(key)) Fail(tpath, key, "unknown key in an override");
                }
                if (changes.contains("name")) {
                    if (!changes["name"].is_string() || changes["name"].get<std::string>().empty())
                        Fail(tpath, "name", "expected a non-empty string");
                    if (changes["name"].get<std::string>().find('/') != std::string::npos)
                        Fail(tpath, "name", "a name cannot contain '/'");
                    // Renamed before ApplyCommon, so the path passed to it, and the messages built
                    // from that path, carry the new name.
                    target->name = changes["name"].get<std::string>();
                }
                ApplyCommon(*target, changes, target->Path(), true);
            }
        }
        // On an instance these children are added beside those the template brought.
        if (node.contains("children")) {
            const Json& kids = node["children"];
            if (!kids.is_array()) Fail(path, "children", "expected an array of objects");
            for (size_t i = 0; i < kids.size(); ++i) {
                // The child does not exist yet, so its label is put together from the JSON: its
                // name if it has a usable one, otherwise its position, as in "Panel/[2]" for the
                // third child.
                BuildNode(kids[i], obj,
                          path + "/" +
                              (kids[i].is_object() && kids[i].contains("name") && kids[i]["name"].is_string()
                                   ? kids[i]["name"].get<std::string>()
                                   : "[" + std::to_string(i) + "]"),
                          level + 1);
            }
        }
        return obj;
    }

    // Sets the fields of every component this file mentioned, now that every object exists.
    void ResolveFields() {
        // Must run after every BuildNode call of the file: a reference may name an object that
        // comes later in it. Entries are taken in the order queued, so the last one to set a field
        // decides its value.
        for (const Pending& p : pending_) {
            GameObject* owner = p.owner.get();
            Component* c = p.component.get();
            // The entry holds handles, so an object or component that has gone in the meantime is
            // skipped.
            if (!owner || !c) continue;
            const ComponentType* type = c->type();
            const std::string path = owner->Path();
            RefResolver resolve;
            // These lambdas capture locals of this loop pass by reference and must not be kept
            // beyond it.
            resolve.object = [&](std::string_view ref) { return ResolvePath(ref, *owner); };
            resolve.templ = [&](std::string_view name) -> GameObject* {
                std::string err;
                GameObject* t = content_.Template(world_, std::string(name), err);
                // A LoadError is not a FieldError, so it passes the catch below untouched and the
                // line is not given a second file and object prefix.
                if (!t && !err.empty())
                    throw LoadError(err + " (used by " + display_ + " object '" + path + "')");
                return t;
            };
            resolve.words = [&](std::string_view key) { return world_.strings().Find(key); };
            for (const auto& [key, value] : p.fields->items()) {
                // "type" sits among the fields in the JSON, but ApplyCommon has already used it to
                // choose the component.
                if (key == "type") continue;
                const FieldInfo* f = type->FindField(key);
                if (!f) Fail(path, key, "unknown field of " + type->name);
                try {
                    // The codec knows only what is wrong with the value; the catch adds the file,
                    // object and field.
                    f->read(*c, value, resolve);
                } catch (const FieldError& e) {
                    Fail(path, key, e.text());
                }
            }
        }
    }

    // Runs after ResolveFields, so the check sees the buttons as the file's fields have left them.
    void CheckBindings() {
        for (GameObject* r : roots_)
            CheckBindings(*r);
    }

    // The last step of a scene build, after everything that can throw a LoadError. Template files
    // never fill this list.
    void KeepSurvivors() {
        for (GameObject* o : survivors_)
            world_.DontDestroyOnLoad(o);
    }

    const std::vector<GameObject*>& roots() const { return roots_; }

private:
    // `fields` points into the parsed document, not at a copy, so the document must stay alive and
    // unchanged until ResolveFields is done. The callers keep it in a local that outlives the
    // Builder.
    struct Pending {
        Ref<GameObject> owner;
        Ref<Component> component;
        const Json* fields;
    };

    // Adds `objects` to the file's count, failing before the copy is made when it goes past the limit.
    void Count(const std::string& path, const std::string& field, size_t objects) {
        // The total runs over the whole file: using a 5-object template three times adds 15, and
        // each plain object adds 1.
        objects_ += objects;
        if (objects_ > Content::kMaxObjects)
            Fail(path, field,
                 "more than " + std::to_string(Content::kMaxObjects) +
                     " objects in one file, counting those its templates bring");
    }

    // Builds lines such as "templates/Row.json: object 'Row/Icon': field 'tag': expected a
    // string", leaving out the object or field part when it is empty. Being noreturn, it can also
    // end a branch of a function that must return a value, as in `vec3` below.
    [[noreturn]] void Fail(const std::string& path, const std::string& field, const std::string& msg) const {
        std::string line = display_;
        if (!path.empty()) line += ": object '" + path + "'";
        if (!field.empty()) line += ": field '" + field + "'";
        throw LoadError(line + ": " + msg);
    }

    // Serves both nodes and overrides. A key that is absent leaves the object as it is, so an
    // override touches only what it names. Components are created or found here, but their fields
    // wait for ResolveFields.
    void ApplyCommon(GameObject& obj, const Json& node, const std::string& path, bool instance) {
        if (node.contains("tag")) {
            if (!node["tag"].is_string()) Fail(path, "tag", "expected a string");
            obj.tag = node["tag"].get<std::string>();
        }
        if (node.contains("layer")) {
            const Json& layer = node["layer"];
            // The range is checked at 64 bits before narrowing: 4294967296 cast straight to a
            // 32-bit int would pass as layer 0. A value written as 2.0 is refused too, as it is
            // not an integer in JSON terms.
            if (!layer.is_number_integer() || layer.get<int64_t>() < 0 ||
                layer.get<int64_t>() >= kColliderLayers)
                Fail(path, "layer",
                     "expected a whole number from 0 to " + std::to_string(kColliderLayers - 1));
            obj.layer = layer.get<int>();
        }
        if (node.contains("active")) {
            if (!node["active"].is_boolean()) Fail(path, "active", "expected true or false");
            obj.SetActive(node["active"].get<bool>());
        }
        // The key must be present: operator[] on a const Json does not add a missing one, and
        // reading it is undefined. Each call below tests contains() first.
        auto vec3 = [&](const char* key) {
            try {
                return detail::ReadVec<3>(node[key]);
            } catch (const FieldError& e) {
                Fail(path, key, e.text());
            }
        };
        if (node.contains("position")) obj.SetLocalPosition(vec3("position"));
        if (node.contains("rotation")) obj.SetLocalEulerAngles(vec3("rotation"));
        if (node.contains("scale")) {
            // One number scales all three axes: 2 means (2, 2, 2). An out-of-range number also
            // goes this way, so that ReadNumber judges it and not the reader that expects an
            // array.
            if (node["scale"].is_number() || IsOutOfRangeNumber(node["scale"])) {
                try {
                    obj.SetLocalScale(Vec3(detail::ReadNumber(node["scale"])));
                } catch (const FieldError& e) {
                    Fail(path, "scale", e.text());
                }
            } else {
                obj.SetLocalScale(vec3("scale"));
            }
        }
        if (!node.contains("components")) return;
        const Json& comps = node["components"];
        if (!comps.is_array()) Fail(path, "components", "expected an array of components");
        for (const Json& cj : comps) {
            if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string())
                Fail(path, "components", "each component needs a \"type\"");
            const auto typeName = cj["type"].get<std::string>();
            const ComponentType* type = world_.registry().Find(typeName);
            if (!type) Fail(path, "type", "unknown component '" + typeName + "'");
            Component* c = nullptr;
            if (instance) {
                // An instance's entry changes the template's component of that type, if it has one.
                for (const auto& existing : obj.components()) {
                    // Types are compared by their address in the registry. The first match is
                    // taken, so two entries of one type on an instance both change the same
                    // component, while on a plain object each entry adds its own.
                    if (existing->type() == type) {
                        c = existing.get();
                        break;
                    }
                }
            }
            if (!c) c = obj.AddComponentRaw(type->create());
            // Fields are only queued here, since what they refer to may not have been created yet.
            pending_.push_back(Pending{Ref<GameObject>(obj), Ref<Component>(c), &cj});
        }
    }

    // "." is the owner itself and "./Icon" starts from it. Other paths start from the template's
    // root in a template file, and from the scene's root objects in a scene.
    GameObject* ResolvePath(std::string_view ref, GameObject& owner) const {
        if (ref == ".") return &owner;
        if (ref.starts_with("./")) return owner.Find(ref.substr(2));
        // The path leaves out the root's own name: in a template whose root is "Row", its child is
        // "Icon", where a scene would say "Row/Icon".
        if (template_) {
            GameObject* root = &owner;
            while (root->parent())
                root = root->parent();
            return root->Find(ref);
        }
        // "Canvas/Menu/Play" splits into the root name "Canvas" and the rest "Menu/Play"; without
        // a slash the whole text is the root name.
        const size_t slash = ref.find('/');
        const std::string_view first = ref.substr(0, slash);
        const std::string_view rest =
            slash == std::string_view::npos ? std::string_view{} : ref.substr(slash + 1);
        // This file's roots are tried before the rest of the world, so an object kept from an
        // earlier scene doesn't win over a new one of the same path. Roots may share a name: if
        // one lacks the rest of the path, the search goes on to the next.
        for (GameObject* r : roots_) {
            if (r->name != first) continue;
            if (GameObject* hit = r->Find(rest)) return hit;
        }
        return world_.Find(ref);  // objects that survived from earlier scenes
    }

    void CheckBindings(GameObject& obj) {
        for (const auto& c : obj.components()) {
            // The cast also catches classes derived from Button. The first bad binding ends the
            // load.
            if (auto* b = dynamic_cast<Button*>(c.get())) {
                if (auto err = b->CheckBinding())
                    throw LoadError(display_ + ": object '" + obj.Path() + "': " + *err);
            }
        }
        for (GameObject* child : obj.children())
            CheckBindings(*child);
    }

    const Content& content_;
    World& world_;
    std::string display_;
    bool template_;
    std::vector<GameObject*> roots_;
    std::vector<GameObject*> survivors_;
    std::vector<Pending> pending_;
    size_t objects_ = 0;
};

}  // namespace

Content::Content(fs::path root) : root_(std::move(root)) {}

// Returns the error, or nothing on success. Results gather in locals and reach the members only at
// the end, so a failed read leaves the earlier list in place.
std::optional<std::string> Content::LoadSceneList() {
    const std::string display = "scenes.json";
    std::string error;
    auto json = ParseFile(root_ / "scenes.json", (root_ / "scenes.json").string(), error);
    if (!json) return error;
    if (!json->is_object() || !json->contains("scenes") || !(*json)["scenes"].is_array())
        return display + ": expected {\"scenes\": [ ... ]}";
    std::vector<SceneInfo> list;
    const Json& arr = (*json)["scenes"];
    for (size_t i = 0; i < arr.size(); ++i) {
        const Json& e = arr[i];
        const std::string at = display + ": scene entry " + std::to_string(i);
        if (!e.is_object()) return at + ": expected an object";
        // The upper bound also makes the later cast to int lossless.
        if (!e.contains("index") || !e["index"].is_number_integer() || e["index"].get<int64_t>() < 0 ||
            e["index"].get<int64_t>() > 100000)
            return at + ": field 'index': expected a build index (a whole number from 0)";
        if (!e.contains("name") || !e["name"].is_string() || e["name"].get<std::string>().empty())
            return at + ": field 'name': expected a non-empty string";
        if (!e.contains("file") || !e["file"].is_string() || !IsSafeRelative(e["file"].get<std::string>()))
            return at + ": field 'file': expected a .json path inside the content folder (relative, no '..')";
        SceneInfo s{static_cast<int>(e["index"].get<int64_t>()), e["name"].get<std::string>(),
                    e["file"].get<std::string>()};
        // Both must be unique: overrides are looked up by build index, and a repeated name would
        // make a scene name ambiguous. Only the entries before this one are compared, so the later
        // of two duplicates is the one reported.
        for (const SceneInfo& o : list) {
            if (o.buildIndex == s.buildIndex) return at + ": field 'index': build index used twice";
            if (o.name == s.name) return at + ": field 'name': scene name used twice";
        }
        list.push_back(std::move(s));
    }
    std::vector<std::string> shared;
    if (json->contains("sharedTemplates")) {
        const Json& names = (*json)["sharedTemplates"];
        if (!names.is_array())
            return display + ": field 'sharedTemplates': expected an array of template names";
        for (size_t i = 0; i < names.size(); ++i) {
            if (!names[i].is_string() || !IsPlainName(names[i].get<std::string>()))
                return display + ": field 'sharedTemplates': entry " + std::to_string(i) +
                       ": expected a template name (letters, digits, '_' and '-')";
            shared.push_back(names[i].get<std::string>());
        }
    }
    scenes_ = std::move(list);
    shared_ = std::move(shared);
    return std::nullopt;
}

// A missing file is normal and gives the defaults without a problem. One that can't be read or
// parsed gives the defaults too, but adds a problem.
Settings Content::LoadSettings(std::vector<SettingsProblem>& problems) const {
    const std::string display = "settings.json";
    const fs::path file = root_ / display;
    // With an error_code, exists() reports failure instead of throwing; a check that fails then
    // counts as no file.
    std::error_code ec;
    if (!fs::exists(file, ec)) return Settings{};
    std::string error;
    auto json = ParseFile(file, display, error);
    if (!json) {
        problems.push_back({"", error, "its settings"});
        return Settings{};
    }
    return ParseSettings(*json, display, problems);
}

void Content::OverrideScene(int buildIndex, fs::path file) {
    const bool listed = std::any_of(scenes_.begin(), scenes_.end(),
                                    [&](const SceneInfo& s) { return s.buildIndex == buildIndex; });
    // An index that isn't listed gets an entry of its own, named after the file without its
    // extension; a listed scene keeps its name and file entry. This must come before the move
    // below, which empties `file`.
    if (!listed) scenes_.push_back(SceneInfo{buildIndex, file.stem().string(), file.string()});
    overrides_[buildIndex] = std::move(file);
}

// For the same build index this text takes precedence over a file given to OverrideScene, because
// the loader looks here first.
void Content::OverrideSceneText(int buildIndex, std::string text, std::string displayName) {
    const bool listed = std::any_of(scenes_.begin(), scenes_.end(),
                                    [&](const SceneInfo& s) { return s.buildIndex == buildIndex; });
    if (!listed) scenes_.push_back(SceneInfo{buildIndex, displayName, displayName});
    textOverrides_[buildIndex] = {std::move(text), std::move(displayName)};
}

void Content::Attach(World& world) {
    world.SetSceneList(scenes_);
    // The loader captures `this`, so this Content must outlive its use by the world. Overrides are
    // looked up when a scene loads, not when the loader is attached.
    world.SetSceneLoader([this](World& w, const SceneInfo& s) -> std::optional<std::string> {
        // The player's words: a session has loaded its language; a world built without one (a
        // test's) reads English. A content folder without strings/ (the tests' own) has none.
        if (!w.strings().loaded() && fs::exists(root_ / "strings" / "languages.json")) {
            if (auto err = w.strings().Load(root_ / "strings", StringTable::kReference, &w.log())) return err;
        }
        // Loaded once, with the first scene; templates outlive every scene load.
        for (const std::string& name : shared_) {
            // Template returns at once for a name the world already has, so on later scenes this
            // loop only looks names up.
            std::string err;
            if (!Template(w, name, err)) return err + " (a shared template of scenes.json)";
        }
        if (auto it = textOverrides_.find(s.buildIndex); it != textOverrides_.end())
            return BuildSceneText(w, it->second.first, it->second.second);
        std::string text, display;
        // A file override keeps `source_` from being asked. When `source_` returns false, the
        // scene's own file is used.
        if (!overrides_.count(s.buildIndex) && source_ && source_(w, s, *this, text, display))
            return BuildSceneText(w, text, display);
        fs::path file;
        if (auto err = SceneFileOf(s, file, display)) return err;
        return BuildSceneFile(w, file, display);
    });
}

std::optional<std::string> Content::SceneFileOf(const SceneInfo& scene, fs::path& out,
                                                std::string& display) const {
    if (auto it = overrides_.find(scene.buildIndex); it != overrides_.end()) {
        // An overriding file is opened as given, not below root_, and messages show that same
        // path.
        out = it->second;
        display = it->second.string();
        return std::nullopt;
    }
    // Only names from the scene list reach here, and each was checked when the list was read.
    if (!IsSafeRelative(scene.file)) return "scene '" + scene.name + "': file outside the content folder";
    out = root_ / scene.file;
    display = scene.file;
    return std::nullopt;
}

std::optional<std::string> Content::BuildSceneText(World& world, std::string_view text,
                                                   const std::string& displayName) const {
    // There is no file here, so ParseFile is not involved and the name is put in front of the
    // error by hand.
    std::string error;
    auto json = ParseJsonText(text, error);
    if (!json) return displayName + ": " + error;
    return BuildSceneJson(world, *json, displayName);
}

std::optional<std::string> Content::BuildSceneFile(World& world, const fs::path& file,
                                                   const std::string& displayName) const {
    std::string error;
    auto json = ParseFile(file, displayName, error);
    if (!json) return error;
    return BuildSceneJson(world, *json, displayName);
}

std::optional<std::string> Content::BuildSceneJson(World& world, nlohmann::json& doc,
                                                   const std::string& displayName) const {
    auto* json = &doc;
    if (!json->is_object() || !json->contains("objects") || !(*json)["objects"].is_array())
        return displayName + ": expected {\"objects\": [ ... ]}";
    // "objects" is the only key allowed at the top, so a misspelled or misplaced key is reported
    // and not ignored.
    for (const auto& [key, value] : json->items()) {
        if (key != "objects") return displayName + ": unknown key '" + key + "'";
    }
    Builder b(*this, world, displayName, false);
    try {
        const Json& objs = (*json)["objects"];
        for (size_t i = 0; i < objs.size(); ++i) {
            const Json& n = objs[i];
            b.BuildNode(n, nullptr,
                        n.is_object() && n.contains("name") && n["name"].is_string()
                            ? n["name"].get<std::string>()
                            : "[" + std::to_string(i) + "]");
        }
        // The order is fixed: all objects exist before fields are resolved, fields are set before
        // bindings are checked, and survivors are marked once nothing is left to fail.
        b.ResolveFields();
        b.CheckBindings();
        b.KeepSurvivors();
    } catch (const LoadError& e) {
        return e.text();
    }
    return std::nullopt;
}

// Returns the world's copy if there is one, otherwise builds and registers it. On nullptr `error`
// holds the reason. A failed template isn't registered, so the next request tries it again.
GameObject* Content::Template(World& world, const std::string& name, std::string& error) const {
    if (GameObject* t = world.FindTemplate(name)) return t;
    if (!IsPlainName(name)) {
        error = "template '" + name + "': a template name is letters, digits, '_' and '-' only";
        return nullptr;
    }
    // building_ holds the names now under construction, outermost first. If A uses B and B uses A,
    // the inner request for A finds it here, where the recursion would otherwise not end.
    if (std::find(building_.begin(), building_.end(), name) != building_.end()) {
        error = "templates/" + name + ".json: the template contains itself";
        return nullptr;
    }
    // Each template a template uses is built inside the one using it: the chain is bounded.
    if (building_.size() >= static_cast<size_t>(kMaxLevels)) {
        error = "templates/" + name + ".json: templates use templates more than " +
                std::to_string(kMaxLevels) + " deep";
        return nullptr;
    }
    const std::string display = "templates/" + name + ".json";
    auto json = ParseFile(root_ / "templates" / (name + ".json"), display, error);
    if (!json) return nullptr;
    // The name stays listed through ResolveFields as well, so a field that refers to the template
    // being built is refused like a nested instance. Both ways out below must pop it again.
    building_.push_back(name);
    Builder b(*this, world, display, true);
    GameObject* root = nullptr;
    try {
        root = b.BuildNode(*json, nullptr,
                           json->is_object() && json->contains("name") && (*json)["name"].is_string()
                               ? (*json)["name"].get<std::string>()
                               : name);
        b.ResolveFields();
        b.CheckBindings();
    } catch (const LoadError& e) {
        error = e.text();
        // Destroying the roots leaves nothing of the half-built template in the world.
        for (GameObject* r : b.roots())
            world.Destroy(r);
        building_.pop_back();
        return nullptr;
    }
    building_.pop_back();
    // Registered only after fields and bindings have passed, so FindTemplate never hands out an
    // unfinished template.
    world.AddTemplate(name, root);
    return root;
}

}  // namespace mobrix

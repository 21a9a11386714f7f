// Scene-set notifications: listeners read from content call their operations in order, a copy
// from a template calls into the copy, and a listener that cannot work is a load error.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "TempContentTest.h"
#include "platform/ComponentRegistry.h"
#include "platform/SceneEvent.h"
#include "platform/World.h"

namespace mobrix {
namespace {

// Shared by all listeners, so its order is the order of the calls across different objects. The
// fixture's constructor empties it, and a test clears it again between steps.
std::vector<std::string> heard;

class Notifier : public Component {
public:
    SceneEvent done;
    // Makes the event readable from content: the JSON key "done" holds the array of listeners.
    static void Describe(TypeBuilder<Notifier>& t) { t.Field("done", &Notifier::done); }
};

class Listener : public Component {
public:
    std::string label;
    // Records the label and the object's path, as in "inner Two/Inner". The path tells apart
    // copies of one template, whose labels are equal.
    void Hear() { heard.push_back(label + " " + gameObject()->Path()); }
    static void Describe(TypeBuilder<Listener>& t) {
        t.Field("label", &Listener::label).Operation("Hear", &Listener::Hear);
    }
};

class SceneEventTest : public TempContentTest {
protected:
    // The types are registered before a test loads its scene, because the content refers to them
    // by these names.
    SceneEventTest() {
        registry.Add<Notifier>("Notifier");
        registry.Add<Listener>("Listener");
        heard.clear();
    }
};

TEST_F(SceneEventTest, ListenersSetInTheSceneHearItInOrderAndACopyCallsIntoItself) {
    // The reference to "Inner" is written once in the template, but each copy has its own child of
    // that name.
    Write("templates/panel.json", R"({"name": "Panel", "components": [{"type": "Notifier",
        "done": [{"target": {"ref": "Inner"}, "component": "Listener", "operation": "Hear"}]}],
        "children": [{"name": "Inner", "components": [{"type": "Listener", "label": "inner"}]}]})");
    // Bell comes before the objects it refers to, so references must work forwards. It lists B
    // before A while the scene holds A before B, so the result shows which order counts.
    ASSERT_EQ(LoadScene(R"({"objects": [
        {"name": "Bell", "components": [{"type": "Notifier", "done": [
            {"target": {"ref": "B"}, "component": "Listener", "operation": "Hear"},
            {"target": {"ref": "A"}, "component": "Listener", "operation": "Hear"}]}]},
        {"name": "A", "components": [{"type": "Listener", "label": "first"}]},
        {"name": "B", "components": [{"type": "Listener", "label": "second"}]},
        {"template": "panel", "name": "One"},
        {"template": "panel", "name": "Two"}]})"),
              std::nullopt);
    world.Find("Bell")->GetComponent<Notifier>()->done.Invoke();
    EXPECT_EQ(heard, (std::vector<std::string>{"second B", "first A"}));
    heard.clear();
    // Both copies have a listener labelled "inner". Just one entry, with the path under Two,
    // proves that the call stayed inside that copy.
    world.Find("Two")->GetComponent<Notifier>()->done.Invoke();
    EXPECT_EQ(heard, (std::vector<std::string>{"inner Two/Inner"}));

    // A listener whose object is gone is passed over.
    world.Destroy(world.Find("B"));
    world.Step(1.0f / 60);
    // Bell still lists B first, so the call has to skip that entry and go on to A instead of
    // stopping.
    heard.clear();
    world.Find("Bell")->GetComponent<Notifier>()->done.Invoke();
    EXPECT_EQ(heard, (std::vector<std::string>{"first A"}));
}

TEST_F(SceneEventTest, AListenerThatCannotWorkIsALoadErrorNamingIt) {
    // The listener text is inserted into Bell's "done" array, and the problem is a part that the
    // load error must contain.
    struct Case {
        std::string listener;
        std::string problem;
    };
    // The cases cover an unknown operation, an object without the named component, a reference to
    // no object and a listener with no target. The last two compare just the beginning of the
    // message, so the wording after it is left open.
    const Case cases[] = {
        {R"({"target": {"ref": "A"}, "component": "Listener", "operation": "Shout"})",
         "field 'done': listener 0: Listener has no operation 'Shout'"},
        {R"({"target": {"ref": "A"}, "component": "Notifier", "operation": "Hear"})",
         "field 'done': listener 0: object 'A' has no Notifier component"},
        {R"({"target": {"ref": "Nowhere"}, "component": "Listener", "operation": "Hear"})",
         "listener 0: target: "},
        {R"({"component": "Listener", "operation": "Hear"})", "listener 0: expected {\"target\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.listener);
        // A carries a Listener but no Notifier, which is what makes the second case fail.
        const auto error =
            LoadScene(R"({"objects": [{"name": "Bell", "components": [{"type": "Notifier", "done": [)" +
                      c.listener + R"(]}]}, {"name": "A", "components": [{"type": "Listener"}]}]})");
        // Must stop the test when loading succeeded, because the lines below read the error text.
        ASSERT_TRUE(error);
        EXPECT_NE(error->find("object 'Bell'"), std::string::npos) << *error;
        EXPECT_NE(error->find(c.problem), std::string::npos) << *error;
    }
}

}  // namespace
}  // namespace mobrix

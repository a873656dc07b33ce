/*
 * Checks how JSON files become shared assets, object templates and scenes, and how a bad file is
 * reported by its name, the path of the field and the problem. The small types at the top describe
 * their fields to the reader and must be registered before anything is loaded; a component among
 * them logs what its references point to when it wakes. Good content comes from the fixture
 * folder, while faulty content is written to a temporary tree, case by case. Strict reading stops
 * with an exception, whereas lenient reading, as for saves, keeps what is good and lists the rest.
 * The last test loads the interface sprites that ship with the game and looks at their pixels.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "engine/content/Content.h"
#include "engine/core/World.h"
#include "engine/render/Render.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// --- types the content below is made of ---

enum class CtElement { Fire = 0, Water = 1, Earth = 2 };

struct CtWave {
    // The defaults are part of what is tested: a field that is absent or refused keeps them, as
    // the lenient test sees with a count of 0.
    int count = 0;
    float delay = 0.0f;
    std::vector<std::string> spawnIds;
    // The strings are the keys in the JSON, and the member pointers say where each value goes. The
    // nested list needs no more than that, since its element type is known from the member.
    static void Describe(TypeBuilder<CtWave>& t) {
        t.Name("CtWave").Field("count", &CtWave::count).Field("delay", &CtWave::delay).Field("spawnIds", &CtWave::spawnIds);
    }
};

// A list of records inside the list of records that CtConfig holds, which gives error paths such
// as chapters[1].waves[1].count.
struct CtChapter {
    std::string title;
    std::vector<CtWave> waves;
    static void Describe(TypeBuilder<CtChapter>& t) {
        t.Name("CtChapter").Field("title", &CtChapter::title).Field("waves", &CtChapter::waves);
    }
};

// The target of references between files. It has no check of its own, so an empty set of fields
// makes a valid asset.
struct CtBalance {
    int startGold = 0;
    static void Describe(TypeBuilder<CtBalance>& t) { t.Name("CtBalance").Field("startGold", &CtBalance::startGold); }
};

class CtHealth : public Component {
public:
    int maxHp = 10;
    static void Describe(TypeBuilder<CtHealth>& t) {
        // The check runs on the filled component, so the default of 10 passes when the file gives
        // no maxHp, while an explicit 0 is refused. Its error carries the path of the fields as a
        // whole, not of maxHp.
        t.Name("CtHealth").Field("maxHp", &CtHealth::maxHp).Validate([](const CtHealth& h, ReadContext& ctx) {
            if (h.maxHp <= 0) ctx.Error("maxHp must be positive");
        });
    }
};

class CtWeapon : public Component {
public:
    int damage = 1;
    static void Describe(TypeBuilder<CtWeapon>& t) { t.Name("CtWeapon").Field("damage", &CtWeapon::damage); }
};

// Covers each kind of field the reader handles here: plain values, an enumeration, nested lists,
// references to assets and a reference to a template. Its check makes a config without chapters
// invalid, so cases about other mistakes either fail before the check or supply two chapters.
struct CtConfig {
    std::string title;
    int maxUnits = 1;
    CtElement element = CtElement::Fire;
    std::vector<CtChapter> chapters;
    // Two references of the same type, so that a test can point both at one file and see that they
    // share the loaded object.
    AssetRef<CtBalance> balance;
    AssetRef<CtBalance> fallbackBalance;
    AssetRef<Sprite> icon;
    // Refers to a template file by way of one of its components: root is the template's object,
    // and the arrow reaches the CtHealth on it.
    Prefab<CtHealth> enemy;
    static void Describe(TypeBuilder<CtConfig>& t) {
        t.Name("CtConfig")
            .Field("title", &CtConfig::title)
            .Field("maxUnits", &CtConfig::maxUnits)
            .Field("element", &CtConfig::element)
            .Field("chapters", &CtConfig::chapters)
            .Field("balance", &CtConfig::balance)
            .Field("fallbackBalance", &CtConfig::fallbackBalance)
            .Field("icon", &CtConfig::icon)
            .Field("enemy", &CtConfig::enemy)
            .Validate([](const CtConfig& c, ReadContext& ctx) {
                // An absent list counts as an empty one and fails too.
                if (c.chapters.size() < 2) {
                    // Adds the field's name to the path of the error, which otherwise would name
                    // only the record. The matching PopPath matters in lenient reading, where
                    // Error returns and the same context goes on being used.
                    ctx.PushPath("chapters");
                    ctx.Error("needs at least two chapters");
                    ctx.PopPath();
                }
            });
    }
};

// What each link saw of its references in its creation call.
struct AwakeRecord {
    std::string object;
    // Plain pointers, meant for comparing and not for following: after a scene is loaded anew the
    // old objects may be gone while their records remain.
    const Object* self;
    const Object* health;
    const Object* weapon;
    bool healthInWorld;
};
// Global, because the components are created by the loader and the test has no chance to hand them
// a place to write to. The fixture empties it before each test.
std::vector<AwakeRecord> awakeLog;

// Has a reference of each sort: to an object, to a component that an object has by nature, and to
// two described component types. References are written as paths in the content and resolved by
// the loader.
class CtLink : public Component {
public:
    Ref<GameObject> self;
    Ref<Transform> hand;
    Ref<CtWeapon> weapon;
    Ref<CtHealth> health;
    static void Describe(TypeBuilder<CtLink>& t) {
        t.Name("CtLink")
            .Field("self", &CtLink::self)
            .Field("hand", &CtLink::hand)
            .Field("weapon", &CtLink::weapon)
            .Field("health", &CtLink::health);
    }
    void Awake() override {
        // Records the references as they are at this very moment, which shows whether they were
        // resolved before the call. The health reference is tested first, so an empty one gives
        // false and is not followed.
        awakeLog.push_back({GetGameObject().Name(), self.Get(), health.Get(), weapon.Get(),
                            health && health->HasWorld()});
    }
};

// Called by the fixtures and by the free tests alike, so that each test can run alone; registering
// the same type again must therefore be harmless.
void RegisterContentTestTypes() {
    RegisterType<CtWave>();
    RegisterType<CtChapter>();
    RegisterType<CtBalance>();
    RegisterType<CtConfig>();
    RegisterType<CtHealth>();
    RegisterType<CtWeapon>();
    RegisterType<CtLink>();
}

// Adds one named layer to the defaults, so the fixtures can say "Enemy" and get 8. The stores on
// temporary trees in this program use the defaults alone.
LayerNames TestLayers() {
    LayerNames layers = ContentStore::DefaultLayers();
    layers["Enemy"] = 8;
    return layers;
}

const fs::path kFixtures = fs::path(QUORVANE_FIXTURES_DIR) / "content";

// Climbs from the object to its topmost parent. An object counts as inside itself, and the walk
// ends with false when the parents run out.
bool IsInside(const GameObject& object, const GameObject& root) {
    for (const GameObject* o = &object; o; o = o->Parent()) {
        if (o == &root) return true;
    }
    return false;
}

// A content root of its own in the temporary directory, removed afterwards.
class TempTree {
public:
    TempTree() {
        // mkdtemp replaces the six X in place with characters that make the name unique, which is
        // why it needs a string it can write to.
        std::string pattern = (fs::temp_directory_path() / "quorvane-content-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        root = pattern;
    }
    ~TempTree() {
        // The overload with an error code does not throw for a failed removal, since an exception
        // leaving a destructor would end the program.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    // A copy would share the folder, and the first of the two to go would delete it under the
    // other.
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    void Write(const std::string& path, const std::string& text) const {
        const fs::path file = root / path;
        // Makes the folders on the way, so a case can name a path such as templates/T.json without
        // preparing anything.
        fs::create_directories(file.parent_path());
        // The temporary stream is closed at the end of the statement, so the text is on disk
        // before a store reads it. Binary mode keeps the bytes as given.
        std::ofstream(file, std::ios::binary) << text;
    }
    fs::path root;
};

class ContentTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterContentTestTypes();
        awakeLog.clear();
    }
    // Built before SetUp registers the types. That works because the store looks at the files only
    // when something is asked of it.
    ContentStore store{kFixtures, TestLayers()};
};

// --- assets ---

TEST_F(ContentTest, AssetReadsNestedRecordsVectorsEnumsAndSharesReferencedFiles) {
    const auto config = store.LoadAsset<CtConfig>("config/GameConfig.json");
    ASSERT_TRUE(config);
    EXPECT_EQ(config->title, "Quorvane test config");
    EXPECT_EQ(config->maxUnits, 12);
    EXPECT_EQ(config->element, CtElement::Earth);
    ASSERT_EQ(config->chapters.size(), 2u);
    EXPECT_EQ(config->chapters[0].title, "Shore");
    EXPECT_EQ(config->chapters[0].waves[0].spawnIds, (std::vector<std::string>{"a", "b"}));
    ASSERT_EQ(config->chapters[1].waves.size(), 2u);
    EXPECT_EQ(config->chapters[1].waves[1].count, 8);
    EXPECT_FLOAT_EQ(config->chapters[1].waves[1].delay, 2.5f);

    // Both spellings of the path name one file, loaded once.
    const auto balance = store.LoadAsset<CtBalance>("config/Balance.json");
    EXPECT_EQ(config->balance.Get(), balance.get());
    EXPECT_EQ(config->fallbackBalance.Get(), balance.get());
    EXPECT_EQ(balance->startGold, 150);
    // Compares the pointers, not the contents: a second load hands out the object of the first.
    EXPECT_EQ(store.LoadAsset<CtConfig>("config/GameConfig.json"), config);

    ASSERT_TRUE(config->icon);
    EXPECT_EQ(config->icon->path, "sprites/coin.png");
    EXPECT_EQ(config->icon->width, 3);
    EXPECT_EQ(config->icon->height, 2);
    EXPECT_EQ(config->icon.Get(), store.LoadAsset<Sprite>("sprites/coin.png").get());

    ASSERT_TRUE(config->enemy);
    // The prefab's root is the very object that loading the template by its path gives, so there
    // is one template however it is reached.
    EXPECT_EQ(config->enemy.root, store.LoadTemplate("templates/Enemy.json"));
    EXPECT_EQ(config->enemy->maxHp, 30);
}

// --- templates ---

TEST_F(ContentTest, TemplateReadsObjectsAndResolvesReferencesInsideItself) {
    GameObject* enemy = store.LoadTemplate("templates/Enemy.json");
    ASSERT_NE(enemy, nullptr);
    // The store owns the template and returns the same object each time; a caller must not take it
    // for a fresh one of its own.
    EXPECT_EQ(store.LoadTemplate("templates/Enemy.json"), enemy);
    // A template belongs to no world. It is a pattern to copy from and is not updated.
    EXPECT_EQ(enemy->GetWorld(), nullptr);
    EXPECT_EQ(enemy->Name(), "Enemy");
    // The layer's name is turned into its number with the table given to the store.
    EXPECT_EQ(enemy->Layer(), 8);

    GameObject* hand = enemy->FindChild("Body/Hand");
    ASSERT_NE(hand, nullptr);
    EXPECT_FLOAT_EQ(hand->GetTransform().LocalPosition().x, 0.5f);
    // Turning a vector by a rotation rounds, hence the tolerance.
    EXPECT_NEAR(hand->GetTransform().Forward().x, 1.0f, 1e-5f);
    auto* weapon = hand->GetComponent<CtWeapon>();
    ASSERT_NE(weapon, nullptr);
    EXPECT_EQ(weapon->damage, 7);
    // The disabled state is read from the file and does not keep the component from being found or
    // referred to.
    EXPECT_FALSE(weapon->Enabled());

    auto* link = enemy->GetComponent<CtLink>();
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->self.Get(), enemy);
    // A reference to a transform points to the transform of the object named by the path.
    EXPECT_EQ(link->hand.Get(), &hand->GetTransform());
    EXPECT_EQ(link->weapon.Get(), weapon);
    EXPECT_EQ(link->health.Get(), enemy->GetComponent<CtHealth>());
}

TEST_F(ContentTest, InstancedTemplateReferencesPointIntoTheCopy) {
    GameObject* enemy = store.LoadTemplate("templates/Enemy.json");
    World world;
    GameObject& copy = world.Instantiate(*enemy);
    auto* link = copy.GetComponent<CtLink>();
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->self.Get(), &copy);
    ASSERT_TRUE(link->weapon);
    // Checked by climbing the parents and not by comparing names, since the weapon in the template
    // has the same name and path as the one in the copy.
    EXPECT_TRUE(IsInside(link->weapon->GetGameObject(), copy));
    EXPECT_EQ(link->hand.Get(), &copy.FindChild("Body/Hand")->GetTransform());
    EXPECT_FALSE(link->weapon->Enabled());
    // The template keeps its own references and gets no calls.
    EXPECT_EQ(enemy->GetComponent<CtLink>()->self.Get(), enemy);
    // A single entry for both the load and the instancing: reading the template woke nothing, and
    // the copy woke once.
    ASSERT_EQ(awakeLog.size(), 1u);
    EXPECT_EQ(awakeLog[0].self, &copy);
}

TEST_F(ContentTest, EmbeddedTemplatesAreCopiesWithTheirOwnReferencesAndOverrides) {
    GameObject* squad = store.LoadTemplate("templates/Squad.json");
    // Loaded after the squad that embeds it, to compare the copies with the pattern they came
    // from.
    GameObject* enemy = store.LoadTemplate("templates/Enemy.json");
    GameObject* left = squad->FindChild("Left");
    GameObject* right = squad->FindChild("Right");
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    // The embedding file can override an embedded object's own properties: Left keeps the layer 8
    // of the template, while Right is set to 0.
    EXPECT_FLOAT_EQ(left->GetTransform().LocalPosition().x, -2.0f);
    EXPECT_EQ(left->Layer(), 8);
    EXPECT_EQ(right->Layer(), 0);
    // Children added by the embedding file stand beside those from the template and do not replace
    // them.
    EXPECT_NE(right->FindChild("Banner"), nullptr);
    EXPECT_NE(right->FindChild("Body/Hand"), nullptr);

    // Each copy's references point into that copy, not into the template or the other copy.
    EXPECT_EQ(left->GetComponent<CtLink>()->self.Get(), left);
    EXPECT_TRUE(IsInside(left->GetComponent<CtLink>()->weapon->GetGameObject(), *left));
    EXPECT_TRUE(IsInside(right->GetComponent<CtLink>()->weapon->GetGameObject(), *right));
    // Without this, a reference that still led to the shared template would be noticed only when
    // one enemy changed the weapon of all.
    EXPECT_NE(left->GetComponent<CtLink>()->weapon.Get(), enemy->FindChild("Body/Hand")->GetComponent<CtWeapon>());
    // The embedding file reaches into a copy by the copy's name.
    auto* squadLink = squad->GetComponent<CtLink>();
    // Right is a child of the squad here, so the path starts with the name given in the embedding
    // file, not with the template's name.
    EXPECT_EQ(squadLink->self.Get(), right);
    EXPECT_EQ(squadLink->weapon.Get(), right->FindChild("Body/Hand")->GetComponent<CtWeapon>());
}

// --- scenes ---

TEST_F(ContentTest, SceneLoadsWithReferencesResolvedBeforeCreationCalls) {
    World world;
    // Makes the scenes known to the world by name; the objects are built when LoadScene is called.
    store.RegisterScenes(world);
    ASSERT_TRUE(world.HasScene("FirstScene"));
    world.LoadScene("FirstScene");

    std::vector<std::string> names;
    for (const auto& r : world.Roots()) names.push_back(r->Name());
    // The roots keep the order of the file, which also decides who wakes first.
    EXPECT_EQ(names, (std::vector<std::string>{"Hero", "Castle", "Guard", "Sleeper"}));
    GameObject* hero = world.FindRoot("Hero");
    GameObject* castle = world.FindRoot("Castle");
    GameObject* guard = world.FindRoot("Guard");
    EXPECT_EQ(castle->Layer(), 5);
    EXPECT_FLOAT_EQ(guard->GetTransform().Position().z, 5.0f);
    EXPECT_FALSE(world.FindRoot("Sleeper")->ActiveSelf());

    auto* link = hero->GetComponent<CtLink>();
    // Castle comes after Hero in the file, so its reference can be resolved only once the objects
    // of the scene have been built.
    EXPECT_EQ(link->self.Get(), castle);
    EXPECT_EQ(link->health.Get(), castle->GetComponent<CtHealth>());
    EXPECT_EQ(link->weapon.Get(), guard->FindChild("Body/Hand")->GetComponent<CtWeapon>());
    EXPECT_EQ(link->hand.Get(), &hero->FindChild("Hand")->GetTransform());

    // Hero wakes first, while Castle is not awake yet, and already sees Castle's copy in the world.
    ASSERT_EQ(awakeLog.size(), 2u);
    EXPECT_EQ(awakeLog[0].object, "Hero");
    // The pointer was recorded during Hero's Awake and already equals the finished Castle.
    EXPECT_EQ(awakeLog[0].self, castle);
    EXPECT_EQ(awakeLog[0].health, castle->GetComponent<CtHealth>());
    EXPECT_TRUE(awakeLog[0].healthInWorld);
    EXPECT_EQ(awakeLog[1].object, "Guard");
    EXPECT_EQ(awakeLog[1].self, guard);

    // A second load builds fresh objects with references into them.
    awakeLog.clear();
    // The log was emptied first, so the two entries counted below belong to this load, and no
    // pointer to an object of the first load is compared.
    world.LoadScene("FirstScene");
    GameObject* castle2 = world.FindRoot("Castle");
    // A loader that kept the targets resolved by the first load would fail here, because they
    // belong to objects that were replaced.
    EXPECT_EQ(world.FindRoot("Hero")->GetComponent<CtLink>()->health.Get(), castle2->GetComponent<CtHealth>());
    ASSERT_EQ(awakeLog.size(), 2u);
    EXPECT_EQ(awakeLog[0].health, castle2->GetComponent<CtHealth>());
}

TEST_F(ContentTest, LoadAllReadsEveryFileOfTheTree) {
    // Reads the fixtures completely, so a mistake in one that no other test opens is found as
    // well.
    EXPECT_NO_THROW(store.LoadAll());
    EXPECT_EQ(store.SceneName("scenes/FirstScene.json"), "FirstScene");
    // The paths come back relative to the content root, with forward slashes and in sorted order.
    EXPECT_EQ(store.ListFiles("templates"), (std::vector<std::string>{"templates/Enemy.json", "templates/Squad.json"}));

    // A bad file nobody refers to is still found.
    TempTree tree;
    // A valid file beside the bad one, so that the error has to name the right one of the two.
    tree.Write("config/Good.json", R"({"kind": "asset", "type": "CtBalance", "fields": {"startGold": 1}})");
    tree.Write("notes/Unused.json", R"({"kind": "asset", "type": "CtBalance", "fields": {"startGold": "many"}})");
    // Of a type the store does not read; LoadAll passes over it and does not complain.
    tree.Write("sounds/hit.ogg", "not ours");
    ContentStore other(tree.root);
    try {
        other.LoadAll();
        FAIL() << "expected a ContentError";
    } catch (const ContentError& e) {
        // The folder plays no part: a JSON file is read wherever it lies under the root.
        EXPECT_EQ(e.file, "notes/Unused.json");
        EXPECT_EQ(e.fieldPath, "fields.startGold");
    }
}

// --- errors ---

struct ErrorCase {
    std::string name;
    // The whole content tree of the case, as path and text. It may be empty when the path itself
    // is what is refused.
    std::map<std::string, std::string> files;
    // The step that should fail. It gets the store and not a finished result, so one case can load
    // several files in turn.
    std::function<void(ContentStore&)> load;
    std::string file;
    // Compared in full, unlike the problem. It is empty when the error concerns the file as a
    // whole, such as malformed JSON.
    std::string fieldPath;
    std::string problem; // a part of the message
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

// Wraps the fields in a complete asset file. They are pasted in as JSON text, so a case can pass
// broken or odd values unchanged.
std::string Asset(const std::string& type, const std::string& fields) {
    return R"({"kind": "asset", "type": ")" + type + R"(", "fields": )" + fields + "}";
}
std::string Template(const std::string& root) { return R"({"kind": "template", "root": )" + root + "}"; }

// A fragment without braces, to be placed among other fields. It satisfies the rule of at least
// two chapters, so the mistake a case is about is the only one in the file.
const std::string kTwoChapters = R"("chapters": [{"title": "a"}, {"title": "b"}])";

auto LoadConfig(const std::string& path) {
    // Captures the path by value, because the function returned here is called long after the
    // argument is gone.
    return [path](ContentStore& s) { s.LoadAsset<CtConfig>(path); };
}
auto LoadTemplateAt(const std::string& path) {
    return [path](ContentStore& s) { s.LoadTemplate(path); };
}
// The reference names an object that exists but carries another component, so the message can say
// what is lacking and not that the path is wrong.
const std::string kUnarmedEnemy = R"({"components": [{"type": "CtLink", "fields": {"weapon": "Body:CtWeapon"}}],
    "children": [{"name": "Body", "components": [{"type": "CtHealth"}]}]})";

// Objects nested count deep, each the only child of the one before: {"children": [{...}]}.
std::string NestedObjects(int count, const std::string& innermost = "{}") {
    std::string text;
    // Starts at 1, since the innermost object counts as well: for 3 there are two wrappers around
    // "{}", and a count of 1 gives the innermost alone.
    for (int i = 1; i < count; ++i) text += R"({"children": [)";
    text += innermost;
    for (int i = 1; i < count; ++i) text += "]}";
    return text;
}
// Builds the long field paths expected for deep nesting, such as 127 times ".children[0]".
std::string Repeated(const std::string& piece, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += piece;
    return text;
}

// templates/T0.json .. T{count-1}.json, each embedding the next twice; the last is one object.
std::map<std::string, std::string> FanOutTemplates(int count) {
    std::map<std::string, std::string> files;
    // Each file holds one object and two copies of the next, so the number of objects is 1 for the
    // last, then 3, 7, 15 and so on. With 21 files T5 has 2^16 - 1 = 65535 objects, still allowed.
    // T4 would have 1 + 2 * 65535 = 131071, above 100000, and it is refused at its second child.
    for (int i = 0; i + 1 < count; ++i) {
        const std::string next = R"({"template": "templates/T)" + std::to_string(i + 1) + R"(.json"})";
        files["templates/T" + std::to_string(i) + ".json"] = Template(R"({"children": [)" + next + ", " + next + "]}");
    }
    files["templates/T" + std::to_string(count - 1) + ".json"] = Template("{}");
    return files;
}

// Limits are tested with exact depths. A scene's file, list and first object take levels 1 to 3,
// and each child adds a list and an object, so child 127 is at level 257, the first beyond 256.
// Bare lists start at level 3 with the title itself, which gives 254 steps. For embedded templates
// the objects count: 29 wrappers, 2 more in T and 100 in Deep make 131, above 128.
std::vector<ErrorCase> ErrorCases() {
    return {
        {"LongLastTokenIsQuotedAsAnExcerpt",
         {{"config/A.json", R"({"kind": "asset", "type": "CtConfig", "fields": {"title": ")" + std::string(40000, 'a')}},
         LoadConfig("config/A.json"), "config/A.json", "", "missing closing quote; last read: '\"" + std::string(39, 'a') + "...'"},
        {"NumberBeyondADouble", {{"config/A.json", Asset("CtConfig", R"({"maxUnits": 1e400})")}}, LoadConfig("config/A.json"),
         "config/A.json", "fields.maxUnits", "the number 1e400 is beyond the range of a double"},
        {"NumberBeyondADoubleInAList",
         {{"config/A.json", Asset("CtConfig", R"({"chapters": [{"title": "a", "waves": []}, -2e308]})")}},
         LoadConfig("config/A.json"), "config/A.json", "fields.chapters[1]", "the number -2e308 is beyond"},
        {"NestingDeeperThanTheReaderTakes",
         {{"scenes/S.json", R"({"kind": "scene", "objects": [)" + NestedObjects(20000) + "]}"}},
         [](ContentStore& s) { s.Preload({"scenes/S.json"}); }, "scenes/S.json", "objects[0]" + Repeated(".children[0]", 127),
         "nested deeper than 256 levels"},
        {"ListsNestedTooDeep", {{"config/A.json", Asset("CtConfig", R"({"title": )" + std::string(300, '[') + "]}")}},
         LoadConfig("config/A.json"), "config/A.json", "fields.title" + Repeated("[0]", 254), "nested deeper than 256 levels"},
        {"EmbeddedTemplatesNestTooDeep",
         {{"templates/Deep.json", Template(NestedObjects(100))},
          {"templates/T.json", Template(R"({"children": [{"children": [{"template": "templates/Deep.json"}]}]})")},
          {"templates/U.json", Template(NestedObjects(30, R"({"template": "templates/T.json"})"))}},
         LoadTemplateAt("templates/U.json"), "templates/U.json", "root" + Repeated(".children[0]", 29) + ".template",
         "embedding 'templates/T.json' nests objects deeper than 128 levels"},
        {"TemplatesDoublingAtEveryLevel", FanOutTemplates(21), LoadTemplateAt("templates/T0.json"), "templates/T4.json",
         "root.children[1].template",
         "embedding 'templates/T5.json' (65535 objects) makes more than 100000 objects in one file (templates/T0.json -> "
         "templates/T1.json -> templates/T2.json -> templates/T3.json -> templates/T4.json -> templates/T5.json)"},
        {"FarPosition", {{"templates/T.json", Template(R"({"children": [{"position": [1e30, 0, 0]}]})")}},
         LoadTemplateAt("templates/T.json"), "templates/T.json", "root.children[0].position",
         "element 0 (1e+30) is beyond the sane extent of 100000 units"},
        {"FarScaleInAScene", {{"scenes/S.json", R"({"kind": "scene", "objects": [{"scale": [1, 1, -2e5]}]})"}},
         [](ContentStore& s) { s.Preload({"scenes/S.json"}); }, "scenes/S.json", "objects[0].scale", "element 2 (-200000)"},
        {"WrongType", {{"config/A.json", Asset("CtConfig", R"({"maxUnits": "ten"})")}}, LoadConfig("config/A.json"),
         "config/A.json", "fields.maxUnits", "expected an integer, found a string"},
        {"WrongTypeDeepInside",
         {{"config/A.json", Asset("CtConfig", R"({"chapters": [{"title": "a"}, {"waves": [{"count": 1}, {"count": [2]}]}]})")}},
         LoadConfig("config/A.json"), "config/A.json", "fields.chapters[1].waves[1].count", "expected an integer, found an array"},
        {"IntegerAboveEveryRange", {{"config/A.json", Asset("CtConfig", R"({"maxUnits": 18446744073709551615})")}},
         LoadConfig("config/A.json"), "config/A.json", "fields.maxUnits", "out of range"},
        {"HugeFloatForInteger", {{"config/A.json", Asset("CtConfig", R"({"maxUnits": 1e300})")}}, LoadConfig("config/A.json"),
         "config/A.json", "fields.maxUnits", "expected an integer"},
        {"NumberBeyondAFloat",
         {{"config/A.json", Asset("CtConfig", R"({"chapters": [{"waves": [{"delay": 1e300}]}, {"title": "b"}]})")}},
         LoadConfig("config/A.json"), "config/A.json", "fields.chapters[0].waves[0].delay", "too large for a float"},
        {"VectorElementBeyondAFloat", {{"templates/T.json", Template(R"({"position": [0, -3.5e38, 0]})")}},
         LoadTemplateAt("templates/T.json"), "templates/T.json", "root.position", "element 1 (-3.5e+38) is too large"},
        {"FailedCheck", {{"config/A.json", Asset("CtConfig", R"({"chapters": [{"title": "only"}]})")}}, LoadConfig("config/A.json"),
         "config/A.json", "fields.chapters", "needs at least two chapters"},
        {"UnknownComponentType",
         {{"templates/T.json", Template(R"({"children": [{}, {}, {"components": [{"type": "CtHealth"}, {"type": "Foo"}]}]})")}},
         LoadTemplateAt("templates/T.json"), "templates/T.json", "root.children[2].components[1].type",
         "unknown component type 'Foo'"},
        {"AssetTypeAsComponent", {{"templates/T.json", Template(R"({"components": [{"type": "CtBalance"}]})")}},
         LoadTemplateAt("templates/T.json"), "templates/T.json", "root.components[0].type", "'CtBalance' is not a component type"},
        {"ComponentFieldWrongType",
         {{"templates/T.json", Template(R"({"children": [{"components": [{"type": "CtWeapon", "fields": {"damage": true}}]}]})")}},
         LoadTemplateAt("templates/T.json"), "templates/T.json", "root.children[0].components[0].fields.damage",
         "expected an integer, found a boolean"},
        {"ComponentCheck", {{"templates/T.json", Template(R"({"components": [{"type": "CtHealth", "fields": {"maxHp": 0}}]})")}},
         LoadTemplateAt("templates/T.json"), "templates/T.json", "root.components[0].fields", "maxHp must be positive"},
        {"BadRefPath",
         {{"templates/T.json", Template(R"({"components": [{"type": "CtLink", "fields": {"weapon": "Nope/Hand:CtWeapon"}}]})")}},
         LoadTemplateAt("templates/T.json"), "templates/T.json", "root.components[0].fields.weapon", "no object at path 'Nope/Hand'"},
        {"RefToWrongComponentType",
         {{"templates/T.json",
           Template(R"({"components": [{"type": "CtHealth"}, {"type": "CtLink", "fields": {"weapon": ".:CtHealth"}}]})")}},
         LoadTemplateAt("templates/T.json"), "templates/T.json", "root.components[1].fields.weapon",
         "is a CtHealth, the field needs a CtWeapon"},
        {"RefToObjectWithoutThatComponent",
         {{"templates/T.json", Template(R"({"components": [{"type": "CtLink", "fields": {"health": "."}}]})")}},
         LoadTemplateAt("templates/T.json"), "templates/T.json", "root.components[0].fields.health", "has no CtHealth"},
        {"RefWithComponentTypeThatIsMissing", {{"templates/T.json", Template(kUnarmedEnemy)}}, LoadTemplateAt("templates/T.json"),
         "templates/T.json", "root.components[0].fields.weapon", "object 'Body' has no CtWeapon"},
        {"SceneRefToNothing",
         {{"scenes/S.json", R"({"kind": "scene", "objects": [{"components": [{"type": "CtLink", "fields": {"self": ""}}]}]})"}},
         [](ContentStore& s) { s.Preload({"scenes/S.json"}); }, "scenes/S.json", "objects[0].components[0].fields.self",
         "names no object"},
        {"TruncatedJson", {{"config/A.json", R"({"kind": "asset", "type": "CtConfig",
  "fields": {"maxUnits": 1)"}},
         LoadConfig("config/A.json"), "config/A.json", "", "malformed JSON at line 2, column 27: "},
        {"InvalidJson", {{"config/A.json", "{\"kind\": asset}"}}, LoadConfig("config/A.json"), "config/A.json", "",
         "malformed JSON at line 1, column 10: "},
        {"EmptyFile", {{"config/A.json", ""}}, LoadConfig("config/A.json"), "config/A.json", "", "malformed JSON at line 1"},
        {"NotAnObject", {{"config/A.json", "[1, 2]"}}, LoadConfig("config/A.json"), "config/A.json", "",
         "expected a JSON object, found an array"},
        {"MissingFile", {}, LoadConfig("config/Nope.json"), "config/Nope.json", "", "missing file"},
        {"MissingReferencedFile", {{"config/A.json", Asset("CtConfig", R"({"balance": "config/Gone.json"})")}},
         LoadConfig("config/A.json"), "config/A.json", "fields.balance", "missing file 'config/Gone.json'"},
        {"MissingSprite", {{"config/A.json", Asset("CtConfig", R"({"icon": "sprites/none.png"})")}}, LoadConfig("config/A.json"),
         "config/A.json", "fields.icon", "missing file 'sprites/none.png'"},
        {"NotAPng", {{"sprites/bad.png", "GIF89a and then some more bytes"}},
         [](ContentStore& s) { s.LoadAsset<Sprite>("sprites/bad.png"); }, "sprites/bad.png", "", "not a PNG file"},
        {"DotDotPath", {}, LoadConfig("config/../../secret.json"), "config/../../secret.json", "", "'..'"},
        {"DotDotInReference", {{"config/A.json", Asset("CtConfig", R"({"balance": "../outside.json"})")}},
         LoadConfig("config/A.json"), "config/A.json", "fields.balance", "'..'"},
        {"AbsolutePath", {}, LoadConfig("/etc/passwd"), "/etc/passwd", "", "absolute"},
        {"Backslash", {}, LoadConfig("config\\A.json"), "config\\A.json", "", "backslash"},
        {"TypeMismatch", {{"config/B.json", Asset("CtBalance", "{}")}}, LoadConfig("config/B.json"), "config/B.json", "type",
         "holds a CtBalance, expected a CtConfig"},
        {"TypeMismatchOfALoadedAsset", {{"config/B.json", Asset("CtBalance", "{}")}},
         [](ContentStore& s) {
             // The first load succeeds and leaves the asset in the store. The second must still
             // compare the types, as handing out the stored object under the wrong type would
             // misread its memory.
             s.LoadAsset<CtBalance>("config/B.json");
             s.LoadAsset<CtConfig>("config/B.json");
         },
         "config/B.json", "type", "holds a CtBalance, expected a CtConfig"},
        {"TypeMismatchInReference",
         {{"config/A.json", Asset("CtConfig", R"({"balance": "config/C.json"})")}, {"config/C.json", Asset("CtConfig", "{}")}},
         LoadConfig("config/A.json"), "config/A.json", "fields.balance", "'config/C.json' holds a CtConfig, expected a CtBalance"},
        {"UnknownAssetType", {{"config/A.json", Asset("CtNothing", "{}")}}, LoadConfig("config/A.json"), "config/A.json", "type",
         "unknown asset type 'CtNothing'"},
        {"KindMismatch", {{"config/A.json", Asset("CtBalance", "{}")}}, LoadTemplateAt("config/A.json"), "config/A.json", "kind",
         "expected a template, found an asset"},
        {"PrefabOfAnAsset", {{"config/A.json", Asset("CtConfig", R"({"enemy": "config/B.json"})")}, {"config/B.json", Asset("CtBalance", "{}")}},
         LoadConfig("config/A.json"), "config/A.json", "fields.enemy", "'config/B.json' holds an asset, expected a template"},
        {"UnknownLayer", {{"templates/T.json", Template(R"({"children": [{"layer": "Water"}]})")}},
         LoadTemplateAt("templates/T.json"), "templates/T.json", "root.children[0].layer", "unknown layer 'Water'"},
        {"LayerOutOfRange", {{"templates/T.json", Template(R"({"layer": 32})")}}, LoadTemplateAt("templates/T.json"),
         "templates/T.json", "root.layer", "out of range"},
        {"CircularTemplates",
         {{"templates/A.json", Template(R"({"children": [{"template": "templates/B.json"}]})")},
          {"templates/B.json", Template(R"({"children": [{"template": "templates/A.json"}]})")}},
         LoadTemplateAt("templates/A.json"), "templates/B.json", "root.children[0].template",
         "circular reference: templates/A.json -> templates/B.json -> templates/A.json"},
        {"TemplateEmbedsItself", {{"templates/A.json", Template(R"({"children": [{"template": "./templates/A.json"}]})")}},
         LoadTemplateAt("templates/A.json"), "templates/A.json", "root.children[0].template", "circular reference"},
    };
}

// A key that the type does not describe, wherever a record of described fields is read.
std::vector<ErrorCase> UnknownFieldCases() {
    // Takes the list of objects as JSON text, the counterpart of Template for scenes.
    auto scene = [](const std::string& objects) { return R"({"kind": "scene", "objects": )" + objects + "}"; };
    // The path ends with the unknown key itself, so the writer is led to the misspelling. Where a
    // known name is near, the message suggests it; 'range' on a weapon resembles none, and the
    // expected text has no suggestion.
    return {
        {"InAComponentsFields",
         {{"templates/T.json", Template(R"({"components": [{"type": "CtWeapon", "fields": {"damge": 3}}]})")}},
         LoadTemplateAt("templates/T.json"), "templates/T.json", "root.components[0].fields.damge",
         "unknown field 'damge' of CtWeapon; did you mean 'damage'?"},
        {"InAnAsset", {{"config/A.json", Asset("CtConfig", R"({"maxUnit": 3, )" + kTwoChapters + "}")}},
         LoadConfig("config/A.json"), "config/A.json", "fields.maxUnit", "unknown field 'maxUnit' of CtConfig; did you mean 'maxUnits'?"},
        {"InANestedRecord",
         {{"config/A.json", Asset("CtConfig", R"({"chapters": [{"title": "a"}, {"waves": [{"count": 1}, {"cuont": 2}]}]})")}},
         LoadConfig("config/A.json"), "config/A.json", "fields.chapters[1].waves[1].cuont",
         "unknown field 'cuont' of CtWave; did you mean 'count'?"},
        {"InATemplateChildsComponent",
         {{"templates/T.json",
           Template(R"({"children": [{"name": "A"}, {"name": "B", "components": [{"type": "CtHealth", "fields": {"maxHP": 4}}]}]})")}},
         LoadTemplateAt("templates/T.json"), "templates/T.json", "root.children[1].components[0].fields.maxHP",
         "unknown field 'maxHP' of CtHealth; did you mean 'maxHp'?"},
        {"InAComponentAddedToAnEmbeddedTemplate",
         {{"templates/Base.json", Template("{}")},
          {"templates/T.json", Template(R"({"children": [{"template": "templates/Base.json",
              "components": [{"type": "CtWeapon", "fields": {"damage": 1, "range": 2}}]}]})")}},
         LoadTemplateAt("templates/T.json"), "templates/T.json", "root.children[0].components[0].fields.range",
         "unknown field 'range' of CtWeapon"},
        {"InASceneObjectsComponent",
         {{"scenes/S.json", scene(R"([{"name": "A", "components": [{"type": "CtWeapon", "fields": {"Damage": 2}}]}])")}},
         [](ContentStore& s) { s.Preload({"scenes/S.json"}); }, "scenes/S.json", "objects[0].components[0].fields.Damage",
         "unknown field 'Damage' of CtWeapon; did you mean 'damage'?"},
        {"InAnObject", {{"templates/T.json", Template(R"({"children": [{"postion": [1, 2, 3]}]})")}},
         LoadTemplateAt("templates/T.json"), "templates/T.json", "root.children[0].postion",
         "unknown field 'postion' of an object; did you mean 'position'?"},
        {"InAComponentEntry",
         {{"templates/T.json", Template(R"({"components": [{"type": "CtWeapon", "enable": false}]})")}},
         LoadTemplateAt("templates/T.json"), "templates/T.json", "root.components[0].enable",
         "unknown field 'enable' of a component; did you mean 'enabled'?"},
        {"InAnAssetFile", {{"config/A.json", R"({"kind": "asset", "type": "CtBalance", "field": {"startGold": 5}})"}},
         [](ContentStore& s) { s.LoadAsset<CtBalance>("config/A.json"); }, "config/A.json", "field",
         "unknown field 'field' of an asset file; did you mean 'fields'?"},
        {"InATemplateFile", {{"templates/T.json", R"({"kind": "template", "root": {}, "children": []})"}},
         LoadTemplateAt("templates/T.json"), "templates/T.json", "children", "unknown field 'children' of a template file"},
        {"InASceneFile", {{"scenes/S.json", R"({"kind": "scene", "object": [{"name": "A"}]})"}},
         [](ContentStore& s) { s.Preload({"scenes/S.json"}); }, "scenes/S.json", "object",
         "unknown field 'object' of a scene file; did you mean 'objects'?"},
        {"BesideEulerAngles", {{"templates/T.json", Template(R"({"rotation": {"euler": [0, 90, 0], "w": 1}})")}},
         LoadTemplateAt("templates/T.json"), "templates/T.json", "root.rotation.w", "unknown field 'w' of a rotation"},
    };
}

// The cases carry their own content, so this fixture has no store and only registers the types.
class ContentErrorTest : public ::testing::TestWithParam<ErrorCase> {
protected:
    void SetUp() override { RegisterContentTestTypes(); }
};

TEST_P(ContentErrorTest, NamesFileFieldPathAndProblem) {
    const ErrorCase& c = GetParam();
    // A new tree for each case, so no file of one case can satisfy or spoil a reference in
    // another.
    TempTree tree;
    for (const auto& [path, text] : c.files) tree.Write(path, text);
    // Made with the default layers, which is why 'Water' is unknown and a layer can be given by
    // number only within the valid range.
    ContentStore store(tree.root);
    try {
        c.load(store);
        // Reached only if nothing was thrown. An exception of another type is not caught here and
        // fails the test as well.
        FAIL() << "expected a ContentError";
    } catch (const ContentError& e) {
        EXPECT_EQ(e.file, c.file);
        EXPECT_EQ(e.fieldPath, c.fieldPath);
        // Looks for a part of the message, so the wording around it may change without touching
        // the case.
        EXPECT_NE(e.problem.find(c.problem), std::string::npos) << e.problem;
        // The combined text must name the file too, since that is what a log or a console shows.
        EXPECT_NE(std::string(e.what()).find(c.file), std::string::npos) << e.what();
    }
}

// The case names become part of the test names, so they have to be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ContentErrorTest, ::testing::ValuesIn(ErrorCases()),
                         [](const auto& param) { return param.param.name; });
// The same test body under a second prefix; the two lists may use the same case name without a
// clash.
INSTANTIATE_TEST_SUITE_P(UnknownFields, ContentErrorTest, ::testing::ValuesIn(UnknownFieldCases()),
                         [](const auto& param) { return param.param.name; });

// The counterpart to the refusals: a file that uses the described keys, those of objects,
// components and rotations included, must pass the strict reader. An allowed key missing from its
// list would show up here.
TEST(ContentUnknownFieldTest, KnownFieldsOfEveryKindStillLoad) {
    RegisterContentTestTypes();
    TempTree tree;
    tree.Write("config/A.json", Asset("CtConfig", R"({"title": "t", "maxUnits": 2, "element": 2,
        "chapters": [{"title": "a", "waves": [{"count": 3, "delay": 0.5, "spawnIds": ["SP_1"]}]}, {"title": "b"}]})"));
    // The object gives its rotation as Euler angles, a form with a key list of its own, and the
    // component entry uses all three of its keys.
    tree.Write("templates/T.json", R"({"kind": "template", "root": {"name": "R", "active": true, "layer": 0,
        "position": [1, 2, 3], "rotation": {"euler": [0, 90, 0]}, "scale": [1, 1, 1],
        "components": [{"type": "CtWeapon", "enabled": false, "fields": {"damage": 7}}],
        "children": [{"name": "C", "components": [{"type": "CtHealth", "fields": {"maxHp": 4}}]}]}})");
    ContentStore store(tree.root);
    const auto config = store.LoadAsset<CtConfig>("config/A.json");
    EXPECT_EQ(config->maxUnits, 2);
    ASSERT_EQ(config->chapters.size(), 2u);
    ASSERT_EQ(config->chapters[0].waves.size(), 1u);
    EXPECT_EQ(config->chapters[0].waves[0].count, 3);
    const GameObject* root = store.LoadTemplate("templates/T.json");
    ASSERT_NE(root->GetComponent<CtWeapon>(), nullptr);
    EXPECT_EQ(root->GetComponent<CtWeapon>()->damage, 7);
    // The value is the opposite of the usual state, so it shows that the key was applied and not
    // merely accepted.
    EXPECT_FALSE(root->GetComponent<CtWeapon>()->Enabled());
    EXPECT_EQ(root->FindChild("C")->GetComponent<CtHealth>()->maxHp, 4);
}

// The special forms that take an object check their own keys.
TEST(ContentUnknownFieldTest, SpecialFormsRefuseKeysOfTheirOwn) {
    struct Case {
        // A reference to the registered description, which lets one loop handle components of
        // different types without naming them.
        const TypeInfo& type;
        const char* fields;
        const char* fieldPath;
        const char* problem;
    };
    const Case cases[] = {
        {TypeOf<MeshFilter>(), R"({"mesh": {"primitive": "Sphere", "radius": 1, "segmnts": 8}})", "mesh.segmnts",
         "unknown field 'segmnts' of a mesh; did you mean 'segments'?"},
        {TypeOf<MeshRenderer>(), R"({"materials": ["#ff0000", {"color": [0, 0, 0], "outlinWidth": 0.03}]})",
         "materials[1].outlinWidth", "did you mean 'outlineWidth'?"},
    };
    for (const Case& c : cases) {
        // Made directly from the type's description, with no file, object or world around it.
        auto component = c.type.createComponent();
        ReadContext strict;
        try {
            // The fields are read without a surrounding file, so the paths expected here start at
            // the field itself and lack the usual "fields." in front.
            c.type.ReadFields(Json::parse(c.fields), component.get(), strict);
            ADD_FAILURE() << c.fields << " was accepted";
        } catch (const ContentError& e) {
            EXPECT_EQ(e.fieldPath, c.fieldPath);
            EXPECT_NE(e.problem.find(c.problem), std::string::npos) << e.problem;
        }
        LenientReadContext lenient;
        // The same text on the lenient side: the unknown key is passed over and is not listed as a
        // problem.
        c.type.ReadFields(Json::parse(c.fields), component.get(), lenient);
        EXPECT_EQ(lenient.Problems(), std::vector<std::string>{}) << c.fields;
    }
}

TEST(ContentUnknownFieldTest, HintIsTheClosestNameOnlyWhenItIsClose) {
    const std::vector<std::string> known = {"damage", "delay", "effectSelector", "maxHp"};
    // One letter is left out. Names that differ only in case count as close too, as MAXHP and
    // maxHp show, while a word that resembles none of them gets no hint, since a far-fetched one
    // would mislead.
    EXPECT_EQ(detail::ClosestName("damge", known), "damage");
    EXPECT_EQ(detail::ClosestName("MAXHP", known), "maxHp");
    EXPECT_EQ(detail::ClosestName("efectSelector", known), "effectSelector");
    EXPECT_EQ(detail::ClosestName("burn", known), std::nullopt);
    EXPECT_EQ(detail::ClosestName("colourOfTheSky", known), std::nullopt);
}

// A field renamed in the code reads under its former key too, so that files written before the
// rename still load; it is written only under its current key.
struct CtRenamed {
    // A default unlike any stored value in the cases, so a key that was silently ignored gives 1
    // and is noticed.
    int hue = 1;
    // FormerName belongs to the field added just before it, so its place in the chain matters.
    static void Describe(TypeBuilder<CtRenamed>& t) { t.Name("CtRenamed").Field("hue", &CtRenamed::hue).FormerName("tint"); }
};

TEST(ContentRenamedFieldTest, ReadsUnderEitherKeyTheCurrentOneFirstAndWritesTheCurrentOne) {
    // With both keys present the current one wins, 6 over 5. With neither, the default of 1 stays.
    const struct {
        const char* stored;
        int hue;
    } cases[] = {{R"({"tint": 5})", 5}, {R"({"hue": 6})", 6}, {R"({"tint": 5, "hue": 6})", 6}, {R"({})", 1}};
    for (const auto& c : cases) {
        CtRenamed strict;
        ReadContext ctx;
        ReadRecord(Json::parse(c.stored), strict, ctx);
        EXPECT_EQ(strict.hue, c.hue) << c.stored;
        CtRenamed lenient;
        // The former key counts as known, so no problem is listed for it.
        EXPECT_EQ(ReadRecordLenient(Json::parse(c.stored), lenient), std::vector<std::string>{}) << c.stored;
        EXPECT_EQ(lenient.hue, c.hue) << c.stored;
        // Compares the whole text, which shows that the former key is not written along with the
        // current one.
        EXPECT_EQ(WriteRecord(strict).dump(), R"({"hue":)" + std::to_string(c.hue) + "}");
    }
    // A bad value is reported under the key the file holds.
    CtRenamed renamed;
    // The player or writer finds 'tint' in the file and would look in vain for 'hue'.
    EXPECT_EQ(ReadRecordLenient(Json::parse(R"({"tint": "red"})"), renamed),
              std::vector<std::string>{"tint: expected an integer, found a string"});
}

TEST(ContentFloatTest, TheLargestFloatsReadBackAsWrittenAndRoundingStaysFinite) {
    RegisterContentTestTypes();
    TempTree tree;
    // The largest float as the game writes it, one just above that rounds down to it, and the
    // smallest denormal.
    tree.Write("config/A.json", Asset("CtConfig", R"({"chapters": [{"waves": [{"delay": 3.4028235e38},
        {"delay": -3.40282356e38}, {"delay": 1e-45}]}, {"title": "b"}]})"));
    // The reader parses numbers as doubles first. 3.4028235e38 is slightly above the largest float
    // there and becomes that float only by rounding, so comparing the double with the limit before
    // rounding would refuse a value the game itself wrote.
    ContentStore store(tree.root);
    const auto config = store.LoadAsset<CtConfig>("config/A.json");
    const auto& waves = config->chapters[0].waves;
    EXPECT_EQ(waves[0].delay, std::numeric_limits<float>::max());
    // 3.40282356e38 still lies below the midpoint between the largest float and 2^128, so it
    // rounds down and not to infinity.
    EXPECT_EQ(waves[1].delay, -std::numeric_limits<float>::max());
    // 1e-45 is about 0.7 of the smallest denormal and rounds up to it; it must be neither refused
    // nor turned into 0.
    EXPECT_EQ(waves[2].delay, std::numeric_limits<float>::denorm_min());
}

// --- lenient reading ---

TEST(ContentLenientTest, KeepsEveryGoodFieldAndListsTheBadOnes) {
    RegisterContentTestTypes();
    // Holds a fault at the top level, one deep inside a list and one that only the type's check
    // finds, with good values around each of them.
    const Json save = Json::parse(R"({
        "title": "kept", "maxUnits": "lots", "element": 1,
        "chapters": [{"title": "one", "waves": [{"count": "x", "delay": 2}, {"count": 4}]}]
    })");
    CtConfig config;
    const auto problems = ReadRecordLenient(save, config, "save/Config");
    // The list follows the reading: the fields in the order they are described, then the check on
    // the finished record. The paths are relative to the record, without the name passed in as the
    // third argument.
    EXPECT_EQ(problems, (std::vector<std::string>{"maxUnits: expected an integer, found a string",
                                                  "chapters[0].waves[0].count: expected an integer, found a string",
                                                  "chapters: needs at least two chapters"}));
    EXPECT_EQ(config.title, "kept");
    // The refused value leaves the member as it was before the read, here its default.
    EXPECT_EQ(config.maxUnits, 1);
    EXPECT_EQ(config.element, CtElement::Water);
    // A failed check is reported but takes nothing back; the one chapter that was read stays. A
    // caller that needs two has to look at the problems.
    ASSERT_EQ(config.chapters.size(), 1u);
    ASSERT_EQ(config.chapters[0].waves.size(), 2u);
    // Only the bad field of the wave is lost: its delay and the wave after it are read as usual,
    // so positions in the list do not shift.
    EXPECT_EQ(config.chapters[0].waves[0].count, 0);
    EXPECT_FLOAT_EQ(config.chapters[0].waves[0].delay, 2.0f);
    EXPECT_EQ(config.chapters[0].waves[1].count, 4);
}

// A save written by another build may hold fields this one does not describe; they are no fault
// of the player's data, so the save reads without a problem.
TEST(ContentLenientTest, SkipsFieldsTheTypeDoesNotDescribe) {
    RegisterContentTestTypes();
    // One unknown key at the top and one inside a nested record, since the leniency has to reach
    // down through the lists.
    const Json save = Json::parse(R"({"title": "kept", "retired": 3,
        "chapters": [{"title": "a", "waves": [{"count": 2, "oldField": true}]}, {"title": "b"}]})");
    CtConfig config;
    EXPECT_EQ(ReadRecordLenient(save, config, "save/Config"), std::vector<std::string>{});
    EXPECT_EQ(config.title, "kept");
    ASSERT_EQ(config.chapters.size(), 2u);
    ASSERT_EQ(config.chapters[0].waves.size(), 1u);
    // The known field beside the unknown one is still read.
    EXPECT_EQ(config.chapters[0].waves[0].count, 2);
}

// --- the shipped interface sprites ---

// What scripts/make-ui-sprites draws. A sprite added there is added here, so that nothing under
// sprites/ui ships without being loaded once.
struct UiSprite {
    // The bare file name; the folder sprites/ui is put in front where the list is used.
    const char* file;
    int width;
    int height;
    bool tinted; // greyscale and white where the interface's colour tints it; else its own colours
};

TEST(ContentUiSpritesTest, EverySpriteUnderSpritesUiLoadsAtItsSizeAndDecodes) {
    // Sorted by file name, because the comparison with the folder's listing goes by position. A
    // new entry has to go in its alphabetical place and not at the end.
    const std::vector<UiSprite> sprites = {
        {"arrow.png", 128, 128, true},          {"bar_bg.png", 64, 32, true},
        {"bar_fill.png", 64, 32, true},         {"bar_fill_green.png", 64, 32, false},
        {"bar_fill_red.png", 64, 32, false},    {"button.png", 128, 128, true},
        {"button_pressed.png", 128, 128, true}, {"check.png", 128, 128, true},
        {"chevron.png", 128, 128, true},        {"circle.png", 128, 128, true},
        {"coin_hard_icon.png", 128, 128, false}, {"coin_soft_icon.png", 128, 128, false},
        {"cross.png", 128, 128, true},          {"dot.png", 32, 32, true},
        {"joystick_base.png", 256, 256, true},  {"joystick_knob.png", 128, 128, true},
        {"lock.png", 128, 128, true},           {"panel.png", 96, 96, true},
        {"panel_outline.png", 96, 96, true},    {"sound_off.png", 128, 128, true},
        {"sound_on.png", 128, 128, true},
    };
    ContentStore store{QUORVANE_CONTENT_DIR};
    std::vector<std::string> shipped;
    for (const std::string& file : store.ListFiles("sprites/ui")) {
        // Other files in the folder are left out of the comparison.
        if (fs::path(file).extension() == ".png") shipped.push_back(file);
    }
    std::vector<std::string> listed;
    for (const UiSprite& s : sprites) listed.push_back(std::string("sprites/ui/") + s.file);
    // Fails in both directions: for a sprite in the folder that is not listed here, and for one
    // listed here that is not in the folder.
    EXPECT_EQ(shipped, listed);

    for (const UiSprite& s : sprites) {
        // Names the sprite in each failure below, which would otherwise show only numbers.
        SCOPED_TRACE(s.file);
        const std::string path = std::string("sprites/ui/") + s.file;
        const auto sprite = store.LoadAsset<Sprite>(path);
        EXPECT_EQ(sprite->path, path);
        EXPECT_EQ(sprite->width, s.width);
        EXPECT_EQ(sprite->height, s.height);

        // The store decodes the pixels when it loads the sprite; they are the file's own.
        const FrameImage image = ReadPng(fs::path(QUORVANE_CONTENT_DIR) / path);
        // The pixels are decoded a second time straight from the file, to have something to hold
        // the store's copy against. Wrong sizes end the test here, before the buffers are
        // compared.
        ASSERT_EQ(image.width, s.width);
        ASSERT_EQ(image.height, s.height);
        ASSERT_TRUE(sprite->pixels);
        EXPECT_EQ(sprite->pixels->width, s.width);
        EXPECT_EQ(sprite->pixels->height, s.height);
        EXPECT_EQ(sprite->pixels->rgba, image.rgba);
        bool grey = true;
        int brightest = 0; // of the opaque pixels
        bool clear = false;
        // Four bytes per pixel, in the order red, green, blue, alpha.
        for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
            const unsigned char r = image.rgba[i], g = image.rgba[i + 1], b = image.rgba[i + 2], a = image.rgba[i + 3];
            // A fully clear pixel is not seen, so whatever colour it holds must not make a grey
            // sprite count as coloured.
            if (a == 0) {
                clear = true;
                continue;
            }
            // Once false it stays false. Half-clear pixels at the edges are included here, because
            // their colour does show.
            grey = grey && r == g && g == b;
            // Only fully opaque pixels count. The braces turn the bytes into ints, as the list
            // given to max needs a single type.
            if (a == 255) brightest = std::max({brightest, int{r}, int{g}, int{b}});
        }
        // Works both ways: one coloured pixel is too much for a tinted sprite, and a sprite with
        // its own colours must have at least one.
        EXPECT_EQ(grey, s.tinted);
        if (s.tinted) {
            // Near-white somewhere, so that the interface's colour shows nearly as given.
            EXPECT_GE(brightest, 224);
        }
        EXPECT_TRUE(clear) << "every interface sprite has a shape, clear around it";
    }
}

} // namespace

/*
 * Checks what cloning an object tree does to its settings, component fields, references,
 * life-cycle calls and transforms. The fixture builds one tree whose Aimer components refer both
 * into the tree and out of it, then empties the journal, so that later entries come from the test
 * itself. A clone is made by copying the components, after which RemapRefs turns references to
 * originals into references to their copies. Prefabs start from a detached tree that belongs to no
 * scene and clone it into one.
 */
#include <gtest/gtest.h>

#include "CoreTestSupport.h"
#include "engine/core/Prefab.h"
#include "engine/core/Ref.h"

using namespace engine;
using namespace coretest;

namespace {

// Points at other objects; its clones must point into their own tree.
class Aimer : public Component {
    MUSTER_COMPONENT(Aimer)

  public:
    float speed = 1.0f;
    Ref<GameObject> target;
    Ref<Aimer> partner;

    // Copied fields still point at the originals. Remap swaps in the copy for an object inside the
    // cloned tree and hands back other references unchanged, so a Ref field left out here would
    // keep aiming into the original.
    void RemapRefs(const CloneMap& map) override {
        target = map.Remap(target);
        partner = map.Remap(partner);
    }

  protected:
    // The path is read while Awake runs, so the entry also shows that the clone was already named
    // and attached by then.
    void Awake() override { Note("Aimer.Awake " + gameObject()->Path()); }
};

// The unique_ptr member deletes the implicit copy constructor, which is the property the cloning
// test needs.
class Unclonable : public Component {
    MUSTER_COMPONENT(Unclonable)

  public:
    std::unique_ptr<int> owned = std::make_unique<int>(1);
};

class Instantiating : public CoreTest {
  protected:
    // root
    //   body (layer 9, inactive)       Recorder "body"
    //     weapon                       Aimer -> target root/eye, partner root's Aimer
    //   eye
    // root carries an Aimer -> target outside (the "world" object)
    void SetUp() override {
        CoreTest::SetUp();
        world = GameObject::Create("world");
        root = GameObject::Create("root");
        root->transform().SetLocalPosition({1, 2, 3});
        // The quarter turn makes local and world axes differ under root, so a test can tell kept
        // local values from kept world values.
        root->transform().SetLocalEulerAngles({0, 90, 0});
        rootAimer = root->AddComponent<Aimer>();
        rootAimer->target = world;
        rootAimer->speed = 7.0f;
        GameObject* body = GameObject::Create("body", root);
        body->SetLayer(9);
        body->AddComponent<Recorder>("body");
        // Switched off before the weapon exists, so the weapon's Aimer does not awake during
        // set-up, while the body's Recorder already has.
        body->SetActive(false);
        GameObject* weapon = GameObject::Create("weapon", body);
        weapon->transform().SetLocalScale({2, 2, 2});
        eye = GameObject::Create("eye", root);
        auto* weaponAimer = weapon->AddComponent<Aimer>();
        weaponAimer->target = eye;
        weaponAimer->partner = rootAimer;
        Journal().clear();
    }

    GameObject* world = nullptr;
    GameObject* root = nullptr;
    GameObject* eye = nullptr;
    Aimer* rootAimer = nullptr;
};

TEST_F(Instantiating, CloneCopiesTheWholeTreeWithItsSettingsAndComponentFields) {
    GameObject* clone = Object::Instantiate(*root);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->name(), "root(Clone)");
    EXPECT_EQ(clone->scene(), scene);
    ASSERT_EQ(clone->childCount(), 2);
    GameObject* body = clone->FindChild("body");
    ASSERT_NE(body, nullptr);
    EXPECT_FALSE(body->activeSelf());
    EXPECT_EQ(body->layer(), 9);
    EXPECT_EQ(clone->FindByPath("body/weapon")->transform().localScale(), Vector3(2, 2, 2));
    EXPECT_EQ(clone->GetChild(1)->name(), "eye") << "sibling order kept";
    auto* aimer = clone->GetComponent<Aimer>();
    ASSERT_NE(aimer, nullptr);
    EXPECT_NE(aimer, rootAimer);
    EXPECT_EQ(aimer->speed, 7.0f);

    // Independent of the original from now on.
    aimer->speed = 1.0f;
    // FindChild on the original would fail to find "body" if both trees shared this object.
    body->SetName("renamed");
    EXPECT_EQ(rootAimer->speed, 7.0f);
    EXPECT_NE(root->FindChild("body"), nullptr);
}

TEST_F(Instantiating, RefsIntoTheTreeFollowTheCloneAndRefsOutsideStay) {
    GameObject* clone = Object::Instantiate(*root);
    auto* cloneRootAimer = clone->GetComponent<Aimer>();
    auto* cloneWeaponAimer = clone->FindByPath("body/weapon")->GetComponent<Aimer>();
    EXPECT_EQ(cloneRootAimer->target.Get(), world) << "outside the tree: unchanged";
    EXPECT_EQ(cloneWeaponAimer->target.Get(), clone->FindChild("eye"));
    EXPECT_EQ(cloneWeaponAimer->partner.Get(), cloneRootAimer);
    // The original is untouched.
    auto* weaponAimer = root->FindByPath("body/weapon")->GetComponent<Aimer>();
    EXPECT_EQ(weaponAimer->target.Get(), eye);
    EXPECT_EQ(weaponAimer->partner.Get(), rootAimer);
}

TEST_F(Instantiating, ClonesAwakeWhereTheyLandActiveAndWaitWhereTheyDoNot) {
    Object::Instantiate(*root);
    EXPECT_EQ(Journal(), (Lines{"Aimer.Awake root(Clone)"})) << "the weapon waits under the inactive body";
    Journal().clear();
    GameObject::Find("root(Clone)")->FindChild("body")->SetActive(true);
    // The original Recorder had its Awake during set-up, yet the copy gets one of its own: that
    // state is not carried over. The body's components are woken and enabled before the walk goes
    // down to the weapon.
    EXPECT_EQ(Journal(), (Lines{"body.Awake", "body.OnEnable", "Aimer.Awake root(Clone)/body/weapon"}));
    Frames(1);
    EXPECT_EQ(JournalWith(".Start"), (Lines{"body.Start"}));
}

TEST_F(Instantiating, ParentKeepsLocalValuesAndNoParentKeepsWorldValues) {
    GameObject* holder = GameObject::Create("holder");
    holder->transform().SetLocalPosition({10, 0, 0});
    GameObject* underParent = Object::Instantiate(*eye, holder);
    EXPECT_EQ(underParent->parent(), holder);
    EXPECT_EQ(underParent->transform().localPosition(), eye->transform().localPosition());
    EXPECT_EQ(holder->GetChild(holder->childCount() - 1), underParent) << "added as the last child";

    // Local (0, 0, 1) turned 90 degrees about y becomes (1, 0, 0); adding root's position (1, 2,
    // 3) gives world (2, 2, 3). The turn is not exact in floats, hence the tolerance below.
    eye->transform().SetLocalPosition({0, 0, 1});
    GameObject* atRoot = Object::Instantiate(*eye);
    EXPECT_EQ(atRoot->parent(), nullptr);
    Vector3 expected = eye->transform().position();
    Vector3 actual = atRoot->transform().position();
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
    EXPECT_NEAR(actual.x, 2.0f, 1e-5f) << "rotated parent: local +z becomes world +x";
}

TEST_F(Instantiating, TemplatesStayLifelessAndTheirInstancesLive) {
    auto tree = GameObject::CreateDetached("enemy");
    tree->AddComponent<Recorder>("enemy");
    GameObject::Create("x", *scene);  // unrelated
    auto prefab = Prefab::FromObject(std::move(tree), "Prefab/enemy");
    ASSERT_NE(prefab, nullptr);
    Frames(1);
    EXPECT_TRUE(JournalWith("enemy").empty());

    GameObject* instance = prefab->Instantiate();
    EXPECT_EQ(instance->name(), "enemy(Clone)");
    Scene& other = SceneManager::CreateScene("Other");
    GameObject* second = prefab->Instantiate(other);
    EXPECT_EQ(second->scene(), &other);
    Frames(1);
    // One Start from the instance in the active scene and one from the instance in "Other"; the
    // template adds none.
    EXPECT_EQ(JournalWith("enemy.Start").size(), 2u);
    EXPECT_FALSE(prefab->root().GetComponent<Recorder>()->isActiveAndEnabled());
}

TEST_F(Instantiating, AComponentWithoutACopyConstructorCannotBeCloned) {
    GameObject* holder = GameObject::Create("holder");
    holder->AddComponent<Unclonable>();
    // Counted after the holder is made, so only a leftover clone could change the number.
    int before = scene->rootCount();
    EXPECT_THROW(Object::Instantiate(*holder), std::logic_error);
    EXPECT_EQ(scene->rootCount(), before) << "nothing half-made is left behind";
}

}  // namespace

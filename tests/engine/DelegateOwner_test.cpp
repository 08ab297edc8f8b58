// The owner of widgets' delegate slots: a replaced object goes at once, or after the outermost
// call under way; an object that fills two slots stays while it fills one and goes once.
#include "engine/base/DelegateOwner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using engine::DelegateOwner;

namespace {

std::vector<std::string> g_deaths;

struct RoleA {
  virtual ~RoleA() = default;
};
struct RoleB {
  virtual ~RoleB() = default;
};
struct Both : RoleA, RoleB {
  explicit Both(std::string n) : name(std::move(n)) {}
  ~Both() override { g_deaths.push_back(name); }
  std::string name;
};

// A widget with two slots that one object may fill together, like a table's data source and
// delegate.
struct Widget {
  Widget() {
    owner.setStillInstalled([this](const void* whole) {
      return whole == DelegateOwner::wholeObject(a) || whole == DelegateOwner::wholeObject(b);
    });
  }
  ~Widget() {
    owner.release(b);
    owner.release(a);
  }
  RoleA* a = nullptr;
  RoleB* b = nullptr;
  DelegateOwner owner;
};

class DelegateOwnerTest : public ::testing::Test {
 protected:
  void SetUp() override { g_deaths.clear(); }
};

TEST_F(DelegateOwnerTest, AReplacedObjectGoesAtOnceOrAfterTheOutermostCall) {
  Widget w;
  w.owner.replace(w.a, static_cast<RoleA*>(new Both("first")));
  w.owner.replace(w.a, static_cast<RoleA*>(new Both("second")));
  EXPECT_EQ(g_deaths, (std::vector<std::string>{"first"})) << "no call under way: at once";
  {
    DelegateOwner::Call outer(w.owner);
    {
      DelegateOwner::Call inner(w.owner);
      w.owner.replace(w.a, static_cast<RoleA*>(new Both("third")));
    }
    EXPECT_EQ(g_deaths, (std::vector<std::string>{"first"})) << "the outer call still runs";
  }
  EXPECT_EQ(g_deaths, (std::vector<std::string>{"first", "second"}));
}

TEST_F(DelegateOwnerTest, AnObjectInTwoSlotsStaysWhileItFillsOneAndGoesOnce) {
  {
    Widget w;
    auto* both = new Both("both");
    w.owner.replace(w.a, static_cast<RoleA*>(both));
    w.owner.replace(w.b, static_cast<RoleB*>(both));
    w.owner.replace(w.a, static_cast<RoleA*>(nullptr));
    EXPECT_TRUE(g_deaths.empty()) << "still the B slot's";
    {
      DelegateOwner::Call call(w.owner);
      w.owner.replace(w.a, static_cast<RoleA*>(both));  // back in A ...
      w.owner.replace(w.b, static_cast<RoleB*>(new Both("other")));  // ... while B is replaced
    }
    EXPECT_TRUE(g_deaths.empty()) << "installed again: it stays";
    {
      DelegateOwner::Call call(w.owner);
      w.owner.replace(w.a, static_cast<RoleA*>(nullptr));
      w.owner.replace(w.b, static_cast<RoleB*>(nullptr));
    }
    EXPECT_EQ(g_deaths, (std::vector<std::string>{"other", "both"})) << "replaced in both: once";
  }
  EXPECT_EQ(g_deaths.size(), 2u) << "the widget's end destroys nothing twice";
}

TEST_F(DelegateOwnerTest, TheWidgetsEndDestroysWhatItHoldsOnce) {
  {
    Widget w;
    auto* both = new Both("both");
    w.owner.replace(w.a, static_cast<RoleA*>(both));
    w.owner.replace(w.b, static_cast<RoleB*>(both));
  }
  EXPECT_EQ(g_deaths, (std::vector<std::string>{"both"}));
}

}  // namespace

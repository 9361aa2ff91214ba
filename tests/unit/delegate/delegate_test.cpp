// The delegate runtime: method tables per class, adding, asking and sending.

#include "shell/delegate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using shell::delegate::Block;
using shell::delegate::Class;
using shell::delegate::class_addMethod;
using shell::delegate::Object;
using shell::delegate::object_getClass;
using shell::delegate::respondsToSelector;
using shell::delegate::Selector;
using shell::delegate::send;

// A log shared by the test methods; SetUp clears it before each test.
std::vector<std::string> calls;

void first(Object &self, const Selector &cmd, int n) {
  // The entry records the selector, the argument and whether the receiver answers the selector
  // during the call.
  calls.push_back("first " + cmd + " " + std::to_string(n) + (respondsToSelector(self, cmd) ? " self" : ""));
}
void second(Object &, const Selector &, int n) {
  calls.push_back("second " + std::to_string(n));
}
void with_block(Object &, const Selector &, const std::string &text, Block<void(bool)> done) {
  // A default-constructed Block is empty and is not called.
  if (done)
    done(text == "yes");
}

class DelegateRuntime : public ::testing::Test {
protected:
  void SetUp() override { calls.clear(); }
  std::shared_ptr<Class> cls = std::make_shared<Class>("UIDelegate");
  // a and b share one class; other has a separate one.
  Object a{cls}, b{cls};
  Object other{std::make_shared<Class>("Other")};
};

// A method added through one object's class reaches every object of that class. Selectors match
// exactly, so "m" is not "m:".
TEST_F(DelegateRuntime, AddingAMethodReachesEveryObjectOfTheClassOnly) {
  EXPECT_FALSE(respondsToSelector(a, "m:"));
  EXPECT_TRUE(class_addMethod(object_getClass(a), "m:", first, "v@:i"));
  EXPECT_TRUE(respondsToSelector(a, "m:"));
  EXPECT_TRUE(respondsToSelector(b, "m:"));
  EXPECT_FALSE(respondsToSelector(other, "m:"));
  EXPECT_FALSE(respondsToSelector(a, "m"));
  EXPECT_EQ(&object_getClass(a), &object_getClass(b));

  EXPECT_TRUE(send<void(int)>(b, "m:", 7));
  EXPECT_EQ(calls, std::vector<std::string>{"first m: 7 self"});
}

// Adding a selector that is already present returns false and keeps the first function and its
// type encoding.
TEST_F(DelegateRuntime, AddingASelectorTheClassHasKeepsTheExistingMethod) {
  ASSERT_TRUE(class_addMethod(*cls, "m:", first, "v@:i"));
  EXPECT_FALSE(class_addMethod(*cls, "m:", second, "v@:l"));
  EXPECT_EQ(cls->type_encoding("m:"), "v@:i");
  EXPECT_TRUE(send<void(int)>(a, "m:", 1));
  EXPECT_EQ(calls, std::vector<std::string>{"first m: 1 self"});
  // Others still go in.
  EXPECT_TRUE(class_addMethod(*cls, "n:", second, "v@:i"));
  EXPECT_TRUE(send<void(int)>(a, "n:", 2));
  EXPECT_EQ(calls.back(), "second 2");
}

// send returns false and calls nothing in three cases: the method is missing, the call's signature
// differs from the added function's (long instead of int), or the receiver's class lacks the
// method.
TEST_F(DelegateRuntime, SendingWithoutAMatchingMethodCallsNothing) {
  EXPECT_FALSE(send<void(int)>(a, "m:", 1)); // no such method
  ASSERT_TRUE(class_addMethod(*cls, "m:", first, "v@:i"));
  EXPECT_FALSE(send<void(long)>(a, "m:", 1L)); // another signature
  EXPECT_FALSE(send<void(int)>(other, "m:", 1));
  EXPECT_TRUE(calls.empty());
}

// Copies of one Block run the same lambda. The call with an empty Block answers nothing, so only
// two answers arrive.
TEST_F(DelegateRuntime, CompletionHandlersAreCallables) {
  ASSERT_TRUE(class_addMethod(*cls, "ask:done:", with_block, "v@:@@?"));
  std::vector<bool> answers;
  auto done = Block<void(bool)>([&](bool ok) { answers.push_back(ok); });
  EXPECT_TRUE((send<void(const std::string &, Block<void(bool)>)>(a, "ask:done:", std::string("yes"), done)));
  EXPECT_TRUE((send<void(const std::string &, Block<void(bool)>)>(a, "ask:done:", std::string("no"), done)));
  EXPECT_TRUE((send<void(const std::string &, Block<void(bool)>)>(a, "ask:done:", std::string("x"),
                                                                  Block<void(bool)>())));
  EXPECT_EQ(answers, (std::vector<bool>{true, false}));
}

} // namespace

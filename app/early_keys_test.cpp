#include "app/early_keys.h"

#include <gtest/gtest.h>

#include <deque>

namespace klaviatura {
namespace {

class ListedKeys final : public KeySource {
 public:
  explicit ListedKeys(std::deque<KeyString> keys) : keys_(std::move(keys)) {}
  KeyString NextKey() override {
    if (keys_.empty()) return {};
    KeyString key = keys_.front();
    keys_.pop_front();
    return key;
  }

 private:
  std::deque<KeyString> keys_;
};

TEST(EarlyKeysFirst, KeysReadAmidTheAnswersComeFirstThenTheKeyboardsOwn) {
  ListedKeys keyboard({Cp866Text("z")});
  // A space, a lone Esc at the end (settled, as nothing followed it), then the keyboard.
  EarlyKeysFirst keys(" \x1b", KeyDecoderSettings{}, keyboard);
  EXPECT_EQ(keys.NextKey(), Cp866Text(" "));
  EXPECT_EQ(keys.NextKey(), Cp866Text::FromCode(27));
  EXPECT_EQ(keys.NextKey(), Cp866Text("z"));
  EXPECT_TRUE(keys.NextKey().Empty());
}

}  // namespace
}  // namespace klaviatura

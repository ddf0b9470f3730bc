/*
 * Exercises the text value at its limits: exact equality, cuts around the length, codes at both
 * ends of the byte range, and the arguments that must raise a fatal error.
 */
#include "base/cp866_text.h"

#include <gtest/gtest.h>

#include <string>

#include "base/fatal_error.h"

namespace klaviatura {
namespace {

TEST(Cp866Text, EqualityIsExact) {
  EXPECT_EQ(Cp866Text("Q"), Cp866Text("Q"));
  EXPECT_NE(Cp866Text("Q"), Cp866Text("q"));
  EXPECT_NE(Cp866Text("Q"), Cp866Text("Q1"));
  // The explicit size 2 keeps the NUL and the H; without it the string would stop at the NUL and
  // be empty.
  EXPECT_NE(Cp866Text::FromCode(0), Cp866Text(std::string("\0H", 2)));
  EXPECT_EQ(Cp866Text(), Cp866Text(""));
}

TEST(Cp866Text, LeftAndRightParts) {
  const Cp866Text text("abcde");
  struct Row {
    int count;
    const char* left;
    const char* right;
  };
  // Counts 4, 5 and 6 straddle the length of 5; from 5 on, both cuts give the whole text.
  const Row rows[] = {{0, "", ""},           {1, "a", "e"},         {4, "abcd", "bcde"},
                      {5, "abcde", "abcde"}, {6, "abcde", "abcde"}, {32767, "abcde", "abcde"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.count);
    EXPECT_EQ(text.Left(row.count), Cp866Text(row.left));
    EXPECT_EQ(text.Right(row.count), Cp866Text(row.right));
  }
}

TEST(Cp866Text, CodesAndConcatenation) {
  const Cp866Text text = Cp866Text::FromCode(224) + Cp866Text("x");
  EXPECT_EQ(text.Length(), 2);
  // 224 is above 127, so this also shows that a byte is read as unsigned and not as -32.
  EXPECT_EQ(text.FirstCode(), 224);
  EXPECT_EQ(text.CodeAt(1), 'x');
  EXPECT_EQ(Cp866Text::FromCode(0).Length(), 1);
  EXPECT_EQ(Cp866Text::FromCode(255).FirstCode(), 255);
}

TEST(Cp866Text, FatalEdges) {
  // 16384 + 16383 is exactly 32767, while half + half is 32768, one too many.
  const Cp866Text half(std::string(16384, 'a'));
  const Cp866Text rest(std::string(16383, 'b'));
  EXPECT_EQ((half + rest).Length(), 32767);
  // True only for a FatalError with the expected message; an operation that returns normally gives
  // false.
  const auto illegal = [](auto&& operation) {
    try {
      operation();
    } catch (const FatalError& error) {
      return error.Message() == kIllegalFunctionCall;
    }
    return false;
  };
  EXPECT_TRUE(illegal([&] { (void)(half + half); }));
  EXPECT_TRUE(illegal([] { (void)Cp866Text(std::string(32768, 'a')); }));
  EXPECT_TRUE(illegal([] { (void)Cp866Text("a").Left(-1); }));
  EXPECT_TRUE(illegal([] { (void)Cp866Text("a").Right(-1); }));
  EXPECT_TRUE(illegal([] { (void)Cp866Text().FirstCode(); }));
  EXPECT_TRUE(illegal([] { (void)Cp866Text::FromCode(-1); }));
  EXPECT_TRUE(illegal([] { (void)Cp866Text::FromCode(256); }));
}

}  // namespace
}  // namespace klaviatura

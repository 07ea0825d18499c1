// Base64 both ways: RFC 4648's test vectors, every byte value, and what decoding refuses or
// passes over.
#include <gtest/gtest.h>

#include "base64.h"

TEST(Base64, Rfc4648VectorsBothWays) {
  const struct {
    const char *data, *text;
  } cases[] = {{"", ""},
               {"f", "Zg=="},
               {"fo", "Zm8="},
               {"foo", "Zm9v"},
               {"foob", "Zm9vYg=="},
               {"fooba", "Zm9vYmE="},
               {"foobar", "Zm9vYmFy"}};
  for (const auto &c : cases) {
    EXPECT_EQ(encodeBase64(c.data), c.text) << c.data;
    std::string back;
    ASSERT_TRUE(decodeBase64(c.text, back)) << c.text;
    EXPECT_EQ(back, c.data) << c.text;
  }
}

TEST(Base64, EveryByteValueComesBack) {
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  for (size_t cut = 0; cut < 4; ++cut) { // each padding, and a 0xFF at the end of a group
    const std::string data = all.substr(cut);
    const std::string text = encodeBase64(data);
    EXPECT_EQ(text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
              std::string::npos);
    std::string back;
    ASSERT_TRUE(decodeBase64(text, back));
    EXPECT_EQ(back, data) << cut;
  }
}

TEST(Base64, DecodingPassesOverLineBreaksAndRefusesOtherCharacters) {
  const struct {
    std::string text;
    bool ok;
    const char *data;
  } cases[] = {
      {"Zm9v\r\nYmFy", true, "foobar"}, // the browser's long replies come in lines
      {"Zm9v YmE=", true, "fooba"},
      {"Zm9vYg", true, "foob"}, // padding left off
      {"Zm9vY", false, ""},     // one character into a group is no byte
      {"Zm9v-mFy", false, ""},  // the URL alphabet is not this one
      {"Zm9v\tYmFy", false, ""},
      {std::string("Zm9v\0YmFy", 9), false, ""},
  };
  for (const auto &c : cases) {
    std::string out;
    EXPECT_EQ(decodeBase64(c.text, out), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(out, c.data) << c.text;
    }
  }
}

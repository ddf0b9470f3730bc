/*
 * Finds the name of the locale's character set and converts characters through iconv in both
 * directions. For output, each of the 256 CP866 codes goes through UTF-8 into the character set
 * once, and the finished table is handed out read-only. For input, bytes gather until they convert
 * to one UTF-32 character. Both ways go through Converter, which resets its descriptor on each
 * call, so no shift state passes from one conversion to the next.
 */
#include "console/terminal/locale_charset.h"

#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <clocale>
#include <string_view>

#include "base/cp866.h"
#include "base/utf8.h"

namespace klaviatura {

namespace {

// iconv_open's answer when it cannot convert.
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// One iconv conversion descriptor, closed at the end.
class Converter {
 public:
  Converter(const char* to, const char* from) : handle_(iconv_open(to, from)) {}
  ~Converter() {
    if (handle_ != kNoConverter) iconv_close(handle_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool Open() const { return handle_ != kNoConverter; }

  // Converts all of `input`; errno tells why it did not (EILSEQ, EINVAL).
  bool Convert(std::string_view input, std::string& output) {
    iconv(handle_, nullptr, nullptr, nullptr, nullptr);  // a fresh start each time
    // Room for a single character: longer output fails with E2BIG, and `output` is then left as it
    // was.
    char buffer[16];
    char* in = const_cast<char*>(input.data());
    std::size_t inLeft = input.size();
    char* out = buffer;
    std::size_t outLeft = sizeof buffer;
    if (iconv(handle_, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1)) return false;
    // A character set with shift states needs closing bytes to return to its initial state; this
    // call writes them.
    if (iconv(handle_, nullptr, nullptr, &out, &outLeft) == static_cast<std::size_t>(-1))
      return false;
    output.assign(buffer, static_cast<std::size_t>(out - buffer));
    return true;
  }

 private:
  iconv_t handle_;
};

// Bytes from 0x80 to 0x9F pass, since IBM866 has letters there: 0x98 is Ш.
bool HasControl(std::string_view bytes) {
  for (const char byte : bytes) {
    const auto code = static_cast<unsigned char>(byte);
    if (code < 0x20 || code == 0x7F) return true;
  }
  return false;
}

// The bytes of one character in the keyboard's character set, gathered until iconv
// makes a character of them.
class IconvInputCharset final : public InputCharset {
 public:
  explicit IconvInputCharset(const std::string& charset)
      : converter_("UTF-32LE", charset.c_str()) {}
  bool Open() const { return converter_.Open(); }

  CharsetResult Add(unsigned char byte) override {
    pending_ += static_cast<char>(byte);
    std::string utf32;
    if (converter_.Convert(pending_, utf32)) {
      pending_.clear();
      // UTF-32LE is written without a byte order mark, so one character is exactly four bytes.
      if (utf32.size() != 4) return {CharsetStep::kInvalid, 0};
      char32_t character = 0;
      // From the highest byte down: Ш arrives as 28 04 00 00 and gives 0x0428.
      for (int i = 3; i >= 0; --i) {
        character =
            (character << 8) | static_cast<unsigned char>(utf32[static_cast<std::size_t>(i)]);
      }
      return {CharsetStep::kCharacter, character};
    }
    // EINVAL means the bytes end inside a character; after the fourth byte that counts as invalid
    // too.
    if (errno == EINVAL && pending_.size() < kLongestCharacter) return {CharsetStep::kMore, 0};
    pending_.clear();
    return {CharsetStep::kInvalid, 0};
  }

  void Reset() override { pending_.clear(); }

 private:
  static constexpr std::size_t kLongestCharacter = 4;
  Converter converter_;
  std::string pending_;
};

}  // namespace

std::string LocaleCharset() {
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  // Copied, because the next setlocale may overwrite the string it points to.
  const std::string previous = current == nullptr ? "C" : current;
  // Kept when the environment's locale cannot be set; SpeaksUtf8 then answers yes.
  std::string charset = "ANSI_X3.4-1968";
  if (std::setlocale(LC_CTYPE, "") != nullptr) charset = nl_langinfo(CODESET);
  std::setlocale(LC_CTYPE, previous.c_str());
  return charset;
}

bool SpeaksUtf8(const std::string& charset) {
  return charset == "UTF-8" || charset == "utf8" || charset == "ANSI_X3.4-1968" ||
         charset == "ASCII" || charset.empty();
}

std::shared_ptr<const GlyphTable> MakeGlyphTable(const std::string& charset) {
  Converter converter(charset.c_str(), "UTF-8");
  if (!converter.Open()) return nullptr;
  auto table = std::make_shared<GlyphTable>();
  for (unsigned code = 0; code < 256; ++code) {
    const auto cp866 = static_cast<std::uint8_t>(code);
    std::string& glyph = (*table)[code];
    // A conversion that gives a control (a character set that puts one there) is no
    // glyph either.
    if (!converter.Convert(EncodeUtf8(Cp866Glyph(cp866)).View(), glyph) || glyph.empty() ||
        HasControl(glyph)) {
      glyph.assign(1, GlyphStandIn(cp866));
    }
  }
  return table;
}

std::unique_ptr<InputCharset> MakeInputCharset(const std::string& charset) {
  auto input = std::make_unique<IconvInputCharset>(charset);
  if (!input->Open()) return nullptr;
  return input;
}

}  // namespace klaviatura

// Raw file I/O for the tests, the same on both platforms: it reads and writes
// bytes without going through the code under test.
#include <fstream>
#include <sstream>

#include "platform/text.h"
#include "tests/support/test_support.h"

namespace tnv::test {

std::u16string LongForm(const std::filesystem::path& path) {
  std::u16string text = U16(path.string());
#ifdef _WIN32
  if (!text.starts_with(u"\\\\?\\")) text.insert(0, u"\\\\?\\");
#endif
  return text;
}

std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Utf16LeBytes(const std::string& utf8) {
  const std::u16string units = Utf8ToUtf16(utf8);
  std::string bytes;
  for (char16_t u : units) {
    bytes.push_back(static_cast<char>(u & 0xFF));
    bytes.push_back(static_cast<char>(u >> 8));
  }
  return bytes;
}

}  // namespace tnv::test

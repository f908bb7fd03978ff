/*
 * Finds the directory of message catalogues, binds gettext to it, and supplies text helpers for
 * translated strings. Set-up passes the running program's path to the directory search, which
 * falls back to the built-in location. Block translation looks up messages through that binding,
 * so set-up has to run first; placeholder substitution is independent of it.
 */
#include "quillora/info/translation.h"

#include <sys/stat.h>

#include <clocale>
#include <memory>

#include <glib.h>

#include "quillora/backend/path_rules.h"

namespace quillora::info {
namespace {

bool isDirectory(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::optional<std::string> programFile() {
  const std::unique_ptr<gchar, decltype(&g_free)> target(
      g_file_read_link("/proc/self/exe", nullptr), &g_free);
  if (!target) return std::nullopt;
  return std::string(target.get());
}

}  // namespace

std::string localeDirectoryFor(const std::optional<std::string>& program) {
  if (!program) return QUILLORA_LOCALEDIR;
  const std::string directory = backend::dirName(*program);
  const std::string beside = backend::joinPath(directory, "locale");
  if (isDirectory(beside)) return beside;
  // Installed under another prefix than it was built for (staged, relocated, an AppDir), it
  // finds the catalogues installed with it, as it finds its other files.
  const std::string shared = backend::cleanPath(backend::joinPath(directory, "../share"));
  // A share/locale directory alone proves little, as other programs install there too, so
  // share/quillora must exist as well. For /opt/q/bin/app the result is /opt/q/share/locale.
  if (directory.size() >= 3 && directory.compare(directory.size() - 3, 3, "bin") == 0 &&
      isDirectory(backend::joinPath(shared, "quillora")) &&
      isDirectory(backend::joinPath(shared, "locale"))) {
    return backend::joinPath(shared, "locale");
  }
  return QUILLORA_LOCALEDIR;
}

void setUpTranslations() {
  std::setlocale(LC_ALL, "");
  bindtextdomain(GETTEXT_PACKAGE, localeDirectoryFor(programFile()).c_str());
  bind_textdomain_codeset(GETTEXT_PACKAGE, "UTF-8");
  textdomain(GETTEXT_PACKAGE);
}

std::string translateBlocks(const std::string& text) {
  std::string result;
  result.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    if (text[at] == '\n') {
      result += '\n';
      ++at;
      continue;
    }
    // A block ends before the line feed that starts a blank line, or at the end of the text.
    std::size_t end = text.find("\n\n", at);
    // The final line feed stays out of the looked-up block and is copied by the next pass:
    // "A\n\nB\n" looks up "A" and "B". A block is never empty, which matters because gettext
    // answers an empty message with the catalogue's header.
    if (end == std::string::npos) {
      end = text.size();
      if (text.back() == '\n') --end;
    }
    const std::string block = text.substr(at, end - at);
    result += _(block.c_str());
    at = end;
  }
  return result;
}

std::string substitute(std::string_view pattern, std::initializer_list<std::string_view> values) {
  std::string result;
  result.reserve(pattern.size());
  for (std::size_t at = 0; at < pattern.size(); ++at) {
    const char next = at + 1 < pattern.size() ? pattern[at + 1] : '\0';
    const auto index = static_cast<std::size_t>(next - '1');
    // Values count from %1, and a number without a value stays as written: "%2 of %1, %3" with
    // {"5", "3"} gives "3 of 5, %3". Inserted text is not scanned again.
    if (pattern[at] == '%' && next >= '1' && next <= '9' && index < values.size()) {
      result += *(values.begin() + index);
      ++at;
    } else {
      result += pattern[at];
    }
  }
  return result;
}

}  // namespace quillora::info

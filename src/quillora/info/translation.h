#pragma once

// _() and N_() in the program's own text domain, whatever domain the process has set.
#include <glib/gi18n-lib.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace quillora::info {

// The folder of the message catalogues for a program file: "locale" beside it when it runs
// from its build tree, else share/locale beside the share/quillora it was installed with, else
// the one of the prefix it was built for.
std::string localeDirectoryFor(const std::optional<std::string>& programFile);

// Takes the user's locale from the environment and binds the program's text domain (UTF-8)
// to its catalogues. Before any text is shown, the command-line usage included.
void setUpTranslations();

// `text` in the user's language, block by block: a block is a run of non-empty lines, and the
// blank lines between blocks stay as they are. A block without a translation stays as written.
std::string translateBlocks(const std::string& text);

// `pattern` with %1, %2, ... replaced by the values in order, so that a translation may put
// them where its language wants them; any other % stays as it is.
std::string substitute(std::string_view pattern, std::initializer_list<std::string_view> values);

}  // namespace quillora::info

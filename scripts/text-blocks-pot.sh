#!/usr/bin/env bash
# Writes a message template of plain-text files for translators: one message per block of
# non-empty lines, as the program translates them. text-blocks-pot.sh OUTPUT ROOT FILE...
set -euo pipefail
output=$1 root=$2
shift 2
{
  printf 'msgid ""\nmsgstr ""\n"Content-Type: text/plain; charset=UTF-8\\n"\n'
  for file in "$@"; do
    awk -v name="${file#"$root"/}" '
      function flush() {
        if (count == 0) return
        printf "\n#. A block of the text; keep its line breaks.\n#: %s:%d\nmsgid \"\"\n", name, first
        for (i = 1; i <= count; i++) {
          line = lines[i]
          gsub(/\\/, "&&", line)  # & is the match: each backslash doubled
          gsub(/"/, "\\\"", line)
          printf "\"%s%s\"\n", line, (i < count ? "\\n" : "")
        }
        printf "msgstr \"\"\n"
        count = 0
      }
      $0 == "" { flush(); next }
      { if (count == 0) first = NR; lines[++count] = $0 }
      END { flush() }
    ' "$file"
  done
} >"$output"

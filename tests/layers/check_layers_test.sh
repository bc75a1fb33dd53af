#!/usr/bin/env bash
# scripts/check-layers passes on the tree as it is, and fails, naming the file and the include,
# on a planted include from a lower layer into a higher one and on a planted cycle between two
# folders of one layer.
set -euo pipefail
root=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

expect_failure() {  # NAME EXPECTED-TEXT
  local out
  if out=$("$root/scripts/check-layers" "$work/src" 2>&1); then
    echo "FAIL $1: check-layers passed"; failures=$((failures + 1)); return
  fi
  if ! grep -qF -- "$2" <<<"$out"; then
    echo "FAIL $1: expected '$2' in:"; echo "$out"; failures=$((failures + 1)); return
  fi
  echo "ok   $1"
}

"$root/scripts/check-layers" "$root/src" >/dev/null && echo "ok   the tree itself" ||
  { echo "FAIL the tree itself"; "$root/scripts/check-layers" "$root/src"; failures=$((failures + 1)); }

# An upward include: the ODBC layer reaching into the exports.
cp -r "$root/src" "$work/src"
printf '#include "plugin/lifetime.h"\n' >>"$work/src/odbc/info_text.cpp"
line=$(wc -l <"$work/src/odbc/info_text.cpp")
expect_failure "upward include" \
  "src/odbc/info_text.cpp:$line includes \"plugin/lifetime.h\": plugin/ is a layer above odbc/"

# A cycle inside one layer: catalog/ already is included by query/; query/ into catalog/ closes it.
rm -rf "$work/src" && cp -r "$root/src" "$work/src"
printf '#include "query/query_state.h"\n' >>"$work/src/catalog/identifier.cpp"
expect_failure "cycle between folders" "include cycle between folders: catalog query"
expect_failure "cycle names the include" "src/catalog/identifier.cpp"

# A folder that is in no layer.
rm -rf "$work/src" && cp -r "$root/src" "$work/src"
mkdir "$work/src/extras" && printf '#include "odbc/connection.h"\n' >"$work/src/extras/x.cpp"
expect_failure "folder in no layer" "src/extras/ is in no layer"

[ "$failures" -eq 0 ]

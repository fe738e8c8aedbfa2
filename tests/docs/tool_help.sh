#!/usr/bin/env bash
# tool_help.sh VERSION TOOL[=PAGE]...: each tool answers -h, --help and --version alike, wherever
# they stand among its arguments, on stdout with status 0; a PAGE (its manual page) has one
# synopsis line per usage form of the --help text.
set -u
version="$1"
shift
failed=0
fail() { echo "FAIL: $*"; failed=1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

for item in "$@"; do
  tool="${item%%=*}"
  page=""
  if [ "$item" != "$tool" ]; then page="${item#*=}"; fi
  name="$(basename "$tool")"
  "$tool" --help >"$work/help" 2>"$work/err" || fail "$name --help: status $?"
  [ -s "$work/err" ] && fail "$name --help wrote to stderr: $(cat "$work/err")"
  grep -q "^Usage: $name\|^usage: $name" "$work/help" || fail "$name --help: no usage line"
  for args in "-h" "somefile -h" "somefile --help"; do
    # shellcheck disable=SC2086
    "$tool" $args >"$work/out" 2>"$work/err" || fail "$name $args: status $?"
    cmp -s "$work/out" "$work/help" || fail "$name $args: not the --help text"
  done
  for args in "--version" "somefile --version"; do
    # shellcheck disable=SC2086
    out="$("$tool" $args 2>"$work/err")" || fail "$name $args: status $?"
    [ "$out" = "$name (ZQV) $version" ] || fail "$name $args: '$out'"
    [ -s "$work/err" ] && fail "$name $args wrote to stderr"
  done
  if [ -n "$page" ]; then
    # The usage forms: the "Usage:" line and each line below it that starts with the name.
    forms="$(awk -v name="$name" '
      tolower($1) == "usage:" && $2 == name { n = 1; on = 1; next }
      on && ($1 == name || ($1 == "or:" && $2 == name)) { n++; next }
      { on = 0 }
      END { print n + 0 }' "$work/help")"
    # help2man writes each synopsis form as a ".B name" line of the SYNOPSIS section.
    lines="$(sed -n '/^\.SH SYNOPSIS/,/^\.SH /p' "$page" | grep -c "^\.B $name\$")"
    [ "$forms" = "$lines" ] || fail "$page: $lines synopsis lines for $forms usage forms"
  fi
done
exit "$failed"

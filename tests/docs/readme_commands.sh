#!/usr/bin/env bash
# readme_commands.sh SOURCE_DIR BUILD_DIR: runs each command block of README.md that follows a
# "<!-- readme-test -->" line, as a user would paste it, in a scratch folder that stands for the
# repository root (examples/ and samples/ linked in, build/default the build under test) with a
# scratch HOME, so ~/zqv and the ports folder are the test's own. The block's "cmake --preset
# default && cmake --build --preset default" is the build this test runs in, done already.
set -u
source_dir="$1"
build_dir="$2"
work="$(mktemp -d)"
group=""
cleanup() {
  # Whatever a block left running (a simulator it started in the background) goes with it.
  if [ -n "$group" ]; then kill -- -"$group" 2>/dev/null; fi
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/home" "$work/root/build"
ln -s "$source_dir/examples" "$work/root/examples"
ln -s "$source_dir/samples" "$work/root/samples"
ln -s "$build_dir" "$work/root/build/default"

awk -v out="$work/block" '
  /^<!-- readme-test -->$/ { n++; on = 1; file = out n ".sh"; printf "" > file; next }
  on && /^    / { print substr($0, 5) >> file; next }
  on && /^$/ && !started[n] { next }
  { on = 0 }
' "$source_dir/README.md"

blocks=("$work"/block*.sh)
if [ ! -e "${blocks[0]}" ]; then
  echo "FAIL: README.md has no block marked <!-- readme-test -->"
  exit 1
fi

failed=0
for block in "${blocks[@]}"; do
  sed -i 's/^cmake --preset default && cmake --build --preset default$/: the build under test/' "$block"
  echo "=== $(basename "$block")"
  cat "$block"
  (cd "$work/root" && exec env -u XDG_CONFIG_HOME -u ZQV_PORTS HOME="$work/home" \
     setsid timeout 600 bash -euo pipefail "$block") >"$work/out" 2>&1 &
  group=$!
  wait "$group"
  status=$?
  kill -- -"$group" 2>/dev/null
  group=""
  if [ "$status" -ne 0 ]; then
    echo "FAIL: the block above ended with status $status; its output:"
    cat "$work/out"
    failed=1
  fi
done
exit "$failed"

#!/usr/bin/env bash
# tools/check-layers against the tree and against small trees with a planted
# fault: an include the declared graph does not allow (the set-up wing
# reaching into the run wing), and two units that include each other.
# Usage: layers_test.sh SOURCE_DIR
set -u
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=checks.sh
. "$here/checks.sh"

check "the tree keeps its layers" "$src/tools/check-layers" "$src"

# A tree of its own: the real graph, a few headers.
tree() {
  rm -rf "$work/t" && mkdir -p "$work/t/tools" "$work/t/ui" "$work/t/config" "$work/t/executive" "$work/t/sim"
  cp "$src/tools/layers" "$work/t/tools/"
  echo '#pragma once' >"$work/t/sim/a.hpp"
  printf '#pragma once\n#include "sim/a.hpp"\n' >"$work/t/config/b.hpp"
  printf '#pragma once\n#include "sim/a.hpp"\n' >"$work/t/executive/c.hpp"
  printf '#pragma once\n#include "config/b.hpp"\n' >"$work/t/ui/d.hpp"
}
tree
check "a sound small tree passes" "$src/tools/check-layers" "$work/t"
echo '#include "executive/c.hpp"' >>"$work/t/ui/d.hpp"
"$src/tools/check-layers" "$work/t" >"$work/out" 2>&1
check "ui/ including executive/ fails" test $? = 1
check "the fault names the include" grep -qx 'ui/d.hpp:3: includes executive/c.hpp, but ui/ does not stand on executive/' "$work/out"
tree
echo '#include "config/e.hpp"' >>"$work/t/config/b.hpp"
printf '#pragma once\n#include "config/b.hpp"\n' >"$work/t/config/e.hpp"
"$src/tools/check-layers" "$work/t" >"$work/out" 2>&1
check "a circle fails" test $? = 1
check "the circle is named" grep -q '^circle: config/b -> config/e -> config/b$' "$work/out"
finish

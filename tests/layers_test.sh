#!/usr/bin/env bash
# tools/check-layers against the tree and against trees with a planted
# fault: an include the declared graph does not allow (the set-up wing
# reaching into the run wing), two units that include each other, and an
# edge of the graph that no include uses.
# Usage: layers_test.sh SOURCE_DIR
# shellcheck source=test_start.sh
. "$(dirname "$0")/test_start.sh"
src=$(cd "$1" && pwd)

check "the tree keeps its layers" "$src/tools/check-layers" "$src"

# A tree of its own: a few folders of the real graph, each standing on what
# its headers include, and a few headers.
tree() {
  rm -rf "$work/t" && mkdir -p "$work/t/tools" "$work/t/ui" "$work/t/config" "$work/t/executive" "$work/t/sim"
  printf 'sim:\nconfig: sim\nexecutive: sim\nui: config\n' >"$work/t/tools/layers"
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
# A circle through an include named from beside the file, as bench/ names
# its own headers.
tree
echo '#include "e.hpp"' >>"$work/t/config/b.hpp"
printf '#pragma once\n#include "b.hpp"\n' >"$work/t/config/e.hpp"
"$src/tools/check-layers" "$work/t" >"$work/out" 2>&1
check "a circle of includes from beside the file fails" test $? = 1
check "that circle is named" grep -q '^circle: config/b -> config/e -> config/b$' "$work/out"

# Stale edges: a folder that declares it stands on one it includes nothing
# of, in the small tree and in a copy of the real tree.
stale() {
  "$src/tools/check-layers" "$1" >"$work/out" 2>&1
  check "$2: a stale edge fails" test $? = 1
  check "$2: the stale edge is named" grep -qx "$3" "$work/out"
}
tree
printf 'sim:\nconfig: sim\nexecutive: sim config\nui: config\n' >"$work/t/tools/layers"
stale "$work/t" "small tree" 'tools/layers:3: executive stands on config, but no file of executive/ includes a header of config/'
# The edge used only by an include that the folder's files do not make
# directly (ui/ reaches sim/ through config/) is stale too.
tree
printf 'sim:\nconfig: sim\nexecutive: sim\nui: config sim\n' >"$work/t/tools/layers"
stale "$work/t" "transitive use" 'tools/layers:4: ui stands on sim, but no file of ui/ includes a header of sim/'

# The copy holds the graph and the sources of the folders it names.
mapfile -t folders < <(sed -n 's/^\([a-z]*\):.*/\1/p' "$src/tools/layers")
rm -rf "$work/real" && mkdir -p "$work/real"
(cd "$src" && find tools/layers "${folders[@]}" -type f \
   \( -name layers -o -name '*.hpp' -o -name '*.cpp' -o -name '*.h' -o -name '*.cc' \) -print0 |
   tar --null -cf - -T -) | tar -xf - -C "$work/real"
check "a copy of the tree passes" "$src/tools/check-layers" "$work/real"
sed -i 's/^config: sim$/config: sim calendar/' "$work/real/tools/layers"
line=$(grep -n '^config:' "$work/real/tools/layers" | cut -d: -f1)
stale "$work/real" "copy of the tree" "tools/layers:$line: config stands on calendar, but no file of config/ includes a header of calendar/"
finish

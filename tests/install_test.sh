#!/usr/bin/env bash
# The framework as another project uses it, following the README: installed
# with cmake --install and found with find_package(velk), or added as a
# subdirectory; either way the README's tank sketch builds and runs. The
# stripped install is small, moves, and builds its examples (for this
# processor) into programs that write what the tree's build writes.
# Usage: install_test.sh BUILD_DIR SOURCE_DIR
# shellcheck source=test_start.sh
. "$(dirname "$0")/test_start.sh"
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
# block LANG AFTER: the first fenced block of LANG in the manual's chapter on
# writing a model after the line AFTER.
block() {
  awk -v lang="$1" -v after="$2" '
    $0 == after {seen = 1}
    seen && !on && $0 == "```" lang {on = 1; next}
    on && $0 == "```" {exit}
    on {print}' "$src/doc/writing-a-model.md"
}

prefix="$work/prefix"
check "cmake --install" bash -c "cmake --install '$build' --prefix '$prefix' >'$work/install.log' 2>&1"
check "installed eco, eco-plot and velk-stats" test -x "$prefix/bin/eco" -a -x "$prefix/bin/eco-plot" -a -x "$prefix/bin/velk-stats"
check "installed velk.hpp" test -f "$prefix/include/velk/program/velk.hpp"
check "installed package" test -f "$prefix/lib/cmake/velk/velkConfig.cmake"
mkdir "$work/run" && (cd "$work/run" && "$prefix/bin/eco" --batch --quiet)
check "installed eco runs" grep -q '^;\$DATA' "$work/run/ECO.DAT"

# The tank sketch and the project around it, as the manual gives them.
mkdir "$work/tank"
block cpp "## A sketch" >"$work/tank/tank.cpp"
block cmake "## Building it" >"$work/tank/CMakeLists.txt"
check "the manual's sketch and project" bash -c "grep -q 'RunProgram' '$work/tank/tank.cpp' &&
  grep -q 'find_package(velk REQUIRED)' '$work/tank/CMakeLists.txt'"
check "find_package project configures" bash -c "cmake -S '$work/tank' -B '$work/tank/build' \
  -DCMAKE_PREFIX_PATH='$prefix' >'$work/tank.log' 2>&1"
check "find_package project builds" bash -c "cmake --build '$work/tank/build' -j \"\$(nproc)\" >>'$work/tank.log' 2>&1"
mkdir "$work/tank/run" && (cd "$work/tank/run" && "$work/tank/build/tank" --batch >/dev/null 2>&1)
check "tank runs" bash -c "grep -q '^;\$DATA' '$work/tank/run/TANK.DAT' && grep -q 'S U M M A R Y' '$work/tank/run/TANK.RPT'"

# The same project with the source tree as a subdirectory: no tests of the
# framework are configured (no GoogleTest needed).
mkdir "$work/sub"
cp "$work/tank/tank.cpp" "$work/sub/"
sed -e "s|find_package(velk REQUIRED)|$(block cmake "Or add the framework's source tree as a subdirectory instead of" |
  sed "s|path/to/velk|$src|")|" -e 's|velk::velk|velk|' "$work/tank/CMakeLists.txt" >"$work/sub/CMakeLists.txt"
check "subdirectory project configures" bash -c "cmake -S '$work/sub' -B '$work/sub/build' >'$work/sub.log' 2>&1"
check "the framework as a subdirectory is a release build" grep -q '^CMAKE_BUILD_TYPE:STRING=Release' "$work/sub/build/CMakeCache.txt"
check "subdirectory project has none of the framework's tests" bash -c \
  "! grep -q 'velk_tests' '$work/sub/build/Makefile' '$work/sub/build/velk/Makefile' 2>/dev/null"
check "subdirectory project builds" bash -c "cmake --build '$work/sub/build' -j \"\$(nproc)\" --target tank >>'$work/sub.log' 2>&1"
mkdir "$work/sub/run" && (cd "$work/sub/run" && "$work/sub/build/tank" --batch >/dev/null 2>&1)
check "subdirectory tank runs" grep -q '^;\$DATA' "$work/sub/run/TANK.DAT"

check "a project naming no build type is a release build" \
  grep -q '^CMAKE_BUILD_TYPE:STRING=Release' "$work/tank/build/CMakeCache.txt"

# The stripped install, moved elsewhere after it was made (so it names no
# path of this machine): small, and a model built from it for this
# processor (-march=native) computes what the tree's build does.
check "cmake --install --strip" bash -c "cmake --install '$build' --prefix '$work/stripped' --strip >'$work/strip.log' 2>&1"
check "the stripped prefix is under 8 MB" test "$(du -sk "$work/stripped" | cut -f1)" -lt 8192
mv "$work/stripped" "$work/moved"
moved="$work/moved"
check "the package names no path of this machine" bash -c \
  "! grep -rqsE '/usr/lib|$build|$src' '$moved/lib/cmake/velk'"
# model_build NAME SOURCE_DIR FLAGS: a model's project configured against
# the moved prefix with no build type, and built.
model_build() {
  cmake -S "$2" -B "$work/$1" -DCMAKE_PREFIX_PATH="$moved" -DCMAKE_CXX_FLAGS="$3" >"$work/$1.log" 2>&1 &&
    cmake --build "$work/$1" -j "$(nproc)" >>"$work/$1.log" 2>&1
}
# batch_run BINARY DIR: a batch run in a fresh DIR, its date and time pinned.
batch_run() {
  mkdir "$2" && (cd "$2" && SOURCE_DATE_EPOCH=1700000000 "$1" --batch --quiet >/dev/null 2>&1)
}
examples=0
for dir in "$moved/share/velk/examples"/*/; do
  name=$(basename "$dir")
  examples=$((examples + 1))
  check "installed example $name builds with -march=native" model_build "$name" "$dir" -march=native
  check "installed example $name is a release build" \
    grep -q '^CMAKE_BUILD_TYPE:STRING=Release' "$work/$name/CMakeCache.txt"
  batch_run "$work/$name/$name" "$work/$name.prefix-run"
  batch_run "$build/examples/$name" "$work/$name.tree-run"
  check "installed example $name writes the tree's build's files, byte for byte" bash -c \
    "ls '$work/$name.tree-run' | grep -q . && diff -r '$work/$name.tree-run' '$work/$name.prefix-run'"
done
check "the examples are installed" test "$examples" -ge 2

# A model whose own equations would fuse a multiply and an add on a
# processor that has the instruction: a residual that cancels to rounding
# errors, blown up, shows a difference in the data file at once.
mkdir "$work/residual"
sed 's/tank/residual/g' "$work/tank/CMakeLists.txt" >"$work/residual/CMakeLists.txt"
cat >"$work/residual/residual.cpp" <<'CPP'
#include "velk.hpp"

using namespace velk;

void Init() {
  Sim.NumDD = 1;
  SS(1) = 1.0 / 3;
  XX(1) = SS(1) * SS(1);
  Sim.EndTime = 1;
  Sim.MaxStep = 0.5;
  Sim.MinStep = 0.01;
  Sim.RecordDelta = 1;
  Sim.NumRecorded = 2;
  Sim.RecordedVars(2).VarKind = VarKind::DD;
  Sim.RecordedVars(2).VarIndex = 1;
  Sim.RecordedVars(2).Title = "Residual";
}

void Equations() { DD(1) = (SS(1) * SS(1) - XX(1)) * 1e15; }

int main(int argc, char** argv) {
  ModelDefinition m;
  m.programName = "residual";
  m.title = "RESIDUAL";
  m.InitHook = Init;
  m.DerivHook = Equations;
  m.reportFileName = "RESIDUAL.RPT";
  m.dataFileName = "RESIDUAL.DAT";
  return RunProgram(argc, argv, m);
}
CPP
for arch in x86-64 native; do
  check "a model built with -march=$arch" model_build "residual-$arch" "$work/residual" "-march=$arch"
  batch_run "$work/residual-$arch/residual" "$work/residual-$arch.run"
done
check "a model computes alike for every instruction set" bash -c \
  "grep -q '^;\$DATA' '$work/residual-native.run/RESIDUAL.DAT' && diff -r '$work/residual-x86-64.run' '$work/residual-native.run'"

[ "$failed" = 0 ] || tail -n 20 "$work"/*.log
finish

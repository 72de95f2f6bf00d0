#!/usr/bin/env bash
# The framework as another project uses it, following the README: installed
# with cmake --install and found with find_package(velk), or added as a
# subdirectory; either way the README's tank sketch builds and runs.
# Usage: install_test.sh BUILD_DIR SOURCE_DIR
set -u
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=checks.sh
. "$here/checks.sh"
# block LANG AFTER: the first fenced block of LANG in the README after the
# line AFTER.
block() {
  awk -v lang="$1" -v after="$2" '
    $0 == after {seen = 1}
    seen && !on && $0 == "```" lang {on = 1; next}
    on && $0 == "```" {exit}
    on {print}' "$src/README.md"
}

prefix="$work/prefix"
check "cmake --install" bash -c "cmake --install '$build' --prefix '$prefix' >'$work/install.log' 2>&1"
check "installed eco, eco-plot and velk-stats" test -x "$prefix/bin/eco" -a -x "$prefix/bin/eco-plot" -a -x "$prefix/bin/velk-stats"
check "installed velk.hpp" test -f "$prefix/include/velk/program/velk.hpp"
check "installed package" test -f "$prefix/lib/cmake/velk/velkConfig.cmake"
mkdir "$work/run" && (cd "$work/run" && "$prefix/bin/eco" --batch --quiet)
check "installed eco runs" grep -q '^;\$DATA' "$work/run/ECO.DAT"

# The tank sketch and the project around it, as the README gives them.
mkdir "$work/tank"
block cpp "### A sketch" >"$work/tank/tank.cpp"
block cmake "### Building it" >"$work/tank/CMakeLists.txt"
check "README's sketch and project" bash -c "grep -q 'RunProgram' '$work/tank/tank.cpp' &&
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

[ "$failed" = 0 ] || tail -n 20 "$work"/*.log
finish

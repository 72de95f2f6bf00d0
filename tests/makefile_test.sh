#!/usr/bin/env bash
# The Makefile's promises, with a stand-in cmake that only notes how it was
# called: a build folder is configured when it is new or its flags changed
# (and not again otherwise), and make run builds only eco before running it.
# Usage: makefile_test.sh SOURCE_DIR
set -u
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=checks.sh
. "$here/checks.sh"

mkdir "$work/bin"
cat >"$work/bin/cmake" <<'STUB'
#!/usr/bin/env bash
echo "cmake $*" >>"$CMAKE_CALLS"
# A configure leaves a cache, as the real one does.
if [ "$1" = "-S" ]; then mkdir -p "$4" && touch "$4/CMakeCache.txt"; fi
exit 0
STUB
chmod +x "$work/bin/cmake"
export PATH="$work/bin:$PATH" CMAKE_CALLS="$work/calls"
# Not a part of the make that may have started these tests, nor of its
# settings (a make started with WERROR=ON passes it on in the environment).
unset MAKEFLAGS MFLAGS MAKELEVEL BUILD SANITIZE WERROR BUILD_TYPE JOBS EXTRAFLAGS
build="$work/b"
run_make() {  # run_make ARGS...: make in the source tree, the calls noted afresh
  : >"$CMAKE_CALLS"
  make -s -C "$src" BUILD="$build" "$@" >"$work/out" 2>&1
}
configures() { grep -q "^cmake -S \. -B $build .*$1" "$CMAKE_CALLS"; }

run_make configure
check "a new build folder is configured" configures "-DVELK_SANITIZE=OFF"
run_make configure
check "the same flags configure nothing again" test ! -s "$CMAKE_CALLS"
run_make configure SANITIZE=ON
check "changed flags configure again" configures "-DVELK_SANITIZE=ON"
run_make configure WERROR=ON SANITIZE=ON
check "each flag counts" configures "-DVELK_WERROR=ON"

printf '#!/bin/sh\necho eco ran\n' >"$build/eco" && chmod +x "$build/eco"
run_make run WERROR=ON SANITIZE=ON
check "make run builds eco alone" bash -c "grep -q -- '--build $build .*--target eco' '$CMAKE_CALLS' &&
  test \"\$(grep -c -- '--build' '$CMAKE_CALLS')\" = 1"
check "make run starts it" grep -q "eco ran" "$work/out"
finish

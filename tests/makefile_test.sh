#!/usr/bin/env bash
# The Makefile's promises, with a stand-in cmake that only notes how it was
# called: a build folder is configured when it is new or its flags changed
# (and not again otherwise), make run builds only eco before running it, and
# make install STRIP=1 installs stripped. Then tools/install-deps, which the
# first make runs, with stand-ins for the package tools: it installs as root
# or through sudo, and otherwise says in one line what is missing and
# installs nothing.
# Usage: makefile_test.sh SOURCE_DIR
# shellcheck source=test_start.sh
. "$(dirname "$0")/test_start.sh"
src=$(cd "$1" && pwd)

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
run_make install PREFIX="$work/p"
check "make install keeps the debugging information" grep -q -- "^cmake --install $build --prefix $work/p$" "$CMAKE_CALLS"
run_make install PREFIX="$work/p" STRIP=1
check "make install STRIP=1 strips" grep -q -- "^cmake --install $build --prefix $work/p --strip$" "$CMAKE_CALLS"

# tools/install-deps, before make exists, on a machine of stand-ins: a
# package database in which libgtest-dev is missing (or nothing is), and
# id, sudo and apt-get as each case has them. The stand-ins note what ran.
deps_run() {  # deps_run MISSING ROOT SUDO APT: install-deps' status, its lines in $work/deps.*
  local bin="$work/deps-bin"
  rm -rf "$bin" && mkdir "$bin"
  for tool in grep env; do ln -s "$(command -v "$tool")" "$bin/$tool"; done
  printf '#!%s\ncase " %s " in *" ${!#} "*) exit 1;; esac\necho "install ok installed"\n' \
    "$BASH" "$1" >"$bin/dpkg-query"
  printf '#!%s\necho %s\n' "$BASH" "$([ "$2" = root ] && echo 0 || echo 1000)" >"$bin/id"
  [ "$3" = sudo ] && printf '#!%s\necho sudo >>"$DEPS_CALLS"; exec "$@"\n' "$BASH" >"$bin/sudo"
  [ "$4" = apt ] && printf '#!%s\necho "apt-get $*" >>"$DEPS_CALLS"\n' "$BASH" >"$bin/apt-get"
  chmod +x "$bin"/*
  : >"$work/deps.calls"
  DEPS_CALLS="$work/deps.calls" PATH="$bin" "$BASH" "$src/tools/install-deps" >"$work/deps.out" 2>"$work/deps.err"
}
# name | missing | root | sudo | apt-get | status | what ran | its one line on standard error
while IFS='|' read -r name miss root sudo apt status ran said; do
  deps_run "$miss" "$root" "$sudo" "$apt"
  got=$?
  check "install-deps, $name: exit status" test "$got" = "$status"
  check "install-deps, $name: runs $ran" test "$(tr '\n' ' ' <"$work/deps.calls")" = "$ran"
  if [ -z "$said" ]; then
    check "install-deps, $name: says nothing wrong" test ! -s "$work/deps.err"
  else
    check "install-deps, $name: says $said" bash -c "test \"\$(wc -l <'$work/deps.err')\" = 1 &&
      grep -qF -- '$said' '$work/deps.err'"
  fi
done <<'CASES'
nothing missing|none|user|none|none|0||
as root|libgtest-dev|root|none|apt|0|apt-get update -qq apt-get install -y -qq libgtest-dev |
through sudo|libgtest-dev|user|sudo|apt|0|sudo apt-get update -qq sudo apt-get install -y -qq libgtest-dev |
neither root nor sudo|libgtest-dev|user|none|apt|1||missing libgtest-dev; installing them needs root or sudo
no apt-get|libgtest-dev|root|sudo|none|1||missing libgtest-dev; there is no apt-get here
CASES
finish

# What the shell tests share: check NAME COMMAND... counts a check that
# passes (the command succeeds) or fails (its name is printed); finish prints
# the counts and fails when any check failed. Sourced, not run.
passed=0
failed=0
check() {
  local name=$1
  shift
  if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAILED: $name"; fi
}
finish() {
  echo "$passed passed, $failed failed"
  test "$failed" = 0
}

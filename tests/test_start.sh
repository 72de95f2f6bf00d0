# How a shell test begins: unset variables are errors, $here is the folder
# of the tests, $work a scratch folder of the test's own that goes at the
# exit, and check and finish come from checks.sh. Sourced first, not run:
#   . "$(dirname "$0")/test_start.sh"
set -u
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=checks.sh
. "$here/checks.sh"

#!/usr/bin/env bash
# Command-line tools around eco: batch overrides, eco-plot, and a parameter
# sweep run through GNU parallel. Usage: tools_test.sh BUILD_DIR
# shellcheck source=test_start.sh
. "$(dirname "$0")/test_start.sh"
build=$(cd "$1" && pwd)
eco="$build/eco"
plot="$build/eco-plot"
cd "$work" || exit 1
# Overrides: bad names and values stop before anything runs (exit 2, no files).
for bad in "Foo=1" "EndTime=abc" "EndTime=-1" "RelError=2" "NumDD=101" "EchoInput=maybe" \
           "UserName=abcdefghijklmnopq" "SecondaryPriority=XYZ" "EndTime"; do
  mkdir -p "o_$bad" && (cd "o_$bad" && "$eco" --batch --set "$bad" >out.txt 2>err.txt; echo $? >rc)
  check "override $bad refused" test "$(cat "o_$bad/rc")" = 2
  check "override $bad leaves no files" test ! -e "o_$bad/ECO.RPT" -a ! -e "o_$bad/ECO.DAT"
  check "override $bad says why" test -s "o_$bad/err.txt"
done
mkdir ov && (cd ov && "$eco" --batch --set EndTime=1 --set UserName=Ada --set SecondaryPriority=LEF >/dev/null)
check "override EndTime reaches the run" grep -q "ENDING TIME OF SIMULATION:              1.000000" ov/ECO.RPT
check "override UserName reaches the run" grep -q "BY: Ada" ov/ECO.RPT
check "override priority reaches the run" grep -q "SECONDARY CALENDAR PRIORITY:         LEF " ov/ECO.RPT
check "override without --batch refused" bash -c "! '$eco' --set EndTime=1 >/dev/null 2>&1"
check "--fields lists EndTime with the model's value" bash -c "'$eco' --fields | grep -Eq '^EndTime +2 '"

# eco-plot: one run, two runs, a damaged file, no gnuplot.
mkdir p1 && (cd p1 && "$eco" --batch >/dev/null && "$plot" ECO.DAT -o eco.svg >/dev/null)
check "plot of the ECO data file" grep -q "<svg" p1/eco.svg
check "plot legend names the columns" grep -q "Solar Energy" p1/eco.svg
mkdir p2 && (cd p2 && "$eco" --batch --set NumberOfRuns=2 >/dev/null && "$plot" ECO.DAT >/dev/null)
check "plot of two runs names both in its legend" bash -c "grep -q '<text>run 1</text>' p2/ECO.svg && grep -q '<text>run 2</text>' p2/ECO.svg"
mkdir p3 && cp p1/ECO.DAT p3/BAD.DAT && sed -i '20s/  [0-9.]*\r$/\r/' p3/BAD.DAT
(cd p3 && "$plot" BAD.DAT >out.txt 2>err.txt; echo $? >rc)
check "damaged data file refused" test "$(cat p3/rc)" = 1
check "damaged data file says where" grep -q "BAD.DAT:20: a line of 6 values where the header has 7 columns" p3/err.txt
check "no plot from a damaged file" test ! -e p3/BAD.svg
(cd p1 && PATH=/nonexistent "$plot" ECO.DAT -o x.svg >out.txt 2>err.txt; echo $? >rc)
check "missing gnuplot is named" bash -c "test \"\$(cat p1/rc)\" = 1 && grep -q 'cannot run gnuplot' p1/err.txt"

# A sweep of four points through GNU parallel, each with its own files.
mkdir sweep && (cd sweep && parallel --will-cite "'$eco' --batch --set EndTime={} --report run{#}.rpt --data run{#}.dat >/dev/null" ::: 0.5 1 1.5 2)
for k in 1 2 3 4; do
  check "sweep point $k data file" grep -q '^;\$DATA' "sweep/run$k.dat"
done
check "sweep point 1 ends after 0.5" bash -c "grep -q 'TNEXT            TIME     REAL       5.00E-01' sweep/run1.dat"
check "sweep point 4 ends after 2" bash -c "tail -1 sweep/run4.dat | grep -q '^       2.025000'"

# tools/local-cluster without daemons: its usage, folders it refuses, and
# status and stop when nothing runs in a scratch folder (nothing is started).
lc="$here/../tools/local-cluster"
mkdir lc
# args | VELK_CLUSTER_DIR | exit status | stream | text on it
while IFS='|' read -r args dir want stream text; do
  read -r -a words <<<"$args"
  (cd lc && VELK_CLUSTER_DIR=$dir "$lc" "${words[@]}" >out.txt 2>err.txt; echo $? >rc)
  check "local-cluster '$args' in '$dir': exit $want" test "$(cat lc/rc)" = "$want"
  check "local-cluster '$args' in '$dir': $text" grep -qF -- "$text" "lc/$stream"
  other=out.txt
  [ "$stream" = out.txt ] && other=err.txt
  check "local-cluster '$args' in '$dir': nothing on the other stream" test ! -s "lc/$other"
done <<EOF2
|$work/lc/c|2|err.txt|Usage: tools/local-cluster start
bogus|$work/lc/c|2|err.txt|Usage: tools/local-cluster start
start now|$work/lc/c|2|err.txt|Usage: tools/local-cluster start
--help|$work/lc/c|0|out.txt|The folder is \$VELK_CLUSTER_DIR, /tmp/velk-local-cluster when that is not
status|$work/lc/c|3|out.txt|local-cluster: not running in $work/lc/c
stop|$work/lc/c|0|out.txt|local-cluster: not running in $work/lc/c
status|relative/c|2|err.txt|VELK_CLUSTER_DIR must be an absolute path
status|$work/lc/a b|2|err.txt|VELK_CLUSTER_DIR must be an absolute path
stop|$work/lc/../c|2|err.txt|VELK_CLUSTER_DIR must be an absolute path
stop|$work/lc/\$(touch made)|2|err.txt|VELK_CLUSTER_DIR must be an absolute path
EOF2
check "local-cluster runs nothing from its folder's name" test ! -e lc/made -a ! -e made
check "local-cluster status and stop leave no folder" test ! -e lc/c

finish

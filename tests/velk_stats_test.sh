#!/usr/bin/env bash
# velk-stats on results files written here: the table and the CSV output (read
# back with Python's csv module when python3 is there), the level, groups of
# one replication, repeated replications, the pooling of seeds and of a set
# extended with --run, equal values exactly, files with the batch-mean
# columns, paired comparisons, mixed programs, damaged and unreadable files
# and usage errors, with their messages and exit statuses.
# Usage: velk_stats_test.sh BUILD_DIR
# shellcheck source=test_start.sh
. "$(dirname "$0")/test_start.sh"
export LC_ALL=C
stats="$(cd "$1" && pwd)/velk-stats"
cd "$work" || exit 1

# run ARGS...: velk-stats with its output in out, its messages in err, its status in rc.
run() {
  "$stats" "$@" >out 2>err
  echo $? >rc
}
rc_is() { test "$(cat rc)" = "$1"; }
out_is() { test "$(cat out)" = "$1"; }
err_is() { test "$(cat err)" = "$1"; }

header='program,run,seed,kind,name,count,mean,sd,min,max,time'
# Five replications in one file: a tally (means 2 4 10 4 5: mean 5, sd 3), a
# time-average with a name that needs quoting, and a recorded column.
{
  echo "$header"
  r=1
  for m in 2 4 10 4 5; do
    echo "eco,$r,$((100 + r)),tally,Wait,12,$m,1.5,0,20,"
    echo "eco,$r,$((100 + r)),time-average,\"Queue, \"\"main\"\"\",,$((m * 2)).5,,0,9,40"
    echo "eco,$r,$((100 + r)),recorded,Plants,,0.25,,0.25,0.25,"
    r=$((r + 1))
  done
} >five.csv

run five.csv
check "five runs: status 0" rc_is 0
check "five runs: no message" err_is ""
check "five runs: the table" out_is "$(cat <<'EOF'
program  kind          name           runs  mean  sd  half_width   min   max
eco      tally         Wait              5     5   3     3.72499     2    10
eco      time-average  Queue, "main"     5  10.5   6     7.44998   4.5  20.5
eco      recorded      Plants            5  0.25   0           0  0.25  0.25
EOF
)"

# A file saved by an editor or a spreadsheet program: a UTF-8 byte-order mark
# before the header, blank lines after the last row (LF or CR LF): the same
# table.
run five.csv
cp out five.table
for ends in '\n' '\r\n\r\n' '\n\r\n'; do
  { printf '\357\273\277'; cat five.csv; printf "$ends"; } >saved.csv
  run saved.csv
  check "byte-order mark and blank lines ($ends): status 0, no message" bash -c "test \"\$(cat rc)\" = 0 && test ! -s err"
  check "byte-order mark and blank lines ($ends): the same table" cmp -s out five.table
done

run --level 0.9 five.csv
check "level 0.9: t(0.95, 4) * 3 / sqrt(5)" grep -q '^eco      tally         Wait              5     5   3     2.86017 ' out

# The CSV output: the figures in their shortest exact form; the half-widths,
# t quantiles times sd / sqrt(n), are compared by value where Python reads
# them back.
run --csv five.csv
check "csv: status 0" rc_is 0
check "csv: the rows" test "$(sed 's/,[^,]*\(,[^,]*,[^,]*\)$/,H\1/' out)" = "$(cat <<'EOF'
program,kind,name,runs,mean,sd,H,min,max
eco,tally,Wait,5,5,3,H,2,10
eco,time-average,"Queue, ""main""",5,10.5,6,H,4.5,20.5
eco,recorded,Plants,5,0.25,0,H,0.25,0.25
EOF
)"
if command -v python3 >/dev/null; then
  check "csv: read back by Python's csv module" python3 - out <<'EOF'
import csv, sys
with open(sys.argv[1], newline="") as f:
    rows = list(csv.DictReader(f))
assert [r["name"] for r in rows] == ["Wait", 'Queue, "main"', "Plants"], rows
t = 2.7764451051977987  # t(0.975, 4)
for row, sd in zip(rows, (3, 6, 0)):
    assert abs(float(row["half_width"]) - t * sd / 5 ** 0.5) <= 1e-13 * sd, row
assert float(rows[1]["mean"]) == 10.5 and rows[2]["half_width"] == "0"
EOF
fi

# A sweep from a job array: one file per task, each with its own set fields;
# the groups follow the values as numbers (4 before 10), not set first.
for t in 1 2; do
  for e in 10 4; do
    { echo 'program,run,seed,EndTime,kind,name,count,mean,sd,min,max,time'
      echo "eco,$t,$t,$e,tally,Wait,3,$((e + t)),,,,"; } >"sweep-$e-$t.csv"
  done
done
{ echo "$header"; echo "eco,1,1,tally,Wait,3,1,,,,"; echo "eco,2,2,tally,Wait,3,2,,,,"; } >plain.csv
run sweep-10-1.csv sweep-10-2.csv sweep-4-1.csv sweep-4-2.csv plain.csv
check "sweep: status 0" rc_is 0
check "sweep: grouped by the set values" out_is "$(cat <<'EOF'
program  EndTime  kind   name  runs  mean        sd  half_width  min  max
eco               tally  Wait     2   1.5  0.707107      6.3531    1    2
eco      4        tally  Wait     2   5.5  0.707107      6.3531    5    6
eco      10       tally  Wait     2  11.5  0.707107      6.3531   11   12
EOF
)"
run --csv sweep-4-1.csv plain.csv
check "sweep: a field not set is an empty cell" grep -qx 'eco,,tally,Wait,2,1.5,0.7071067811865476,[0-9.]*,1,2' out

# One replication: shown without sd and half-width, with a warning.
{ echo "$header"; echo "eco,1,7,tally,Wait,3,2.5,,,,"; } >one.csv
run one.csv
check "one replication: status 1" rc_is 1
check "one replication: the warning" err_is 'velk-stats: eco tally "Wait": one replication; no confidence interval'
check "one replication: the table" out_is "$(printf '%s\n' \
  'program  kind   name  runs  mean  sd  half_width  min  max' \
  'eco      tally  Wait     1   2.5                  2.5  2.5')"

# The same file twice: every replication (seed and run) appears twice in its
# group and counts once; one warning for each group, with the count.
run five.csv ./five.csv
check "duplicate runs: status 1" rc_is 1
check "duplicate runs: one line per group" test "$(wc -l <err)" = 3
check "duplicate runs: the group, the count and the first repeat named" grep -qxF \
  'velk-stats: eco tally "Wait": 5 rows repeat a seed and run of the group, left out (the first seed 101 run 1 at ./five.csv:2, first at five.csv:2)' err
check "duplicate runs: the figures of one copy" grep -q '^eco      tally         Wait              5     5   3     3.72499 ' out

# The files of two seeds, each with runs 1 to 3, pool without a warning:
# means 1 to 6, mean 3.5, sd sqrt(3.5). A set extended later (run 4 of
# NumberOfRuns=4, made alone with --run 4) pools with them, since
# NumberOfRuns says how many runs, not what they are; it is no column of
# the output.
for seed in 1 2; do
  { echo 'program,run,seed,NumberOfRuns,kind,name,count,mean,sd,min,max,time'
    for r in 1 2 3; do echo "eco,$r,$seed,3,tally,Wait,3,$((3 * seed + r - 3)),,,,"; done; } >"seed$seed.csv"
done
run --csv seed1.csv seed2.csv
check "two seeds: status 0" rc_is 0
check "two seeds: no message" err_is ""
check "two seeds: pooled" test "$(sed -n 2p out | cut -d, -f1-5,8,9)" = "eco,tally,Wait,6,3.5,1,6"
check "two seeds: sd sqrt(3.5)" awk -F, 'NR == 2 { d = $6 - sqrt(3.5); exit !(d < 1e-15 && d > -1e-15) }' out
{ echo 'program,run,seed,NumberOfRuns,kind,name,count,mean,sd,min,max,time'; echo "eco,4,1,4,tally,Wait,3,7,,,,"; } >more.csv
run more.csv seed2.csv seed1.csv
check "extended set: status 0" rc_is 0
check "extended set: no message" err_is ""
check "extended set: one group of 7 runs" test "$(sed -n '2p' out | awk '{print $4, $5, $6}')" = "7 4 2.16025"

# Equal values give their value and sd 0 exactly: three rows of 0.1 (whose
# sum is not 0.3) and 10,000 of 3.52.
{ echo "$header"; for r in 1 2 3; do echo "eco,$r,1,tally,Wait,3,0.1,,,,"; done; } >tenths.csv
{ echo "$header"; for r in $(seq 10000); do echo "eco,$r,1,tally,Wait,3,3.52,,,,"; done; } >many.csv
for f in tenths:3:0.1 many:10000:3.52; do
  IFS=: read -r name n v <<<"$f"
  run --csv "$name.csv"
  check "equal values ($name): exact" out_is "$(printf '%s\n' 'program,kind,name,runs,mean,sd,half_width,min,max' "eco,tally,Wait,$n,$v,0,0,$v,$v")"
done

# Files with the batch-mean columns at the end pool with files without.
{ echo "$header,bm_half_width,bm_batches,bm_lag1"
  echo "eco,1,1,tally,Wait,3,1,,,,,0.25,12,0.125"; echo "eco,2,1,recorded,Plants,,2,,2,2,,,,"; } >bm.csv
{ echo "$header"; echo "eco,1,2,tally,Wait,3,3,,,,"; echo "eco,2,2,recorded,Plants,,2,,2,2,"; } >nobm.csv
run bm.csv nobm.csv
check "batch-mean columns: status 0" rc_is 0
check "batch-mean columns: read" out_is "$(cat <<'EOF'
program  kind      name    runs  mean       sd  half_width  min  max
eco      tally     Wait       2     2  1.41421     12.7062    1    3
eco      recorded  Plants     2     2        0           0    2    2
EOF
)"

# Paired comparisons: Service=1 against Service=0, replication by
# replication (seed and run). The waits differ by 1 to 5 in the five pairs:
# mean 3, sd sqrt(2.5), half-width t(0.975, 4) sqrt(2.5) / sqrt(5); the
# queue is the same in every pair. Run 1 of seed 3 has no partner.
for service in 0 1; do
  { echo 'program,run,seed,Service,NumberOfRuns,kind,name,count,mean,sd,min,max,time'
    d=0
    for seed in 1 2; do
      for r in 1 2 3; do
        [ "$seed$r" = 23 ] && continue
        d=$((d + 1))
        echo "bank,$r,$seed,$service,3,tally,Wait,9,$((10 * seed + r + service * d)),,,,"
        echo "bank,$r,$seed,$service,3,time-average,Queue,,0.$seed$r,,,,100"
      done
    done
    [ "$service" = 1 ] && echo "bank,1,3,1,3,tally,Wait,9,4,,,,"; } >"service$service.csv"
done
run --compare Service service1.csv service0.csv
check "compare: status 1 (a run without its partner)" rc_is 1
check "compare: the run without its partner named" err_is \
  'velk-stats: bank tally "Wait" (Service=1 against 0): 1 replication without its partner is left out (seed 3 run 1 of Service=1)'
check "compare: the table" out_is "$(cat <<'EOF'
program  Service  kind          name   pairs  mean_difference       sd  half_width
bank     1        tally         Wait       5                3  1.58114     1.96324
bank     1        time-average  Queue      5                0        0           0
EOF
)"
run --csv --level 0.9 --compare=Service --baseline=1 service0.csv service1.csv
check "compare csv: status 1" rc_is 1
check "compare csv: against the baseline named" test "$(cut -d, -f1-7 out)" = "$(printf '%s\n' \
  'program,Service,kind,name,pairs,mean_difference,sd' 'bank,0,tally,Wait,5,-3,1.5811388300841898' \
  'bank,0,time-average,Queue,5,0,0')"
if command -v python3 >/dev/null; then
  check "compare csv: the half-width t(0.95, 4) sqrt(2.5) / sqrt(5)" python3 - out <<'EOF'
import csv, sys
with open(sys.argv[1], newline="") as f:
    rows = list(csv.DictReader(f))
assert abs(float(rows[0]["half_width"]) - 2.131846786326649 * 0.5 ** 0.5) <= 1e-14, rows
EOF
fi
# Refusals: one line each, exit status 2, nothing written.
while IFS='|' read -r args line; do
  # shellcheck disable=SC2086
  run $args service0.csv service1.csv
  check "compare refused ($args): status 2" rc_is 2
  check "compare refused ($args): one line" err_is "velk-stats: $line"
  check "compare refused ($args): no output" out_is ""
done <<'EOF'
--compare Nope|--compare: no file has a set-field column "Nope" (the files have "Service")
--compare NumberOfRuns|--compare: "NumberOfRuns" says how many runs there are or which run one is, not what a run is: it is not compared
--compare Service --baseline 7|--baseline: no row has Service=7 (its values: "0", "1")
--baseline 0|--baseline goes with --compare FIELD
--compare --csv|--compare needs the name of a set field (--compare FIELD)
EOF
run service0.csv --compare
check "--compare without FIELD: status 2" rc_is 2
check "--compare without FIELD: one line" err_is "velk-stats: --compare needs the name of a set field (--compare FIELD)"

# Mixed programs are kept apart, by name.
{ echo "$header"; echo "bank_queue,1,1,tally,Wait,3,1,,,,"; echo "bank_queue,2,2,tally,Wait,3,3,,,,"; } >bank.csv
run plain.csv bank.csv
check "mixed programs: status 0" rc_is 0
check "mixed programs: a group each" out_is "$(cat <<'EOF'
program     kind   name  runs  mean        sd  half_width  min  max
bank_queue  tally  Wait     2     2   1.41421     12.7062    1    3
eco         tally  Wait     2   1.5  0.707107      6.3531    1    2
EOF
)"

# Damaged and unreadable files: each named with why, and no output at all.
{ echo "$header"; echo "eco,1,7,tally,Wait,3,2.5,,,,"; echo "eco,2,7,tally,Wait,3,2.5,,"; } >short.csv
{ echo "$header"; echo 'eco,1,7,tally,"Wait,3,2.5,,,,'; } >open.csv
printf '%s\n' 'program,run,seed,kind,name,count,sd,min,max,time' >nomean.csv
mkdir folder
run five.csv short.csv open.csv nomean.csv missing.csv folder $'esc\033[2J.csv'
check "damaged: status 2" rc_is 2
check "damaged: no output" out_is ""
check "damaged: one line for each file" err_is "$(cat <<'EOF'
velk-stats: short.csv:3: 9 fields where the header has 11
velk-stats: open.csv:2: a quoted field that is never closed
velk-stats: nomean.csv:1: the header has no column "mean"
velk-stats: cannot read missing.csv: No such file or directory
velk-stats: cannot read folder: Is a directory
velk-stats: cannot read esc\x1B[2J.csv: No such file or directory
EOF
)"

# Usage errors.
for args in "" "--level" "--level 0 five.csv" "--level=1 five.csv" "--level 0.9x five.csv" "--sum five.csv"; do
  # shellcheck disable=SC2086
  run $args
  check "usage '$args': status 2" rc_is 2
  check "usage '$args': the usage line" grep -qxF 'Usage: velk-stats [--level P] [--csv] [--compare FIELD [--baseline VALUE]] FILE...' err
  check "usage '$args': the line of --plot" grep -qxF '       velk-stats --plot FIELD -o FILE.svg|FILE.png [--name NAME]... [--reference FILE.csv]... [--level P] FILE...' err
  check "usage '$args': no output" out_is ""
done
run --level 0 five.csv
check "bad level: why" grep -qxF 'velk-stats: --level takes a number between 0 and 1 (both excluded), not "0"' err
run --sum five.csv
check "unknown option: named" grep -qxF 'velk-stats: unknown option "--sum"' err
cp five.csv ./-five.csv
run --level=0.95 -- -five.csv
check "a file after --: read" rc_is 0

finish

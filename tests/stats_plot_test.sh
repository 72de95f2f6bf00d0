#!/usr/bin/env bash
# velk-stats --plot on results files and velk-stats' own CSV output written
# here: the data and the commands gnuplot receives (a stand-in gnuplot keeps
# the script and hands it on), the same picture from either kind of file,
# reference lines, hostile names and titles, and the refusals with their
# messages and exit statuses.
# Usage: stats_plot_test.sh BUILD_DIR
# shellcheck source=test_start.sh
. "$(dirname "$0")/test_start.sh"
export LC_ALL=C
stats="$(cd "$1" && pwd)/velk-stats"
cd "$work" || exit 1

gnuplot=$(command -v gnuplot)
mkdir fakebin
# fake BODY: a gnuplot that runs BODY as a shell script.
fake() { printf '#!/bin/sh\n%s\n' "$1" >fakebin/gnuplot && chmod +x fakebin/gnuplot; }
fake "tee \"\$SCRIPT\" | '$gnuplot'"
# plot ARGS...: velk-stats through the stand-in gnuplot; the script in
# script, the output in out, the messages in err, the status in rc.
plot() {
  rm -f script
  SCRIPT=script PATH="$work/fakebin:$PATH" "$stats" "$@" >out 2>err
  echo $? >rc
}
rc_is() { test "$(cat rc)" = "$1"; }
# block NAME: the rows of the datablock NAME of the script.
block() { awk -v b="$1 << EOD" '$0 == b { on = 1; next } on && /^EOD/ { on = 0 } on' script; }
# plots: each panel's plot command with its styles left out.
plots() { grep '^plot \$' script | sed -e 's/ with [^,]*//g'; }
# keys: the legend's entries, as the script writes them.
keys() { grep -o 'keyentry with [^,]* title "[^"]*"' script | sed 's/.* title //'; }
# same A B: the two lists of numbers are equal to 1e-12 (relative).
same() {
  paste -d ' ' <(echo "$1") <(echo "$2") | awk '{ n = NF / 2; if (2 * n != NF) bad = 1
    for (k = 1; k <= n; ++k) { a = $k; b = $(k + n); d = a - b; m = (a < 0 ? -a : a) + 1
      if (d > 1e-12 * m || d < -1e-12 * m) bad = 1 } } END { exit bad }'
}
# xml TEXT: TEXT as it stands in an SVG file.
xml() { sed -e 's/&/\&amp;/g' -e 's/</\&lt;/g' -e 's/>/\&gt;/g' <<<"$1"; }

header='program,run,seed,Servers,Rate,kind,name,count,mean,sd,min,max,time'
# sweep SERVERS RATE: a results file of three runs of program q: a tally
# "Wait" with run means around Servers * Rate, and a time-average "Busy".
sweep() {
  { echo "$header"
    for r in 1 2 3; do
      echo "q,$r,7,$1,$2,tally,Wait,10,$(awk -v s="$1" -v x="$2" -v r="$r" 'BEGIN { print s * x + r * r / 4 }'),1,0,9,"
      echo "q,$r,7,$1,$2,time-average,Busy,,$(awk -v x="$2" -v r="$r" 'BEGIN { print x / 20 + r / 100 }'),,0,1,50"
    done; } >"run-$1-$2.csv"
}
# The rates are written out of order, and 10 sorts after 4 as a number.
for s in 1 2; do for x in 10 4 2.5; do sweep "$s" "$x"; done; done
runs=(run-1-10.csv run-1-4.csv run-1-2.5.csv run-2-10.csv run-2-4.csv run-2-2.5.csv)

# A panel per statistic, a line per scenario (the other field, Servers), the
# rates on the x axis in order, each point the mean with velk-stats' own
# interval at the level, and the level in the legend.
for level in 0.95 0.9; do
  plot --plot Rate -o sweep.svg --level "$level" "${runs[@]}"
  check "sweep at $level: drawn" bash -c "test \"\$(cat rc)\" = 0 && grep -q '</svg>' sweep.svg"
  check "sweep at $level: the picture named on standard output" test "$(cat out)" = sweep.svg
  check "sweep at $level: a panel per statistic" test "$(grep '^set title "' script)" = "$(printf '%s\n' 'set title "Wait"' 'set title "Busy"')"
  check "sweep at $level: a line per scenario in each" test "$(plots)" = "$(printf '%s\n' \
    'plot $p1s1 using 1:2:3:4, $p1s2 using 1:2:3:4' 'plot $p2s1 using 1:2:3:4, $p2s2 using 1:2:3:4')"
  check "sweep at $level: the legend names the scenarios" test "$(keys | head -n 2)" = "$(printf '"%s"\n' Servers=1 Servers=2)"
  check "sweep at $level: the legend gives the level" grep -qF \
    "<text>bars: the $(awk -v l="$level" 'BEGIN { printf "%g", l * 100 }')% interval of the mean of 3 runs</text>" sweep.svg
  check "sweep at $level: the title holds what stays the same, the axis the field" \
    bash -c "grep -qx 'set multiplot title \"q\" font \",14\"' script && grep -qx 'set xlabel \"Rate\"' script"
  "$stats" --csv --level "$level" "${runs[@]}" >table.csv
  for cell in 'p1s1 Wait 1' 'p1s2 Wait 2' 'p2s1 Busy 1' 'p2s2 Busy 2'; do
    read -r b name servers <<<"$cell"
    expected=$(awk -F, -v n="$name" -v s="$servers" 'NR > 1 && $5 == n && $1 == "q" && $2 == s {
      printf "%s %.17g %.17g %.17g\n", $3, $7, $7 - $9, $7 + $9 }' table.csv | sort -g)
    check "sweep at $level: $name of Servers=$servers: x, the mean, mean -+ velk-stats' half-width, by x" \
      same "$(block "\$$b")" "$expected"
    check "sweep at $level: $name of Servers=$servers: three points" test "$(block "\$$b" | cut -d' ' -f1 | tr '\n' ' ')" = "2.5 4 10 "
  done
done

# velk-stats' CSV output draws the same picture as the results files it
# sums up (told apart by its header), given at the same level.
"$stats" --csv "${runs[@]}" >summary.csv
plot --plot Rate -o summary.svg summary.csv
check "from velk-stats' output: drawn" rc_is 0
plot --plot Rate -o again.svg "${runs[@]}"
grep -v '^set output ' script >results.script
plot --plot Rate -o again.svg summary.csv
check "from velk-stats' output: the same script as from the results files" \
  cmp -s results.script <(grep -v '^set output ' script)
# The same again once an editor has saved it: a byte-order mark, a blank
# line at the end; and so for the results files.
{ printf '\357\273\277'; cat summary.csv; printf '\r\n'; } >saved.csv
plot --plot Rate -o again.svg saved.csv
check "from velk-stats' output saved by an editor: the same script" \
  bash -c "test \"\$(cat rc)\" = 0 && cmp -s results.script <(grep -v '^set output ' script)"
saved=()
for f in "${runs[@]}"; do { printf '\357\273\277'; cat "$f"; echo; } >"saved-$f"; saved+=("saved-$f"); done
plot --plot Rate -o again.svg "${saved[@]}"
check "from results files saved by an editor: the same script" \
  bash -c "test \"\$(cat rc)\" = 0 && cmp -s results.script <(grep -v '^set output ' script)"

# --name picks the statistics: one panel, its scenarios; a PNG by its name.
plot --plot Rate --name Busy -o busy.png "${runs[@]}"
check "one statistic: drawn" rc_is 0
check "one statistic: one panel" test "$(plots)" = 'plot $p1s1 using 1:2:3:4, $p1s2 using 1:2:3:4'
check "one statistic: a PNG" bash -c "grep -q '^set terminal pngcairo ' script && head -c 4 busy.png | grep -q PNG"

# One scenario: no legend of scenarios, the line's entry says it all; a
# group of one replication is drawn as its mean alone, with the warning.
{ echo "$header"; echo "q,1,7,1,3,tally,Wait,10,5,1,0,9,"; } >single.csv
plot --plot Rate -o one.svg run-1-10.csv run-1-4.csv single.csv
check "one scenario, one replication: drawn with a warning" rc_is 1
check "one scenario, one replication: the warning as velk-stats gives it" \
  grep -qx 'velk-stats: q tally "Wait" (Rate=3, Servers=1): one replication; no confidence interval' err
check "one scenario: the line's entry alone" test "$(keys)" = '"mean of the runs and its 95\045 interval"'
check "one replication: a point without a bar" grep -qx '3 5 5 5' <(block '$p1s1')

# Reference lines: x,y points beside the means, named by the header's
# second cell, or by the file's name; drawn in the one panel asked for.
printf '%s\n' 'x,"formula: y = 2 x"' 0,0 5,10 10,20 >formula.csv
printf '%s\n' 1,1 2,4 >squares.csv
plot --plot Rate --name Wait --reference formula.csv --reference squares.csv -o ref.svg "${runs[@]}"
check "references: drawn" rc_is 0
check "references: their points" test "$(block '$ref1' | tr '\n' ' ')$(block '$ref2' | tr '\n' ' ')" = "0 0 5 10 10 20 1 1 2 4 "
check "references: under the means" test "$(plots)" = \
  'plot $ref1 using 1:2, $ref2 using 1:2, $p1s1 using 1:2:3:4, $p1s2 using 1:2:3:4'
check "references: named in the legend" test "$(keys | tail -n 2)" = "$(printf '"%s"\n' 'formula: y = 2 x' squares)"

# Hostile texts: a program, statistic, field and value, a reference's name
# and the picture's own name reach gnuplot as escaped strings only, and the
# picture shows them as they are.
evil='"; system("touch pwned"); "'
csvevil='"""; system(""touch pwned""); """'
mkdir hostile
for k in 1 2; do
  { echo 'program,run,seed,$(touch pwned),@pwned,kind,name,count,mean,sd,min,max,time'
    for r in 1 2; do echo "\`touch pwned\`,$r,1,$k,\`touch pwned\`\\,tally,$csvevil,3,$((k + r)),1,0,9,"; done
  } >"hostile/h$k.csv"
done
printf '%s\n' "x,$csvevil" 1,2 2,3 >hostile/ref.csv
for name in '`touch pwned`.svg' '$(touch pwned).svg' "a'b\"c.svg" '@pwned.svg' '|touch pwned.svg'; do
  (cd hostile && SCRIPT=../script PATH="$work/fakebin:$PATH" "$stats" --plot '$(touch pwned)' --reference ref.csv \
    -o "$name" h1.csv h2.csv >../out 2>../err; echo $? >../rc)
  check "hostile texts, picture $name: drawn" bash -c "test \"\$(cat rc)\" = 0 && grep -q '</svg>' \"hostile/\$1\"" _ "$name"
  check "hostile texts, picture $name: no command run" test -z "$(find "$work" -name pwned)"
  check "hostile texts, picture $name: only the picture is added" \
    test "$(ls -A hostile | grep -v '^h[12].csv$\|^ref.csv$')" = "$name"
  check "hostile texts, picture $name: no quote of theirs in the script" bash -c "! grep -qF 'touch pwned\"' script"
  rm -f "hostile/$name"
done
(cd hostile && "$stats" --plot '$(touch pwned)' --reference ref.csv -o p.svg h1.csv h2.csv >/dev/null 2>&1)
for text in "$evil" '`touch pwned`: @pwned=`touch pwned`\' '$(touch pwned)'; do
  check "hostile texts: $text drawn as it is" grep -qF "<text>$(xml "$text")</text>" hostile/p.svg
done
check "hostile texts: no command run" test -z "$(find "$work" -name pwned)"
rm -f hostile/p.svg

# Refusals: one line (a usage error adds the usage), exit status 2, nothing
# drawn and nothing on standard output. Each line: why, the arguments (|
# between them), and the message's start.
cp run-1-4.csv copy.svg
{ echo "$header"; echo "q,1,7,1,fast,tally,Wait,10,5,1,0,9,"; } >word.csv
{ echo 'program,run,seed,Servers,kind,name,count,mean,sd,min,max,time'; echo "q,1,7,1,tally,Wait,10,5,1,0,9,"; } >unset.csv
printf '%s\n' 1,2 '1,x' >badref.csv
printf '%s\n' 1,2,3 >wideref.csv
printf '%s\n' 1,inf >infref.csv
: >emptyref.csv
cat summary.csv summary.csv | awk 'NR == 1 || !/^program/' >twice.csv
while IFS=';' read -r what args message; do
  IFS='|' read -ra argv <<<"$args"
  before=$(ls -A | LC_ALL=C sort)
  plot "${argv[@]}"
  check "refused ($what): status 2" rc_is 2
  check "refused ($what): why" bash -c "head -n 1 err | grep -qF -- \"\$1\"" _ "velk-stats: $message"
  check "refused ($what): one line, or the usage after it" \
    bash -c 'test "$(wc -l <err)" = 1 || { test "$(wc -l <err)" = 2 && grep -q "^Usage: velk-stats --plot" err; }'
  check "refused ($what): nothing drawn" test "$(ls -A | grep -v '^script$' | LC_ALL=C sort)" = "$(grep -v '^script$' <<<"$before")"
  check "refused ($what): nothing on standard output" test ! -s out
done <<'END'
field not a column;--plot|Speed|-o|p.svg|run-1-4.csv;--plot: "Speed" is no set field of the files (theirs: Servers, Rate)
field not numeric;--plot|Rate|-o|p.svg|run-1-4.csv|word.csv;--plot: "Rate" has the value "fast" (q tally "Wait"), not a number
field not set;--plot|Rate|-o|p.svg|run-1-4.csv|unset.csv;--plot: "Rate" is not set for q tally "Wait"
no -o;--plot|Rate|run-1-4.csv;--plot needs the picture's name
unknown extension;--plot|Rate|-o|p.pdf|run-1-4.csv;the picture "p.pdf" must be a .svg or a .png file
no extension;--plot|Rate|-o|svg|run-1-4.csv;the picture "svg" must be a .svg or a .png file
with --csv;--plot|Rate|--csv|-o|p.svg|run-1-4.csv;--csv and --plot do not go together
with --compare;--plot|Rate|--compare|Servers|-o|p.svg|run-1-4.csv;--plot and --compare do not go together
-o alone;-o|p.svg|run-1-4.csv;-o, --name and --reference go with --plot
--plot twice;--plot|Rate|--plot|Servers|-o|p.svg|run-1-4.csv;--plot is given twice
--plot without a value;run-1-4.csv|--plot;--plot needs a value
unknown statistic;--plot|Rate|--name|Queue|-o|p.svg|run-1-4.csv;--name: no statistic named "Queue" in the files
reference with two statistics;--plot|Rate|--reference|squares.csv|-o|p.svg|run-1-4.csv;--reference draws into one panel, and these files have 2 statistics; pick one with --name
reference not a point;--plot|Rate|--name|Wait|--reference|badref.csv|-o|p.svg|run-1-4.csv;--reference badref.csv:2: "1,x" is not a point
reference of three columns;--plot|Rate|--name|Wait|--reference|wideref.csv|-o|p.svg|run-1-4.csv;--reference wideref.csv:1: "1,2,3" is not a point
reference not finite;--plot|Rate|--name|Wait|--reference|infref.csv|-o|p.svg|run-1-4.csv;--reference infref.csv:1: "1,inf" is not a point
reference empty;--plot|Rate|--name|Wait|--reference|emptyref.csv|-o|p.svg|run-1-4.csv;--reference emptyref.csv: no points
reference missing;--plot|Rate|--name|Wait|--reference|none.csv|-o|p.svg|run-1-4.csv;cannot read none.csv: No such file or directory
both kinds of file;--plot|Rate|-o|p.svg|run-1-4.csv|summary.csv;--plot draws results files or velk-stats' CSV output, not both together
a group twice;--plot|Rate|-o|p.svg|twice.csv;--plot: q tally "Wait" appears twice with the same set fields
picture onto a file read;--plot|Rate|-o|copy.svg|copy.svg;the picture "copy.svg" is one of the files read
damaged file;--plot|Rate|-o|p.svg|formula.csv;formula.csv:1: the header has no column "program"
output folder missing;--plot|Rate|-o|none/p.svg|run-1-4.csv;cannot write none/p.svg: No such file or directory
END

# gnuplot missing or failing: exit status 2, one line, nothing left behind.
mkdir nognuplot
(cd nognuplot && PATH=/nonexistent "$stats" --plot Rate -o p.svg ../run-1-4.csv >../out 2>../err; echo $? >../rc)
check "gnuplot missing: status 2" rc_is 2
check "gnuplot missing: one line" test "$(cat err)" = \
  "velk-stats: cannot run gnuplot (No such file or directory); install it, for example with: apt-get install gnuplot-nox"
check "gnuplot missing: nothing left" test -z "$(ls -A nognuplot)"
for body in 'cat >/dev/null; exit 1' 'exit 3' 'cat >/dev/null' 'kill -9 $$'; do
  fake "$body"
  (cd nognuplot && PATH="$work/fakebin:$PATH" "$stats" --plot Rate -o p.svg ../run-1-4.csv >../out 2>../err; echo $? >../rc)
  check "gnuplot that does '$body': status 2" rc_is 2
  check "gnuplot that does '$body': one line" test "$(cat err)" = "velk-stats: gnuplot failed to draw p.svg"
  check "gnuplot that does '$body': nothing left" test -z "$(ls -A nognuplot)"
done

# A picture cut short by a full disk (here a file size limit, whose failed
# writes gnuplot passes over as it does ENOSPC): status 2, one line, the
# older picture stays and no temporary file is left.
for ext in svg png; do
  echo old >"nognuplot/p.$ext"
  (cd nognuplot && trap '' XFSZ && ulimit -f 8 && "$stats" --plot Rate -o "p.$ext" "${runs[@]/#/../}" >../out 2>../err
    echo $? >../rc)
  check "$ext cut short: status 2" rc_is 2
  check "$ext cut short: one line" test "$(cat err)" = \
    "velk-stats: the picture gnuplot drew for p.$ext is cut short (is the disk full?); it is not written"
  check "$ext cut short: the older picture stays" test "$(cat "nognuplot/p.$ext")" = old
  check "$ext cut short: no temporary left" test "$(ls -A nognuplot)" = "p.$ext"
  rm "nognuplot/p.$ext"
done

finish

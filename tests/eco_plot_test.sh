#!/usr/bin/env bash
# eco-plot against hostile texts and names, outputs it must not write,
# damaged and empty files, failures of gnuplot and large files.
# Usage: eco_plot_test.sh BUILD_DIR
#
# An injection case passes when no marker file M appears anywhere under the
# case's folder and, where the name is legal, the plot is still made.
# shellcheck source=test_start.sh
. "$(dirname "$0")/test_start.sh"
export LC_ALL=C
build=$(cd "$1" && pwd)
eco="$build/eco"
plot="$build/eco-plot"
cd "$work" || exit 1
mkdir logs fakebin
n=0
# newcase: a fresh empty folder for the next case; its name in $case, its
# logs in $log.out, $log.err and $log.rc.
newcase() {
  n=$((n + 1))
  case="$work/c$n"
  log="$work/logs/c$n"
  mkdir "$case"
}
# plot_in DIR ARGS...: runs eco-plot in DIR with the logs of the case.
plot_in() {
  local dir=$1
  shift
  (cd "$dir" && "$plot" "$@" >"$log.out" 2>"$log.err"; echo $? >"$log.rc")
}
rc_is() { test "$(cat "$log.rc")" = "$1"; }
no_marker() { test -z "$(find "$case" -name M)"; }
is_svg() { grep -q "<svg" "$1" && grep -q "</svg>" "$1"; }
# only DIR NAME...: DIR holds exactly these names (so no temporary file).
only() {
  local dir=$1
  shift
  test "$(ls -A "$dir" | LC_ALL=C sort)" = "$(printf '%s\n' "$@" | LC_ALL=C sort)"
}
# xml TEXT: TEXT as it stands in an SVG file.
xml() { sed -e 's/&/\&amp;/g' -e 's/</\&lt;/g' -e 's/>/\&gt;/g' <<<"$1"; }

# A short run's data file to start from: one run, seven columns.
mkdir base && (cd base && "$eco" --batch --set EndTime=0.2 >/dev/null)
base="$work/base/ECO.DAT"
check "base data file made" grep -q '^;\$DATA' "$base"
# retitle OUT TITLE COLUMN2: the base file with the run's title and the second
# column's title replaced (the column title is padded to its 15 characters).
retitle() {
  T=$2 C=$3 awk '
    NR == 2 { printf "; TITLE: %s\r\n", ENVIRON["T"]; next }
    NR == 11 { printf "; C0002: %-15s%s\n", ENVIRON["C"], substr($0, 25); next }
    { print }' "$base" >"$1"
}

# Titles from the user name (at most 15 characters) reach the plot as they are.
for user in '`touch M`' '$(touch M)' "\`touch M\`'\"" "a'b\"c@d" '<touch M' '|touch M' 'x\' '@M @GPVAL_PWD'; do
  newcase
  (cd "$case" && "$eco" --batch --set EndTime=0.2 --set "UserName=$user" >/dev/null)
  plot_in "$case" ECO.DAT -o p.svg
  check "user name $user: plotted" bash -c "test \"\$(cat '$log.rc')\" = 0 && grep -q '<svg' '$case/p.svg'"
  check "user name $user: no command run" no_marker
  check "user name $user: title printed as it is" grep -qF "$(xml "$user / PROJECT/NO / ")" "$case/p.svg"
done

# Titles and column titles put into the file by hand: long, with quotes and
# markup, with a backslash at the end, and CP437 bytes that print as their IBM
# characters.
long=$(for k in $(seq 200); do printf '%s' '`touch M`$(touch M)'; done)
titles=('"; system("touch M"); print "' "$long" 'end\' '<touch M' $'caf\x82\xe9' '@M {x}^_&')
columns=('`touch M`' '$(touch M)' '"\"@M' '|touch M' $'\x82t\xe9' "a'b\"c\\")
shown_titles=('"; system("touch M"); print "' "$long" 'end\' '<touch M' $'caf\xc3\xa9\xce\x98' '@M {x}^_&')
shown_columns=('`touch M`' '$(touch M)' '"\"@M' '|touch M' $'\xc3\xa9t\xce\x98' "a'b\"c\\")
for k in "${!titles[@]}"; do
  newcase
  retitle "$case/T.DAT" "${titles[k]}" "${columns[k]}"
  plot_in "$case" T.DAT
  check "hand-made title $k: plotted" bash -c "test \"\$(cat '$log.rc')\" = 0 && grep -q '<svg' '$case/T.svg'"
  check "hand-made title $k: no command run" no_marker
  check "hand-made title $k: title printed as it is" grep -qF "$(xml "${shown_titles[k]}")" "$case/T.svg"
  check "hand-made title $k: column title printed as it is" grep -qF "$(xml "${shown_columns[k]}")" "$case/T.svg"
done

# Control characters in a title (the run's, with the user and project names
# in it, or a column's) are refused: CP437 would show them as graphic
# characters, but they are no text a picture should hold. One line on
# standard error says which title of which run, nothing is drawn.
# with_line OUT N FORMAT [ARG...]: the base file with line N replaced by what
# printf FORMAT ARG... prints (so a NUL can be written). A column title is
# padded to its 15 characters in FORMAT itself.
with_line() {
  local out=$1 at=$2
  shift 2
  # shellcheck disable=SC2059
  { head -n "$((at - 1))" "$base"; printf "$@"; tail -n "+$((at + 1))" "$base"; } >"$out"
}
rest11=$(sed -n 11p "$base" | cut -c25-)
for cause in 'ESC:\033:1B' 'CR:\r:0D' 'DEL:\177:7F' 'NUL:\000:00'; do
  IFS=: read -r what byte hex <<<"$cause"
  for where in run user column; do
    newcase
    case $where in
      run) with_line "$case/T.DAT" 2 "; TITLE: a${byte}b / PROJECT/NO / 01/02/26 / 1\r\n"
        said="T.DAT:2: the title of run 1" ;;
      user) with_line "$case/T.DAT" 2 "; TITLE: USER${byte} / PROJECT/NO / 01/02/26 / 1\r\n"
        said="T.DAT:2: the title of run 1" ;;
      column) with_line "$case/T.DAT" 11 "; C0002: Pla${byte}nts        %s\n" "$rest11"
        said="T.DAT:11: the title of column C0002 of run 1" ;;
    esac
    plot_in "$case" T.DAT
    check "$what in the $where title refused" rc_is 2
    check "$what in the $where title: one line says which" \
      test "$(cat "$log.err")" = "eco-plot: refused data file: $said holds a control character (byte 0x$hex)"
    check "$what in the $where title: nothing drawn" only "$case" T.DAT
    check "$what in the $where title: nothing on standard output" test ! -s "$log.out"
  done
done
# In a later run's column title: the line and the run are named.
newcase
with_line "$work/second" 16 "; C0007: Solar\033Energy   %s\n" "$(sed -n 16p "$base" | cut -c25-)"
cat "$base" "$work/second" >"$case/T.DAT"
plot_in "$case" T.DAT
check "control character in a later run's column title refused" rc_is 2
check "control character in a later run's column title: says where" \
  grep -qx "eco-plot: refused data file: T.DAT:$(($(wc -l <"$base") + 16)): the title of column C0007 of run 2 holds a control character (byte 0x1B)" "$log.err"

# Data file names: the plot is made in the current folder, under the same name.
for name in '`touch M`.dat' '$(touch M).dat' "a'b\"c.dat" '@M.dat' '<touch M.dat' '|touch M.dat' \
            'system("touch M").dat' ' <touch M.dat' '-.dat'; do
  newcase
  cp "$base" "$case/$name"
  plot_in "$case" "./$name"
  check "data file $name: plotted" bash -c "test \"\$(cat '$log.rc')\" = 0 && grep -q '<svg' \"\$1\"" _ "$case/${name%.dat}.svg"
  check "data file $name: no command run" no_marker
  check "data file $name: only the plot is added" only "$case" "$name" "${name%.dat}.svg"
done

# Output names, also in folders with such names and from a current folder
# whose name holds a line end.
for name in '`touch M`.svg' '$(touch M).svg' "a'b\"c.svg" '@M.svg' '<touch M.svg' '|touch M.svg' \
            'system("touch M").svg' '`touch M`/p.svg' '|touch M/p.svg' '$(touch M)/<p.svg'; do
  newcase
  cp "$base" "$case/ECO.DAT"
  mkdir -p "$case/$(dirname "$name")"
  plot_in "$case" ECO.DAT -o "$name"
  check "output $name: plotted" bash -c "test \"\$(cat '$log.rc')\" = 0 && grep -q '<svg' \"\$1\"" _ "$case/$name"
  check "output $name: named on standard output" test "$(cat "$log.out")" = "$name"
  check "output $name: no command run" no_marker
  check "output $name: no temporary file left" only "$(dirname "$case/$name")" "$(basename "$name")" \
    $([ "$(dirname "$name")" = . ] && echo ECO.DAT)
done
newcase
odd="$case/"$'line\nend `touch M`'
mkdir "$odd" && cp "$base" "$odd/ECO.DAT"
plot_in "$odd" ECO.DAT
check "folder with a line end: plotted" bash -c "test \"\$(cat '$log.rc')\" = 0 && grep -q '<svg' \"\$1\"" _ "$odd/ECO.svg"
check "folder with a line end: no command run" no_marker

# The default picture goes into the current folder, named after the data
# file without its folder and extension, wherever the data file lies. Each
# line: the data file as named on the command line (ABS: by its absolute
# path), where it lies under the case's folder "in", and the picture
# expected in the current folder "here".
while read -r data file picture; do
  newcase
  mkdir -p "$case/here" "$case/in/$(dirname "$file")"
  cp "$base" "$case/in/$file"
  [ "$data" = ABS ] && data="$case/in/$file"
  plot_in "$case/here" "$data"
  check "default picture of $data: plotted" bash -c "test \"\$(cat '$log.rc')\" = 0 && grep -q '<svg' '$case/here/$picture'"
  check "default picture of $data: named on standard output" test "$(cat "$log.out")" = "$picture"
  check "default picture of $data: in the current folder only" \
    test "$(cd "$case" && find . -type f | LC_ALL=C sort)" = "$(printf '%s\n' "./here/$picture" "./in/$file" | LC_ALL=C sort)"
done <<'END'
../in/runs/x.dat runs/x.dat x.svg
ABS ECO.DAT ECO.svg
../in/runs.d/data runs.d/data data.svg
../in/a.b.DAT a.b.DAT a.b.svg
END
# Read through /dev/stdin: the picture is stdin.svg here, not in /dev.
newcase
cp "$base" "$case/ECO.DAT"
(cd "$case" && "$plot" /dev/stdin <ECO.DAT >"$log.out" 2>"$log.err"; echo $? >"$log.rc")
check "data from /dev/stdin: plotted" bash -c "test \"\$(cat '$log.rc')\" = 0 && grep -q '<svg' '$case/stdin.svg'"
check "data from /dev/stdin: the picture is named after it" test "$(cat "$log.out")" = stdin.svg
check "data from /dev/stdin: only the picture is added" only "$case" ECO.DAT stdin.svg

# Control characters in names are refused before anything is read or written.
for name in $'a\nb.dat' $'a\tb.dat' $'a\x7fb.dat' $'a\rb.dat'; do
  newcase
  cp "$base" "$case/$name"
  plot_in "$case" "$name"
  check "data file name with a control character refused" rc_is 2
  check "data file name with a control character: says why" grep -q "control character" "$log.err"
  check "data file name with a control character: nothing made" only "$case" "$name"
done
for name in $'p\n.svg' $'p\x01.svg' $'p\x7f.svg' $'sub\n/p.svg'; do
  newcase
  cp "$base" "$case/ECO.DAT"
  plot_in "$case" ECO.DAT -o "$name"
  check "output name with a control character refused" rc_is 2
  check "output name with a control character: says why" grep -q "control character" "$log.err"
  check "output name with a control character: nothing made" only "$case" ECO.DAT
done

# The output is never the data file: by its name, through another path, a
# hard link or a symbolic link. The data file stays as it was, byte for byte.
for args in "in.svg" "in.svg -o ./sub/../in.svg" "in.svg -o hard.svg" "in.svg -o soft.svg" "soft.svg -o in.svg"; do
  newcase
  cp "$base" "$case/in.svg" && mkdir "$case/sub" && ln "$case/in.svg" "$case/hard.svg" && ln -s in.svg "$case/soft.svg"
  read -ra argv <<<"$args"
  plot_in "$case" "${argv[@]}"
  check "output onto the input refused ($args)" rc_is 2
  check "output onto the input says why ($args)" grep -q "is the data file itself" "$log.err"
  check "output onto the input leaves it whole ($args)" cmp -s "$base" "$case/in.svg"
  check "output onto the input leaves nothing ($args)" only "$case" in.svg sub hard.svg soft.svg
done

# Column counts are read with a range check.
for count in 99999999999999 0 -3 10000; do
  newcase
  sed "s/^; COLUMNS=   7:/; COLUMNS=$count:/" "$base" >"$case/BIG.DAT"
  plot_in "$case" BIG.DAT
  check "column count $count refused" rc_is 1
  check "column count $count: says where" grep -qF "BIG.DAT:8: a column count of $count is out of range (1 to 9999)" "$log.err"
  check "column count $count: no plot" only "$case" BIG.DAT
done

# An output that cannot be written: refused before gnuplot runs, nothing on
# standard output, nothing made.
for name in /nonexistent/p.svg ECO.DAT/p.svg dir.svg; do
  newcase
  cp "$base" "$case/ECO.DAT" && mkdir "$case/dir.svg"
  plot_in "$case" ECO.DAT -o "$name"
  check "unwritable output $name refused" rc_is 1
  check "unwritable output $name: says why" grep -q "cannot write $name" "$log.err"
  check "unwritable output $name: nothing on standard output" test ! -s "$log.out"
  check "unwritable output $name: nothing made" only "$case" ECO.DAT dir.svg
  check "unwritable output $name: nothing made in the folder" only "$case/dir.svg"
done

# Runs without rows: left out with a note; with no rows at all, no plot.
newcase
sed -n '1,/^;\$DATA/p' "$base" >"$case/HEAD.DAT"
plot_in "$case" HEAD.DAT
check "header without rows refused" rc_is 1
check "header without rows: says why" grep -q "HEAD.DAT: no run has data lines; nothing to plot" "$log.err"
check "header without rows: no partial plot" only "$case" HEAD.DAT
newcase
sed -n '1,/^;\$DATA/p' "$base" >"$case/MIX.DAT"
sed 's/ \/ 1\r$/ \/ 2\r/' "$base" >>"$case/MIX.DAT"
sed -n '1,/^;\$DATA/p' "$base" | sed '1,2s/ \/ 1\r$/ \/ 3\r/' >>"$case/MIX.DAT"
plot_in "$case" MIX.DAT
check "runs without rows left out: plotted" rc_is 0
check "runs without rows left out: notes" bash -c "grep -q 'MIX.DAT: run 1 has no data lines' '$log.err' &&
  grep -q 'MIX.DAT: run 3 has no data lines' '$log.err' && ! grep -q 'run 2 ' '$log.err'"
# The one run with rows is drawn as the same run alone in its file is: the
# figure's title leaves out the run number, and a single run has no legend.
plot_in "$case" -o alone.svg "$base"
check "runs without rows left out: drawn as the run alone" cmp -s "$case/alone.svg" "$case/MIX.svg"
newcase
plot_in "$case" -o "$case/one.svg" "$base"
check "a panel per value column" test "$(grep -c '<g id="gnuplot_plot_1[a-z]"' "$case/one.svg")" = 6
check "each panel under the run's title and its column's" bash -c \
  "grep -q '>Plants<' '$case/one.svg' && grep -q '>Solar Energy<' '$case/one.svg' && grep -q 'PROJECT/NO / ' '$case/one.svg'"
check "each column a colour of its own" \
  test "$(grep -o "stroke='rgb([0-9, ]*)'" "$case/one.svg" | sort -u | wc -l)" = 6

# rows N: N data lines of seven columns.
rows() {
  awk -v n="$1" 'BEGIN { for (i = 0; i < n; ++i) { t = i / 1000
    printf "  %13.6f  %13.6f  %13.6f  %13.6f  %13.6f  %13.6f  %13.6f\r\n", t, t * 2, t * 3, t * 4, t * 5, t * 6, t * 7 } }'
}

# Failures of gnuplot leave no temporary file and no output.
fake() {  # fake BODY: a gnuplot that runs BODY as a shell script
  printf '#!/bin/sh\n%s\n' "$1" >"$work/fakebin/gnuplot" && chmod +x "$work/fakebin/gnuplot"
}
newcase
cp "$base" "$case/ECO.DAT"
(cd "$case" && PATH=/nonexistent "$plot" ECO.DAT >"$log.out" 2>"$log.err"; echo $? >"$log.rc")
check "missing gnuplot: refused" bash -c "test \"\$(cat '$log.rc')\" = 1 && grep -q 'cannot run gnuplot' '$log.err'"
check "missing gnuplot: nothing left" only "$case" ECO.DAT
for body in 'cat >/dev/null; exit 1' 'exit 3' 'cat >/dev/null' 'kill -9 $$'; do
  newcase
  cp "$base" "$case/ECO.DAT"
  fake "$body"
  (cd "$case" && PATH="$work/fakebin:$PATH" "$plot" ECO.DAT >"$log.out" 2>"$log.err"; echo $? >"$log.rc")
  check "gnuplot that does '$body': failure reported" bash -c "test \"\$(cat '$log.rc')\" = 1 &&
    grep -q 'gnuplot failed to draw ECO.svg' '$log.err'"
  check "gnuplot that does '$body': nothing left" only "$case" ECO.DAT
done
# A picture cut short by a full disk: gnuplot exits with status 0 when its
# writes fail, so a file size limit (its writes then fail with EFBIG, as
# with ENOSPC on a full disk) cuts the picture the same way. eco-plot sees
# it is not whole: the older picture stays, no temporary file is left, and
# it says why.
for ext in svg png; do
  newcase
  cp "$base" "$case/ECO.DAT"
  plot_in "$case" ECO.DAT -o "whole.$ext"
  check "$ext larger than the limit below" test "$(stat -c %s "$case/whole.$ext")" -gt 16384
  rm "$case/whole.$ext"
  echo old >"$case/pic.$ext"
  (cd "$case" && trap '' XFSZ && ulimit -f 16 && "$plot" ECO.DAT -o "pic.$ext" >"$log.out" 2>"$log.err"; echo $? >"$log.rc")
  check "$ext cut short: failure reported" bash -c "test \"\$(cat '$log.rc')\" = 1 &&
    test \"\$(cat '$log.err')\" = 'eco-plot: the picture gnuplot drew for pic.$ext is cut short (is the disk full?); it is not written'"
  check "$ext cut short: the older picture stays" test "$(cat "$case/pic.$ext")" = old
  check "$ext cut short: no temporary left" only "$case" ECO.DAT "pic.$ext"
done

# Stopped by a signal while gnuplot works: gnuplot is stopped, nothing left.
newcase
cp "$base" "$case/ECO.DAT"
fake "echo \$\$ >'$log.gnuplot'; exec sleep 60"
(cd "$case" && PATH="$work/fakebin:$PATH" exec "$plot" ECO.DAT >"$log.out" 2>"$log.err") &
victim=$!
for _ in $(seq 100); do [ -s "$log.gnuplot" ] && break; sleep 0.1; done
sleep 0.2
kill -TERM "$victim"
wait "$victim"
check "interrupted plot ends by the signal" test $? = 143
check "interrupted plot stops gnuplot" bash -c "! kill -0 $(cat "$log.gnuplot") 2>/dev/null"
check "interrupted plot leaves nothing" only "$case" ECO.DAT

# A data file cut short between the two passes over it: no plot. Its runs
# are too short to be thinned, so eco-plot sends their rows as it reads them:
# the first two runs fill the pipe and its buffer, and eco-plot waits there,
# far before the cut, until the stand-in gnuplot has cut the file and reads.
newcase
for _ in $(seq 20); do sed -n '1,/^;\$DATA/p' "$base"; rows 1000; done >"$case/CUT.DAT"
fake "truncate -s 600000 '$case/CUT.DAT'; cat >/dev/null"
(cd "$case" && PATH="$work/fakebin:$PATH" "$plot" CUT.DAT >"$log.out" 2>"$log.err"; echo $? >"$log.rc")
check "data file changed while read: refused" rc_is 1
check "data file changed while read: says why" grep -q "CUT.DAT changed while it was read" "$log.err"
check "data file changed while read: nothing left" only "$case" CUT.DAT

# Memory does not grow with the rows: a file of 300000 rows (30 MB) takes no
# more than a file of 8 rows. A stand-in gnuplot reads the script and notes
# eco-plot's peak memory.
fake "cat >/dev/null; sed -n 's/^VmHWM:[^0-9]*\\([0-9]*\\).*/\\1/p' /proc/\$PPID/status >\"\$HWM\"; exit 1"
newcase
sed -n '1,/^;\$DATA/p' "$base" >"$case/BIG.DAT"
rows 300000 >>"$case/BIG.DAT"
(cd "$case" && HWM="$log.small" PATH="$work/fakebin:$PATH" "$plot" "$base" -o small.svg >/dev/null 2>&1)
(cd "$case" && HWM="$log.big" PATH="$work/fakebin:$PATH" "$plot" BIG.DAT >/dev/null 2>&1)
check "memory: peaks measured" test -s "$log.small" -a -s "$log.big"
check "memory: a large file takes no more memory (kB: $(cat "$log.small") and $(cat "$log.big"))" \
  test "$(($(cat "$log.big") - $(cat "$log.small")))" -lt 8192

# A long run is thinned to what a panel can show: for each of its pixel
# columns (a panel's width: the picture's width over the three panels of a
# row), each series keeps its points with the smallest and the largest time
# there and those with its smallest and largest value, and the picture keeps
# its size, ranges and texts. A stand-in gnuplot records what
# it is sent and hands it on to gnuplot.
gnuplot=$(command -v gnuplot)
fake "tee \"\$SCRIPT\" | '$gnuplot'"
# long_rows N: N rows of seven columns whose times fall between the pixel
# columns' edges, with waves, saw teeth and noise.
long_rows() {
  awk -v n="$1" 'BEGIN { for (i = 0; i < n; ++i) { t = (i + 0.5) / 1000
    printf "  %13.6f  %13.6f  %13.6f  %13.6f  %13.6f  %13.6f  %13.6f\r\n",
      t, sin(t), t % 7, (i * 7919) % 1000, cos(t / 10) * t, -t, (i % 3000 == 0) * t } }'
}
# pixels SCRIPT: the pixel columns of the widest panel, from the picture's
# width and the panels' sizes in the gnuplot script.
pixels() {
  awk '/^set terminal / { split($5, size, ",") } /^set size / { split($3, s, ","); if (s[1] > w) w = s[1] }
    END { if (size[1] > 0 && w > 0) print int(size[1] * w + 1e-6) }' "$1"
}
# thinned SCRIPT DATA W: every data set of the script's datablock against the
# value columns of the data file's rows: at most 4 points a pixel column, and
# in every pixel column the same smallest and largest value and the same
# points at the smallest and the largest time; prints what differs.
thinned() {
  awk -v W="$3" '
    function column(x) { c = int((x - x0) / (x1 - x0) * W); return c < 0 ? 0 : c >= W ? W - 1 : c }
    FNR == 1 { pass++; rows = 0 }
    pass <= 2 && /^;\$DATA/ { rows = 1; next }
    pass <= 2 && !rows { next }
    pass <= 2 { sub(/\r$/, "") }
    pass == 1 { if (x0 == "" || $1 + 0 < x0) x0 = $1 + 0; if (x1 == "" || $1 + 0 > x1) x1 = $1 + 0; next }
    pass == 2 { x = $1 + 0; c = column(x); for (k = 2; k <= NF; ++k) { s = k - 2; v = $k + 0
        if (!((s, c) in lo) || v < lo[s, c]) lo[s, c] = v; if (!((s, c) in hi) || v > hi[s, c]) hi[s, c] = v
        if (!((s, c) in fx) || x < fx[s, c]) { fx[s, c] = x; fy[s, c] = v }
        if (!((s, c) in lx) || x >= lx[s, c]) { lx[s, c] = x; ly[s, c] = v } }
      series = NF - 1; next }
    /^\$run[0-9]* << EOD/ { block = 1; set = 0; next }
    /^EOD/ { block = 0 }
    !block { next }
    NF == 0 { if (++blank == 2) ++set; next }
    { blank = 0; ++points[set]; x = $1 + 0; c = column(x); v = $2 + 0
      if (!((set, c) in tlo) || v < tlo[set, c]) tlo[set, c] = v; if (!((set, c) in thi) || v > thi[set, c]) thi[set, c] = v
      if (!((set, c) in tfx) || x < tfx[set, c]) { tfx[set, c] = x; tfy[set, c] = v }
      if (!((set, c) in tlx) || x >= tlx[set, c]) { tlx[set, c] = x; tly[set, c] = v } }
    END {
      if (set + 1 != series) print "data sets: " set + 1 " for " series " series"
      for (s = 0; s < series; ++s) {
        if (points[s] > 4 * W) print "series " s ": " points[s] " points for " W " pixel columns"
        for (c = 0; c < W; ++c) {
          if (((s, c) in lo) != ((s, c) in tlo) || lo[s, c] != tlo[s, c] || hi[s, c] != thi[s, c])
            print "series " s " pixel column " c ": " tlo[s, c] " to " thi[s, c] " for " lo[s, c] " to " hi[s, c]
          if (fx[s, c] != tfx[s, c] || fy[s, c] != tfy[s, c] || lx[s, c] != tlx[s, c] || ly[s, c] != tly[s, c])
            print "series " s " pixel column " c ": enters at " tfx[s, c] "," tfy[s, c] " and leaves at " tlx[s, c] \
              "," tly[s, c] " for " fx[s, c] "," fy[s, c] " and " lx[s, c] "," ly[s, c]
        }
      }
    }' "$2" "$2" "$1"
}
# texts SVG: the picture's size and every text in it with its place.
texts() { grep -o -e 'width="[0-9]*" height="[0-9]*"' -e 'translate([^)]*)' -e '<text>[^<]*' "$1"; }
newcase
sed -n '1,/^;\$DATA/p' "$base" >"$case/LONG.DAT"
long_rows 200000 >>"$case/LONG.DAT"
(cd "$case" && SCRIPT="$log.script" PATH="$work/fakebin:$PATH" "$plot" LONG.DAT >"$log.out" 2>"$log.err"; echo $? >"$log.rc")
check "long run: plotted" bash -c "test \"\$(cat '$log.rc')\" = 0 && grep -q '<svg' '$case/LONG.svg'"
check "long run: a panel's pixel columns read from the script" test "$(pixels "$log.script")" = 600
check "long run: at most four points a pixel column: where the line enters and leaves it, and its extremes" \
  test -z "$(thinned "$log.script" "$case/LONG.DAT" "$(pixels "$log.script")" | tee "$log.thinned")"
# The rows that hold the ends and each column's extremes, drawn as they are,
# give the same axes, ticks and titles.
{ sed -n '1,/^;\$DATA/p' "$base"
  sed '1,/^;\$DATA/d' "$case/LONG.DAT" | awk '
    { row[NR] = $0; sub(/\r$/, ""); for (k = 1; k <= NF; ++k) { v = $k + 0
        if (NR == 1 || v < lo[k]) { lo[k] = v; lorow[k] = NR } if (NR == 1 || v > hi[k]) { hi[k] = v; hirow[k] = NR } } }
    END { keep[1] = keep[NR] = 1; for (k in lo) keep[lorow[k]] = keep[hirow[k]] = 1
      for (i = 1; i <= NR; ++i) if (i in keep) print row[i] }'
} >"$case/ENDS.DAT"
plot_in "$case" ENDS.DAT
check "long run: its extremes drawn alone" rc_is 0
texts "$case/LONG.svg" >"$log.long" && texts "$case/ENDS.svg" >"$log.ends"
check "long run: the same size, ranges and texts as its extremes drawn alone" cmp -s "$log.long" "$log.ends"
check "long run: the picture has its texts" test "$(grep -c '<text>' "$log.long")" -gt 50
# A short run reaches gnuplot as it is: every row, every column.
newcase
(cd "$case" && SCRIPT="$log.script" PATH="$work/fakebin:$PATH" "$plot" "$base" >/dev/null 2>&1)
check "short run: every row sent as it is" test "$(sed '1,/^\$run[0-9]* << EOD/d; /^EOD/,$d' "$log.script" |
  awk '{ for (k = 1; k <= NF; ++k) printf "%.6f ", $k; print "" }')" = "$(sed '1,/^;\$DATA/d' "$base" |
  awk '{ for (k = 1; k <= NF; ++k) printf "%.6f ", $k; print "" }')"
# A gap (values that are not numbers) in a long run stays a gap in its series
# alone.
newcase
{ sed -n '1,/^;\$DATA/p' "$base"; long_rows 5000 | awk 'NR >= 2000 && NR < 2003 { $3 = "nan" } { print }'; } >"$case/GAP.DAT"
(cd "$case" && SCRIPT="$log.script" PATH="$work/fakebin:$PATH" "$plot" GAP.DAT >/dev/null 2>&1; echo $? >"$log.rc")
check "gap in a long run: plotted" rc_is 0
check "gap in a long run: kept in its series only" test "$(sed '1,/^\$run[0-9]* << EOD/d; /^EOD/,$d' "$log.script" |
  awk 'NF == 0 { if (++blank == 2) ++set; next } { blank = 0 } $2 == "NaN" { print set }' | sort -u)" = 1

# A stream (a fifo, a pipe) can be read only once: it is copied aside as it
# is read and drawn as the file itself would be (a long run, so thinned too),
# the picture in the current folder or where -o says, and no copy is left
# anywhere. Each line: how the stream is given, what eco-plot is given and
# where the picture is expected, under the current folder "here".
newcase
mkdir "$case/in" "$case/here"
{ sed -n '1,/^;\$DATA/p' "$base"; long_rows 20000; } >"$case/LONG.DAT"
plot_in "$case" LONG.DAT -o file.svg
check "streams: the file itself drawn" rc_is 0
mkfifo "$case/in/stream.dat"
while read -r how picture args; do
  rm -rf "${case:?}/here"/* "$log.err"
  mkdir -p "$case/here/out"
  read -ra argv <<<"$args"
  case $how in
    fifo) cat "$case/LONG.DAT" >"$case/in/stream.dat" & writer=$!
      plot_in "$case/here" "${argv[@]}" ;;
    stdin) cat "$case/LONG.DAT" >"$case/in/stream.dat" & writer=$!
      (cd "$case/here" && "$plot" "${argv[@]}" <../in/stream.dat >"$log.out" 2>"$log.err"; echo $? >"$log.rc") ;;
    pipe) writer=
      cat "$case/LONG.DAT" | (cd "$case/here" && "$plot" "${argv[@]}" >"$log.out" 2>"$log.err"; echo $? >"$log.rc") ;;
  esac
  # A writer that eco-plot never took from is stopped.
  [ -n "$writer" ] && { kill "$writer" 2>/dev/null; wait "$writer" 2>/dev/null; }
  check "stream ($how: ${argv[*]}): plotted" bash -c "test \"\$(cat '$log.rc')\" = 0 && test ! -s '$log.err'"
  check "stream ($how: ${argv[*]}): named on standard output" test "$(cat "$log.out")" = "$picture"
  check "stream ($how: ${argv[*]}): the same picture as of the file" cmp -s "$case/file.svg" "$case/here/$picture"
  check "stream ($how: ${argv[*]}): only the picture is added" \
    test "$(cd "$case" && find . ! -type d | LC_ALL=C sort)" = \
    "$(printf '%s\n' ./LONG.DAT ./file.svg ./in/stream.dat "./here/$picture" | LC_ALL=C sort)"
done <<'END'
fifo stream.svg ../in/stream.dat
fifo out/p.svg ../in/stream.dat -o out/p.svg
stdin stdin.svg /dev/stdin
pipe stdin.svg /dev/stdin
pipe out/q.svg /dev/stdin -o out/q.svg
END
# A stream that is no data file ends the copy where the reading finds that:
# here a line with no end, after the longest line taken.
newcase
awk 'BEGIN { while (1) printf "x" }' | (cd "$case" && "$plot" /dev/stdin >"$log.out" 2>"$log.err"; echo $? >"$log.rc")
check "endless stream: refused" rc_is 1
check "endless stream: says where" \
  test "$(cat "$log.err")" = "eco-plot: damaged data file: /dev/stdin:1: a line longer than 1048576 bytes"
check "endless stream: nothing left" only "$case"
# A folder is no data file.
newcase
mkdir "$case/runs"
plot_in "$case" runs
check "folder as data file: refused" bash -c "test \"\$(cat '$log.rc')\" = 1 &&
  test \"\$(cat '$log.err')\" = 'eco-plot: runs is a folder, not a data file'"
check "folder as data file: nothing made" only "$case" runs

# The plot script as gnuplot gets it: a stand-in gnuplot keeps it in
# $log.script and hands it on.
fake "tee \"\$SCRIPT\" | '$gnuplot'"
scripted() {
  local dir=$1
  shift
  (cd "$dir" && SCRIPT="$log.script" PATH="$work/fakebin:$PATH" "$plot" "$@" >"$log.out" 2>"$log.err"; echo $? >"$log.rc")
}
# run_block TITLE COLUMNS ROWS: a run's header block with its title and
# column titles (comma-separated, the time first), then ROWS as data lines.
run_block() {
  local c k
  IFS=, read -ra c <<<"$2"
  printf ';$HEADER\r\n; TITLE: %s\r\n; COLUMNS=%4d: FORMAT=ASCII\r\n' "$1" "${#c[@]}"
  for k in "${!c[@]}"; do printf '; C%04d: %-15s  XX(  1)  REAL              0          0\r\n' $((k + 1)) "${c[k]}"; done
  printf ';$DATA\r\n%s\n' "$3"
}
# table N EXPR...: N data lines t = 0 .. N - 1, one column per awk EXPR of t.
table() {
  local n=$1
  shift
  local IFS=,
  awk -v n="$n" "BEGIN { for (t = 0; t < n; ++t) { split(\"\", v); k = 0; $(for e in "$@"; do printf 'v[++k] = %s; ' "$e"; done)
    for (i = 1; i <= k; ++i) printf \"  %.6f\", v[i]; printf \"\\r\\n\" } }"
}
# plots SCRIPT: each panel's plot command with its styles left out.
plots() { grep '^plot \$' "$1" | sed -e 's/ with [^,]*//g'; }
# keys SCRIPT: the legend's entries.
keys() { grep -o 'keyentry with [^,]* title "[^"]*"' "$1" | sed 's/.* title //'; }
# style SCRIPT BLOCK: the styles of BLOCK's lines in every panel, each once.
style() { grep '^plot \$' "$1" | tr ',' '\n' | grep -F "$2 " | sed 's/.* with //' | sort -u; }
# dataset SCRIPT BLOCK N: data set N (from 0) of the datablock BLOCK.
dataset() {
  awk -v b="$2 << EOD" -v n="$3" '$0 == b { on = 1; set = 0; next } on && /^EOD/ { on = 0 }
    on && NF == 0 { if (++blank == 2) ++set; next } on { blank = 0; if (set == n) print }' "$1"
}

# Every run of a file and every file is a line in the panel of each of its
# columns, matched by the column's title; a column only some files have is
# drawn from those. One title for the figure, without the run numbers; each
# panel titled with its column's title; a legend of the files, each once,
# and the runs of a file in its colour.
newcase
for k in 1 2 3; do run_block "U / P / 01/02/26 / $k" TIME,Plants,Herbivores "$(table 5 t "$k * t" "$k * t * t")"; done >"$case/A.DAT"
run_block "U / P / 01/02/26 / 1" TIME,Herbivores,Extra "$(table 5 t "t + 1" 7)" >"$case/B.DAT"
scripted "$case" A.DAT B.DAT -o ab.svg
check "files together: plotted" bash -c "test \"\$(cat '$log.rc')\" = 0 && is_svg() { grep -q '</svg>' \"\$1\"; } && is_svg '$case/ab.svg'"
check "files together: one figure title" test "$(grep -c '^set multiplot title "U / P / 01/02/26" ' "$log.script")" = 1
check "files together: a panel per column title" test "$(grep '^set title "' "$log.script")" = "$(printf 'set title "%s"\n' Plants Herbivores Extra)"
check "files together: every run a line where it has the column" test "$(plots "$log.script")" = \
  "$(printf '%s\n' 'plot $run1 using 1:2, $run2 using 1:2, $run3 using 1:2' \
    'plot $run1 using 1:3, $run2 using 1:3, $run3 using 1:3, $run4 using 1:2' 'plot $run4 using 1:3')"
check "files together: the legend names each file once" test "$(keys "$log.script")" = \
  "$(printf '"%s"\n' 'A.DAT (3 runs)' B.DAT)"
check "files together: the runs of a file in its colour, the files apart" \
  test "$(for b in '$run1' '$run2' '$run3'; do style "$log.script" "$b"; done | sort -u) / $(style "$log.script" '$run4')" = \
  'lines lw 1 lc rgb "#1f77b4" dt 1 notitle / lines lw 1.5 lc rgb "#d62728" dt 1 notitle'
check "files together: the legend in each file's colour" test "$(grep -o 'keyentry with [^,]*' "$log.script")" = \
  "$(printf '%s\n' 'keyentry with lines lw 1.5 lc rgb "#1f77b4" dt 1 title "A.DAT (3 runs)"' \
    'keyentry with lines lw 1.5 lc rgb "#d62728" dt 1 title "B.DAT"')"
check "files together: the panel titles and the legend in the picture" bash -c \
  "grep -q '<text>Extra</text>' '$case/ab.svg' && grep -q '<text>A.DAT (3 runs)</text>' '$case/ab.svg'"
# Two scenarios of many replications each: a colour per file, its runs
# thinner and lighter, and the legend naming the files by their labels.
newcase
for f in LOW HIGH; do
  for k in $(seq 12); do run_block "U / P / 01/02/26 / $k" TIME,Plants "$(table 5 t "$k * t")"; done >"$case/$f.DAT"
done
scripted "$case" LOW.DAT --label "low rate" HIGH.DAT --label "high rate" -o rates.svg
check "scenarios: plotted" bash -c "test \"\$(cat '$log.rc')\" = 0 && grep -q '</svg>' '$case/rates.svg'"
check "scenarios: a light colour per file, for all its runs" \
  test "$(for k in $(seq 12); do style "$log.script" "\$run$k"; done | sort -u) / $(
    for k in $(seq 13 24); do style "$log.script" "\$run$k"; done | sort -u)" = \
  'lines lw 0.75 lc rgb "#79add2" dt 1 notitle / lines lw 0.75 lc rgb "#e67d7e" dt 1 notitle'
check "scenarios: one legend entry per file, by its label" test "$(keys "$log.script")" = \
  "$(printf '"%s"\n' 'low rate (12 runs)' 'high rate (12 runs)')"
# The picture's size does not grow with the runs: twenty of them are drawn
# as large as one.
newcase
for k in $(seq 20); do run_block "U / P / 01/02/26 / $k" TIME,Plants,Herbivores "$(table 5 t "$k * t" "$k * t * t")"; done >"$case/MANY.DAT"
run_block "U / P / 01/02/26 / 1" TIME,Plants,Herbivores "$(table 5 t t "t * t")" >"$case/ONE.DAT"
scripted "$case" ONE.DAT && grep '^set terminal' "$log.script" >"$log.one"
scripted "$case" MANY.DAT && grep '^set terminal' "$log.script" >"$log.many"
check "twenty runs: drawn as large as one" cmp -s "$log.one" "$log.many"
check "twenty runs: a legend entry each" test "$(keys "$log.script" | wc -l)" = 20
check "twenty runs of one file: a colour (and dash) each" \
  test "$(for k in $(seq 20); do style "$log.script" "\$run$k"; done | sort -u | wc -l)" = 20

# Tick labels never run together: %g labels, spaced for the panel's width,
# on a long time axis, on many small panels and on large values.
# crowded SVG: pairs of x tick labels (centred texts on one line) that
# overlap, at 7 pixels a character.
crowded() {
  awk 'match($0, /translate\([0-9.]+,[0-9.]+\)" stroke="none" fill="black" font-family="Arial" font-size="12.00"  text-anchor="middle"/) {
      split(substr($0, RSTART + 10), p, /[,)]/); x = p[1]; y = p[2]; getline; if (match($0, /<text>[^<]*/)) {
        t = substr($0, RSTART + 6, RLENGTH - 6); n[y]++; xs[y, n[y]] = x; ts[y, n[y]] = t } }
    END { for (y in n) for (i = 1; i <= n[y]; ++i) for (j = 1; j <= n[y]; ++j)
      if (i != j && xs[y, j] > xs[y, i] && xs[y, j] - xs[y, i] < (length(ts[y, i]) + length(ts[y, j])) / 2 * 7 + 4)
        print ts[y, i] " and " ts[y, j] " at " y }' "$1"
}
while read -r what count columns exprs; do
  newcase
  IFS=' ' read -ra e <<<"${exprs//,/ }"
  run_block "U / P / 01/02/26 / 1" "$columns" "$(table "$count" "${e[@]}")" >"$case/T.DAT"
  scripted "$case" T.DAT
  check "ticks ($what): plotted" rc_is 0
  check "ticks ($what): %g labels" bash -c "grep -qx 'set format x \"%g\"' '$log.script' && grep -qx 'set format y \"%g\"' '$log.script'"
  check "ticks ($what): labels apart" test -z "$(crowded "$case/T.svg" | tee "$log.crowded")"
  check "ticks ($what): labels there" test "$(grep -c '<text>[0-9]' "$case/T.svg")" -gt 4
done <<'END'
long-axis 21 TIME,Wait t*10000,t%3
many-panels 50 TIME,A,B,C,D,E,F,G,H,I,J,K,L t*4000.5,t,t,t,t,t,t,t,t,t,t,t,t
large-values 30 TIME,Big,Small 1e6+t*123456.789,t*1e7,t/1e5
END

# Replications as a mean line with a band: from the lowest to the highest
# value at each time, or the confidence interval of the mean, the same as
# velk-stats gives for the same values.
newcase
for k in 1 2 3; do run_block "U / P / 01/02/26 / $k" TIME,Line,Level "$(table 4 t "$k * t" "$k")"; done >"$case/S.DAT"
scripted "$case" --summary S.DAT
check "summary: plotted" rc_is 0
check "summary: the mean" test "$(dataset "$log.script" '$summary1' 0)" = "$(printf '%s\n' '0 0' '1 2' '2 4' '3 6')"
check "summary: the band from the lowest to the highest" test "$(dataset "$log.script" '$summary1' 1)" = \
  "$(printf '%s\n' '0 0' '1 3' '2 6' '3 9' '3 3' '2 2' '1 1' '0 0')"
check "summary: a mean and a band in each panel" test "$(plots "$log.script")" = "$(printf '%s\n' \
  'plot $summary1 index 1 using 1:2, $summary1 index 0 using 1:2' 'plot $summary1 index 3 using 1:2, $summary1 index 2 using 1:2')"
check "summary: the legend" test "$(keys "$log.script")" = "$(printf '"%s"\n' 'mean of 3 runs' 'lowest to highest')"
printf '%s\n' program,run,seed,kind,name,count,mean,sd,min,max,time m,1,1,tally,X,1,1,0,1,1, m,2,2,tally,X,1,2,0,2,2, \
  m,3,3,tally,X,1,3,0,3,3, >"$case/means.csv"
for level in 0.95 0.9; do
  scripted "$case" --summary --band ci --level "$level" S.DAT
  half=$("$build/velk-stats" --csv --level "$level" "$case/means.csv" | awk -F, 'NR == 1 { for (i = 1; i <= NF; ++i) if ($i == "half_width") c = i } NR == 2 { print $c }')
  check "confidence band at $level: plotted" rc_is 0
  check "confidence band at $level: mean +- velk-stats's half-width" test "$(dataset "$log.script" '$summary1' 3 |
    awk -v h="$half" '{ d = $2 - (NR <= 4 ? 2 + h : 2 - h); if (d > 1e-12 || d < -1e-12) print }' | wc -l)$(
    dataset "$log.script" '$summary1' 3 | wc -l)" = 08
  check "confidence band at $level: the legend" \
    grep -qF "<text>$(awk -v l="$level" 'BEGIN { printf "%g%%", l * 100 }') confidence band of the mean</text>" "$case/S.svg"
done
# The mean at each time is velk-stats' mean of the same values, to the last
# digit: equal values give the value itself and a band of no width (three
# runs of 0.1, whose sum is not 0.3), and 0.1, 0.2 and 0.3 the mean
# velk-stats gives them, with either band.
newcase
for k in 1 2 3; do run_block "U / P / 01/02/26 / $k" TIME,Level,Mix "$(table 3 t 0.1 "$k * 0.1")"; done >"$case/T.DAT"
printf '%s\n' program,run,seed,kind,name,count,mean,sd,min,max,time m,1,1,tally,X,1,0.1,,,, m,2,1,tally,X,1,0.2,,,, \
  m,3,1,tally,X,1,0.3,,,, >"$case/mix.csv"
mix=$("$build/velk-stats" --csv "$case/mix.csv" | awk -F, 'NR == 2 { print $5 }')
for band in minmax ci; do
  scripted "$case" --summary --band "$band" T.DAT
  check "summary of equal values ($band): plotted" rc_is 0
  check "summary of equal values ($band): the mean is the value" \
    test "$(dataset "$log.script" '$summary1' 0)" = "$(printf '%s\n' '0 0.1' '1 0.1' '2 0.1')"
  check "summary of equal values ($band): a band of no width" \
    test "$(dataset "$log.script" '$summary1' 1 | cut -d' ' -f2 | sort -u)" = 0.1
  check "summary of 0.1, 0.2, 0.3 ($band): velk-stats' mean $mix" \
    test "$(dataset "$log.script" '$summary1' 2 | cut -d' ' -f2 | sort -u)" = "$mix"
done
# Runs recorded at other times are refused; runs that end at different
# times are summed up as far as every run goes, with a note.
newcase
{ run_block "U / P / 01/02/26 / 1" TIME,Line "$(table 4 t t)"; run_block "U / P / 01/02/26 / 2" TIME,Line "$(table 4 "t * 1.5" t)"; } >"$case/D.DAT"
scripted "$case" --summary D.DAT
check "summary of runs at other times: refused" rc_is 2
check "summary of runs at other times: says where" test "$(cat "$log.err")" = \
  "eco-plot: --summary: data line 2 of run 2 is at time 1.5 where that of run 1 is at 1; replications are summed up at the same times only (the same RecordDelta, no lines at events)"
check "summary of runs at other times: nothing drawn" only "$case" D.DAT
{ run_block "U / P / 01/02/26 / 1" TIME,Line "$(table 5 t t)"; run_block "U / P / 01/02/26 / 2" TIME,Line "$(table 3 t "3 * t")"; } >"$case/E.DAT"
scripted "$case" --summary E.DAT
check "summary of runs of other lengths: plotted" rc_is 0
check "summary of runs of other lengths: a note" test "$(cat "$log.err")" = \
  "eco-plot: E.DAT: the runs end after different numbers of data lines; the summary is drawn up to time 2, as far as every run goes"
check "summary of runs of other lengths: as far as the shortest" \
  test "$(dataset "$log.script" '$summary1' 0)" = "$(printf '%s\n' '0 0' '1 2' '2 4')"
# Files of one run each (the tasks of a job array) are one set of
# replications; files of several runs are a set each, named in the legend.
newcase
for k in 1 2 3; do run_block "U / P / 01/02/26 / $k" TIME,Line "$(table 3 t "$k * t")" >"$case/rep$k.dat"; done
scripted "$case" --summary rep1.dat rep2.dat rep3.dat -o reps.svg
check "summary of one-run files: one set" test "$(keys "$log.script")" = "$(printf '"%s"\n' 'mean of 3 runs' 'lowest to highest')"
check "summary of one-run files: their mean" test "$(dataset "$log.script" '$summary1' 0)" = "$(printf '%s\n' '0 0' '1 2' '2 4')"
cat "$case/rep1.dat" "$case/rep2.dat" >"$case/two.dat"
scripted "$case" --summary two.dat rep3.dat -o sets.svg
check "summary of files of several runs: a set each" test "$(keys "$log.script")" = \
  "$(printf '"%s"\n' 'two.dat: mean of 2 runs' 'two.dat: lowest to highest' 'rep3.dat: mean of 1 run')"

# --separate: a grid of panels per run, each panel named by its run and its
# column, under one figure title.
newcase
for k in 1 2 3; do run_block "U / P / 01/02/26 / $k" TIME,Plants,Herbivores "$(table 5 t "$k * t" "$k * t * t")"; done >"$case/A.DAT"
scripted "$case" --separate A.DAT
check "separate: plotted" rc_is 0
check "separate: a grid per run" test "$(grep '^set title "' "$log.script")" = \
  "$(for k in 1 2 3; do printf 'set title "run %s: %s"\n' "$k" Plants "$k" Herbivores; done)"
check "separate: a row of panels per run" grep -qx 'set terminal svg size 960,760' "$log.script"
check "separate: one figure title" test "$(grep -c '^set multiplot title "U / P / 01/02/26" ' "$log.script")" = 1

# --label NAME names the data file before it: the label stands for the file's
# name in the legend and in the panels' titles, as plain text however it is
# written; a file without one keeps its name. Each line: the data files and
# labels (| between words of an argument), then the legend or the panel
# titles expected (| between entries).
newcase
for k in 1 2 3; do run_block "U / P / 01/02/26 / $k" TIME,Plants "$(table 3 t "$k * t")"; done >"$case/A.DAT"
run_block "U / P / 01/02/26 / 1" TIME,Plants "$(table 3 t "t + 1")" >"$case/B.DAT"
cat "$case/A.DAT" "$case/B.DAT" >"$case/C.DAT"
evil='"; system("touch M"); "'
while IFS=';' read -r what args expected; do
  read -ra argv <<<"$args"
  argv=("${argv[@]//|/ }")
  argv=("${argv[@]//EVIL/$evil}")
  expected=${expected//EVIL/$evil}
  scripted "$case" "${argv[@]}" -o l.svg
  check "label ($what): plotted" bash -c "test \"\$(cat '$log.rc')\" = 0 && grep -q '</svg>' '$case/l.svg'"
  check "label ($what): no command run" no_marker
  if [ "$what" = separate ]; then
    shown=$(grep -o '<text>[^<]*: Plants</text>' "$case/l.svg" | sed 's/<text>\(.*\)<\/text>/\1/')
  else
    shown=$(grep -o '<text>[^<]*</text>' "$case/l.svg" | sed 's/<text>\(.*\)<\/text>/\1/' | grep -vx -e '[-0-9.e+]*' -e Plants -e time -e 'U / P / 01/02/26')
  fi
  check "label ($what): the picture's names" test "$shown" = "$(xml "$(tr '|' '\n' <<<"$expected")")"
  case $args in *EVIL*)
    check "label ($what): reaches gnuplot as an escaped string" \
      grep -qF '"\042\073 system(\042touch M\042)\073 \042' "$log.script" ;;
  esac
done <<'END'
overlay;A.DAT --label low|rate B.DAT --label EVIL;low rate (3 runs)|EVIL
one file labelled;A.DAT B.DAT --label high|rate;A.DAT (3 runs)|high rate
summary;--summary C.DAT --label all|four B.DAT --label EVIL;all four: mean of 4 runs|all four: lowest to highest|EVIL: mean of 1 run
separate;--separate A.DAT --label low B.DAT --label `x`;low run 1: Plants|low run 2: Plants|low run 3: Plants|`x`: Plants
END
# A label must follow its file, once, and be a plain text.
for args in '--label|x|A.DAT' 'A.DAT|--label' 'A.DAT|--label|a|--label|b' 'A.DAT|--label|' $'A.DAT|--label|a\nb' $'A.DAT|--label|\033[2J'; do
  IFS='|' read -r -d '' -a argv < <(printf '%s' "$args")
  [ "${args: -1}" = '|' ] && argv+=('')
  rm -f "$case/l.svg"
  scripted "$case" -o l.svg "${argv[@]}"
  check "label refused ($(printf %q "$args"))" rc_is 2
  check "label refused ($(printf %q "$args")): one line why, then the usage" \
    bash -c "head -n 1 '$log.err' | grep -q '^eco-plot: .*label' && grep -q '^Usage: eco-plot' '$log.err'"
  check "label refused ($(printf %q "$args")): nothing made" only "$case" A.DAT B.DAT C.DAT
done

# Options that do not go together, and several files without an output.
while read -r args; do
  newcase
  cp "$work/c$((n - 1))/A.DAT" "$case/A.DAT"
  read -ra argv <<<"$args"
  plot_in "$case" "${argv[@]}"
  check "refused ($args)" rc_is 2
  check "refused ($args): nothing made" only "$case" A.DAT
done <<'END'
A.DAT A.DAT
--separate --summary A.DAT
--band minmax A.DAT
--summary --band all A.DAT
--summary --level 1 A.DAT
END

# Axes far from 0 or very wide: a narrow range at 1e15, where a tick step of
# a thousandth falls between doubles, is drawn in bounded time with a finite
# step that doubles can hold; a range beyond what gnuplot's axes take is
# refused with one line and exit 2, and nothing is left.
# axis_data FILE TIME...: a run of the base file's columns, a row at each
# TIME, the values of a row its time (Y unset) or Y plus its time.
axis_data() {
  local out=$1
  shift
  { sed -n '1,/^;\$DATA/p' "$base"
    for t in "$@"; do
      if [ -z "${Y:-}" ]; then v=$t; else v=$(awk -v y="$Y" -v t="$t" 'BEGIN { printf "%.17g", y + t }'); fi
      echo "  $t  $v  $v  $v  $v  $v  $v"
    done; } >"$out"
}
fake "tee \"\$SCRIPT\" | '$gnuplot'"
while IFS=';' read -r what y times rc says; do
  newcase
  read -ra ts <<<"$times"
  Y=$y axis_data "$case/A.DAT" "${ts[@]}"
  (cd "$case" && SCRIPT="$log.gp" PATH="$work/fakebin:$PATH" timeout 60 "$plot" A.DAT -o a.svg \
    >"$log.out" 2>"$log.err"; echo $? >"$log.rc")
  check "axis $what: exit $rc" rc_is "$rc"
  if [ "$rc" = 0 ]; then
    check "axis $what: drawn" is_svg "$case/a.svg"
    check "axis $what: finite tick steps no finer than the doubles there" awk -v lo="$(cut -d' ' -f1 <<<"$times")" '
      /^set [xy]tics / { if ($3 == "autofreq") next; s = $3 + 0; a = lo < 0 ? -lo : lo
        if (!(s > 0) || s > 1e307 || s * 2^48 < a) bad = 1 } END { exit bad }' "$log.gp"
  else
    check "axis $what: one line why" bash -c "test \"\$(wc -l <'$log.err')\" = 1 && grep -q '$says' '$log.err'"
    check "axis $what: nothing left" only "$case" A.DAT
  fi
done <<'END'
narrow time at 1e15;;1e15 1000000000000000.125 1000000000000000.25;0;
narrow time at -1e15;;-1000000000000000.25 -1000000000000000.125 -1e15;0;
narrow values at 1e15;1e15;0 0.125 0.25;0;
wide but drawable;;-1e306 1e306;0;
times beyond the axis;;-5e307 5e307;2;the times of .* reach beyond 1e+307
values beyond the axis;1e308;0 1 2;2;the values of .* reach beyond 1e+307
END

# More data files than the soft limit of open files lets a process hold
# (the tasks of a job array drawn together): eco-plot raises that limit to
# the hard one and draws them; a hard limit below them ends with one line
# that says what to do, and nothing is left.
newcase
names=()
for k in $(seq 48); do cp "$base" "$case/t$k.dat"; names+=("t$k.dat"); done
while read -r soft hard mode rc; do
  rm -f "$case/many.svg"
  (cd "$case" && ulimit -Sn "$soft" && ulimit -Hn "$hard" &&
    timeout 120 "$plot" $mode "${names[@]}" -o many.svg >"$log.out" 2>"$log.err"; echo $? >"$log.rc")
  what="48 files ($mode) under ulimit -Sn $soft -Hn $hard"
  check "$what: exit $rc" rc_is "$rc"
  if [ "$rc" = 0 ]; then
    check "$what: drawn" is_svg "$case/many.svg"
  else
    check "$what: one line that says what to do" bash -c "test \"\$(wc -l <'$log.err')\" = 1 &&
      grep -q 'Too many open files: 48 data files are held open together and this process may open 32 files; raise the limit (ulimit -n' '$log.err'"
    check "$what: nothing left" test ! -e "$case/many.svg" -a -z "$(find "$case" -name '.eco-plot-*')"
  fi
done <<'END'
32 64 --summary 0
32 64 --separate 0
32 32 --summary 1
END

finish

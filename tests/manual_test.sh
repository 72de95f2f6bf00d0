#!/usr/bin/env bash
# The manual (README.md and its chapters, doc/*.md) against the tree and the
# programs: every relative link names a file of the tree, and a heading of
# that file where it has an anchor (GitHub's anchors); every picture it names
# exists; each chapter is in the README's map and links back to it; the usage
# lines it shows for eco, velk-stats and eco-plot are those their --help
# prints; and the README's first model is examples/mmc/mmc.cpp without its
# comments. Then the same checks against small manuals with a planted fault.
# Usage: manual_test.sh SOURCE_DIR ECO VELK_STATS ECO_PLOT
set -u
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$1" && pwd)
programs=("$2" "$3" "$4")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=checks.sh
. "$here/checks.sh"
export LC_ALL=C

# anchors FILE: the anchor of each heading of FILE, as GitHub makes them:
# lower case, blanks to '-', punctuation dropped, "-1", "-2"... after a
# heading's second and later namesakes. Headings in fenced blocks are code.
anchors() {
  awk '
    BEGIN { punct = "!\"#$%&'\''()*+,./:;<=>?@[\\]^`{|}~" }
    /^```/ { fence = !fence; next }
    fence || !/^#+ / { next }
    {
      h = $0; sub(/^#+ +/, "", h); sub(/[ \t]+$/, "", h); h = tolower(h); a = ""
      for (i = 1; i <= length(h); i++) {
        c = substr(h, i, 1)
        if (c == " ") a = a "-"; else if (!index(punct, c)) a = a c
      }
      n = seen[a]++
      print (n ? a "-" n : a)
    }' "$1"
}

# links FILE: "LINE<tab>TARGET" for each link and picture of FILE's text;
# fenced and indented code blocks and code spans (also across the lines of
# a paragraph) are not text.
links() {
  awk '
    function flush(  p, t) {
      p = para; para = ""
      gsub(/`[^`]*`/, "", p)
      while (match(p, /\]\([^)]*\)/)) {
        t = substr(p, RSTART + 2, RLENGTH - 3); sub(/[ \t].*/, "", t)
        print start "\t" t
        p = substr(p, RSTART + RLENGTH)
      }
    }
    /^```/ { flush(); fence = !fence; blank = 0; next }
    fence { next }
    /^[ \t]*$/ { flush(); blank = 1; code = 0; next }
    (blank || code) && /^    / { code = 1; next }
    { if (para == "") start = FNR; para = para "\n" $0; blank = 0 }
    END { flush() }' "$1"
}

# blocks FILE DIR: each code block of FILE (an indented block, its four
# blanks taken off, or a fenced one) into a file of its own in DIR, named
# after FILE's place and the block's first line.
blocks() {
  awk -v dir="$2" -v name="$(basename "$1")" '
    function open_block() { out = dir "/" name ":" FNR; printf "" >out }
    function close_block() { if (out != "") close(out); out = "" }
    /^```/ { if (fence) close_block(); else open_block(); fence = !fence; blank = 0; next }
    fence { print >out; next }
    /^[ \t]*$/ { close_block(); blank = 1; code = 0; next }
    (blank || code) && /^    / { if (!code) open_block(); code = 1; print substr($0, 5) >out; next }
    { close_block(); blank = 0; code = 0 }' "$1"
}

# usage PROGRAM: the usage lines of PROGRAM --help, without "Usage: " and
# the blanks that line up the lines after it.
usage() {
  "$1" --help | awk '
    NR == 1 { if (!sub(/^Usage: /, "")) exit; print; next }
    /^       / { print substr($0, 8); next }
    { exit }'
}

# manual_check ROOT PROGRAM...: the manual in ROOT (README.md, doc/*.md)
# checked; one line for each fault, and a failure when there is one.
manual_check() {
  local root=$1 file dir line target path anchor faults=0 chapter prog name
  shift
  local files=("$root/README.md" "$root"/doc/*.md)
  for file in "${files[@]}"; do
    dir=$(dirname "$file")
    while IFS=$'\t' read -r line target; do
      [[ $target =~ ^[a-zA-Z][a-zA-Z0-9+.-]*: ]] && continue  # a URL
      path=${target%%#*}
      anchor=
      [ "$path" = "$target" ] || anchor=${target#*#}
      if [ -z "$path" ]; then path=$file; else path=$dir/$path; fi
      if [ ! -e "$path" ]; then
        echo "${file#"$root"/}:$line: $target: no such file"
        faults=1
      elif [ -n "$anchor" ] && ! anchors "$path" | grep -qxF -- "$anchor"; then
        echo "${file#"$root"/}:$line: $target: no heading has the anchor #$anchor"
        faults=1
      fi
    done < <(links "$file")
  done
  for chapter in "$root"/doc/*.md; do
    name=doc/$(basename "$chapter")
    if ! links "$root/README.md" | cut -f2 | grep -q "^$name\(#\|$\)"; then
      echo "$name is not in the README's map"
      faults=1
    fi
    if ! links "$chapter" | cut -f2 | grep -q '^\.\./README\.md\(#\|$\)'; then
      echo "$name does not link back to the README"
      faults=1
    fi
  done
  # Each block that shows a synopsis of a program (its name, then options
  # in brackets) is whole forms of the program's usage, one after another;
  # and each program's usage is shown whole somewhere.
  rm -rf "$work/blocks" && mkdir "$work/blocks"
  for file in "${files[@]}"; do blocks "$file" "$work/blocks"; done
  for prog in "$@"; do
    name=$(basename "$prog")
    usage "$prog" >"$work/usage"
    awk -v p="$name " 'index($0, p) == 1 { n++ } { print > (FILENAME ".form" n) }' "$work/usage"
    local forms=("$work"/usage.form*) whole=0 block i j shown
    for block in "$work"/blocks/*; do
      head -1 "$block" | grep -q "^$name .*\[" || continue
      shown=$(cat "$block")
      [ "$shown" = "$(cat "$work/usage")" ] && whole=1
      local ok=0
      for ((i = 0; i < ${#forms[@]} && !ok; i++)); do
        for ((j = i; j < ${#forms[@]} && !ok; j++)); do
          [ "$shown" = "$(cat "${forms[@]:i:j-i+1}")" ] && ok=1
        done
      done
      if [ "$ok" = 0 ]; then
        shown=${block#"$work/blocks/"}
        [ "${shown%%:*}" = README.md ] || shown=doc/$shown
        echo "$shown: the usage of $name shown is not what $name --help prints:"
        diff "$work/usage" "$block" | sed 's/^/  /'
        faults=1
      fi
    done
    if [ "$whole" = 0 ]; then
      echo "the manual does not show the usage of $name whole"
      faults=1
    fi
    rm -f "$work"/usage.form*
  done
  return "$faults"
}

# first_model_check README SOURCE: the README's first C++ block is SOURCE
# without its comment lines.
first_model_check() {
  diff <(grep -v '^ *//' "$2") <(awk '/^```cpp$/ { on = 1; next } on && /^```$/ { exit } on' "$1")
}

check "the manual's links, pictures, map and usage lines" manual_check "$src" "${programs[@]}"
check "the README's first model is examples/mmc/mmc.cpp" first_model_check "$src/README.md" "$src/examples/mmc/mmc.cpp"

# The sweep's picture of the plots chapter is made by the commands shown
# above it: they run as they stand, with the built programs first on the
# PATH, and draw a whole picture of the four files (its pixels are not
# compared; the picture in doc/ was looked at).
sweep_commands() {
  awk '/^A sweep of ECO.s initial plants/ { on = 1; next }
    on && /^    / { print substr($0, 5); got = 1; next }
    on && got { exit }' "$1"
}
sweep_check() {
  local dir="$work/sweep"
  mkdir -p "$dir"
  sweep_commands "$src/doc/plots.md" >"$work/sweep.sh"
  grep -q -- '-o sweep.svg$' "$work/sweep.sh" || return 1
  local bins
  bins="$(cd "$(dirname "$1")" && pwd):$(cd "$(dirname "$2")" && pwd)"
  (cd "$dir" && PATH="$bins:$PATH" bash "$work/sweep.sh" >"$work/sweep.out" 2>&1) || return 1
  [ "$(ls "$dir"/plants*.dat | wc -l)" = 4 ] && tail -c 200 "$dir/sweep.svg" | grep -q '</svg>'
}
check "the plots chapter's sweep commands draw a whole picture" sweep_check "${programs[0]}" "${programs[2]}"

# Anchors as GitHub makes them.
while IFS='|' read -r heading expected; do
  printf '# %s\n' "$heading" >"$work/heading.md"
  check "the anchor of \"$heading\"" test "$(anchors "$work/heading.md")" = "$expected"
done <<'CASES'
Files, memory and exit status|files-memory-and-exit-status
velk-stats|velk-stats
The `--set` option|the---set-option
C++20 & co.|c20--co
Steps and accuracy  |steps-and-accuracy
CASES
printf '# Layout\n\n```\n# Layout\n```\n\n## Layout\n' >"$work/twice.md"
check "a heading's namesake gets -1, and a heading in a code block is code" \
  test "$(anchors "$work/twice.md" | tr '\n' ' ')" = "layout layout-1 "

# A small manual of its own, sound, then with one fault planted at a time:
# FILE@TEXT@REPLACEMENT@what the check says (empty: the manual stays sound).
planted() {
  rm -rf "$work/m" && mkdir -p "$work/m/doc"
  touch "$work/m/doc/p.svg"
  {
    printf '# T\n\nSee [a](doc/a.md), [its part](doc/a.md#part-two-the-end) and [here](#t).\n'
    printf 'Code: `[x](nowhere.md)` and `a\n[y](nowhere.md)`.\n\n```\n[z](nowhere.md)\n```\n\n'
    printf '    [w](nowhere.md)\n\n'
    for prog in "${programs[@]}"; do usage "$prog" | sed 's/^/    /'; echo; done
  } >"$work/m/README.md"
  printf '# A\n\nBack to [the map](../README.md#t). ![p](p.svg)\n\n## Part two: the end\n' >"$work/m/doc/a.md"
}
planted
check "a sound small manual passes" manual_check "$work/m" "${programs[@]}"
while IFS='@' read -r file text replacement expected; do
  planted
  content=$(cat "$work/m/$file")
  [ "$content" != "${content/"$text"/"$replacement"}" ] || { check "case '$text' plants nothing" false; continue; }
  printf '%s\n' "${content/"$text"/"$replacement"}" >"$work/m/$file"
  if [ -z "$expected" ]; then
    check "still sound: $replacement" manual_check "$work/m" "${programs[@]}"
  else
    manual_check "$work/m" "${programs[@]}" >"$work/out"
    status=$?
    check "refused: $replacement" test "$status" != 0
    check "named: $expected" grep -qF -- "$expected" "$work/out"
  fi
done <<'CASES'
README.md@(doc/a.md)@(doc/b.md)@doc/b.md: no such file
README.md@#part-two-the-end@#part-two@no heading has the anchor #part-two
README.md@#part-two-the-end@#part-two:-the-end@no heading has the anchor #part-two:-the-end
README.md@(#t)@(#u)@no heading has the anchor #u
doc/a.md@(p.svg)@(q.svg)@doc/a.md:3: q.svg: no such file
doc/a.md@Back to [the map](../README.md#t).@Back to the map.@doc/a.md does not link back to the README
README.md@[a](doc/a.md), [its part](doc/a.md#part-two-the-end)@a, its part@doc/a.md is not in the README's map
README.md@[--separate @[--split @the usage of eco-plot shown is not what eco-plot --help prints
README.md@    velk-stats --plot@    velk-stats  --plot@the usage of velk-stats shown is not what velk-stats --help prints
README.md@    eco --fields | --help | --version@    eco --fields | --help@the usage of eco shown is not what eco --help prints
README.md@    eco-plot @    eco-plot: @the manual does not show the usage of eco-plot whole
README.md@[here](#t).@[here](#t). [top](https://example.org/x.md#nowhere)@
CASES

# The README's first model, with a line of its own.
refused() { ! "$@" >/dev/null; }
sed 's/Sim.EndTime = 10000;/Sim.EndTime = 1000;/' "$src/README.md" >"$work/README.md"
check "a first model that is not the example's code is refused" \
  refused first_model_check "$work/README.md" "$src/examples/mmc/mmc.cpp"

finish

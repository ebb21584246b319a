#!/usr/bin/env bash
# An installation set up as README.md's "Setting up an installation" says, in a scratch folder:
# `cmake --install` into a prefix, the example settings copied, the headquarters tables and
# branch folders of a generated chain put beside the programs; then the console's first start
# (offscreen, from another working folder) prepares its tables there, the mail engine runs a
# task from another working folder, and the job runner starts. Nothing lands in the working
# folder.
#   installation_test.sh <build folder> <chaingen>
set -euo pipefail
BUILD=$1
CHAINGEN=$2
SCRATCH=$(mktemp -d "${TMPDIR:-/tmp}/orv-installation-test.XXXXXX")
KORVANE_PID=
cleanup() {
  if [ -n "$KORVANE_PID" ]; then kill -TERM "$KORVANE_PID" 2>/dev/null || true; fi
  rm -rf "$SCRATCH"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

PREFIX=$SCRATCH/opt/orvenstar
ELSEWHERE=$SCRATCH/elsewhere
mkdir -p "$ELSEWHERE"
export QT_QPA_PLATFORM=offscreen

cmake --install "$BUILD" --prefix "$PREFIX" >"$SCRATCH/install.log" || { cat "$SCRATCH/install.log"; fail "cmake --install failed"; }

# The layout: the four programs, every template, the example settings.
for program in korvane zintrel jobrunner run_report; do
  [ -x "$PREFIX/$program" ] || fail "$program is not installed as an executable in the installation folder"
done
source_templates=$(cd "$(dirname "$0")/../../reports/templates" && ls -- *.fr3 | sort)
installed_templates=$(cd "$PREFIX/OVReports" && ls -- *.fr3 | sort)
[ -n "$source_templates" ] || fail "no templates in the source tree"
[ "$source_templates" = "$installed_templates" ] || fail "OVReports holds: $installed_templates"
[ -f "$PREFIX/orvenstar.ini.example" ] || fail "no orvenstar.ini.example"
[ ! -e "$PREFIX/orvenstar.ini" ] || fail "the install wrote orvenstar.ini itself"

# The README's steps: settings, headquarters tables and branch folders.
cp "$PREFIX/orvenstar.ini.example" "$PREFIX/orvenstar.ini"
"$CHAINGEN" --out "$SCRATCH/pos" --companies 1 --branches 1 --from 2016-12 --to 2016-12 --checks-per-day 2 --no-ledger >/dev/null
cp -R "$SCRATCH/pos/." "$PREFIX/"

# The console's first start, from another working folder: its tables appear in the installation.
(cd "$ELSEWHERE" && exec "$PREFIX/korvane") 2>"$SCRATCH/korvane.err" &
KORVANE_PID=$!
for _ in $(seq 1 1200); do
  [ -f "$PREFIX/KQDB/AGENTS.DBF" ] && break
  kill -0 "$KORVANE_PID" 2>/dev/null || break
  sleep 0.1
done
[ -f "$PREFIX/KQDB/AGENTS.DBF" ] || { cat "$SCRATCH/korvane.err" >&2; fail "korvane made no KQDB/AGENTS.DBF in the installation"; }
kill -TERM "$KORVANE_PID"
status=0
wait "$KORVANE_PID" || status=$?
KORVANE_PID=
[ "$status" -eq 0 ] || { cat "$SCRATCH/korvane.err" >&2; fail "korvane ended with $status on SIGTERM"; }
[ -d "$PREFIX/MailReports" ] || fail "korvane made no MailReports in the installation"
/usr/bin/python3 - "$PREFIX/KQDB/AGENTS.DBF" <<'PY' || fail "AGENTS.DBF does not hold the two built-in users"
import sys, dbfread
rows = list(dbfread.DBF(sys.argv[1]))
assert [r["ID"] for r in rows] == [1, 2], rows
assert rows[1]["LEVEL"] == -2, rows
PY

# The mail engine, as a scheduled job starts it, from another working folder: a task nobody
# made sends nothing and is no error.
status=0
(cd "$ELSEWHERE" && exec "$PREFIX/zintrel" /TaskName=weekly) 2>"$SCRATCH/zintrel.err" || status=$?
[ "$status" -eq 0 ] || { cat "$SCRATCH/zintrel.err" >&2; fail "zintrel ended with $status"; }
grep -q '^zintrel: no task is named "weekly"; nothing to do$' "$SCRATCH/zintrel.err" ||
  { cat "$SCRATCH/zintrel.err" >&2; fail "zintrel did not say that there is no such task"; }
[ ! -e "$PREFIX/OVReportsEngineErrors/ReprtError.txt" ] || fail "zintrel wrote an error: $(cat "$PREFIX/OVReportsEngineErrors/ReprtError.txt")"

# The job runner: no job was made yet, so a pass has nothing to do.
(cd "$ELSEWHERE" && exec "$PREFIX/jobrunner") || fail "jobrunner ended with $?"

leftovers=$(ls -A "$ELSEWHERE")
[ -z "$leftovers" ] || fail "the programs wrote into the working folder: $leftovers"
echo "installation in $PREFIX: programs, templates and settings in place; korvane, zintrel and jobrunner ran there"

#!/usr/bin/env bash
# scripts/balance end to end on a small scale: two seeds of the standing bot for two battles each,
# with the game given; then the logs, the joblog and the report it wrote. Argument: the game.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
game="$1"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

"$root/scripts/balance" --binary "$game" --seeds 2 --policies stand --battles 2 --jobs 2 --out "$out" >"$out/said" 2>&1 ||
  { cat "$out/said"; echo "scripts/balance failed"; exit 1; }
fail() { cat "$out/said"; echo "$*"; exit 1; }
for seed in 1 2; do
  log="$out/runs/stand/seed-$seed.jsonl"
  [ -f "$log" ] || fail "no battle log for seed $seed"
  [ "$(wc -l <"$log")" -eq 2 ] || fail "seed $seed: $(wc -l <"$log") battles logged, not 2"
  # The standing player wins the first wave.
  head -1 "$log" | grep -q '"battle":1,"chapter":0,"wave":0,.*"won":true' || fail "seed $seed: first battle not won: $(head -1 "$log")"
  [ -d "$out/runs/stand/seed-$seed-data/prefs" ] || fail "seed $seed: no save of its own"
done
[ "$(tail -n +2 "$out/joblog" | wc -l)" -eq 2 ] || fail "the joblog lists $(tail -n +2 "$out/joblog" | wc -l) runs, not 2"
grep -q "^| stand | 0 | 0 | 2 | 100% | 1 | 1 | 0 |" "$out/report.md" || fail "report: $(grep '| stand' "$out/report.md")"
for f in waves.csv chapters.csv boss.csv chapters.png coins.png winrate.png; do
  [ -s "$out/$f" ] || fail "no $f"
done
grep -q "2 runs (stand × seeds 1..2)" "$out/said" || fail "no run count said"
echo "1 passed, 0 failed"

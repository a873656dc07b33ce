#!/usr/bin/python3
"""Turns the battle logs of many autoplay runs into the balance report.

    balance_report.py RUNS OUT [--joblog FILE]

RUNS holds one folder per policy, each with one `seed-N.jsonl` per run: the game's --battle-log of
that run, one JSON line per decided battle. OUT gets report.md, the same numbers as CSV (waves.csv,
chapters.csv, boss.csv) and the plots (chapters.png, coins.png, winrate.png).

A wave is told apart by the chapter it belongs to and the pass through the endless rule it is
fought in (0 for the first time through the chapters). Percentiles are nearest-rank: the 90th of
ten values is the ninth smallest.
"""

import argparse
import csv
import json
import math
import os
import re
import statistics
import sys

# The order the policies are shown in; others follow in name order.
POLICY_ORDER = ["stand", "kite", "greedy", "bow", "staff", "axe"]
# Boss kills are compared between weapons within bands of this many coins spent.
COINS_BAND = 200
# Each pass beyond the last chapter multiplies the damage enemies take by this.
PASS_FACTOR = 0.9


def percentile(values, p):
    ordered = sorted(values)
    if not ordered:
        return None
    rank = max(1, math.ceil(p / 100.0 * len(ordered)))
    return ordered[rank - 1]


def median(values):
    return statistics.median(values) if values else None


def read_runs(runs_dir):
    """{policy: {seed: [battle, ...]}}, battles in the order they were logged."""
    runs = {}
    for policy in sorted(os.listdir(runs_dir)):
        folder = os.path.join(runs_dir, policy)
        if not os.path.isdir(folder):
            continue
        for name in sorted(os.listdir(folder)):
            match = re.fullmatch(r"seed-(\d+)\.jsonl", name)
            if not match:
                continue
            battles = []
            with open(os.path.join(folder, name), encoding="utf-8") as log:
                for number, line in enumerate(log, 1):
                    line = line.strip()
                    if not line:
                        continue
                    try:
                        battles.append(json.loads(line))
                    except json.JSONDecodeError as e:
                        raise SystemExit(f"{folder}/{name}:{number}: not a JSON line: {e}")
            runs.setdefault(policy, {})[int(match.group(1))] = battles
    return runs


def policy_order(policies):
    known = [p for p in POLICY_ORDER if p in policies]
    return known + sorted(p for p in policies if p not in POLICY_ORDER)


def pass_of(battle):
    """0 the first time through the chapters, then 1, 2, ... for each pass of the endless rule."""
    multiplier = battle.get("enemiesDamageMultiplier", 1.0) or 1.0
    return round(math.log(multiplier) / math.log(PASS_FACTOR)) if multiplier < 1.0 else 0


def stage_of(battle):
    """(pass, chapter) the battle was fought in."""
    return pass_of(battle), battle["chapter"]


def annotate(battles):
    """Marks each battle that completed a chapter."""
    completed = 0
    for battle in battles:
        battle["_completed"] = battle["chaptersCompleted"] > completed
        completed = battle["chaptersCompleted"]


def stage_label(stage):
    passes, chapter = stage
    return f"{chapter}" if passes == 0 else f"{chapter} (pass {passes})"


def fmt(value, digits=1):
    return "–" if value is None else f"{value:.{digits}f}"


def fmt_count(value):
    """A count, or the median of counts: whole, or halfway between two."""
    if value is None:
        return "–"
    return str(int(value)) if float(value).is_integer() else f"{value:.1f}"


def wave_rows(policies, runs):
    rows = []
    for policy in policies:
        per_wave = {}
        for seed, battles in runs[policy].items():
            for battle in battles:
                key = (stage_of(battle), battle["wave"])
                per_wave.setdefault(key, {}).setdefault(seed, []).append(battle)
        for (stage, wave) in sorted(per_wave):
            by_seed = per_wave[(stage, wave)]
            first_wins = [tries[0]["won"] for tries in by_seed.values()]
            attempts = []
            never = 0
            for tries in by_seed.values():
                won_at = next((i + 1 for i, b in enumerate(tries) if b["won"]), None)
                if won_at is None:
                    never += 1
                else:
                    attempts.append(won_at)
            wins = [b for tries in by_seed.values() for b in tries if b["won"]]
            all_tries = [b for tries in by_seed.values() for b in tries]
            health_share = [100.0 * b["health"] / b["maxHealth"] for b in wins if b["maxHealth"]]
            prices = [b["nextUpgradePrice"] for b in wins if b["nextUpgradePrice"] is not None]
            rows.append({
                "policy": policy,
                "chapter": stage[1],
                "pass": stage[0],
                "wave": wave,
                "boss": any(b["boss"] for b in all_tries),
                "runs": len(by_seed),
                "battles": len(all_tries),
                "first_try_win_rate": sum(first_wins) / len(first_wins),
                "win_rate": len(wins) / len(all_tries),
                "attempts_median": median(attempts),
                "attempts_p90": percentile(attempts, 90),
                "never_won": never,
                "clear_seconds_median": median([b["seconds"] for b in wins]),
                "health_left_median": median([b["health"] for b in wins]),
                "health_left_percent_median": median(health_share),
                "coins_earned_median": median([b["coinsEarned"] for b in wins]),
                "coins_held_median": median([b["coinsAfter"] for b in wins]),
                "next_upgrade_price_median": median(prices),
            })
    return rows


def chapter_rows(policies, runs):
    rows = []
    for policy in policies:
        stages = {}
        for seed, battles in runs[policy].items():
            started_at = (0, 0.0)  # battles and game seconds when the chapter began
            for battle in battles:
                stage = stage_of(battle)
                entry = stages.setdefault(stage, {"seeds": set(), "done": []})
                entry["seeds"].add(seed)
                if battle["_completed"]:
                    entry["done"].append({
                        "battles": battle["battle"] - started_at[0],
                        "minutes": (battle["gameSeconds"] - started_at[1]) / 60.0,
                        "total_battles": battle["battle"],
                        "total_minutes": battle["gameSeconds"] / 60.0,
                    })
                    started_at = (battle["battle"], battle["gameSeconds"])
        for stage in sorted(stages):
            entry = stages[stage]
            done = entry["done"]
            rows.append({
                "policy": policy,
                "chapter": stage[1],
                "pass": stage[0],
                "runs": len(entry["seeds"]),
                "finished": len(done),
                "battles_median": median([d["battles"] for d in done]),
                "battles_p90": percentile([d["battles"] for d in done], 90),
                "minutes_median": median([d["minutes"] for d in done]),
                "total_battles_median": median([d["total_battles"] for d in done]),
                "total_minutes_median": median([d["total_minutes"] for d in done]),
            })
    return rows


def boss_rows(runs):
    """Boss kills per chapter, weapon and band of coins spent, over every policy."""
    groups = {}
    for policy in runs:
        for battles in runs[policy].values():
            for battle in battles:
                if not battle["boss"]:
                    continue
                band = battle["coinsSpent"] // COINS_BAND * COINS_BAND
                key = (stage_of(battle), battle["weapon"], band)
                groups.setdefault(key, []).append(battle)
    rows = []
    for (stage, weapon, band) in sorted(groups):
        battles = groups[(stage, weapon, band)]
        kills = [b["bossSeconds"] for b in battles if b["bossSeconds"] is not None]
        rows.append({
            "chapter": stage[1],
            "pass": stage[0],
            "weapon": weapon,
            "coins_spent_from": band,
            "coins_spent_to": band + COINS_BAND - 1,
            "battles": len(battles),
            "boss_killed": len(kills),
            "boss_seconds_median": median(kills),
            "boss_seconds_p90": percentile(kills, 90),
        })
    return rows


def write_csv(path, rows, columns):
    with open(path, "w", newline="", encoding="utf-8") as f:
        writer = csv.writer(f)
        writer.writerow(columns)
        for row in rows:
            writer.writerow(["" if row[c] is None else (f"{row[c]:.4g}" if isinstance(row[c], float) else row[c]) for c in columns])


def markdown_table(header, lines):
    out = ["| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
    out += ["| " + " | ".join(line) + " |" for line in lines]
    return "\n".join(out)


def percent(value):
    return "–" if value is None else f"{100.0 * value:.0f}%"


def write_report(path, policies, runs, waves, chapters, bosses, failures):
    seeds = {p: len(runs[p]) for p in policies}
    text = ["# Balance report", ""]
    text.append("Runs per policy: " + ", ".join(f"{p} {seeds[p]}" for p in policies) + ".")
    text.append("Each run starts from a fresh save; `chapter` is the save's ChapterLevel, `pass` the "
                "pass through the endless rule after the last chapter. Percentiles are nearest-rank.")
    if failures:
        text.append("")
        text.append(f"Runs that did not end cleanly ({len(failures)}): " + ", ".join(failures) + ".")
    text += ["", "## Waves", "",
             "Per policy, chapter and wave: runs that got there, the share that won it on the first try, the "
             "attempts until won (median, 90th percentile; runs that never won it are counted apart), and over "
             "the won battles the median time to clear, health left, coins earned and coins held against the "
             "cheapest next upgrade's price.", ""]
    header = ["policy", "chapter", "wave", "runs", "won 1st try", "attempts med", "attempts p90", "never won",
              "clear s", "health left", "coins earned", "coins held", "next upgrade"]
    lines = []
    for r in waves:
        wave = f"{r['wave']}" + (" boss" if r["boss"] else "")
        lines.append([r["policy"], stage_label((r["pass"], r["chapter"])), wave, str(r["runs"]),
                      percent(r["first_try_win_rate"]), fmt_count(r["attempts_median"]), fmt_count(r["attempts_p90"]),
                      str(r["never_won"]), fmt(r["clear_seconds_median"]),
                      "–" if r["health_left_median"] is None else
                      f"{fmt_count(r['health_left_median'])} ({r['health_left_percent_median']:.0f}%)",
                      fmt_count(r["coins_earned_median"]), fmt_count(r["coins_held_median"]),
                      fmt_count(r["next_upgrade_price_median"])])
    text.append(markdown_table(header, lines))
    text += ["", "## Chapters", "",
             "Battles and game minutes spent in each chapter by the runs that finished it (median, and the 90th "
             "percentile of battles), and the campaign's totals when it was finished.", ""]
    header = ["policy", "chapter", "runs", "finished", "battles med", "battles p90", "minutes med",
              "total battles med", "total minutes med"]
    lines = [[r["policy"], stage_label((r["pass"], r["chapter"])), str(r["runs"]), str(r["finished"]),
              fmt_count(r["battles_median"]), fmt_count(r["battles_p90"]), fmt(r["minutes_median"]),
              fmt_count(r["total_battles_median"]), fmt(r["total_minutes_median"])] for r in chapters]
    text.append(markdown_table(header, lines))
    text += ["", "## Boss kills per weapon", "",
             f"Boss waves of all policies, per weapon and band of {COINS_BAND} coins spent in the hub before the "
             "battle: how often the boss fell and how many game seconds it took (median, 90th percentile).", ""]
    header = ["chapter", "weapon", "coins spent", "battles", "boss killed", "seconds med", "seconds p90"]
    lines = [[stage_label((r["pass"], r["chapter"])), r["weapon"], f"{r['coins_spent_from']}–{r['coins_spent_to']}",
              str(r["battles"]), str(r["boss_killed"]), fmt(r["boss_seconds_median"]), fmt(r["boss_seconds_p90"])]
             for r in bosses]
    text.append(markdown_table(header, lines))
    text += ["", "## Plots", "", "![Chapters reached](chapters.png)", "", "![Coins and prices](coins.png)", "",
             "![Win rate per wave](winrate.png)", ""]
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(text))


def campaign_series(battles, length, field):
    """The value of field after each battle 1..length; after the run's last battle, carried on
    (a run stops once it has reached its chapter)."""
    series = []
    last = 0
    by_index = {b["battle"]: b for b in battles}
    for index in range(1, length + 1):
        if index in by_index:
            last = by_index[index][field]
        series.append(last)
    return series


def label(ax, xlabel, ylabel, title, legend_size=None):
    ax.set_xlabel(xlabel)
    ax.set_ylabel(ylabel)
    ax.set_title(title)
    ax.grid(True, alpha=0.3)
    ax.legend(fontsize=legend_size)


def save(plt, fig, out, name):
    fig.tight_layout()
    fig.savefig(os.path.join(out, name), dpi=100)
    plt.close(fig)


def plot(out, policies, runs, waves):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    longest = max((len(b) for p in policies for b in runs[p].values()), default=0)
    x = list(range(1, longest + 1))

    fig, ax = plt.subplots(figsize=(8, 5))
    for policy in policies:
        series = [campaign_series(b, longest, "chaptersCompleted") for b in runs[policy].values()]
        mean = [statistics.mean(s[i] for s in series) for i in range(longest)]
        ax.plot(x, mean, label=policy)
    label(ax, "battles played", "chapters completed (mean over runs)", "Chapter reached against battles played")
    save(plt, fig, out, "chapters.png")

    columns = min(3, max(1, len(policies)))
    rows = math.ceil(len(policies) / columns) if policies else 1
    fig, axes = plt.subplots(rows, columns, figsize=(5 * columns, 3.6 * rows), squeeze=False, sharex=True)
    for n, policy in enumerate(policies):
        ax = axes[n // columns][n % columns]
        held, price = [], []
        for index in x:
            at = [b for battles in runs[policy].values() for b in battles if b["battle"] == index]
            held.append(median([b["coinsAfter"] for b in at]))
            prices = [b["nextUpgradePrice"] for b in at if b["nextUpgradePrice"] is not None]
            price.append(median(prices))
        ax.plot(x, [float("nan") if v is None else v for v in held], label="coins held")
        ax.plot(x, [float("nan") if v is None else v for v in price], "--", label="cheapest next upgrade")
        label(ax, "battle", "coins (median)", policy, legend_size="small")
    for n in range(len(policies), rows * columns):
        axes[n // columns][n % columns].axis("off")
    fig.suptitle("Coins held against upgrade prices over the campaign")
    save(plt, fig, out, "coins.png")

    stages = sorted({((r["pass"], r["chapter"]), r["wave"]) for r in waves})
    labels = [f"{stage_label(s)}/{w}" for s, w in stages]
    fig, ax = plt.subplots(figsize=(max(8, 0.45 * len(stages) + 2), 5))
    for policy in policies:
        rate = {((r["pass"], r["chapter"]), r["wave"]): r["win_rate"] for r in waves if r["policy"] == policy}
        ax.plot(range(len(stages)), [100.0 * rate[s] if s in rate else float("nan") for s in stages], "o-", label=policy)
    ax.set_xticks(range(len(stages)))
    ax.set_xticklabels(labels, rotation=60, ha="right", fontsize="small")
    ax.set_ylim(-5, 105)
    label(ax, "chapter/wave", "battles won (% of attempts)", "Win rate per wave")
    save(plt, fig, out, "winrate.png")


def read_failures(joblog):
    """The runs that GNU parallel's joblog lists with a non-zero exit or a signal."""
    failures = []
    if not joblog or not os.path.exists(joblog):
        return failures
    with open(joblog, encoding="utf-8") as f:
        header = f.readline().rstrip("\n").split("\t")
        for line in f:
            fields = dict(zip(header, line.rstrip("\n").split("\t")))
            if fields.get("Exitval", "0") != "0" or fields.get("Signal", "0") != "0":
                failures.append(fields.get("Command", "?").strip())
    return failures


def main(argv):
    parser = argparse.ArgumentParser(description="Balance report from autoplay battle logs.")
    parser.add_argument("runs", help="folder with one folder per policy of seed-N.jsonl battle logs")
    parser.add_argument("out", help="folder for report.md, the CSV files and the plots")
    parser.add_argument("--joblog", help="GNU parallel's joblog of the runs, for the ones that failed")
    args = parser.parse_args(argv)

    runs = read_runs(args.runs)
    if not runs:
        raise SystemExit(f"no battle logs under {args.runs}")
    for policy_runs in runs.values():
        for battles in policy_runs.values():
            annotate(battles)
    policies = policy_order(list(runs))
    os.makedirs(args.out, exist_ok=True)
    waves = wave_rows(policies, runs)
    chapters = chapter_rows(policies, runs)
    bosses = boss_rows(runs)
    write_csv(os.path.join(args.out, "waves.csv"), waves, list(waves[0].keys()) if waves else ["policy"])
    write_csv(os.path.join(args.out, "chapters.csv"), chapters, list(chapters[0].keys()) if chapters else ["policy"])
    write_csv(os.path.join(args.out, "boss.csv"), bosses, list(bosses[0].keys()) if bosses else ["chapter"])
    write_report(os.path.join(args.out, "report.md"), policies, runs, waves, chapters, bosses,
                 read_failures(args.joblog))
    plot(args.out, policies, runs, waves)
    print(f"balance report: {os.path.join(args.out, 'report.md')}")


if __name__ == "__main__":
    main(sys.argv[1:])

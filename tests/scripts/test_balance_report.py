"""The balance report on a small hand-made set of battle logs (tests/fixtures/balance/runs): the
numbers in its tables and CSV files are the ones worked out by hand from those lines."""

import csv
import os
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
RUNS = os.path.join(ROOT, "tests", "fixtures", "balance", "runs")
REPORT = os.path.join(ROOT, "scripts", "balance_report.py")


def rows(path):
    with open(path, newline="", encoding="utf-8") as f:
        return list(csv.DictReader(f))


class BalanceReport(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory()
        cls.out = cls.scratch.name
        joblog = os.path.join(cls.out, "joblog")
        with open(joblog, "w", encoding="utf-8") as f:
            f.write("Seq\tHost\tStarttime\tJobRuntime\tSend\tReceive\tExitval\tSignal\tCommand\n")
            f.write("1\t:\t0\t1\t0\t0\t0\t0\trun_one greedy 1\n")
            f.write("2\t:\t0\t1\t0\t0\t1\t0\trun_one stand 7\n")
        subprocess.run([sys.executable, REPORT, RUNS, cls.out, "--joblog", joblog], check=True,
                       stdout=subprocess.DEVNULL)
        with open(os.path.join(cls.out, "report.md"), encoding="utf-8") as f:
            cls.report = f.read()

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def wave(self, policy, wave):
        found = [r for r in rows(os.path.join(self.out, "waves.csv")) if r["policy"] == policy and r["wave"] == str(wave)]
        self.assertEqual(len(found), 1)
        return found[0]

    def test_waves_count_first_tries_attempts_and_won_battles(self):
        # (policy, wave): first-try win rate, attempts median and 90th percentile, never won,
        # median clear seconds, median coins held after a win.
        cases = [
            ("greedy", 0, "1", "1", "1", "0", "22", "29"),
            ("greedy", 1, "0.5", "1.5", "2", "0", "29", "42.5"),
            ("greedy", 2, "0.5", "2", "3", "0", "48.5", "107.5"),
            ("stand", 1, "0", "", "", "1", "", ""),
        ]
        for policy, wave, first, median, p90, never, clear, held in cases:
            with self.subTest(policy=policy, wave=wave):
                r = self.wave(policy, wave)
                self.assertEqual((r["first_try_win_rate"], r["attempts_median"], r["attempts_p90"], r["never_won"],
                                  r["clear_seconds_median"], r["coins_held_median"]),
                                 (first, median, p90, never, clear, held))

    def test_chapters_count_battles_and_minutes_of_the_runs_that_finished(self):
        chapters = {r["policy"]: r for r in rows(os.path.join(self.out, "chapters.csv"))}
        self.assertEqual((chapters["greedy"]["finished"], chapters["greedy"]["battles_median"],
                          chapters["greedy"]["battles_p90"], chapters["greedy"]["minutes_median"]),
                         ("2", "4.5", "5", "4.417"))
        self.assertEqual((chapters["stand"]["runs"], chapters["stand"]["finished"]), ("1", "0"))

    def test_boss_kills_are_grouped_by_weapon_and_coins_spent(self):
        boss = rows(os.path.join(self.out, "boss.csv"))
        self.assertEqual([(r["weapon"], r["coins_spent_from"], r["battles"], r["boss_killed"], r["boss_seconds_median"])
                          for r in boss], [("Sword", "0", "4", "2", "45")])

    def test_the_markdown_tables_show_the_same_numbers_and_the_failed_run(self):
        self.assertIn("| greedy | 0 | 2 boss | 2 | 50% | 2 | 3 | 0 | 48.5 | 30 (23%) | 80 | 107.5 | 60 |", self.report)
        self.assertIn("| greedy | 0 | 2 | 2 | 4.5 | 5 | 4.4 | 4.5 | 4.4 |", self.report)
        self.assertIn("run_one stand 7", self.report)
        self.assertNotIn("run_one greedy 1", self.report)

    def test_the_plots_are_pictures(self):
        for name in ("chapters.png", "coins.png", "winrate.png"):
            with self.subTest(plot=name), open(os.path.join(self.out, name), "rb") as f:
                self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")
                self.assertIn(f"]({name})", self.report)


if __name__ == "__main__":
    unittest.main()

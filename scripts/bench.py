#!/usr/bin/python3
"""Benchmarks of whole processes, each against its floor in the same command.

    scripts/bench.py batch   [--sizes 1000,10000,30000] [--runs 5]
    scripts/bench.py cli     [--runs 21]
    scripts/bench.py report  [--runs 5]
    scripts/bench.py window  [--runs 11]   (runs under xvfb-run itself)
    scripts/bench.py kills   [--runs 40]
    scripts/bench.py all

Runs alternate between the program and its floor and the medians are
compared, so a machine busy with other work slows both alike. Wall time and
CPU time (user + system of the child) are printed. Nothing here is a test:
CI times nothing. Needs a build in build/ and Debian's sqlite3 and
poppler-utils; the window benchmark needs xvfb.
"""

import argparse
import hashlib
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BIN = os.path.join(ROOT, "build", "bin")
CLI = os.path.join(BIN, "tavo-cli")


def run_timed(argv, cwd=None, stdout=subprocess.DEVNULL):
    """Wall and CPU seconds of one process, which must succeed."""
    start = time.perf_counter()
    proc = subprocess.Popen(argv, cwd=cwd, stdout=stdout, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.perf_counter() - start
    proc.returncode = os.waitstatus_to_exitcode(status)
    err = proc.stderr.read().decode(errors="replace")
    proc.stderr.close()
    if proc.returncode != 0:
        sys.exit(f"failed ({proc.returncode}): {' '.join(argv)}\n{err}")
    return wall, usage.ru_utime + usage.ru_stime


def cli(*args, cwd=None):
    """Runs tavo-cli untimed and returns its stdout."""
    done = subprocess.run([CLI, *args], cwd=cwd, capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit(f"tavo-cli {' '.join(args)} failed: {done.stderr}")
    return done.stdout.strip()


def sqlite(db, sql):
    done = subprocess.run(["sqlite3", db, sql], capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit(f"sqlite3 failed: {done.stderr}")
    return done.stdout.strip()


class Pair:
    """Alternating runs of the program and its floor; medians of both."""

    def __init__(self):
        self.program = []
        self.floor = []

    def add(self, program, floor):
        self.program.append(program)
        self.floor.append(floor)

    @staticmethod
    def median(samples, i):
        return statistics.median(s[i] for s in samples)

    def line(self, name):
        pw, pc = self.median(self.program, 0), self.median(self.program, 1)
        fw, fc = self.median(self.floor, 0), self.median(self.floor, 1)
        return (f"{name:<34} {pw:8.3f}s {pc:7.3f}s   {fw:8.3f}s {fc:7.3f}s   "
                f"{pw / fw:6.2f}x {pc / max(fc, 1e-6):6.2f}x")

    def wall(self):
        return self.median(self.program, 0)


HEADER = (f"{'':<34} {'program':>9} {'cpu':>8}   {'floor':>9} {'cpu':>8}   "
          f"{'wall':>7} {'cpu':>7}")


def make_demo(folder, members):
    """A database holding one demonstration dam; returns (path, facility, later inspection)."""
    db = os.path.join(folder, f"demo-{members}.db")
    cli("init-db", "--db", db)
    args = ["demo", "--db", db]
    if members:
        args += ["--members", str(members)]
    facility = int(cli(*args))
    insp = int(sqlite(db, f"SELECT MAX(INSP_TIME_ID) FROM INSP_TIMES WHERE FCLT_ID = {facility}"))
    return db, facility, insp


# The floor of the step-2 batch: the same rows written by the sqlite3 shell in
# one transaction: the facility's grade factors as a keyed table of evaluation
# type and degree (M, F and E1 = M x F), joined to the same grouping, which one
# INSERT ... SELECT writes.
FACTOR_ROWS = " UNION ALL ".join(
    f"SELECT '{kind}', '{degree}', COALESCE(INDEX_{n}_{grade}, 0), COALESCE(FACT_{n}_{grade}, 0), "
    f"COALESCE(INDEX_{n}_{grade}, 0) * COALESCE(FACT_{n}_{grade}, 0) "
    f"FROM EVAL_GRADE_FACTOR WHERE FCLT_ID = {{facility}}"
    for n, kind in ((1, "국부결함"), (2, "중요결함"), (3, "일반손상"))
    for grade in "ABCDE" for degree in (grade, grade.lower()))
# The program reads the file through (quick_check) before it writes, so the
# floor does too.
STEP2_FLOOR = """PRAGMA quick_check;
BEGIN IMMEDIATE;
CREATE TEMP TABLE F (EVAL_TYPE TEXT NOT NULL, EVAL_DEGREE TEXT NOT NULL, M REAL, F REAL, E REAL,
 PRIMARY KEY (EVAL_TYPE, EVAL_DEGREE)) WITHOUT ROWID;
INSERT INTO F """ + FACTOR_ROWS + """;
INSERT INTO DAM_EVAL_DEFECT (INDV_SECTION_ID, INSP_TIME_ID, DEFECT_TYPE_NAME,
 EVAL_TYPE, EVAL_GRADE, EVAL_INDEX, ADJUST_CFNT, EVAL_CAL_VALUE, TABLE_NO, MANUAL_FLAG, SORT_ORDER)
SELECT g.DRAWING_ID, {insp}, COALESCE(g.DEFECT_TYPE_NAME, ''), COALESCE(g.DEFECT_EVAL_TYPE, ''),
 COALESCE(g.EVAL_DEGREE, ''), COALESCE(f.M, 0), COALESCE(f.F, 0), COALESCE(f.E, 0),
 '1-' || COALESCE(g.INDV_SECTION_NAME, '') || '-' || g.INDV_SECTION_ID, 0, 0
FROM (SELECT dl.DRAWING_ID, dt.DEFECT_TYPE_NAME, dt.DEFECT_EVAL_TYPE, dis.INDV_SECTION_NAME,
  dis.INDV_SECTION_ID, MAX(dl.EVAL_DEGREE) AS EVAL_DEGREE
 FROM DAM_CMPX_FCLT dcf, DAM_INDV_FCLT dif, DAM_CMPX_SECTION dcs, DAM_INDV_SECTION dis,
  DEFECT_LIST dl, DEFECT_TYPE dt
 WHERE dcf.CMPX_FCLT_ID = dif.CMPX_FCLT_ID AND dif.INDV_FCLT_ID = dcs.INDV_FCLT_ID
  AND dcs.CMPX_SECTION_ID = dis.CMPX_SECTION_ID AND dis.INDV_SECTION_ID = dl.DRAWING_ID
  AND dl.DEFECT_TYPE_ID = dt.DEFECT_TYPE_ID AND dl.DEFECT_TYPE_ID > 6 AND dcf.FCLT_ID = {facility}
  AND (dl.INSP_TIME_ID = {insp} OR (dl.INSP_TIME_ID < {insp} AND dl.FIXED_COMPLETE = 'N'))
 GROUP BY dl.DRAWING_ID, dt.DEFECT_TYPE_NAME, dt.DEFECT_EVAL_TYPE, dis.INDV_SECTION_NAME,
  dis.INDV_SECTION_ID) g
LEFT JOIN F f ON f.EVAL_TYPE = g.DEFECT_EVAL_TYPE AND f.EVAL_DEGREE = g.EVAL_DEGREE;
COMMIT;"""

# Every generated row, in the order written: the floor must write exactly these.
STEP2_ROWS = ("SELECT INDV_SECTION_ID, INSP_TIME_ID, DEFECT_TYPE_NAME, EVAL_TYPE, EVAL_GRADE, "
              "quote(EVAL_INDEX), quote(ADJUST_CFNT), quote(EVAL_CAL_VALUE), TABLE_NO, MANUAL_FLAG, "
              "SORT_ORDER FROM DAM_EVAL_DEFECT ORDER BY rowid")


def bench_batch(args, folder):
    print("step-2 batch: tavo-cli batch --step 2 against the same rows written by one "
          "INSERT ... SELECT ... GROUP BY\n(grade factors joined from a keyed table) in the sqlite3 "
          "shell; the database is copied outside\nthe timing and both must write identical rows; "
          "both read the file through first (quick_check). "
          "Target: at most 1.3x.")
    print(HEADER)
    walls = {}
    for members in args.sizes:
        db, facility, insp = make_demo(folder, members)
        work = os.path.join(folder, "work.db")
        pair = Pair()
        for _ in range(args.runs):
            shutil.copyfile(db, work)
            program = run_timed([CLI, "batch", "--db", work, "--facility", str(facility),
                                 "--insp", str(insp), "--step", "2"])
            generated = hashlib.sha256(sqlite(work, STEP2_ROWS).encode()).hexdigest()
            rows = sqlite(work, "SELECT COUNT(*) FROM DAM_EVAL_DEFECT")
            shutil.copyfile(db, work)
            floor = run_timed(["sqlite3", work, STEP2_FLOOR.format(facility=facility, insp=insp)])
            if hashlib.sha256(sqlite(work, STEP2_ROWS).encode()).hexdigest() != generated:
                sys.exit("the floor wrote other rows than the batch")
            pair.add(program, floor)
        print(pair.line(f"{members:,} members ({rows} rows)"))
        walls[members] = pair.wall()
        checks = [run_timed(["sqlite3", db, "PRAGMA quick_check"])[0] for _ in range(args.runs)]
        print(f"{'  of which quick_check':<34} {statistics.median(checks):8.3f}s "
              f"({os.path.getsize(db) / 2**20:.0f} MB file, "
              f"{statistics.median(checks) / pair.wall():.0%} of the batch)")
        os.remove(db)
    sizes = sorted(walls)
    for small, large in zip(sizes, sizes[1:]):
        print(f"growth {small:,} -> {large:,} members: {walls[large] / walls[small]:.2f} "
              f"(linear: {large / small:.1f})")


def bench_cli(args, folder):
    print("fixed cost of tavo-cli commands that draw nothing, against "
          "sqlite3 :memory: 'select 1'. Target: at most 3x.")
    print(HEADER + f"   {'cpu/Qt':>7}")
    db, facility, insp = make_demo(folder, 0)
    batched = os.path.join(folder, "batched.db")
    shutil.copyfile(db, batched)
    cli("batch", "--db", batched, "--facility", str(facility), "--insp", str(insp), "--step", "2")
    member = sqlite(batched, f"SELECT MIN(INDV_SECTION_ID) FROM DAM_INDV_SECTION WHERE FCLT_ID = {facility}")
    work = os.path.join(folder, "work.db")
    fresh = os.path.join(folder, "fresh.db")
    xlsx = os.path.join(folder, "out.xlsx")
    commands = {
        "--help": ([CLI, "--help"], None),
        "init-db": ([CLI, "init-db", "--db", fresh], lambda: os.path.exists(fresh) and os.remove(fresh)),
        "batch --step 2 (small dam)": ([CLI, "batch", "--db", work, "--facility", str(facility),
                                        "--insp", str(insp), "--step", "2"],
                                       lambda: shutil.copyfile(db, work)),
        "recalc --step 2 (one member)": ([CLI, "recalc", "--db", work, "--facility", str(facility),
                                          "--insp", str(insp), "--step", "2", "--node", member],
                                         lambda: shutil.copyfile(batched, work)),
        "export (small dam)": ([CLI, "export", "--db", batched, "--facility", str(facility),
                                "--insp", str(insp), "--out", xlsx], None),
    }
    floor_cmd = ["sqlite3", ":memory:", "select 1"]
    # init-db's own work is the schema: its fair floor is the sqlite3 shell
    # running the same statements, in one transaction as the program does.
    ddl = os.path.join(folder, "schema.sql")
    with open(ddl, "w") as out:
        out.write("BEGIN;\n" + sqlite(db, ".schema") + "\nCOMMIT;\n")
    shell_fresh = os.path.join(folder, "shell-fresh.db")
    # The least any Qt program pays to answer from an SQLite file; the last
    # column is each command's processor time against it.
    qt_floor = os.path.join(BIN, "bench_qtsqlite")
    qt_core = os.path.join(BIN, "bench_qtcore")
    for floor in (qt_floor, qt_core):
        if not os.path.exists(floor):
            sys.exit(f"build the target {os.path.basename(floor)} first")
    qt_cmd = [qt_floor, batched]
    qt_cpu = []
    for name, (argv, prepare) in commands.items():
        pair = Pair()
        own = []
        for _ in range(args.runs):
            if prepare:
                prepare()
            program = run_timed(argv)
            pair.add(program, run_timed(floor_cmd))
            qt = run_timed(qt_cmd)
            own.append(program[1] / max(qt[1], 1e-6))
            qt_cpu.append(qt[1])
        print(pair.line(name) + f"   {statistics.median(own):6.2f}x")
    pair = Pair()
    for _ in range(args.runs):
        for path in (fresh, shell_fresh):
            if os.path.exists(path):
                os.remove(path)
        pair.add(run_timed([CLI, "init-db", "--db", fresh]), run_timed(["sqlite3", shell_fresh, f".read {ddl}"]))
    print(pair.line("init-db vs sqlite3 running its DDL"))
    print(f"Qt floor (bench_qtsqlite: Qt's SQLite driver and one query): "
          f"{statistics.median(qt_cpu):.3f}s cpu")
    # What loading Qt alone costs, before any SQL.
    pair = Pair()
    for _ in range(args.runs):
        pair.add(run_timed([qt_core]), run_timed(floor_cmd))
    print(pair.line("bench_qtcore (Qt alone)"))


def pdf_pages(path):
    info = subprocess.run(["pdfinfo", path], capture_output=True, text=True).stdout
    for line in info.splitlines():
        if line.startswith("Pages:"):
            return int(line.split()[1])
    sys.exit(f"pdfinfo cannot read {path}")


def complex_member_db(folder, members):
    """A dam whose first complex member holds `members` individual members,
    with steps 2 and 3 generated; returns (path, facility, insp, complex member)."""
    db, facility, insp = make_demo(folder, members)
    first = sqlite(db, f"SELECT MIN(CMPX_SECTION_ID) FROM DAM_CMPX_SECTION WHERE FCLT_ID = {facility}")
    sqlite(db, f"UPDATE DAM_INDV_SECTION SET CMPX_SECTION_ID = {first} WHERE FCLT_ID = {facility}")
    for step in ("2", "3"):
        cli("batch", "--db", db, "--facility", str(facility), "--insp", str(insp), "--step", step)
    count = sqlite(db, f"SELECT COUNT(*) FROM DAM_INDV_SECTION WHERE CMPX_SECTION_ID = {first}")
    return db, facility, insp, first, int(count)


def bench_report(args, folder):
    print("step-3 report of one complex member (tavo-cli report, whole process): cost and size "
          "a page,\nand the cost a listed member adds: the time beyond the one-page report of a "
          "small member,\ndivided by the members listed. Target: within 1.2x from 250 to 2,500 "
          "members.")
    rows = []
    for members in (20, 250, 2500):
        db, facility, insp, node, count = complex_member_db(folder, members)
        rows.append((db, facility, insp, node, count))
    samples = [[] for _ in rows]
    sizes = [0] * len(rows)
    pages = [0] * len(rows)
    for _ in range(args.runs):
        for i, (db, facility, insp, node, _) in enumerate(rows):
            pdf = os.path.join(folder, f"report-{i}.pdf")
            samples[i].append(run_timed([CLI, "report", "--db", db, "--facility", str(facility),
                                         "--insp", str(insp), "--level", "2", "--node", str(node),
                                         "--out", pdf]))
            sizes[i] = os.path.getsize(pdf)
            pages[i] = pdf_pages(pdf)
    if pages[0] != 1:
        sys.exit(f"the small member's report has {pages[0]} pages, not one")
    medians = [(statistics.median(s[0] for s in samples[i]),
                statistics.median(s[1] for s in samples[i])) for i in range(len(rows))]
    per_page = []
    per_member = []
    for i, (_, _, _, _, count) in enumerate(rows):
        wall, cpu = medians[i]
        per_page.append((wall / pages[i], cpu / pages[i], sizes[i] / pages[i]))
        line = (f"{count:5} members: {pages[i]:3} pages, {wall:6.3f}s ({cpu:6.3f}s cpu), "
                f"{1000 * wall / pages[i]:6.1f} ms a page ({1000 * cpu / pages[i]:5.1f} ms cpu), "
                f"{sizes[i] / pages[i] / 1024:5.1f} KB a page")
        if i > 0:
            beyond = ((wall - medians[0][0]) / count, (cpu - medians[0][1]) / count)
            per_member.append(beyond)
            line += (f", {1e6 * beyond[0]:5.0f} us ({1e6 * beyond[1]:5.0f} us cpu) "
                     f"a listed member")
        print(line)
    _, small, large = per_page
    print(f"2,500 / 250 a page: {large[0] / small[0]:.2f}x wall, {large[1] / small[1]:.2f}x cpu, "
          f"{large[2] / small[2]:.2f}x size")
    small, large = per_member
    print(f"2,500 / 250 a listed member: {large[0] / small[0]:.2f}x wall, "
          f"{large[1] / max(small[1], 1e-9):.2f}x cpu")


def bench_window(args, folder):
    if not os.environ.get("DISPLAY"):
        os.execvp("xvfb-run", ["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24",
                               sys.executable, *sys.argv])
    watcher = os.path.join(BIN, "bench_startwindow")
    if not os.path.exists(watcher):
        sys.exit("build the target bench_startwindow first")
    db_dir = os.path.join(folder, "Dbase")
    os.makedirs(db_dir)
    cli("init-db", "--db", os.path.join(db_dir, "TAVODB.db"))
    # The furnished window (the bare one with the program's bars and texts)
    # shows what of the difference is Qt's own cost of that text; the word
    # window, what showing any text at all costs.
    subprocess.run([watcher, "--runs", str(args.runs), "--cwd", folder, os.path.join(BIN, "tavo"),
                    os.path.join(BIN, "bench_furnishedwindow"), os.path.join(BIN, "bench_wordwindow"),
                    os.path.join(BIN, "bench_barewindow")],
                   check=True)


def bench_kills(args, folder):
    """Not a timing: commands killed at random moments of their run, each
    run checked for what it left. Counts are printed; any half-made result
    ends the script with a failure."""
    src, facility, insp = make_demo(folder, 300)
    member = sqlite(src, f"SELECT MIN(INDV_SECTION_ID) FROM DAM_INDV_SECTION WHERE FCLT_ID = {facility}")
    out = os.path.join(folder, "out")
    cases = {
        "init-db": lambda: [CLI, "init-db", "--db", os.path.join(out, "TAVODB.db")],
        "transfer to a new file": lambda: [CLI, "transfer", "--from-db", src, "--to-db",
                                           os.path.join(out, "TAVODB.db")],
        "demo": lambda: [CLI, "demo", "--db", os.path.join(out, "TAVODB.db"), "--members", "300"],
        "report": lambda: [CLI, "report", "--db", src, "--facility", str(facility), "--insp", str(insp),
                           "--level", "3", "--node", member, "--out", os.path.join(out, "table.pdf")],
    }
    print("commands killed at random moments; what each left, per command")
    for name, argv in cases.items():
        if os.path.exists(out):
            shutil.rmtree(out)
        os.makedirs(out)
        if name == "demo":
            cli("init-db", "--db", os.path.join(out, "TAVODB.db"))
        start = time.perf_counter()
        subprocess.run(argv(), capture_output=True)
        full = time.perf_counter() - start
        counts = {"finished": 0, "killed": 0}
        for i in range(args.runs):
            if name in ("init-db", "transfer to a new file"):
                for left in os.listdir(out):
                    if left == "TAVODB.db":
                        os.remove(os.path.join(out, left))
            proc = subprocess.Popen(argv(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(full * i / args.runs)
            proc.kill()
            counts["finished" if proc.wait() == 0 else "killed"] += 1
            time.sleep(0.2)  # a killed print helper goes with its caller
            files = sorted(os.listdir(out))
            if name == "report":
                if any(f != "table.pdf" for f in files):
                    sys.exit(f"{name}: left {files}")
            elif name == "demo":
                dams = sqlite(os.path.join(out, "TAVODB.db"),
                              "SELECT COUNT(*) FROM FCLT_INFO WHERE FCLT_ID NOT IN (SELECT FCLT_ID FROM INSP_TIMES)")
                if dams != "0":
                    sys.exit(f"{name}: {dams} dams without inspection times")
            else:
                db = os.path.join(out, "TAVODB.db")
                if os.path.exists(db) and sqlite(db, "PRAGMA quick_check") != "ok":
                    sys.exit(f"{name}: a damaged {db}")
                if any(not f.startswith("TAVODB.db") for f in files):
                    sys.exit(f"{name}: left {files}")
                # Each run clears what the killed ones before it left.
                partial = {f.split(".new-")[1].split("-")[0] for f in files if ".new-" in f}
                if len(partial) > 1:
                    sys.exit(f"{name}: partial files of several runs pile up: {files}")
        # Helpers of this run only: their arguments name this run's folder.
        helpers = subprocess.run(["pgrep", "-f", f"tavo-print .*{out}"], capture_output=True,
                                 text=True).stdout.split()
        print(f"{name:<26} {args.runs} runs: {counts['killed']} killed, {counts['finished']} finished, "
              f"nothing half-made; tavo-print still running: {len(helpers)}")


def bench_races(args, folder):
    """Not a timing: two writers started at once on one database file, each
    round checked for doubled or lost rows. Counts are printed; a doubled row
    ends the script with a failure."""
    src, facility, insp = make_demo(folder, 300)
    work = os.path.join(folder, "race.db")
    batch = [CLI, "batch", "--db", work, "--facility", str(facility), "--insp", str(insp), "--step", "2"]
    shutil.copyfile(src, work)
    cli("batch", "--db", work, "--facility", str(facility), "--insp", str(insp), "--step", "2")
    expected = sqlite(work, "SELECT COUNT(*) FROM DAM_EVAL_DEFECT")
    rounds = {
        "two batches of one step": (lambda: [batch, batch], {expected}),
        # The batch waits for the transfer or the transfer replaces the
        # batched data: either whole, never both.
        "batch during transfer --replace": (
            lambda: [[CLI, "transfer", "--from-db", src, "--to-db", work, "--replace"], batch],
            {"0", expected}),
        "batch during demo": (
            lambda: [[CLI, "demo", "--db", work, "--members", "300"], batch], {expected}),
    }
    print("two writers at once on one SQLite file; step-2 rows after each round")
    for name, (commands, allowed) in rounds.items():
        outcomes = {}
        for i in range(args.runs):
            shutil.copyfile(src, work)
            procs = [subprocess.Popen(c, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                     for c in commands()]
            codes = tuple(p.wait() for p in procs)
            rows = sqlite(work, "SELECT COUNT(*) FROM DAM_EVAL_DEFECT")
            if rows not in allowed or any(c not in (0, 1) for c in codes):
                sys.exit(f"{name}: round {i}: {rows} rows (allowed {sorted(allowed)}), exit codes {codes}")
            key = f"{rows} rows, exits {codes}"
            outcomes[key] = outcomes.get(key, 0) + 1
        summary = "; ".join(f"{n}x {k}" for k, n in sorted(outcomes.items()))
        print(f"{name:<34} {args.runs} rounds: {summary}")


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("what", choices=["batch", "cli", "report", "window", "kills", "races", "all"])
    parser.add_argument("--sizes", default="1000,10000,30000",
                        help="members of the batch benchmark, comma-separated")
    parser.add_argument("--runs", type=int, default=0, help="runs of each side")
    args = parser.parse_args()
    args.sizes = [int(s) for s in args.sizes.split(",")]
    default_runs = {"batch": 5, "cli": 21, "report": 5, "window": 11, "kills": 40, "races": 30}
    benches = {"batch": bench_batch, "cli": bench_cli, "report": bench_report,
               "window": bench_window, "kills": bench_kills,
               "races": bench_races}
    chosen = list(benches) if args.what == "all" else [args.what]
    for name in chosen:
        with tempfile.TemporaryDirectory(prefix="tavo-bench-") as folder:
            run_args = argparse.Namespace(**vars(args))
            run_args.runs = args.runs or default_runs[name]
            benches[name](run_args, folder)
        print()


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
# run_try_test.py: scripts/run.sh --try with a stand-in for the installer: the server it
# starts, the scratch folder it points the installer to, and the server's end with the installer;
# and two run.sh started at once, which take turns at the build.
"""Usage: run_try_test.py <scripts/run.sh>

run.sh starts this same file as its program (TARVIK_RUN_PROGRAM is the Python
interpreter, the arguments after --try name this file and --stand-in). The stand-in
reports its environment on stdout, then waits for one line on stdin: the status to
exit with.
"""

import json
import os
import re
import signal
import socket
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
EXAMPLES = os.path.join(HERE, "tds_server", "examples")
STAND_IN_MARK = "stand-in "
RUN_SH = None  # from the command line


def stand_in():
    # Die of Ctrl-C as the installer does, rather than with Python's traceback.
    signal.signal(signal.SIGINT, signal.SIG_DFL)
    report = {name: os.environ.get(name) for name in ("RUNVEX_DRIVE_C", "RUNVEX_REGISTRY")}
    sys.stdout.write(STAND_IN_MARK + json.dumps(report) + "\n")
    sys.stdout.flush()
    line = sys.stdin.readline()
    sys.exit(int(line) if line.strip() else 0)


def inside(path, folder):
    return os.path.commonpath([os.path.realpath(path), os.path.realpath(folder)]) == os.path.realpath(folder)


def listening(port):
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=5):
            return True
    except OSError:
        return False


def process_in_session(session, word):
    """The pids of the live processes of a session whose command line holds a word."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                stat = f.read()
            with open("/proc/%s/cmdline" % entry, "rb") as f:
                cmdline = f.read().decode(errors="replace").split("\0")
        except OSError:
            continue  # ended meanwhile
        fields = stat[stat.rindex(")") + 2:].split()  # state ppid pgrp session ...
        if fields[0] != "Z" and int(fields[3]) == session and any(word in part for part in cmdline):
            found.append((int(entry), cmdline))
    return found


def alive(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            stat = f.read()
    except OSError:
        return False
    return stat[stat.rindex(")") + 2] != "Z"


class Environment:
    """run.sh's environment for a test: no display, a private TMPDIR, and a cmake that
    fails, so that a script which went on to build would fail at once."""

    def __init__(self, test):
        self.tmp = tempfile.TemporaryDirectory(prefix="run-try-test.")
        test.addCleanup(self.tmp.cleanup)
        self.scratch_parent = os.path.join(self.tmp.name, "tmp")
        os.mkdir(self.scratch_parent)
        self.stubs = os.path.join(self.tmp.name, "bin")
        os.mkdir(self.stubs)
        self.stub("cmake", "echo 'cmake must not run in this test' >&2; exit 97")
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ("DISPLAY", "WAYLAND_DISPLAY", "TARVIK_RUN_PROGRAM")}
        self.env["TMPDIR"] = self.scratch_parent
        self.env["PATH"] = self.stubs + os.pathsep + self.env.get("PATH", "")

    def stub(self, command, script):
        """Puts a shell script first on the PATH under a command's name."""
        path = os.path.join(self.stubs, command)
        with open(path, "w") as f:
            f.write("#!/bin/sh\n" + script + "\n")
        os.chmod(path, 0o755)


class NoDisplayTest(unittest.TestCase):
    def test_refuses_in_one_line_without_display(self):
        for args in ([], ["--try"]):
            with self.subTest(args=args):
                env = Environment(self)
                result = subprocess.run(["bash", RUN_SH] + args, env=env.env, capture_output=True,
                                        text=True, timeout=60)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stdout, "")
                self.assertRegex(result.stderr, r"^run: no display [^\n]*\n$")
                self.assertEqual(os.listdir(env.scratch_parent), [])


class TrialTest(unittest.TestCase):
    def start(self, env=None):
        env = env or Environment(self)
        env.env["TARVIK_RUN_PROGRAM"] = sys.executable
        # A session of its own, so that Ctrl-C can be sent to the whole group as a terminal does.
        trial = subprocess.Popen(["bash", RUN_SH, "--try", os.path.abspath(__file__), "--stand-in"],
                                 env=env.env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                 text=True, start_new_session=True)

        def kill_leftovers():
            if trial.poll() is None:
                os.killpg(trial.pid, signal.SIGKILL)
                trial.wait()
            trial.stdin.close()
            trial.stdout.close()

        self.addCleanup(kill_leftovers)
        printed = []
        report = None
        for line in trial.stdout:
            if line.startswith(STAND_IN_MARK):
                report = json.loads(line[len(STAND_IN_MARK):])
                break
            printed.append(line)
        self.assertIsNotNone(report, "the stand-in did not start; run.sh printed:\n" + "".join(printed))
        values = dict(re.findall(r"^  ([a-z ]+):\s+(\S+)", "".join(printed), re.M))
        return env, trial, values, report

    def check_running(self, env, trial, values, report):
        """The server runs with the example seed on the port printed, and the installer's
        drive C: and registry lie in the one scratch folder, which the server shares."""
        self.assertEqual(values["administrator"], "sa")
        self.assertEqual(values["password"], "sa")
        self.assertEqual(values["data folder"], "C:\\sqldata")
        self.assertEqual(os.path.realpath(values["template"]),
                         os.path.realpath(os.path.join(EXAMPLES, "zvcer446.dat")))
        host, _, port = values["server"].partition(",")
        self.assertEqual(host, "127.0.0.1")
        port = int(port)

        scratch = os.listdir(env.scratch_parent)
        self.assertEqual(len(scratch), 1)
        scratch = os.path.join(env.scratch_parent, scratch[0])
        drive_c, registry = report["RUNVEX_DRIVE_C"], report["RUNVEX_REGISTRY"]
        self.assertTrue(drive_c and inside(drive_c, scratch), drive_c)
        self.assertTrue(registry and inside(registry, scratch), registry)
        self.assertTrue(os.path.isdir(os.path.join(drive_c, "sqldata")))

        servers = process_in_session(trial.pid, "tds_server.py")
        self.assertEqual(len(servers), 1, servers)
        server_pid, cmdline = servers[0]
        self.assertIn("--seed", cmdline)
        seed = cmdline[cmdline.index("--seed") + 1]
        self.assertEqual(os.path.realpath(seed), os.path.realpath(os.path.join(EXAMPLES, "seed.json")))
        with open("/proc/%d/environ" % server_pid, "rb") as f:
            server_env = dict(item.split(b"=", 1) for item in f.read().split(b"\0") if b"=" in item)
        self.assertEqual(server_env.get(b"RUNVEX_DRIVE_C"), drive_c.encode())
        self.assertTrue(listening(port), "nothing listens on the port printed")
        return scratch, server_pid, port

    def test_server_lives_as_long_as_the_installer(self):
        # how the installer ends -> run.sh's exit status
        cases = [
            ("closed", "0\n", 0),
            ("failed", "3\n", 3),
            ("ctrl-c", None, 130),
        ]
        for name, answer, status in cases:
            with self.subTest(name):
                env, trial, values, report = self.start()
                scratch, server_pid, port = self.check_running(env, trial, values, report)
                if answer is None:
                    os.killpg(trial.pid, signal.SIGINT)
                else:
                    trial.stdin.write(answer)
                    trial.stdin.flush()
                self.assertEqual(trial.wait(timeout=60), status)
                self.assertFalse(alive(server_pid), "the server outlived the installer")
                self.assertFalse(listening(port))
                self.assertFalse(os.path.exists(scratch))

    def test_server_that_does_not_start_ends_the_trial(self):
        env = Environment(self)
        env.env["TARVIK_RUN_PROGRAM"] = sys.executable
        env.stub("python3", "exit 1")  # the stand-in runs on sys.executable, not through PATH
        result = subprocess.run(["bash", RUN_SH, "--try", os.path.abspath(__file__), "--stand-in"],
                                env=env.env, stdin=subprocess.DEVNULL, capture_output=True,
                                text=True, timeout=60)
        self.assertEqual(result.returncode, 1)
        self.assertNotIn(STAND_IN_MARK, result.stdout)
        self.assertIn("run: the TDS test server did not start\n", result.stderr)
        self.assertEqual(os.listdir(env.scratch_parent), [])


class StartedTwiceTest(unittest.TestCase):
    """Two run.sh started at once in a fresh clone: both build and start the installer.
    The cmake stand-in fails as the real one's compiler check does when another cmake
    works in build/run at the same time."""

    CMAKE = """
mkdir -p build
if ! mkdir build/run.in-use 2>/dev/null; then
  echo "cmake: another cmake works in build/run" >&2
  exit 98
fi
sleep 0.5
if [ "$1" = --build ]; then
  if [ ! -f build/run/CMakeCache.txt ]; then
    echo "cmake: build/run is not configured" >&2
    rmdir build/run.in-use
    exit 99
  fi
  mkdir -p build/run/bin
  printf '#!/bin/sh\necho "installer started $*"\n' >build/run/bin/tarvik_v720.new
  chmod +x build/run/bin/tarvik_v720.new
  mv build/run/bin/tarvik_v720.new build/run/bin/tarvik_v720
else
  mkdir -p build/run
  touch build/run/CMakeCache.txt
fi
rmdir build/run.in-use
"""

    def test_both_build_and_start(self):
        env = Environment(self)
        env.stub("cmake", self.CMAKE)
        env.env["DISPLAY"] = ":0"  # the stand-in installer shows nothing
        clone = os.path.join(env.tmp.name, "clone")
        os.makedirs(os.path.join(clone, "scripts"))
        run_sh = os.path.join(clone, "scripts", "run.sh")
        with open(RUN_SH) as source, open(run_sh, "w") as copy:
            copy.write(source.read())
        with open(os.path.join(clone, "scripts", "deps.sh"), "w") as deps:
            deps.write("#!/bin/sh\nexit 0\n")  # nothing to install here
        os.chmod(os.path.join(clone, "scripts", "deps.sh"), 0o755)

        runs = [subprocess.Popen(["bash", run_sh, "run-%d" % i], env=env.env,
                                 stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE, text=True)
                for i in (1, 2)]
        for i, run in enumerate(runs, 1):
            stdout, stderr = run.communicate(timeout=60)
            with self.subTest(run=i):
                self.assertEqual(run.returncode, 0, stderr)
                self.assertEqual(stdout, "installer started run-%d\n" % i)


if __name__ == "__main__":
    if sys.argv[1:2] == ["--stand-in"]:
        stand_in()
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    RUN_SH = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)

#!/usr/bin/python3
"""The program as a desktop user runs it, with UDisks2 faked on a private bus.

  udisks_harness.py SCENARIO BUILD_DIR

starts a dbus-daemon of its own and fake_udisks.py on it, serving two block
devices backed by fixture images: a FAT32 volume anyone may read and an NTFS
volume only root may read. The program is pointed at that bus through
REKOVO_UDISKS_BUS_ADDRESS (never the machine's bus) and runs as an ordinary
user: when the harness runs as root it makes a user of its own for the run
(useradd) and drops to it (setpriv); when that cannot be done it skips
(exit 77) and says why.

Scenarios:
  cli  rekovo-cli drives, scan and recover on the unreadable volume; the words
       without the service and after a refusal
  gui  the drive page (udisks_drive_page, offscreen) in the same three cases
  run  the program as installed (into a DESTDIR of its own), started as its
       desktop entry's Exec line says, on an Xvfb display and driven from
       outside with xdotool: the drive page lists the service's volumes, the
       locked one is marked, Next opens it through the service, the scan's
       results show, the first folder is ticked and saved (byte for byte as
       from a readable copy), F1 opens the help, Esc and Yes end it;
       screenshots of the display at each step. Then the in-process run (udisks_run): a disk
       opened through the service, searched, scanned, previewed, the help
       opened, saved

Every call the fake receives is checked: no mode but "r" is ever asked.
"""
import grp
import hashlib
import json
import os
import pwd
import re
import select
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "..", "fixtures")
SKIP = 77
failures = []


def check(condition, what, detail=""):
    print(("ok   " if condition else "FAIL ") + what)
    if not condition:
        if detail:
            print("     " + detail.replace("\n", "\n     "))
        failures.append(what)


def decompress(name, target, mode):
    with open(target, "wb") as out:
        subprocess.run(["xz", "-dc", os.path.join(FIXTURES, name)], stdout=out, check=True)
    os.chmod(target, mode)


def md5_tree(folder):
    sums = {}
    for base, _, files in os.walk(folder):
        for name in files:
            path = os.path.join(base, name)
            with open(path, "rb") as f:
                sums[os.path.relpath(path, folder)] = hashlib.md5(f.read()).hexdigest()
    return sums


class User:
    """Who the program runs as: the harness itself, or a user made for the run."""

    def __init__(self, scenario):
        self.made = None
        if os.geteuid() != 0:
            self.uid, self.gid = os.getuid(), os.getgid()
            return
        # One name per run, so that runs from two build folders may go at once.
        name = "rekovo-ud-%s-%d" % (scenario, os.getpid())
        subprocess.run(["userdel", name], stderr=subprocess.DEVNULL)
        made = subprocess.run(["useradd", "--system", "--no-create-home", "--shell",
                               "/usr/sbin/nologin", name], capture_output=True, text=True)
        if made.returncode != 0:
            print("SKIP: cannot make a user to run the program as (useradd: %s)" %
                  made.stderr.strip())
            sys.exit(SKIP)
        self.made = name
        entry = pwd.getpwnam(name)
        self.uid, self.gid = entry.pw_uid, entry.pw_gid
        probe = subprocess.run(self.prefix() + ["true"], capture_output=True, text=True)
        if probe.returncode != 0:
            self.remove()
            print("SKIP: cannot drop to an ordinary user (setpriv: %s)" % probe.stderr.strip())
            sys.exit(SKIP)

    def prefix(self):
        if self.made is None:
            return []
        return ["setpriv", "--reuid=%d" % self.uid, "--regid=%d" % self.gid, "--clear-groups"]

    def own(self, path):
        if self.made is not None:
            os.chown(path, self.uid, self.gid)

    def remove(self):
        if self.made is None:
            return
        # userdel refuses while a process of the user (an X server ending) lives.
        for _ in range(50):
            if subprocess.run(["userdel", self.made], stderr=subprocess.DEVNULL).returncode in (0, 6):
                break
            time.sleep(0.1)
        self.made = None


class PrivateBus:
    """A dbus-daemon of the test's own, and the fake UDisks2 on it."""

    def __init__(self, folder, config):
        conf = os.path.join(folder, "bus.conf")
        with open(conf, "w") as f:
            f.write("""<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=%s</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
""" % os.path.join(folder, "bus.socket"))
        self.daemon = subprocess.Popen(["dbus-daemon", "--config-file=" + conf, "--nofork",
                                        "--print-address=1"], stdout=subprocess.PIPE,
                                       stderr=subprocess.DEVNULL, text=True)
        self.address = self.daemon.stdout.readline().strip()
        self.log = os.path.join(folder, "calls.jsonl")
        self.fake = None
        if config is not None:
            path = os.path.join(folder, "fake.json")
            with open(path, "w") as f:
                json.dump(config, f)
            self.fake = subprocess.Popen(["/usr/bin/python3", os.path.join(HERE, "fake_udisks.py"),
                                          self.address, path, self.log],
                                         stdout=subprocess.PIPE, text=True)
            if self.fake.stdout.readline().strip() != "ready":
                self.stop()
                raise RuntimeError("the fake UDisks2 did not start")

    def calls(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log) as f:
            return [json.loads(line) for line in f]

    def stop(self):
        for process in (self.fake, self.daemon):
            if process is not None:
                process.terminate()
                process.wait()


class Run:
    def __init__(self, scenario, build):
        self.build = build
        self.user = User(scenario)
        self.folder = tempfile.mkdtemp(prefix="rekovo-test-udisks-")
        os.chmod(self.folder, 0o755)
        self.readable = os.path.join(self.folder, "fat32.img")
        self.unreadable = os.path.join(self.folder, "ntfs-512.img")
        self.disk = os.path.join(self.folder, "disk-lost.img")
        self.copy = os.path.join(self.folder, "ntfs-copy.img")
        decompress("fat32.img.xz", self.readable, 0o644)
        decompress("ntfs-512.img.xz", self.copy, 0o644)
        decompress("ntfs-512.img.xz", self.unreadable, 0o600)
        decompress("disk-lost.img.xz", self.disk, 0o600)
        self.home = os.path.join(self.folder, "home")
        os.mkdir(self.home, 0o700)
        self.user.own(self.home)
        self.buses = []
        self.loops = []

    def config(self, refuse=False):
        return {"refuse": refuse, "blocks": [
            {"name": "vol0", "image": self.readable, "IdType": "vfat", "IdVersion": "FAT32",
             "IdLabel": "SAMPLEFAT", "IdUUID": "2A5E-1D0C"},
            {"name": "vol1", "image": self.unreadable, "IdType": "ntfs", "IdLabel": "LOCKEDNTFS",
             "IdUUID": "0A1B2C3D4E5F6071"},
            {"name": "disk0", "image": self.disk, "PartitionTable": True, "Model": "Fake Disk",
             "Vendor": "Test"}]}

    def bus(self, config):
        bus = PrivateBus(self.folder, config)
        self.buses.append(bus)
        if self.user.made is None:
            # Without root the harness's own user must lose the right to read.
            for path in (self.unreadable, self.disk):
                os.chmod(path, 0)
        return bus

    def environment(self, address):
        env = {"PATH": "/usr/bin:/bin", "HOME": self.home, "LANG": "C.UTF-8",
               "XDG_RUNTIME_DIR": self.home, "REKOVO_UDISKS_BUS_ADDRESS": address,
               # No session bus: without one libdbus would launch one that
               # outlives the run.
               "DBUS_SESSION_BUS_ADDRESS": "unix:path=" + os.path.join(self.folder, "no-session-bus")}
        for name in ("REKOVO_SCREENSHOTS", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
            if name in os.environ:
                env[name] = os.environ[name]
        return env

    def run(self, argv, address, extra=None, timeout=60, wrap=False):
        """Runs argv as the user; with `wrap`, argv is a wrapper (script) whose
        last-but-one word is the command line to run as the user."""
        env = self.environment(address)
        env.update(extra or {})
        if wrap and self.user.prefix():
            argv = argv[:-2] + [shlex.join(self.user.prefix()) + " " + argv[-2], argv[-1]]
        elif not wrap:
            argv = self.user.prefix() + argv
        # A session of its own, so that a run past its time is ended whole:
        # a wrapper's children (an X server, the program) with it.
        process = subprocess.Popen(argv, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                   text=True, stdin=subprocess.DEVNULL, start_new_session=True)
        try:
            out, err = process.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            out, err = process.communicate()
            err += "\n(ended after %d seconds)" % timeout
        return subprocess.CompletedProcess(argv, process.returncode, out, err)

    def locked_device(self):
        if self.user.made is None:
            return None
        made = subprocess.run(["losetup", "-f", "--show", "-r", self.unreadable],
                              capture_output=True, text=True)
        if made.returncode != 0:
            return None
        self.loops.append(made.stdout.strip())
        return self.loops[-1]

    def user_folder(self, name):
        path = os.path.join(self.folder, name)
        os.mkdir(path)
        self.user.own(path)
        return path

    def finish(self):
        for bus in self.buses:
            bus.stop()
        for loop in self.loops:
            subprocess.run(["losetup", "-d", loop])
        shutil.rmtree(self.folder, ignore_errors=True)
        self.user.remove()


def only_read_only_modes(bus, what):
    calls = [c for c in bus.calls() if c["method"] == "OpenDevice"]
    check(len(calls) > 0, what + ": the program asked the service for a descriptor")
    check(all(c["mode"] == "r" for c in calls), what + ": no mode but \"r\" was asked",
          json.dumps(calls))
    check(all(c["options"].get("auth.no_user_interaction") is False for c in calls),
          what + ": interactive authorisation was allowed", json.dumps(calls))


def scenario_cli(run):
    cli = os.path.join(run.build, "rekovo-cli")
    bus = run.bus(run.config())
    drives = run.run([cli, "drives"], bus.address)
    check(drives.returncode == 0, "drives lists the service's devices", drives.stderr)
    check(run.readable + "\tFAT32\t40.00 MB\t2A5E-1D0C\t12\t512\tSAMPLEFAT\n" in drives.stdout,
          "the readable volume with its file system and label", drives.stdout)
    check(run.unreadable + "\tNTFS\t" in drives.stdout and "\tLOCKEDNTFS\n" in drives.stdout,
          "the unreadable volume with its file system and label", drives.stdout)
    check(not any(c["method"] == "OpenDevice" for c in bus.calls()),
          "listing opened no device through the service")

    expected = subprocess.run([cli, "scan", run.copy], capture_output=True, text=True)
    scan = run.run([cli, "scan", run.unreadable], bus.address)
    check(scan.returncode == 0 and scan.stdout == expected.stdout and scan.stdout,
          "scan of the unreadable volume through OpenDevice lists what a readable copy does",
          scan.stderr + scan.stdout[:400])
    out = run.user_folder("recovered")
    recover = run.run([cli, "recover", run.unreadable, "--to", out], bus.address)
    reference = tempfile.mkdtemp(prefix="rekovo-test-udisks-ref-")
    subprocess.run([cli, "recover", run.copy, "--to", reference], capture_output=True)
    saved, wanted = md5_tree(out), md5_tree(reference)
    shutil.rmtree(reference)
    check(recover.returncode == 0 and saved == wanted and len(saved) > 0,
          "a save from it is byte-identical to one from a readable copy",
          recover.stderr + "\n%d files saved, %d expected" % (len(saved), len(wanted)))
    search = run.run([cli, "search", run.disk], bus.address)
    check(search.returncode == 0 and "Lost logical drive 0" in search.stdout,
          "search of an unreadable disk through OpenDevice", search.stderr)
    # On a terminal the command starts a text agent for polkit first; with no
    # polkit on this bus it gives up, and the command goes on.
    terminal = run.run(["script", "-qec", shlex.join([cli, "scan", run.unreadable]), "/dev/null"],
                       bus.address, wrap=True)
    check(terminal.returncode == 0 and expected.stdout.splitlines()[0] in terminal.stdout,
          "on a terminal the scan goes on past the text agent", terminal.stderr + terminal.stdout[:300])
    only_read_only_modes(bus, "cli")
    bus.stop()

    absent = run.run([cli, "scan", run.unreadable], "unix:path=" + os.path.join(run.folder, "none"))
    check(absent.returncode == 3 and "Permission denied" in absent.stderr and
          "UDisks2, which could give access, is not running" in absent.stderr and
          "disk group" in absent.stderr and "install and start udisks2" in absent.stderr,
          "without the service the command says why and what helps", absent.stderr)
    refused_bus = run.bus(run.config(refuse=True))
    refused = run.run([cli, "scan", run.unreadable], refused_bus.address)
    check(refused.returncode == 3 and "UDisks2 was not allowed to give read access" in refused.stderr
          and "disk group" in refused.stderr,
          "after polkit's refusal the command says so and what helps", refused.stderr)


def scenario_gui(run):
    program = os.path.join(run.build, "tests", "gui", "udisks_drive_page")
    bus = run.bus(run.config())
    extra = {"QT_QPA_PLATFORM": "offscreen", "REKOVO_TEST_READABLE": run.readable,
             "REKOVO_TEST_UNREADABLE": run.unreadable, "REKOVO_TEST_COPY": run.copy,
             "REKOVO_TEST_SAVE": run.user_folder("saved")}
    shots = run.user_folder("shots")
    extra["REKOVO_SCREENSHOTS"] = shots
    for mode, address in (("service", bus.address),
                          ("absent", "unix:path=" + os.path.join(run.folder, "none"))):
        if mode == "absent":
            # Without the service, a real device the user may not open: a
            # read-only loop device over the locked image (root:disk, 0660).
            device = run.locked_device()
            if device is None:
                print("skip: the drive page without the service needs root for a loop device")
                continue
            extra["REKOVO_TEST_UNREADABLE_DEVICE"] = device
        result = run.run([program, mode], address, extra)
        print(result.stdout + result.stderr)
        check(result.returncode == 0, "drive page with the service " + mode)
    only_read_only_modes(bus, "gui")
    copy_shots(shots)


# The field codes a desktop entry's Exec line may hold; the launcher puts the
# files or nothing in their place.
FIELD_CODE = re.compile(r"%[fFuUdDnNickvm]")


def install_entry(run):
    """Installs the build under /usr into a DESTDIR of its own; returns the
    DESTDIR and the command line its desktop entry starts, resolved to the
    installed program."""
    stage = os.path.join(run.folder, "stage")
    os.mkdir(stage, 0o755)
    env = dict(os.environ, DESTDIR=stage)
    installed = subprocess.run(["cmake", "--install", run.build, "--prefix", "/usr"], env=env,
                               capture_output=True, text=True, timeout=60)
    check(installed.returncode == 0, "the build installs into a DESTDIR", installed.stderr)
    folder = os.path.join(stage, "usr", "share", "applications")
    entries = sorted(os.listdir(folder)) if os.path.isdir(folder) else []
    check(len(entries) == 1 and entries[0].endswith(".desktop"), "one desktop entry is installed",
          " ".join(entries))
    if len(entries) != 1:
        return stage, None
    path = os.path.join(folder, entries[0])
    valid = subprocess.run(["desktop-file-validate", path], capture_output=True, text=True)
    check(valid.returncode == 0 and not valid.stdout.strip(), "the desktop entry validates",
          valid.stdout + valid.stderr)
    exec_line = None
    with open(path) as f:
        in_entry = False
        for line in f:
            line = line.strip()
            if line.startswith("["):
                in_entry = line == "[Desktop Entry]"
            elif in_entry and line.startswith("Exec="):
                exec_line = line[len("Exec="):]
    check(exec_line is not None, "the desktop entry has an Exec line")
    if exec_line is None:
        return stage, None
    # Split as a launcher does, without a shell; the field codes go (no files
    # are handed over), and "%%" stands for "%".
    argv = [word.replace("%%", "%") for word in shlex.split(exec_line)
            if not FIELD_CODE.fullmatch(word)]
    check(len(argv) > 0, "the Exec line names a program", exec_line)
    if not argv:
        return stage, None
    bin_folder = os.path.join(stage, "usr", "bin")
    program = os.path.normpath(os.path.join(bin_folder, argv[0]) if "/" not in argv[0]
                               else os.path.join(stage, argv[0].lstrip("/")))
    check(os.path.dirname(program) == bin_folder and os.access(program, os.X_OK),
          "the Exec line's program is installed in the bin folder", program)
    # The installed program is the product: no test library in it.
    needed = subprocess.run(["readelf", "-d", program], capture_output=True, text=True)
    check(needed.returncode == 0 and "Qt6Test" not in needed.stdout,
          "the installed program links no test library")
    return stage, [program] + argv[1:]


class Display:
    """An Xvfb display of the run's own, owned by the run's user, and the
    tools that look at it and type into it from outside the program."""

    def __init__(self, user, shots):
        self.shots = shots
        self.count = 0
        read, write = os.pipe()
        self.server = subprocess.Popen(user.prefix() + ["Xvfb", "-displayfd", str(write), "-screen",
                                                        "0", "1280x800x24", "-nolisten", "tcp"],
                                       pass_fds=(write,), stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)
        os.close(write)
        number = b""
        deadline = time.monotonic() + 10
        while not number.endswith(b"\n") and time.monotonic() < deadline:
            if select.select([read], [], [], 0.1)[0]:
                chunk = os.read(read, 16)
                if not chunk:
                    break
                number += chunk
        os.close(read)
        if not number.strip().isdigit():
            self.stop()
            raise RuntimeError("Xvfb did not start")
        self.name = ":" + number.strip().decode()

    def tool(self, argv, timeout=10):
        try:
            return subprocess.run(argv, env={"PATH": "/usr/bin:/bin", "DISPLAY": self.name},
                                  capture_output=True, text=True, timeout=timeout)
        except subprocess.TimeoutExpired:
            # A step that does not come is a failed check further on, not a hang.
            return subprocess.CompletedProcess(argv, -1, "", "timed out")

    def windows(self, title):
        found = self.tool(["xdotool", "search", "--onlyvisible", "--name",
                           "^" + re.escape(title) + "$"])
        return set(found.stdout.split())

    def wait_window(self, title, program, known=(), timeout=30):
        """A window titled `title`, mapped, and not one of `known`; None when
        none comes or the program ends first."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline and program.poll() is None:
            fresh = sorted(self.windows(title) - set(known))
            if fresh:
                # Let the window draw itself before it is looked at or typed into.
                time.sleep(0.5)
                return fresh[0]
            time.sleep(0.1)
        return None

    def keys(self, window, *keys):
        self.tool(["xdotool", "windowfocus", "--sync", window])
        typed = self.tool(["xdotool", "key", "--delay", "50"] + list(keys))
        time.sleep(0.3)
        return typed.returncode == 0

    def shot(self, name):
        self.count += 1
        path = os.path.join(self.shots, "udisks-entry-%02d-%s.png" % (self.count, name))
        self.tool(["import", "-window", "root", path], timeout=20)
        check(os.path.exists(path), "screenshot " + os.path.basename(path))

    def stop(self):
        self.server.terminate()
        try:
            self.server.wait(10)
        except subprocess.TimeoutExpired:
            self.server.kill()
            self.server.wait()


def save_first_folder(display, program, results, destination):
    """Ticks the first folder under the root, saves it into `destination`
    and returns the fresh results window that follows."""
    # A click on the folder tree's empty lower part gives it the keyboard;
    # its current item is the root, Down goes to the first folder.
    geometry = display.tool(["xdotool", "getwindowgeometry", "--shell", results]).stdout
    size = dict(line.split("=", 1) for line in geometry.split())
    display.tool(["xdotool", "mousemove", "--window", results, "60",
                  str(int(size.get("HEIGHT", "500")) * 3 // 4), "click", "1"])
    display.keys(results, "Down", "space")
    display.shot("folder-ticked")
    # Alt+S is Save's alone, so it presses Save.
    display.keys(results, "alt+s")
    sheet = display.wait_window("Saving Options", program, timeout=10)
    check(sheet is not None, "Save opens the saving options")
    if sheet is None:
        return None
    display.keys(sheet, "alt+l", "ctrl+a")
    display.tool(["xdotool", "type", "--delay", "20", destination])
    display.shot("saving-options")
    seen = display.windows("Vantrel Rekovo")
    display.keys(sheet, "Return")
    disclaimer = display.wait_window("Disclaimer", program, timeout=10)
    check(disclaimer is not None, "OK shows the disclaimer")
    if disclaimer is None:
        return None
    display.keys(disclaimer, "Return")
    # Deleted files saved from clusters that newer files hold bring the save
    # report up before the closing box.
    done = report = None
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline and program.poll() is None and done is None:
        report = report or display.wait_window("Save report", program, timeout=0.5)
        if report is not None:
            display.shot("save-report")
            display.keys(report, "Escape")
            report = False
        done = display.wait_window("Information", program, timeout=0.5)
    check(done is not None, "the save ends with its box")
    if done is None:
        display.shot("no-save-box")
        return None
    display.shot("save-completed")
    display.keys(done, "Return")
    fresh = display.wait_window("Vantrel Rekovo", program, known=seen)
    check(fresh is not None, "a fresh results window follows the save")
    return fresh


def drive_installed_program(display, program, bus, destination):
    """The steps a user takes, typed into the installed program's windows;
    returns how many calls the service had had when Next was pressed."""
    page = display.wait_window("Vantrel Rekovo", program)
    check(page is not None, "the installed program's drive page maps")
    if page is None:
        return None
    for _ in range(100):
        if any(c["method"] == "GetManagedObjects" for c in bus.calls()):
            break
        time.sleep(0.1)
    time.sleep(0.5)
    display.shot("drive-page")
    check(any(c["method"] == "GetManagedObjects" for c in bus.calls()),
          "the drive page asked the service for its devices")
    check(not any(c["method"] == "OpenDevice" for c in bus.calls()),
          "listing the drives opened no device through the service")
    # Alt+D goes to the list, End to the last volume (the locked one), Space
    # marks it.
    display.keys(page, "alt+d", "End", "space")
    display.shot("locked-volume-marked")
    # The fake's devices are image files, which the details panel reads to
    # tell an image cut short; a real block device it leaves alone.
    before_next = len(bus.calls())
    display.keys(page, "alt+n")
    done = display.wait_window("Information", program, timeout=60)
    check(done is not None, "the scan ends with its box")
    if done is None:
        display.shot("no-scan-box")
        return before_next
    display.shot("scan-completed")
    seen = display.windows("Vantrel Rekovo")
    display.keys(done, "Return")
    results = display.wait_window("Vantrel Rekovo", program, known=seen)
    check(results is not None, "the results window maps")
    if results is None:
        return before_next
    hint = display.wait_window("Information", program, known={done}, timeout=10)
    display.shot("results")
    if hint is not None:
        display.keys(hint, "Return")
    results = save_first_folder(display, program, results, destination)
    if results is None:
        return before_next
    display.keys(results, "F1")
    help_window = display.wait_window("Vantrel Rekovo Help", program, timeout=10)
    check(help_window is not None, "F1 opens the help window")
    display.shot("help")
    display.keys(results, "Escape")
    confirm = display.wait_window("Confirm", program, timeout=10)
    check(confirm is not None, "Esc asks before the found items go")
    if confirm is None:
        return before_next
    display.shot("confirm-exit")
    display.keys(confirm, "alt+y")
    return before_next


def scenario_entry(run, bus):
    """The installed program started from its desktop entry, driven from outside."""
    stage, argv = install_entry(run)
    program = None
    display = None
    shots = None
    try:
        if argv is None:
            return
        shots = run.user_folder("entry-shots")
        display = Display(run.user, shots)
        env = run.environment(bus.address)
        env.update({"DISPLAY": display.name, "QT_QPA_PLATFORM": "xcb"})
        env.pop("REKOVO_SCREENSHOTS", None)
        output = open(os.path.join(run.folder, "entry.log"), "w+")
        destination = run.user_folder("entry-saved")
        program = subprocess.Popen(run.user.prefix() + argv, env=env, stdin=subprocess.DEVNULL,
                                   stdout=output, stderr=subprocess.STDOUT)
        before_next = drive_installed_program(display, program, bus, destination)
        try:
            code = program.wait(15)
        except subprocess.TimeoutExpired:
            code = None
        output.seek(0)
        check(code == 0, "the installed program ends normally after Exit and Yes",
              "exit status %s\n%s" % (code, output.read()))
        output.close()
        opened = [c for c in bus.calls()[before_next or 0:] if c["method"] == "OpenDevice"]
        check(before_next is not None and len(opened) > 0 and
              all(c["object"].endswith("/vol1") for c in opened),
              "Next opened the locked volume through the service", json.dumps(opened))
        # The first folder under the root, byte for byte as a save of it
        # from a readable copy.
        reference = os.path.join(run.folder, "entry-reference")
        subprocess.run([os.path.join(run.build, "rekovo-cli"), "recover", run.copy, "--to",
                        reference], capture_output=True, timeout=60)
        saved = md5_tree(destination)
        folder = sorted(saved)[0].split("/")[0] + "/" if saved else "-"
        wanted = {path: md5 for path, md5 in md5_tree(reference).items() if path.startswith(folder)}
        check(len(saved) > 0 and saved == wanted,
              "the folder saved through the installed program equals a readable copy's",
              "%d files saved, %d in %s of the copy" % (len(saved), len(wanted), folder))
    finally:
        if shots is not None:
            copy_shots(shots)
        if program is not None and program.poll() is None:
            program.kill()
            program.wait()
        if display is not None:
            display.stop()
        shutil.rmtree(stage, ignore_errors=True)


def scenario_run(run):
    bus = run.bus(run.config())
    scenario_entry(run, bus)
    only_read_only_modes(bus, "run from the desktop entry")
    scenario_in_process(run, bus)


def scenario_in_process(run, bus):
    """The in-process run: search, scan, preview, help and save."""
    program = os.path.join(run.build, "tests", "gui", "udisks_run")
    xvfb = os.path.join(HERE, "..", "gui", "run-under-xvfb.sh")
    shots = run.user_folder("shots")
    extra = {"REKOVO_TEST_DISK": run.disk, "REKOVO_TEST_SAVE": run.user_folder("saved"),
             "REKOVO_SCREENSHOTS": shots}
    result = run.run([xvfb, program], bus.address, extra, timeout=110)
    print(result.stdout + result.stderr)
    check(result.returncode == 0, "the whole run through the service")
    only_read_only_modes(bus, "run")
    copy_shots(shots)


def copy_shots(folder):
    target = os.environ.get("REKOVO_SCREENSHOTS")
    if not target:
        return
    os.makedirs(target, exist_ok=True)
    for name in sorted(os.listdir(folder)):
        shutil.copy(os.path.join(folder, name), os.path.join(target, name))


# What a scenario needs besides the program; without it the scenario skips.
TOOLS = {"run": ("Xvfb", "xdotool", "import", "desktop-file-validate", "readelf")}


def main():
    scenario, build = sys.argv[1], sys.argv[2]
    missing = [tool for tool in TOOLS.get(scenario, ()) if shutil.which(tool) is None]
    if missing:
        print("SKIP: the %s scenario needs %s" % (scenario, ", ".join(missing)))
        return SKIP
    run = Run(scenario, build)
    try:
        {"cli": scenario_cli, "gui": scenario_gui, "run": scenario_run}[scenario](run)
    finally:
        run.finish()
    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

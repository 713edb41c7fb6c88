"""A scripted Windows Update Agent that remembers what is done to it, and an installation for its client."""

import contextlib
import datetime
import sqlite3
import subprocess
import sys
import threading
import types

SUCCEEDED, FAILED, ABORTED = 2, 4, 5
CHANGED = datetime.datetime(2024, 3, 12, 17, 0, 0)

# Holds the write lock of the database that it is given, readers shut out too, until a line arrives.
LOCKING_WRITER = """
import sqlite3, sys
db = sqlite3.connect(sys.argv[1], isolation_level=None)
db.execute("begin exclusive")
print("locked", flush=True)
sys.stdin.readline()
db.execute("commit")
"""


class Object:
    """Has only the members that it is given. A name in `failures` answers with that result code."""

    failures = {}

    def __init__(self, **members):
        vars(self).update(members)

    def invoke(self, name, arguments, put):
        member = getattr(self, name)
        if name in self.failures:
            return self.failures[name], None
        if put:
            return 0, setattr(self, name, arguments[0])
        value = member(*arguments) if callable(member) else member
        return 0, Collection(value) if isinstance(value, list) else value


class Collection(Object):
    def __init__(self, items):
        self.items, self.Item, self.Add = items, items.__getitem__, items.append
        self.Count = items.__len__


class Update(Object):
    def __init__(self, name, kb="", urls=(), product="Windows", **members):
        self.Identity = Object(UpdateID=name, RevisionNumber=1)
        self.Title = self.Description = "Update " + name
        self.KBArticleIDs = kb.split()
        self.DownloadContents = [Object(DownloadUrl=url) for url in urls]
        self.Categories = [Object(Type="Product", Name=each) for each in product.split(",")]
        self.Categories.append(Object(Type="UpdateClassification", Name="Updates"))
        self.Type, self.MinDownloadSize, self.MaxDownloadSize = 1, 0, 5_000_000_000
        self.LastDeploymentChangeTime = CHANGED
        self.InstallationBehavior = Object(
            RebootBehavior=2, Impact=3, CanRequestUserInput=False, RequiresNetworkConnectivity=True
        )
        self.UninstallationBehavior = self.MsrcSeverity = None
        self.UninstallationNotes = self.SupportUrl = self.ReleaseNotes = ""
        self.Languages = self.SupersededUpdateIDs = self.SecurityBulletinIDs = self.CveIDs = self.BundledUpdates = []
        self.IsInstalled = self.IsHidden = self.IsDownloaded = self.IsPresent = False
        self.IsMandatory = self.IsBeta = self.IsUninstallable = False
        self.AcceptEula = lambda: None
        self.cached = []
        super().__init__(**members)

    def CopyToCache(self, files):
        for name in files.items:
            with open(name, "rb") as file:
                self.cached.append(file.read())


class Job(Object):
    def __init__(self, is_completed):
        self.IsCompleted, self.aborted, self.cleaned = is_completed, False, False

    def RequestAbort(self):
        self.aborted = True

    def CleanUp(self):
        self.cleaned = True


class Agent:
    def __init__(self):
        self.updates, self.history = [], []
        self.search_polls, self.download_result, self.wants_reboot = 0, SUCCEEDED, False

    def create(self, prog_id):
        if prog_id != "Microsoft.Update.Session":
            return Collection([])
        return Object(
            UserLocale=0,
            ClientApplicationID="",
            CreateUpdateSearcher=self.create_searcher,
            CreateUpdateInstaller=self.create_installer,
            CreateUpdateServiceManager=Object(AddScanPackageService=self.add_catalogue),
            CreateUpdateDownloader=Object(Updates=None, Download=Object(ResultCode=self.download_result)),
        )

    def add_catalogue(self, name, path, options):
        with open(path, "rb") as file:
            self.catalogue = file.read()
        return Object(ServiceID="offline")

    def create_searcher(self):
        self.searcher = Object(
            IncludePotentiallySupersededUpdates=False,
            ServerSelection=0,
            ServiceID="",
            CanAutomaticallyUpgradeService=False,
            Online=True,
            Search=lambda criteria: Object(Updates=self.updates),
            BeginSearch=self.begin_search,
            EndSearch=lambda job: Object(Updates=self.updates),
            GetTotalHistoryCount=self.history.__len__,
            QueryHistory=lambda first, count: self.history[::-1][first:count],
        )
        return self.searcher

    def begin_search(self, criteria, on_completed, state):
        self.job = Job(iter([False] * self.search_polls + [True]).__next__)
        return self.job

    def create_installer(self):
        self.installer = Object(
            Updates=None,
            AllowSourcePrompts=True,
            IsForced=False,
            RebootRequiredBeforeInstallation=self.wants_reboot,
            Install=lambda: self.install(SUCCEEDED),
            BeginInstall=self.begin_install,
            EndInstall=lambda job: self.install(ABORTED if job.aborted else SUCCEEDED),
        )
        return self.installer

    def begin_install(self, on_progress, on_completed, state):
        def work():
            for index in range(self.installer.Updates.Count()):
                progress = Object(CurrentUpdateIndex=index, CurrentUpdatePercentComplete=100, PercentComplete=40)
                on_progress(self.job, Object(Progress=progress))
            on_completed(self.job, Object())

        thread = threading.Thread(target=work)
        self.job = Job(lambda: not thread.is_alive())
        thread.start()
        return self.job

    def install(self, code):
        result = Object(ResultCode=code, HResult=0 if code == SUCCEEDED else 0x8024000B, RebootRequired=False)
        result.GetUpdateResult = lambda index: result
        for update in self.installer.Updates.items:
            update.IsInstalled = code == SUCCEEDED
            self.record(update, code)
        return result

    def record(self, update, code):
        date = CHANGED + datetime.timedelta(days=len(self.history) + 1)
        texts = dict(Title=update.Title, Description="", ClientApplicationID="test", Categories=update.Categories)
        self.history.append(
            Object(Operation=1, UpdateIdentity=update.Identity, Date=date, ResultCode=code, HResult=0, **texts)
        )


class DatabaseLock:
    """A step callback: another process locks the database from the step that begins with `start`, by default while
    the new catalogue downloads, and lets go at the step that begins with `end`, by default as soon as the store of its
    date has given up, so that any store that tried again would land. Keeps the steps."""

    def __init__(self, database, start="Downloading wsusscn2.cab file from ", end="Unable to refresh wsusscan cab"):
        self.database, self.start, self.end, self.steps, self.writer = database, start, end, [], None

    def __call__(self, step, message):
        self.steps.append(message)
        if message.startswith(self.start) and not self.writer:
            command = [sys.executable, "-c", LOCKING_WRITER, str(self.database)]
            self.writer = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
            assert self.writer.stdout.readline() == "locked\n"
        elif message.startswith(self.end):
            self.close()

    def close(self):
        if self.writer and self.writer.poll() is None:
            self.writer.communicate("\n", timeout=60)
        return self.writer and self.writer.returncode


def settings_of(folder, enabled=True):
    """What the agent hands `update_from_zorv` for the installation that `configure` makes in the folder."""
    return types.SimpleNamespace(
        config_filename=str(folder / "agent.ini"),
        zorv_base_dir=str(folder),
        dbpath=str(folder / "local.db"),
        persistent_root_dir=str(folder / "persistent"),
        zorvwua_enabled=enabled,
    )


def settings_text(repo_url="", shared=(), **settings):
    """A settings file: `shared` holds further keys of the section "global", `settings` those of the client's own."""
    lines = [
        "[global]",
        f"repo_url={repo_url}",
        *(f"{key}={value}" for key, value in dict(shared).items()),
        "[zorvwua]",
        *(f"{key}={value}" for key, value in settings.items()),
    ]
    return "\n".join(lines)


def configure(wua, folder, repo_url="", enabled=True, shared=(), **settings):
    """Gives the thread's client an installation in the folder, and returns the list that its steps go to."""
    (folder / "agent.ini").write_text(settings_text(repo_url, shared, **settings))
    with contextlib.closing(sqlite3.connect(folder / "local.db")) as database:
        database.executescript(
            "create table if not exists zorv_params (id integer primary key, name unique, value, ptype, create_date);"
            "create table if not exists zorv_localstatus"
            " (package_uuid, package, version, section, install_status, install_date)"
        )
    wua.update_from_zorv(settings_of(folder, enabled))
    steps = []
    wua.set_on_wua_step(lambda step, message: steps.append(message))
    return steps


def stored_names(folder):
    """The client's keys in the database of the installation in the folder."""
    with contextlib.closing(sqlite3.connect(folder / "local.db")) as database:
        return {name for (name,) in database.execute("select name from zorv_params where name like 'zorvwua.%'")}

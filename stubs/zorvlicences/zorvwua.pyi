"""The Windows Update client. Each thread has its own, with its own settings and callbacks."""

from collections.abc import Callable
from types import ModuleType
from typing import Any, Final, Literal

from . import libpython_path as libpython_path
from . import sys_argv as sys_argv
from . import sys_path as sys_path

__version__: Final[str]

# The thread's client

def update_from_zorv(zorv: object) -> None:
    """Takes config_filename, zorv_base_dir, dbpath, persistent_root_dir and zorvwua_enabled from an object."""
def zorvwua_params() -> dict[str, Any]:
    """A copy of the settings in force."""
def set_certificates_path(certificate_path: str, privatekey_path: str) -> None:
    """The client certificate for the repository. It outlasts a change of the settings file."""
def set_loglevel(loglevel: str) -> None:
    """The level of this submodule's log, for all threads."""
def free_instance() -> None:
    """Drops the thread's client, with its settings and callbacks."""

class PyWuaContextManager:
    """Keeps the Windows Update service running inside a "with" block, and then restores its state."""

    def __init__(self, free_zorvwua_at_exit: bool = True, proxy_cmd: str | None = None) -> None:
        """proxy_cmd is the command line of a local update proxy, which runs for as long."""
    def __enter__(self) -> ModuleType:
        """Gives this submodule."""
    def __exit__(self, *exception: object) -> Literal[False]:
        """Lets an exception through."""

# Updates. How a run has ended is in the stored status.

def check_rescan_needed() -> bool:
    """Whether the offline catalogue has changed. It may change the stored status."""
def scan_updates_status(force: bool = False, update_ids: list[str] | None = None) -> dict[str, int]:
    """Counts installed, pending and discarded. Hides what the rules forbid and, given ids, all others."""
def download_updates(force: bool = False, update_ids: list[str] | None = None) -> list[str]:
    """Downloads the pending updates, and gives the keys of those that were downloaded."""
def install_updates(force: bool = False, update_ids: list[str] | None = None) -> list[str]:
    """Downloads and installs. Gives the keys of the updates that were downloaded, not of those installed."""
def uninstall_updates(update_ids: list[str]) -> list[str]:
    """Gives the keys of the updates whose removal was tried."""

# What is kept between runs

def summary_status() -> dict[str, Any]:
    """A summary of the stored status."""
def stored_zorvwua_status() -> dict[str, Any]:
    """The status that the last run has left."""
def stored_zorvwua_rules() -> dict[str, Any]:
    """The stored "windows_updates_rules" and "params"."""
def stored_updates() -> list[dict[str, Any]]:
    """The updates that the last scan has found."""
def stored_updates_localstatus() -> list[dict[str, Any]]:
    """The state of each of them on this machine."""

# Windows itself

def update_history() -> list[dict[str, Any]]:
    """Windows' history of updates."""
def installed_windows_updates() -> list[dict[str, Any]]:
    """Every instance of Win32_QuickFixEngineering."""
def get_kb_dism_names() -> dict[str, str]:
    """From "kb" and a number to the identity of the installed package."""
def get_wuauserv_status() -> dict[str, Any]:
    """The state of the Windows Update service."""
def enable_ms_windows_update_service() -> None:
    """Starts the service, and turns Windows' automatic updates on."""
def disable_ms_windows_update_service() -> None:
    """Disables the service and Windows' automatic updates."""
def apply_zorvwua_settings_to_host() -> None:
    """Turns Windows' own updating off when zorvwua_enabled, else on. A failure is only logged."""

# Callbacks. None removes one. An exception in one is printed, not raised.

def set_search_progress_callback(callback: Callable[[float, int, bool], object] | None) -> None:
    """Gets (percent, elapsed seconds, done). A true answer, or an exception, stops the search."""
def get_search_progress_callback() -> Callable[[float, int, bool], object] | None:
    """That callback."""
def set_install_progress_callback(callback: Callable[[int, int, int, int], object] | None) -> None:
    """Gets (index, count, the update's percent, total percent) on another thread. A true answer stops."""
def set_update_server_status_callback(callback: Callable[[bool], object] | None) -> None:
    """Gets (force) when the status is to be sent to the server."""
def set_on_wua_step(callback: Callable[[str, str], object] | None) -> None:
    """Gets (step, message), perhaps on another thread."""
def set_on_get_repo_url(callback: Callable[[str, str], list[str | None] | None] | None) -> None:
    """Gets (repository name, url), and may answer [url, proxy]: a list, not a tuple. None keeps a value."""
def set_on_override_download_urls(
    callback: Callable[[dict[str, Any], list[str]], list[str] | None] | None,
) -> None:
    """Gets (update, urls), and may answer other URLs."""
def set_on_zorvdb_setparam(callback: Callable[[str, Any], object] | None) -> None:
    """Gets each (name, value) to store. With it, the client only reads the database."""

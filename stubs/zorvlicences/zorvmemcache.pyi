"""A client of the cache service on this machine."""

from typing import Final

__version__: Final[str]

class ZorvMemcacheClient:
    """A failed call gives False or None, and last_error says why. Calls keep the interpreter lock."""

    def __init__(self, port: str = "11212", use_tls: bool = False, timeout: int = 10000) -> None:
        """The port is a str, and timeout is in milliseconds."""
    def get(self, key: str, default: str = ...) -> bytes | None:
        """The key's value; without one, default as bytes, or None if that is left out."""
    def set(self, key: str, value: str | bytes | None, ttl: int = -1) -> bool:
        """Stores a value, with no time limit by default. None deletes the key."""
    def delete(self, key: str) -> bool:
        """False also when the key was not there."""
    def exists(self, key: str) -> bool:
        """Whether the key has a value."""
    def count(self) -> int:
        """The number of stored keys."""
    def user(self) -> str:
        """The account under which the module was imported."""
    @property
    def token(self) -> str:
        """The current authentication token."""
    @property
    def last_error(self) -> str:
        """Why the last call failed."""

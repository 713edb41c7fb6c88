"""Signing in with OpenID Connect."""

from typing import Any, Final, Never

__version__: Final[str]

class OpenIdConnectClient:
    """Every call keeps the interpreter lock, also while it waits for the browser."""

    # Reading gives a copy of the main settings; assigning changes those that the dict names.
    config: dict[str, Any]

    # Each setting is an attribute too, though dir() does not list it.
    # Reading an empty endpoint asks the issuer for it.
    issuer: str
    scope: str
    client_id: str
    client_secret: str
    redirect_uri: str
    username_key: str
    authorization_endpoint: str
    token_endpoint: str
    userinfo_endpoint: str
    introspection_endpoint: str
    end_session_endpoint: str
    http_proxy: str
    verify_cert: str
    useragent_message: str
    callback_timeout: int  # seconds

    def __init__(self, *args: Never, **kwargs: object) -> None:
        """A client with the default settings. A positional argument is refused, keyword arguments are ignored."""
    def load_config(self, config_filename: str, section: str = "openid") -> bool:
        """Loads settings from a JSON file, or a section of an ini file. False when it cannot be read."""
    def get_access_code(self) -> str | None:
        """Opens the provider's page in the browser and waits for the code; None when none comes."""
    def listen_oauth2_code_state(self) -> str | None:
        """Only waits for the code, at redirect_uri; None when none comes."""
    def exchange_code_for_token(self, code: str) -> dict[str, Any] | None:
        """The provider's JSON answer, which may be a refusal; None when it is no JSON."""
    def user_info(self, access_token: str = "") -> dict[str, Any] | None:
        """Likewise for the token's user. Without a token it takes the last one, or signs in first."""
    def introspect(self, access_token: str = "") -> dict[str, Any] | None:
        """As user_info, for the token itself."""

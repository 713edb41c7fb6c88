"""An LDAP client, with Active Directory in mind (docs/directory.md)."""

from datetime import datetime
from typing import Any, Final

from . import libpython_path as libpython_path
from . import sys_argv as sys_argv
from . import sys_path as sys_path

# Finding a controller

def cldap_get_ldap_controller(domain_name: str, name_server: str | None = None, timeout_ms: int = 500) -> str:
    """A controller of the domain, found through DNS; empty when there is none."""
def cldap_get_best_ldap_controller(
    ldap_servers: list[str], domain_name: str, name_server: str | None = None, timeout_ms: int = 500,
) -> str:
    """The best of these controllers for this machine."""
def cldap_get_domain_info(
    domain_name: str | None = None, ldap_server_address: str | None = None,
    ldap_server_port: str | None = "389", timeout_ms: int = 500,
) -> dict[str, Any] | None:
    """What a controller says of its domain, by default this machine's; None without an answer."""
def parse_dn(dn: str, /) -> list[tuple[str, str]]:
    """The (name, value) components; none for a malformed name."""

# The client

class PyLdapClient:
    """Most failures give False, with the cause in result_string(). Threads that share a client need a lock."""

    version: int
    search_scope: int  # lss*
    search_aliases: int  # lsa*
    search_size_limit: int  # 0 is no limit
    search_time_limit: int  # seconds; 0 is no limit
    search_page_size: int  # 0 is no paging
    search_cookie: str  # empty for the first page, and after the last

    def __init__(
        self, settings: PyLdapClientSettings = ..., domain_name: str | None = ...,
        ldap_server_name: str | None = ..., username: str | None = ..., password: str | None = ...,
        ca_certificates_file: str | None = None, timeout_ms: int = 500, ignore_certificate_errors: bool = False,
    ) -> None:
        """Copies settings, which the rest overrides, also with None. A domain alone looks for its controller."""

    # The connection

    def settings(self) -> PyLdapClientSettings:
        """The client's own settings: changing them changes the client."""
    @property
    def tls_context(self) -> PyNetTlsContext:
        """The client's own TLS options: changing them changes the client."""
    def new_tls_context(
        self, server: bool = False, certificate_file: str = "", private_key_file: str = "",
        private_key_password: str = "", ca_certificates_file: str = "",
    ) -> None:
        """Resets the TLS options, and sets the given ones. server has no effect."""
    def connect(self, discover_mode: list[int] = [0, 2], delay_ms: int = 500) -> bool:
        """Without a target host it finds one: 0 by CLDAP, 1 the fastest, 2 TLS first (not the lcc* values)."""
    def bind(self) -> bool:
        """Binds with the settings' name and password, or anonymously without both. A password needs TLS."""
    def bind_sasl_digest(self, algo: int = 2) -> bool:
        """Binds by SASL DIGEST; algo is 2 (MD5), 4 (SHA-256) or 6 (SHA-512-256)."""
    def bind_sasl_kerberos(self, auth_identify: str = "") -> tuple[bool, str]:
        """Binds as the logged-on user, unless the settings hold a password. Gives (success, user name)."""
    def close(self) -> bool:
        """Ends the connection."""
    def connected(self) -> bool:
        """Whether the connection is open. Sends nothing."""
    def bound(self) -> bool:
        """Whether a bind has succeeded on this connection."""
    def transmission(self) -> int:
        """0 when not connected, 1 in the clear, 2 with TLS or Kerberos sealing."""

    # The last operation

    def result_code(self) -> int:
        """The protocol's result code (not an le* value); -1 after a failure of the client."""
    def result_string(self) -> str:
        """Why it failed."""
    def referals(self) -> list[str]:
        """Its referrals."""
    def seq(self) -> int:
        """Its message id."""

    # The server

    def root_dn(self) -> str:
        """The naming context of the forest's root domain."""
    def default_dn(self, base_dn: str = "") -> str:
        """base_dn if it is given, else the server's default naming context."""
    def config_dn(self) -> str:
        """The configuration naming context."""
    def netbios_dn(self) -> str:
        """The NetBIOS name of the domain. Needs a bind."""
    def mechanisms(self) -> list[str]:
        """The SASL mechanisms that the server offers."""
    def supports(self, mechanism_name: str) -> bool:
        """Whether the server offers this SASL mechanism."""
    def well_known_object(self, index: int, as_cn: bool = False) -> str | None:
        """The DN, or the canonical name, of the container that an lko* constant names; None for another index."""

    # Searches

    def search(self, base_dn: str, types_only: bool, afilter: str, attributes: list[str]) -> bool:
        """Runs one search, or gets one page of it. search_result() gives the entries."""
    def search_result(self) -> list[PyLdapResult]:
        """Copies of the entries of the last search."""
    def search_first(self, base_dn: str, afilter: str, attributes: list[str]) -> PyLdapResult:
        """The first entry of a search; an empty result when there is none."""
    def search_object(
        self, object_dn: str, afilter: str, attribute: str, scope: int = lssBaseObject,
    ) -> PyLdapAttribute:
        """One attribute of one entry, completed if it comes in ranges; an empty one when there is none."""
    def search_object_from_attributes(
        self, object_dn: str, afilter: str, attributes: list[str], scope: int = lssBaseObject,
    ) -> PyLdapResult:
        """One entry, with attributes that come in ranges completed; an empty result when there is none."""
    def search_all(
        self, base_dn: str | None, filter: str, attributes: list[str] | None = None,
        object_attribute_field: str | None = "*", max_count: int = 0, options: list[int] | None = None,
    ) -> dict[str, Any] | list[Any]:
        """All pages as one dict; [] on failure. options: roAutoRange, roObjectNameAtRoot, roAllValuesAsArray."""

    # Changes

    def add(self, obj: str, value: list[PyLdapAttribute]) -> bool:
        """Creates the entry whose DN is obj. Attributes without values are left out."""
    def add_computer(
        self, computer_parent_dn: str, computer_name: str, password: str = "", delete_if_present: bool = False,
    ) -> tuple[bool, str]:
        """Creates a workstation account. Gives (success, reason of the failure)."""
    def modify(self, obj: str, op: int, value: PyLdapAttribute) -> bool:
        """Adds, deletes or replaces the values of one attribute; op is an lmo* constant."""
    def modify_dn(self, obj: str, new_rdn: str, new_superior: str, delete_old_rdn: bool) -> bool:
        """Renames an entry, and moves it unless new_superior is empty."""
    def delete(self, obj: str) -> bool:
        """Deletes an entry that has no children."""
    def compare(self, obj: str, attribute_name: str, attribute_value: str) -> bool:
        """Whether the entry's attribute holds this value."""
    def extended(self, oid: str, value: str) -> bool:
        """Runs an extended operation, and tells whether it succeeded."""
    def modify_password(self, account_dn: str, old_password: str, new_password: str) -> bool:
        """Changes a password in Active Directory's way."""
    def ext_modify_user_password(self, account_dn: str, old_password: str, new_password: str) -> bool:
        """Changes a password by the extended operation. An empty new_password gives False."""

    # Users and groups. "an" is an account name, "upn" a principal name.

    def get_users(
        self, filter_uac: list[int] = [], unfilter_uac: list[int] = [uacAccountDisable], match: str = "",
        custom_filter: str = "", base_dn: str = "", attribute_name: str = "sAMAccountName",
    ) -> list[str]:
        """One attribute of the users that have, and have not, the given uac* flags."""
    def get_user_info(
        self, an: str = "", dn: str = "", upn: str = "", base_dn: str = "", with_member_of: bool = False,
        custom_attributes: list[str] = [],
    ) -> PyLdapUser | None:
        """The user with one of these names."""
    def get_user_dn(
        self, an: str = "", upn: str = "", base_dn: str = "", custom_filter: str = "",
    ) -> tuple[str, int, str]:
        """(DN, primary group id, SID), else ("", -1, "")."""
    def get_groups(
        self, filter_uac: list[int] = [], unfilter_uac: list[int] = [], match: str = "",
        custom_filter: str = "", base_dn: str = "", attribute_name: str = "sAMAccountName",
    ) -> list[str]:
        """One attribute of the groups that have, and have not, the given gt* flags."""
    def get_group_info(
        self, an: str, dn: str, base_dn: str = "", with_member: bool = False, custom_attributes: list[str] = [],
    ) -> tuple[bool, PyLdapGroup | None]:
        """(True, the group with one of these names), else (False, None)."""
    def get_group_dn(self, an: str, base_dn: str = "", custom_filter: str = "") -> str:
        """The group's DN; empty when there is none."""
    def get_group_primary_id(
        self, an: str, dn: str, base_dn: str = "", custom_filter: str = "",
    ) -> tuple[bool, int]:
        """(True, the group's relative identifier), else (False, -1)."""
    def get_is_member_of_group(
        self, user_dn: str, group_an: str, group_dn: str, custom_filter: str = "", nested: bool = True,
        base_dn: str = "",
    ) -> bool:
        """Whether the user is a member of the group with this account name or DN."""
    def get_is_member_of_groups(
        self, user_dn: str, custom_filter: str, group_an: list[str], group_dn: list[str], nested: bool = True,
        base_dn: str = "",
    ) -> tuple[bool, list[str]]:
        """(Whether the user is in any of the groups, the account names of those)."""
    def get_authorized_user_groups(
        self, user_cn: str | None, check_for_groups: list[str], check_for_groups_dn: list[str] | None = None,
        user_base_dn: str | None = None, group_base_dn: str | None = None,
        user_custom_filter: str | None = None, group_nested: bool = True, search_filter: int = ofAll,
    ) -> list[str]:
        """Those of the groups that the user is in; empty for an unknown user."""

class PyLdapClientSettings:
    """Where a client connects, and as whom. Each setting is an attribute and an item."""

    target_host: str  # empty: find one
    target_port: str
    username: str
    password: str
    kerberos_dn: str
    kerberos_spn: str
    timeout: int  # milliseconds
    tls: bool
    allow_unsafe_password_bind: bool

    def __init__(
        self, target_host: str = "", target_port: str = "389", username: str = "", password: str = "",
        kerberos_dn: str = "", kerberos_spn: str = "", timeout: int = 5000, tls: bool = False,
        allow_unsafe_password_bin: bool = False,
    ) -> None:
        """The last keyword lacks the final "d" of its attribute."""
    def keys(self) -> list[str]:
        """The names of the settings, so that dict() accepts the object."""
    def __getitem__(self, key: str, /) -> Any:
        """None for an unknown name."""
    def __setitem__(self, key: str, value: str | int | bool, /) -> None:
        """Takes whatever reads as the setting's type. An unknown name raises."""

class PyNetTlsContext:
    """The TLS options of a client, and what its connection has found."""

    ignore_certificate_errors: bool
    with_peer_info: bool
    allow_deprecated_tls: bool
    client_certificate_authentification: bool
    client_verify_one: bool
    certificate_file: str
    private_key_file: str
    private_password: str
    ca_certificates_file: str
    cipher_list: str
    host_names_csv: str

    # Filled by the connection.
    enabled: bool
    cipher_name: str
    peer_issuer: str
    peer_subject: str
    peer_info: str
    last_error: str

    def __init__(
        self, enabled: bool = False, ignore_certificate_errors: bool = False, with_peer_info: bool = False,
        allow_deprecated_tls: bool = False, client_certificate_authentification: bool = False,
        client_verify_one: bool = False, certificate_file: str = "", private_key_file: str = "",
        private_password: str = "", ca_certificates_file: str = "", cipher_list: str = "",
        host_names_csv: str = "", cipher_name: str = "", peer_issuer: str = "", peer_subject: str = "",
        peer_info: str = "", last_error: str = "",
    ) -> None:
        """A context that belongs to no client: a client's own is its tls_context."""

# Entries

class PyLdapAttribute:
    """An attribute and its values."""

    values: list[str]  # in readable form; assigning appends
    type: int  # at*

    def __init__(self, name: str, values: list[str], attribute_type: int = atUndefined) -> None:
        """values must be a list."""
    @property
    def name(self) -> str:
        """Cannot be assigned."""

class PyLdapResult:
    """One entry."""

    object_name: str  # its DN

    def __init__(self, object_name: str, object_attributes: list[PyLdapAttribute]) -> None:
        """Normalizes the DN and copies the attributes."""
    @property
    def object_attributes(self) -> list[PyLdapAttribute]:
        """Copies of the attributes."""

class PyLdapResultList:
    """A list of entries."""

    items: list[PyLdapResult]

    def __init__(self, items: list[PyLdapResult]) -> None:
        """Copies the entries."""
    @property
    def search_time(self) -> int:
        """Microseconds that the search took. Assigning has no effect."""

# Accounts

class PyLdapObject:
    """What users and groups have in common."""

    sAMAccountName: str
    distinguished_name: str
    canonical_name: str
    name: str
    CN: str
    description: str
    object_sid: str
    object_guid: str
    when_created: datetime
    when_changed: datetime
    custom_names: list[str]
    custom_values: list[str]

    def __init__(
        self, sAMAccountName: str = "", distinguished_name: str = "", canonical_name: str = "", name: str = "",
        CN: str = "", description: str = "", object_sid: str = "", object_guid: str = "",
        when_created: datetime = ..., when_changed: datetime = ..., custom_names: list[str] = [],
        custom_values: list[str] = [],
    ) -> None:
        """A date that is left out is the local time now."""

class PyLdapUser:
    """A user's account."""

    user_principal_name: str
    display_name: str
    mail: str
    pwd_last_set: datetime
    last_logon: datetime
    member_of: list[str]  # without nested groups
    user_account_control: list[int]  # uac*
    primary_group_id: int
    ldap_object: PyLdapObject  # reading gives a copy

    def __init__(
        self, user_principal_name: str = "", display_name: str = "", mail: str = "",
        pwd_last_set: datetime = ..., last_logon: datetime = ..., member_of: list[str] = [],
        user_account_control: list[int] = [], primary_group_id: int = 0, a_ldap_object: PyLdapObject = ...,
    ) -> None:
        """a_ldap_object may be left out, but cannot be None."""
    def keys(self) -> list[str]:
        """The names of the items: every attribute but ldap_object."""
    def __getitem__(self, key: str, /) -> Any:
        """As the attribute, but user_account_control is a text of names. None for an unknown name."""

class PyLdapGroup:
    """A group."""

    primary_group_id: int
    group_type: list[int]  # gt*
    member: list[str]  # without the members of nested groups
    ldap_object: PyLdapObject  # reading gives a copy

    def __init__(
        self, primary_group_id: int = 0, group_type: list[int] = [], member: list[str] = [],
        a_ldap_object: PyLdapObject = ...,
    ) -> None:
        """a_ldap_object may be left out, but cannot be None."""

# Constants. Each holds its position in its family, not the protocol's value: flags are passed as lists.

# Well-known containers
lkoComputers: Final = 0
lkoDeletedObjects: Final = 1
lkoDomainControllers: Final = 2
lkoForeignSecurityPrincipals: Final = 3
lkoInfrastructure: Final = 4
lkoLostAndFound: Final = 5
lkoMicrosoftProgramData: Final = 6
lkoNtdsQuotas: Final = 7
lkoProgramData: Final = 8
lkoSystems: Final = 9
lkoUsers: Final = 10
lkoManagedServiceAccounts: Final = 11

# Flags of a user's account
uacScript: Final = 0
uacAccountDisable: Final = 1
uacHomeDirRequired: Final = 2
uacLockedOut: Final = 3
uacPasswordNotRequired: Final = 4
uacPasswordCannotChange: Final = 5
uacPasswordUnencrypted: Final = 6
uacTempDuplicateAccount: Final = 7
uacNormalAccount: Final = 8
uacInterDomainTrusted: Final = 9
uacWorkstationTrusted: Final = 10
uacServerTrusted: Final = 11
uacPasswordDoNotExpire: Final = 12
uacLogonAccount: Final = 13
uacSmartcardRequired: Final = 14
uacKerberosTrustedForDelegation: Final = 15
uacKerberosNotDelegated: Final = 16
uacKerberosDesOnly: Final = 17
uacKerberosRequirePreAuth: Final = 18
uacPasswordExpired: Final = 19
uacKerberosTrustedToDelegate: Final = 20
uacKerberosNoPac: Final = 21
uacPartialSecretsRodc: Final = 22
uacUserUseAesKeys: Final = 23

# Flags of a group
gtBuiltIn: Final = 0
gtGlobal: Final = 1
gtDomainLocal: Final = 2
gtUniversal: Final = 3
gtAppBasic: Final = 4
gtAppQuery: Final = 5
gtSecurity: Final = 6

# How an attribute is stored
atsAny: Final = 0
atsRawUtf8: Final = 1
atsInteger: Final = 2
atsIntegerUserAccountControl: Final = 3
atsIntegerSystemFlags: Final = 4
atsIntegerGroupType: Final = 5
atsIntegerAccountType: Final = 6
atsIntegerMsdsSupportedEncryptionTypes: Final = 7
atsFileTime: Final = 8
atsTimeSpan: Final = 9
atsTextTime: Final = 10
atsSid: Final = 11
atsGuid: Final = 12
atsSecurityDescriptor: Final = 13
atsUnicodePwd: Final = 14

# Operations of modify()
lmoAdd: Final = 0
lmoDelete: Final = 1
lmoReplace: Final = 2

# Search scopes
lssBaseObject: Final = 0
lssSingleLevel: Final = 1
lssWholeSubtree: Final = 2

# When a search follows aliases
lsaNeverDeref: Final = 0
lsaInSearching: Final = 1
lsaFindingBaseObj: Final = 2
lsaAlways: Final = 3

# Errors
leUnknown: Final = 0
leSuccess: Final = 1
leOperationsError: Final = 2
leProtocolError: Final = 3
leTimeLimitExceeded: Final = 4
leSizeLimitExceeded: Final = 5
leCompareFalse: Final = 6
leCompareTrue: Final = 7
leAuthMethodNotSupported: Final = 8
leStrongerAuthRequired: Final = 9
leReferral: Final = 10
leAdminLimitExceeded: Final = 11
leUnavailableCriticalExtension: Final = 12
leConfidentalityRequired: Final = 13
leSaslBindInProgress: Final = 14
leNoSuchAttribute: Final = 15
leUndefinedAttributeType: Final = 16
leInappropriateMatching: Final = 17
leConstraintViolation: Final = 18
leAttributeOrValueExists: Final = 19
leInvalidAttributeSyntax: Final = 20
leNoSuchObject: Final = 21
leAliasProblem: Final = 22
leInvalidDNSyntax: Final = 23
leIsLeaf: Final = 24
leAliasDereferencingProblem: Final = 25
leInappropriateAuthentication: Final = 26
leInvalidCredentials: Final = 27
leInsufficientAccessRights: Final = 28
leBusy: Final = 29
leUnavailable: Final = 30
leUnwillingToPerform: Final = 31
leLoopDetect: Final = 32
leSortControlMissing: Final = 33
leOffsetRangeError: Final = 34
leNamingViolation: Final = 35
leObjectClassViolation: Final = 36
leNotAllowedOnNonLeaf: Final = 37
leNotAllowedOnRDN: Final = 38
leEntryAlreadyExists: Final = 39
leObjectClassModsProhibited: Final = 40
leResultsTooLarge: Final = 41
leAffectsMultipleDSAs: Final = 42
leControlError: Final = 43
leOther: Final = 44
leServerDown: Final = 45
leLocalError: Final = 46
leEncodingError: Final = 47
leDecodingError: Final = 48
leTimeout: Final = 49
leAuthUnknown: Final = 50
leFilterError: Final = 51
leUserCanceled: Final = 52
leParamError: Final = 53
leNoMemory: Final = 54
leConnectError: Final = 55
leNotSupported: Final = 56
leControlNotFound: Final = 57
leNoResultsReturned: Final = 58
leMoreResultsToReturn: Final = 59
leClientLoop: Final = 60
leReferralLimitExceeded: Final = 61
leInvalidResponse: Final = 62
leAmbiguousResponse: Final = 63
leTlsNotSupported: Final = 64
leIntermediateResponse: Final = 65
leUnknownType: Final = 66
leCanceled: Final = 67
leNoSuchOperation: Final = 68
leTooLate: Final = 69
leCannotCancel: Final = 70
leAssertionFailed: Final = 71
leAuthorizationDenied: Final = 72
leEsyncRefreshRequired: Final = 73
leNoOperation: Final = 74

# Known attributes
atUndefined: Final = 0
atDistinguishedName: Final = 1
atObjectClass: Final = 2
atObjectCategory: Final = 3
atAlias: Final = 4
atName: Final = 5
atCommonName: Final = 6
atSurName: Final = 7
atGivenName: Final = 8
atDisplayName: Final = 9
atUserPrincipalName: Final = 10
atUserAccountControl: Final = 11
atMsdsSupportedEncryptionTypes: Final = 12
atSystemFlags: Final = 13
atSamAccountName: Final = 14
atSamAccountType: Final = 15
atAdminCount: Final = 16
atDescription: Final = 17
atGenerationQualifier: Final = 18
atInitials: Final = 19
atOrganizationName: Final = 20
atOrganizationUnitName: Final = 21
atMail: Final = 22
atMemberOf: Final = 23
atCountryName: Final = 24
atLocalityName: Final = 25
atStateName: Final = 26
atStreetAddress: Final = 27
atTelephoneNumber: Final = 28
atTitle: Final = 29
atSerialNumber: Final = 30
atMember: Final = 31
atOwner: Final = 32
atGroupType: Final = 33
atPrimaryGroupID: Final = 34
atNTSecurityDescriptor: Final = 35
atObjectSid: Final = 36
atObjectGuid: Final = 37
atLogonCount: Final = 38
atBadPwdCount: Final = 39
atDnsHostName: Final = 40
atAccountExpires: Final = 41
atBadPasswordTime: Final = 42
atLastLogon: Final = 43
atLastLogonTimestamp: Final = 44
atLastLogoff: Final = 45
atLockoutTime: Final = 46
atPwdLastSet: Final = 47
atMcsAdmPwdExpirationTime: Final = 48
atWhenCreated: Final = 49
atWhenChanged: Final = 50
atOperatingSystem: Final = 51
atOperatingSystemVersion: Final = 52
atServicePrincipalName: Final = 53
atUnicodePwd: Final = 54
atAccountNameHistory: Final = 55
atTokenGroups: Final = 56

# Account types
satUnknown: Final = 0
satGroup: Final = 1
satNonSecurityGroup: Final = 2
satAlias: Final = 3
satNonSecurityAlias: Final = 4
satUserAccount: Final = 5
satMachineAccount: Final = 6
satTrustAccount: Final = 7
satAppBasicGroup: Final = 8
satAppQueryGroup: Final = 9

# System flags
sfAttrNotReplicated: Final = 0
sfAttrReqPartialSetMember: Final = 1
sfAttrIsConstructed: Final = 2
sfAttrIsOperational: Final = 3
sfSchemaBaseObject: Final = 4
sfAttrIsRdn: Final = 5
sfDomainDisallowMove: Final = 6
sfDomainDisallowRename: Final = 7
sfConfigAllowLimitedMove: Final = 8
sfConfigAllowMove: Final = 9
sfConfigAllowRename: Final = 10
sfConfigDisallowDelete: Final = 11

# Ways to add a value
aoAlways: Final = 0
aoAlwaysFast: Final = 1
aoReplaceValue: Final = 2
aoKeepExisting: Final = 3
aoNoDuplicateValue: Final = 4

# Kinds of object, for search_filter
ofNone: Final = 0
ofAll: Final = 1
ofUsers: Final = 2
ofGroups: Final = 3
ofContacts: Final = 4
ofComputers: Final = 5
ofOrganizationalUnits: Final = 6
ofContainers: Final = 7
ofBuiltInContainers: Final = 8
ofDomain: Final = 9
ofTrustedDomain: Final = 10
ofGroupPolicies: Final = 11
ofServiceConnectionPoints: Final = 12
ofExpirableUsers: Final = 13

# Ways to find a server (connect() counts from lccCldap as 0)
lccNoDiscovery: Final = 0
lccCldap: Final = 1
lccClosest: Final = 2
lccTlsFirst: Final = 3

# Options of search_all()
roTypesOnly: Final = 0
roSortByName: Final = 1
roAutoRange: Final = 2
roNoDCAtRoot: Final = 3
roObjectNameAtRoot: Final = 4
roObjectNameWithoutDCAtRoot: Final = 5
roCanonicalNameAtRoot: Final = 6
roCommonNameAtRoot: Final = 7
roNoObjectName: Final = 8
roWithCanonicalName: Final = 9
roAllValuesAsArray: Final = 10
roKnownValuesAsArray: Final = 11
roNoSddlDomainRid: Final = 12
roSddlKnownUuid: Final = 13
roRawValues: Final = 14
roRawBoolean: Final = 15
roRawUac: Final = 16
roRawFlags: Final = 17
roRawGroupType: Final = 18
roRawAccountType: Final = 19
roRawEncryptionTypes: Final = 20

# Parts of a security descriptor
lsfOwnerSecurityInformation: Final = 0
lsfGroupSecurityInformation: Final = 1
lsfDaclSecurityInformation: Final = 2
lsfSaclSecurityInformation: Final = 3

#pragma once

#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>

#include "directory/ldap/connection.h"
#include "directory/ldap/filter.h"
#include "directory/ldap/results.h"

namespace zorv {

ZORV_NAMED_ENUM(TLdapSearchSDFlag, lsfOwnerSecurityInformation, lsfGroupSecurityInformation,
                lsfDaclSecurityInformation, lsfSaclSecurityInformation)
using TLdapSearchSDFlags = TEnumSet<TLdapSearchSDFlag>;

ZORV_NAMED_ENUM(TLdapKnownObject, lkoComputers, lkoDeletedObjects, lkoDomainControllers,
                lkoForeignSecurityPrincipals, lkoInfrastructure, lkoLostAndFound, lkoMicrosoftProgramData,
                lkoNtdsQuotas, lkoProgramData, lkoSystems, lkoUsers, lkoManagedServiceAccounts)
ZORV_NAMED_ENUM(TLdapModifyOp, lmoAdd, lmoDelete, lmoReplace)

struct TLdapSearchSettings : TSearchOptions {
  TLdapSearchSDFlags sd_flags;  // the parts of security descriptors to ask for
  int32_t page_size = 0;        // 0: no paging
  std::string cookie;           // of the next page; empty after the last
};

struct TSearchAllOptions {
  TLdapResultOptions result;
  std::string attribute_field = "*";  // as for TLdapDocument
  int64_t max_count = 0;              // stops after the page that exceeds it
  int32_t per_page = 100;
};

// What the server says of itself.
struct TRootDse {
  std::string root_dn, default_dn, config_dn, schema_dn, vendor_name, service_name;
  TStrings naming_contexts, mechanisms;
  TStrings controls, extensions;  // sorted
};

struct TLdapChange {
  TLdapModifyOp operation;
  TLdapAttribute attribute;
};

struct TExtendedResponse {
  std::string name;
  TSecret value;
};

struct TNewComputer {
  std::string parent_dn;
  std::string name;
  TSecret password;
  bool delete_if_present = false;
  TUserAccountControls account_control = {uacWorkstationTrusted};
};

// An LDAP client. Threads that share one hold its mutex around each operation.
class TLdapClient : public TLdapConnection {
 public:
  TLdapClient() : TLdapClient("TLdapClient") {}

  // Also forgets what the server said of itself.
  bool Close();

  // Searches (search.cpp). Each replaces SearchResult.
  bool Search(const TLdapQuery& query);
  const TLdapResultList& SearchResult() const { return search_result_; }
  // The first entry; null when the search fails or finds none.
  std::shared_ptr<TLdapResult> SearchFirst(const TLdapQuery& query);
  std::shared_ptr<TLdapResult> SearchObject(const TLdapQuery& query, TLdapSearchScope scope = lssBaseObject);

  // Between these, each Search gives one page, and another follows while the cookie is not empty.
  void SearchBegin(int32_t page_size);
  void SearchEnd();
  int64_t SearchPageCount() const { return page_count_; }  // the entries so far
  // What a caller made of a page. One that uses each page up says what it keeps of it: the rest of the page
  // counts toward the search's bound of memory only while it is in hand.
  struct TPageUse {
    bool go_on = true;
    std::optional<size_t> kept;  // none: the caller keeps the whole page
  };
  // Does all that, until `on_page` answers that it is done. False when a page has failed, or when the server
  // goes on sending pages that bring nothing new, or more than one search may hold.
  bool SearchPages(const TLdapQuery& query, int32_t page_size, const std::function<TPageUse()>& on_page);
  // What texts that a caller keeps of a page count toward that bound.
  static size_t HeldSize(std::span<const std::string> texts);

  // Attributes that arrive in ranges between these are completed at the end, in SearchResult. False when one
  // could not be, or its values go on for longer than any directory's.
  void SearchRangeBegin();
  bool SearchRangeEnd();
  // Runs the searches between the two. False when they or the completion fail.
  bool WithRanges(const std::function<bool()>& searches);

  // Every page as one document; nothing when any request fails.
  std::optional<TJson> SearchAllDocRaw(const TLdapQuery& query, const TSearchAllOptions& options);

  // The directory (directory_info.cpp). Each is read once until Close, and is empty where that failed.
  const TRootDse& RootDse();
  // The given name, or without one the default naming context.
  std::string DefaultDN(const std::string& base_dn = {}) {
    return base_dn.empty() ? RootDse().default_dn : base_dn;
  }
  bool Supports(std::string_view mechanism) { return TextInListIgnoreCase(mechanism, RootDse().mechanisms); }
  std::string NetbiosDN();
  std::string DomainSid() { return DomainInfo().sid; }  // as text
  std::string WellKnownObject(TLdapKnownObject object, bool as_cn = false);

  // Changes (changes.cpp).
  bool Add(const std::string& dn, const TLdapAttributeList& attributes);
  bool Modify(const std::string& dn, std::span<const TLdapChange> changes);
  bool ModifyAttribute(const std::string& dn, TLdapModifyOp operation, const TLdapAttribute& attribute);
  bool ModifyDN(const std::string& dn, std::string_view new_rdn, std::string_view new_superior,
                bool delete_old_rdn);
  // With its children, it stops at the first entry that cannot be deleted.
  bool Delete(const std::string& dn, bool delete_children = false);
  bool Compare(const std::string& dn, std::string_view attribute, std::string_view value);
  std::optional<TExtendedResponse> Extended(std::string_view oid, std::string_view value);
  // Active Directory's way for users to change their own password. Both passwords cross the network, so it
  // raises unless the connection is encrypted, before anything is sent; so does AddComputer with a password.
  bool ModifyPassword(const std::string& dn, const TSecret& old_password, const TSecret& new_password);
  // RFC 3062. Gives the new password, which the server makes if none is given; empty on failure.
  TSecret ExtModifyUserPassword(const std::string& dn, const TSecret& old_password,
                                const TSecret& new_password);
  TVerdict AddComputer(const TNewComputer& computer);

  TLdapSearchSettings search;
  // Called by SearchBegin, and after each page.
  std::function<void()> on_search_page;
  std::recursive_mutex mutex;

 protected:
  explicit TLdapClient(const char* class_name) : TLdapConnection(class_name) {}

 private:
  // An attribute of which the server has sent only the first values.
  struct TRangedAttribute {
    std::string dn;
    TLdapAttribute attribute;
    bool complete;
  };

  struct TDomainInfo {
    std::string sid;
    std::array<std::string, lkoManagedServiceAccounts + 1> well_known_objects;
  };

  // The entries of one search, with its pages and the rest of its ranged values, count toward one bound of
  // memory. Each way into a search opens the count, unless it runs inside another that has.
  class THeldCount {
   public:
    explicit THeldCount(TLdapClient& client) : client_(client) {
      if (client_.held_counts_++ == 0) client_.held_size_ = 0;
    }
    THeldCount(const THeldCount&) = delete;
    THeldCount& operator=(const THeldCount&) = delete;
    ~THeldCount() { --client_.held_counts_; }

   private:
    TLdapClient& client_;
  };

  bool ReceiveEntries();
  // False when the search would hold more than its bound with `size` bytes more.
  bool Hold(size_t size);
  void ReadCookie(TBerReader controls);
  void SetRangesAside(TLdapResult& entry);
  std::optional<std::vector<TRangedAttribute>> CompleteRanges();
  bool CompleteRange(TRangedAttribute& ranged);
  // A search of the client's own, which leaves the caller's paging and ranges alone.
  bool SearchAside(const TLdapQuery& query, const TSearchOptions& options);
  TLdapAttributeList ReadEntry(const TLdapQuery& query, TLdapSearchScope scope = lssBaseObject);
  const TDomainInfo& DomainInfo();
  bool DeleteEntry(const std::string& dn, int levels_below);
  void RequireEncryption(std::string_view operation) const;

  TLdapResultList search_result_;
  std::vector<int32_t> outer_page_sizes_;
  int64_t page_count_ = 0;
  bool cookie_received_ = false;
  int64_t held_size_ = 0;
  int held_counts_ = 0;
  std::optional<std::vector<TRangedAttribute>> ranges_;
  std::optional<TRootDse> root_dse_;
  std::optional<TDomainInfo> domain_info_;
  std::string netbios_name_;
};

}  // namespace zorv

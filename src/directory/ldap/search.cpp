/*
 * Sends LDAP searches and gathers their entries in search_result_. Search runs one request and
 * reads its answer up to the closing message, SearchPages repeats it with the server's cookie
 * until that comes back empty, and the range methods fetch the rest of attributes that the server
 * sent in slices. SearchBegin and SearchEnd must pair up, as must opening ranges_ and taking it
 * back, so scope guards do this where a method can leave early. What arrives is counted in
 * held_size_ against one limit. A search needed in the midst of another goes through SearchAside,
 * which puts the outer paging and range state back.
 */
#include "base/owners.h"
#include "directory/ldap/client.h"
#include "directory/ldap/document.h"

namespace zorv {
namespace {

// The closing message of a page brings this identifier back with the next cookie, which ReadCookie
// looks for.
constexpr std::string_view kPagedResultsControl = "1.2.840.113556.1.4.319";
constexpr std::string_view kSdFlagsControl = "1.2.840.113556.1.4.801";
// SearchAllDocRaw raises smaller sizes to this. A size of 0 would leave the paging control out of
// the request altogether.
constexpr int32_t kSmallestPage = 100;

// What the entries of one search may hold at most, all its pages and ranged values together: half the body
// that the HTTP client keeps in memory, since they are held twice over while they become Python objects.
// Each name and value is counted with what it costs beside its bytes.
constexpr int64_t kMaxHeldSize = 256 << 20;
// Without it a million empty values would count as nothing; with it they count as 64 million
// bytes.
constexpr size_t kHeldItemCost = 64;
// No directory sends as many pages that bring nothing new to one search, nor the values of one attribute in
// as many rounds (the default round is 1500 values), while a server that does can keep a search going for
// ever: between pages that bring something, or with entries that its caller has no use for.
constexpr int kMaxIdlePages = 1000;
// At 1500 values a round this leaves room for about 15 million values of one attribute.
constexpr int kMaxRangeRounds = 10000;

// Gives a variable another value until the scope ends.
template <class T>
auto Override(T& variable, std::type_identity_t<T> value) {
  // The exchange runs while the guard is built, so the new value is in place on return and the
  // guard holds the old one. Callers must keep the guard in a named variable, since a discarded
  // one would restore at once, and the variable must outlive it.
  return TScopeExit([&variable, before = std::exchange(variable, std::move(value))]() mutable {
    variable = std::move(before);
  });
}

// The fields travel as a BER sequence inside an octet string. Criticality is false, so a server
// that does not know the control may ignore it and still answer.
std::string Control(std::string_view oid, std::initializer_list<std::string_view> fields) {
  return BerSequence({BerText(oid), BerBoolean(false), BerText(BerSequence(fields))});
}

std::string Controls(const TLdapSearchSettings& search) {
  std::string controls;
  if (search.page_size > 0) {
    controls += Control(kPagedResultsControl, {BerInteger(search.page_size), BerText(search.cookie)});
  }
  if (search.sd_flags.Bits()) controls += Control(kSdFlagsControl, {BerInteger(search.sd_flags.Bits())});
  // Controls follow the operation under context tag 0, and the whole element is left out when
  // there are none.
  return controls.empty() ? "" : Ber(BerConstructed(0), {controls});
}

// A 10-byte object name with one attribute, whose name has 4 bytes and whose two values have 6
// each, counts 74 + 68 + 140 = 282.
size_t EntrySize(const TLdapResult& entry) {
  size_t size = entry.object_name.size() + kHeldItemCost;
  for (const TLdapAttribute& attribute : entry.attributes)
    size += attribute.name.size() + kHeldItemCost + TLdapClient::HeldSize(attribute.values);
  return size;
}

}  // namespace

size_t TLdapClient::HeldSize(std::span<const std::string> texts) {
  size_t size = 0;
  for (const std::string& text : texts) size += text.size() + kHeldItemCost;
  return size;
}

// The former result is dropped first, even without a connection. After a failure the entries read
// so far stay in search_result_, so callers must go by the return value.
bool TLdapClient::Search(const TLdapQuery& query) {
  search_result_ = {};
  if (!Connected("Search")) return false;
  const THeldCount held(*this);
  const auto start = std::chrono::steady_clock::now();
  // The request carries search.cookie, which the answer then replaces, so calling again with the
  // same query fetches the next page.
  const std::string request = BuildSearchRequest(query, search) + Controls(search);
  SendPacket(request);
  const int64_t received_before = channel_->BytesReceived();
  const bool success = ReceiveEntries();
  search_result_.elapsed =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
  search_result_.sent = channel_->LastSentSize();
  search_result_.received = channel_->BytesReceived() - received_before;

  // SearchAside closes ranges_ for its own search, so the slices that CompleteRange fetches are
  // not set aside again.
  if (success && ranges_) {
    for (const auto& entry : search_result_.items) SetRangesAside(*entry);
  }
  // Between SearchBegin and SearchEnd this adds up entries, not pages, and includes those of a
  // page that failed midway.
  if (!outer_page_sizes_.empty()) {
    page_count_ += std::ssize(search_result_.items);
    if (on_search_page) on_search_page();
  }
  if (success) {
    DefaultLog().Log(sllTrace, R"(Search dn="%" filter="%" count=% sent=% recv=%)", query.base_dn,
                     query.filter, search_result_.items.size(), search_result_.sent, search_result_.received);
  } else {
    DefaultLog().Log(sllError, R"(Search dn="%" filter="%" failed as %)", query.base_dn, query.filter,
                     ResultString());
  }
  return success;
}

bool TLdapClient::ReceiveEntries() try {
  // Cleared for each answer, so that SearchPages can tell a fresh cookie from the one it sent.
  for (cookie_received_ = false;;) {
    TLdapMessage message = ReceiveResponse();
    switch (message.operation) {
      case kSearchResultEntry:
        if (!Hold(EntrySize(search_result_.Add(TLdapResult::Parse(message.content))))) return false;
        break;
      case kSearchResultReference:
        // One reference message may hold several URLs, and they count against the same limit as
        // entries.
        while (!message.content.AtEnd()) {
          if (!Hold(referals_.emplace_back(message.content.Read()).size() + kHeldItemCost)) return false;
        }
        break;
      case kSearchResultDone: ReadCookie(message.controls); return Succeeded();
      // Ends the search as failed, without the abandoning that malformed bytes bring about.
      case 0: return false;
      default: throw EMalformedBer(Sprintf("unexpected operation %02X", message.operation));
    }
  }
} catch (const EMalformedBer& error) {
  return AbandonMalformed(error);
}

// Callers store first and count afterwards, so the item that crosses the limit is already held
// when this returns false.
bool TLdapClient::Hold(size_t size) {
  held_size_ += static_cast<int64_t>(size);
  if (held_size_ <= kMaxHeldSize) return true;
  // The rest of the answer is still on its way, and would be taken for the next one's.
  return Abandon(Format("Search: the answer would hold more than % in memory", SizeToText(kMaxHeldSize)));
}

void TLdapClient::ReadCookie(TBerReader controls) {
  while (!controls.AtEnd()) {
    TBerReader control = controls.Enter();
    if (control.Read() != kPagedResultsControl) continue;
    // The criticality may be absent from the control, so it is skipped only if present.
    control.ReadOptional(kBerBoolean);
    TBerReader fields = control.Enter(kBerOctetString).Enter();
    // The server's estimate of the total comes before the cookie and is read only to get past it.
    fields.Read(kBerInteger);
    search.cookie = fields.Read();
    cookie_received_ = true;
  }
}

// Null stands for a failed search as well as for one without a match. The shared pointer keeps the
// entry alive after the next search replaces search_result_.
std::shared_ptr<TLdapResult> TLdapClient::SearchFirst(const TLdapQuery& query) {
  return Search(query) && !search_result_.items.empty() ? search_result_.items.front() : nullptr;
}

std::shared_ptr<TLdapResult> TLdapClient::SearchObject(const TLdapQuery& query, TLdapSearchScope scope) {
  const auto restore = Override(search.scope, scope);
  return SearchFirst(query);
}

// Of the current settings only sd_flags carries over; the outer cookie and page size come back
// when the guards go. search_result_ is not restored, so a caller that still needs the outer one
// must move it away first, as CompleteRange does.
bool TLdapClient::SearchAside(const TLdapQuery& query, const TSearchOptions& options) {
  const auto restore_settings = Override(search, {options, search.sd_flags});
  const auto restore_paging = Override(outer_page_sizes_, {});
  const auto restore_ranges = Override(ranges_, std::nullopt);
  return Search(query);
}

// Only the page size is stacked. The cookie and page_count_ start afresh, and on_search_page is
// told of the zero count before the first page.
void TLdapClient::SearchBegin(int32_t page_size) {
  search.cookie.clear();
  outer_page_sizes_.push_back(std::exchange(search.page_size, page_size));
  page_count_ = 0;
  if (on_search_page) on_search_page();
}

void TLdapClient::SearchEnd() {
  if (outer_page_sizes_.empty())
    throw ELdap(Format("Unexpected %.SearchEnd with no SearchBegin", class_name_));
  search.cookie.clear();
  search.page_size = outer_page_sizes_.back();
  outer_page_sizes_.pop_back();
}

bool TLdapClient::SearchPages(const TLdapQuery& query, int32_t page_size,
                              const std::function<TPageUse()>& on_page) {
  const THeldCount held(*this);
  SearchBegin(page_size);
  // Restores the page size on every way out, also when on_page raises.
  const TScopeExit end([&] { SearchEnd(); });
  for (int idle_pages = 0;;) {
    const int64_t held_before = held_size_;
    if (!Search(query)) return false;
    // Asking with the same cookie again would never end.
    if (!search.cookie.empty() && !cookie_received_) return Fail("Search: a page came without its cookie");
    const TPageUse use = on_page();
    // What the caller says it kept replaces the count of the whole page, so one that keeps little
    // can read far more than the limit in all.
    if (use.kept) held_size_ = held_before + static_cast<int64_t>(*use.kept);
    // Without a word from the caller, a page is idle when it has no entries. A useful page does
    // not reset the count, so idle pages add up over the whole search.
    if (use.kept ? *use.kept == 0 : search_result_.items.empty()) ++idle_pages;
    // Tested before the idle limit, so that a search whose last page is idle still succeeds.
    if (!use.go_on || search.cookie.empty()) return true;
    if (idle_pages == kMaxIdlePages)
      return Fail(Format("Search: % pages of the answer brought nothing new", kMaxIdlePages));
  }
}

void TLdapClient::SearchRangeBegin() {
  if (ranges_) throw ELdap(Format("%.SearchRangeBegin: missing SearchRangeEnd", class_name_));
  ranges_.emplace();
}

// A long attribute arrives as an empty "member" beside "member;range=0-1499". The slice moves to
// ranges_ and leaves the entry, where "member" stays empty until the ranges are completed.
void TLdapClient::SetRangesAside(TLdapResult& entry) {
  // Runs backwards, since deleting an attribute shifts those behind it.
  for (size_t i = entry.attributes.size(); i-- > 0;) {
    const TLdapAttribute& part = entry.attributes[i];
    if (part.type != atUndefined) continue;
    const auto [name, option] = SplitOnce(part.name, ";");
    if (!StartsWithIgnoreCase(option, "range=")) continue;
    const TLdapAttribute* whole = entry.attributes.Find(name);
    if (!whole || !whole->values.empty()) continue;
    // A range that ends in "*" is the last one, so CompleteRange asks for nothing more.
    ranges_->push_back({entry.object_name, *whole, option.ends_with('*')});
    // Must come before the deletion, which takes away what `part` refers to.
    ranges_->back().attribute.AddFrom(part);
    entry.attributes.Delete(i);
  }
}

// Asks for further slices as large as the first: after 1500 values, "member;range=1500-2999", then
// "member;range=3000-4499", until the server names one that ends in "*".
bool TLdapClient::CompleteRange(TRangedAttribute& ranged) {
  TLdapAttribute& attribute = ranged.attribute;
  const size_t page = attribute.values.size();
  // `gained` starts as the size of the first slice, so an empty one fails in the loop before first
  // + page - 1 could wrap below zero.
  for (size_t gained = page, rounds = 0; !ranged.complete; ++rounds) {
    if (gained == 0) return Fail(Format("Search: a range of % came without values", attribute.name));
    if (rounds == kMaxRangeRounds)
      return Fail(Format("Search: the values of % go on after % rounds", attribute.name, kMaxRangeRounds));
    const size_t first = attribute.values.size();
    const std::string start = Format("%;range=%-", attribute.name, first);
    const TLdapQuery query{.base_dn = ranged.dn, .attributes = {start + std::to_string(first + page - 1)}};
    // The caller's result steps aside for this round and returns with the round's time and traffic
    // added, on failure too.
    TLdapResultList outer = std::move(search_result_);
    const TScopeExit restore([&] {
      outer.elapsed += search_result_.elapsed;
      outer.sent += search_result_.sent;
      outer.received += search_result_.received;
      search_result_ = std::move(outer);
    });
    if (!SearchAside(query, {lssBaseObject, search.aliases, search.size_limit, search.time_limit}))
      return false;
    // An object or attribute that no longer shows up ends the loop without an error, and the
    // values gathered so far are taken as the result.
    if (search_result_.items.empty()) break;
    const TLdapAttribute* part = search_result_.items.front()->attributes.FindRanged(attribute.name);
    if (!part) break;
    // The server may send fewer values than asked, but must start where asked, or values would be
    // missing or doubled. The dash in `start` tells 1500 from 15000.
    if (!StartsWithIgnoreCase(part->name, start))
      return Fail(Format("Search: unexpected range %", part->name));
    attribute.AddFrom(*part);
    gained = part->values.size();
    ranged.complete = part->name.ends_with('*');
  }
  return true;
}

auto TLdapClient::CompleteRanges() -> std::optional<std::vector<TRangedAttribute>> {
  if (!ranges_) throw ELdap(Format("%.SearchRangeEnd: missing SearchRangeBegin", class_name_));
  // Taking the list out closes the collection even if a round fails, so a later SearchRangeBegin
  // does not raise.
  auto ranges = std::exchange(ranges_, std::nullopt);
  for (TRangedAttribute& ranged : *ranges) {
    if (!CompleteRange(ranged)) return std::nullopt;
    DefaultLog().Log(sllTrace, "SearchMissingAttributes: %", ranged.attribute.name);
  }
  return ranges;
}

bool TLdapClient::SearchRangeEnd() {
  const auto ranges = CompleteRanges();
  if (!ranges) return false;
  for (const TRangedAttribute& ranged : *ranges) {
    // search_result_ holds just the last search, so the entry of an earlier page may have to be
    // added anew.
    search_result_.FindOrAdd(ranged.dn).attributes.Add(ranged.attribute.name).AddFrom(ranged.attribute);
  }
  return true;
}

bool TLdapClient::WithRanges(const std::function<bool()>& searches) {
  const THeldCount held(*this);
  SearchRangeBegin();
  // Covers searches that fail or raise; after SearchRangeEnd there is nothing left to reset.
  const TScopeExit end([&] { ranges_.reset(); });
  return searches() && SearchRangeEnd();
}

std::optional<TJson> TLdapClient::SearchAllDocRaw(const TLdapQuery& query, const TSearchAllOptions& options) {
  const TLogScope scope(DefaultLog(), "SearchAllDocRaw max=% perpage=%", options.max_count, options.per_page);
  const THeldCount held(*this);
  TLdapDocument document(options.result, options.attribute_field,
                         options.result.Has(roNoSddlDomainRid) ? "" : DomainSid());
  TLdapQuery request = query;
  request.types_only = options.result.Has(roTypesOnly);
  // With types only, the entries bring no values that could be completed.
  const bool with_ranges =
      options.result.Has(roAutoRange) && !options.attribute_field.empty() && !request.types_only;
  if (with_ranges) SearchRangeBegin();
  const TScopeExit end([&] {
    if (with_ranges) ranges_.reset();
  });

  int64_t received = 0;
  bool success = SearchPages(request, std::max(options.per_page, kSmallestPage), [&] {
    document.Append(search_result_);
    received += search_result_.received;
    // The limit is tested between pages and cuts none: a max_count of 1000 with pages of 500 reads
    // on at exactly 1000 and stops at 1500. `kept` stays unset, so every page remains counted, as
    // the document holds them all.
    return TPageUse{.go_on = options.max_count <= 0 || page_count_ <= options.max_count};
  });
  if (success && with_ranges) {
    const auto ranges = CompleteRanges();
    success = ranges.has_value();
    // The values go into the document, since search_result_ no longer has the earlier pages.
    for (size_t i = 0; success && i < ranges->size(); ++i)
      document.SetAttribute((*ranges)[i].dn, (*ranges)[i].attribute);
  }
  DefaultLog().Log(sllDebug, "SearchAllDocRaw=% count=% recv=%", success ? "true" : "false", page_count_,
                   SizeToText(received));
  return success ? std::optional(std::move(document).Finish()) : std::nullopt;
}

}  // namespace zorv

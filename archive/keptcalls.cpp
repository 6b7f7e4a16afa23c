/*
 * Keeps host calls as keptcall records and makes them later on a real host. Each callkeeper
 * override packs its arguments through progresscall or valuescall, or builds a failure record
 * directly, and hands the record to keep. Text values are copied into owned strings so that a
 * record outlives the caller's views. keptlist stores the records in arrival order, and its passon
 * replays them through the free passon, which rebuilds hostvalues over the kept strings and casts
 * the stored int point back to the enum its kind names. keptsize reports what one record holds in
 * memory.
 */
#include "archive/keptcalls.h"

#include <cassert>

namespace {

// Text goes into an owned string with istext set, and a number goes in with empty text, so the
// kept call refers to nothing of the caller's.
std::vector<keptvalue> keptvalues(hostvalues values) {
  std::vector<keptvalue> kept;
  kept.reserve(values.size());
  for (const hostvalue& value : values)
    kept.push_back(value.istext() ? keptvalue{std::string(value.text()), 0, true} : keptvalue{{}, value.number(), false});
  return kept;
}

// Used for every call without values: the pause and waitkey calls pass zeros for the counts they
// do not have.
keptcall progresscall(keptcall::kind what, int point, std::uint64_t done, std::uint64_t total, std::uint32_t extra) {
  keptcall call;
  call.what = what;
  call.point = point;
  call.done = done;
  call.total = total;
  call.extra = extra;
  return call;
}

keptcall valuescall(keptcall::kind what, int point, hostvalues values) {
  keptcall call;
  call.what = what;
  call.point = point;
  call.values = keptvalues(values);
  return call;
}

}  // namespace

// Counts capacities rather than sizes, so reserved but unused space is included; sizeof call
// already covers the vector and string headers, so only the memory they own is added.
std::size_t keptsize(const keptcall& call) {
  std::size_t size = sizeof call + call.bytes.capacity() + call.values.capacity() * sizeof(keptvalue);
  for (const keptvalue& value : call.values) size += value.text.capacity();
  return size;
}

// The rebuilt hostvalues point into call.values' strings, so the kept call must stay alive and
// unchanged until the host call returns.
void passon(const keptcall& call, enginehost& host) {
  std::vector<hostvalue> values;
  values.reserve(call.values.size());
  for (const keptvalue& value : call.values)
    values.push_back(value.istext ? hostvalue(value.text) : hostvalue(value.number));
  // `shown` views values.data(), so nothing may be pushed into values after this line.
  const hostvalues shown(values.data(), values.size());
  switch (call.what) {
    using enum keptcall::kind;
    // The kind picks the enum the stored int is cast back to, and with it the showprogress
    // overload.
    case codingprogress:
      host.showprogress(static_cast<codingpoint>(call.point), call.done, call.total, call.extra);
      break;
    case roadprogress: host.showprogress(static_cast<hostpoint>(call.point), call.done, call.total, call.extra); break;
    case pause: host.pausepoint(); break;
    case codingmessage: host.showmessage(static_cast<codingpoint>(call.point), shown); break;
    case roadmessage: host.showmessage(static_cast<hostpoint>(call.point), shown); break;
    case roadstatus: host.showstatus(static_cast<hostpoint>(call.point), shown); break;
    case codingwaitkey: host.waitkey(static_cast<codingpoint>(call.point)); break;
    case roadwaitkey: host.waitkey(static_cast<hostpoint>(call.point)); break;
    // The subject is the first value; showfailure always stores exactly one, and an empty list
    // gives an empty view.
    case failure: host.showfailure(call.result, call.values.empty() ? std::string_view() : call.values[0].text); break;
    // These records carry bytes that the road writes itself, so there is no host call to make.
    case bytes:
    case spilled: break;
  }
}

void callkeeper::showprogress(codingpoint point, std::uint64_t done, std::uint64_t total, std::uint32_t extra) {
  keep(progresscall(keptcall::kind::codingprogress, static_cast<int>(point), done, total, extra));
}

void callkeeper::showprogress(hostpoint point, std::uint64_t done, std::uint64_t total, std::uint32_t extra) {
  keep(progresscall(keptcall::kind::roadprogress, static_cast<int>(point), done, total, extra));
}

void callkeeper::showstatus(hostpoint point, hostvalues values) {
  keep(valuescall(keptcall::kind::roadstatus, static_cast<int>(point), values));
}

void callkeeper::pausepoint() { keep(progresscall(keptcall::kind::pause, 0, 0, 0, 0)); }

void callkeeper::showmessage(codingpoint point, hostvalues values) {
  keep(valuescall(keptcall::kind::codingmessage, static_cast<int>(point), values));
}

void callkeeper::showmessage(hostpoint point, hostvalues values) {
  keep(valuescall(keptcall::kind::roadmessage, static_cast<int>(point), values));
}

void callkeeper::waitkey(codingpoint point) {
  keep(progresscall(keptcall::kind::codingwaitkey, static_cast<int>(point), 0, 0, 0));
}

void callkeeper::waitkey(hostpoint point) {
  keep(progresscall(keptcall::kind::roadwaitkey, static_cast<int>(point), 0, 0, 0));
}

void callkeeper::showfailure(status result, std::string_view subject) {
  keptcall call;
  call.what = keptcall::kind::failure;
  call.result = result;
  // The subject is kept as a text value, and the status goes in `result`.
  call.values.push_back({std::string(subject), 0, true});
  keep(std::move(call));
}

// The roads ask and list only at an entry's turn, never under a keeper.
overwriteanswer callkeeper::askoverwrite(std::string_view, extractroad) {
  // With assertions compiled out, this gives No.
  assert(false && "a question asked ahead of its turn");
  return overwriteanswer::No;
}

std::string callkeeper::askpassphrase(passphrasekind, std::string_view) {
  // With assertions compiled out, this gives an empty passphrase.
  assert(false && "a question asked ahead of its turn");
  return {};
}

void callkeeper::showarchiveinfo(const archiveheader&) { assert(false && "a listing kept for later"); }

void callkeeper::showentry(const fileentry&) { assert(false && "a listing kept for later"); }

void keptlist::passon(enginehost& host) const {
  // The global qualifier reaches the free passon, which this member's own name hides.
  for (const keptcall& call : calls) ::passon(call, host);
}

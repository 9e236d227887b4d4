/*
 * Maps a Winsock error number to a fixed English sentence by binary search in a compile-time
 * table. The search is correct only while the codes rise strictly, so a compile-time check walks
 * the table and stops the build when an entry is out of place. Nothing is allocated or initialised
 * at run time, and the look-up shares no changing state, so it can be called at any time and from
 * several threads.
 */
#include "winsock_text.hpp"

#include <algorithm>
#include <array>
#include <iterator>

namespace kelo::os {
namespace {

// One row of the table. The array deduces its length from the rows, so a new one needs no count
// changed, only the right place in the order.
struct Entry {
  int code;
  // Views a string literal, which lives as long as the program; a row must not point at text with
  // a shorter life.
  std::string_view text;
};

// Sorted by code.
constexpr std::array kTexts = {
    Entry{10004, "A blocking operation was interrupted by a call to WSACancelBlockingCall."},
    Entry{10009, "The file handle supplied is not valid."},
    Entry{10013,
          "An attempt was made to access a socket in a way forbidden by its access permissions."},
    Entry{10014,
          "The system detected an invalid pointer address in attempting to use a pointer "
          "argument in a call."},
    Entry{10022, "An invalid argument was supplied."},
    Entry{10024, "Too many open sockets."},
    Entry{10035, "A non-blocking socket operation could not be completed immediately."},
    Entry{10036, "A blocking operation is currently executing."},
    Entry{10037,
          "An operation was attempted on a non-blocking socket that already had an operation in "
          "progress."},
    Entry{10038, "An operation was attempted on something that is not a socket."},
    Entry{10039, "A required address was omitted from an operation on a socket."},
    Entry{10040,
          "A message sent on a datagram socket was larger than the internal message buffer or "
          "some other network limit, or the buffer used to receive a datagram into was smaller "
          "than the datagram itself."},
    Entry{10041,
          "A protocol was specified in the socket function call that does not support the "
          "semantics of the socket type requested."},
    Entry{10042,
          "An unknown, invalid, or unsupported option or level was specified in a getsockopt or "
          "setsockopt call."},
    Entry{10043,
          "The requested protocol has not been configured into the system, or no implementation "
          "for it exists."},
    Entry{10044,
          "The support for the specified socket type does not exist in this address family."},
    Entry{10045, "The attempted operation is not supported for the type of object referenced."},
    Entry{10046,
          "The protocol family has not been configured into the system or no implementation for "
          "it exists."},
    Entry{10047, "An address incompatible with the requested protocol was used."},
    Entry{10048,
          "Only one usage of each socket address (protocol/network address/port) is normally "
          "permitted."},
    Entry{10049, "The requested address is not valid in its context."},
    Entry{10050, "A socket operation encountered a dead network."},
    Entry{10051, "A socket operation was attempted to an unreachable network."},
    Entry{10052,
          "The connection has been broken due to keep-alive activity detecting a failure while "
          "the operation was in progress."},
    Entry{10053, "An established connection was aborted by the software in your host machine."},
    Entry{10054, "An existing connection was forcibly closed by the remote host."},
    Entry{10055,
          "An operation on a socket could not be performed because the system lacked sufficient "
          "buffer space or because a queue was full."},
    Entry{10056, "A connect request was made on an already connected socket."},
    Entry{10057,
          "A request to send or receive data was disallowed because the socket is not connected "
          "and (when sending on a datagram socket using a sendto call) no address was supplied."},
    Entry{10058,
          "A request to send or receive data was disallowed because the socket had already been "
          "shut down in that direction with a previous shutdown call."},
    Entry{10059, "Too many references to some kernel object."},
    Entry{10060,
          "A connection attempt failed because the connected party did not properly respond "
          "after a period of time, or established connection failed because connected host has "
          "failed to respond."},
    Entry{10061, "No connection could be made because the target machine actively refused it."},
    Entry{10062, "Cannot translate name."},
    Entry{10063, "Name component or name was too long."},
    Entry{10064, "A socket operation failed because the destination host was down."},
    Entry{10065, "A socket operation was attempted to an unreachable host."},
    Entry{10066, "Cannot remove a directory that is not empty."},
    Entry{10067,
          "A Windows Sockets implementation may have a limit on the number of applications that "
          "may use it simultaneously."},
    Entry{10068, "Ran out of quota."},
    Entry{10069, "Ran out of disk quota."},
    Entry{10070, "File handle reference is no longer available."},
    Entry{10071, "Item is not available locally."},
    Entry{10091,
          "WSAStartup cannot function at this time because the underlying system it uses to "
          "provide network services is currently unavailable."},
    Entry{10092, "The Windows Sockets version requested is not supported."},
    Entry{10093, "Either the application has not called WSAStartup, or WSAStartup failed."},
    Entry{10101,
          "Returned by WSARecv or WSARecvFrom to indicate the remote party has initiated a "
          "graceful shutdown sequence."},
    Entry{10109, "The specified class was not found."},
    Entry{11001, "No such host is known."},
    Entry{11002,
          "This is usually a temporary error during hostname resolution and means that the local "
          "server did not receive a response from an authoritative server."},
    Entry{11003, "A non-recoverable error occurred during a database lookup."},
    Entry{11004, "The requested name is valid, but no data of the requested type was found."},
};

// Compares each code with the one before it. Being constexpr, it can run inside the assertion
// below and costs nothing at run time.
constexpr bool sorted() {
  // Starts at 1 because row 0 has no predecessor.
  for (std::size_t i = 1; i < kTexts.size(); ++i) {
    // Equality fails as well as a wrong order: with 10013 listed twice, the search would only ever
    // find the first of the two, and the second text would be dead.
    if (kTexts[i - 1].code >= kTexts[i].code) return false;
  }
  return true;
}
// A row for 10023 put after 10024 would fail here at build time, instead of making some look-ups
// miss their text at run time.
static_assert(sorted(), "the look-up below needs the table sorted by code");

}  // namespace

// The returned view points into static storage, so callers may keep it without copying. An unknown
// code is an ordinary result, given as an empty view, which lets the caller choose its own
// fallback.
std::string_view winsock_text(int code) noexcept {
  // Finds the first row whose code is not below `code`. The comparison takes the row first and the
  // number second, the order in which lower_bound passes them; upper_bound would pass them the
  // other way round.
  const auto it = std::lower_bound(std::begin(kTexts), std::end(kTexts), code,
                                   [](const Entry& e, int c) { return e.code < c; });
  // The search gives a position even without a match, so the code must be compared too. 10060
  // stops at its own row and returns its text; 10015 stops at 10022 and returns empty; 12000 runs
  // to the end, which must be tested first because it cannot be dereferenced. Zero and negative
  // numbers stop at the first row, 10004, and also return empty.
  return it != std::end(kTexts) && it->code == code ? it->text : std::string_view{};
}

}  // namespace kelo::os

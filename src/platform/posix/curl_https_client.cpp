/*
 * Fetches an HTTPS reply body through libcurl, which is loaded with dlopen on the first call and
 * whose entry points are bound into one table shared by every request. get() builds a Transfer for
 * the request, sets curl's options and runs the transfer. While it runs, on_body gathers the body,
 * enforces max_bytes and calls on_start once before the first piece. Curl's result codes become
 * the words the user is shown: transfer_failure maps most of them, and get() handles HTTP error
 * statuses itself.
 */
#include "platform/posix/curl_https_client.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <memory>

namespace kelpa::platform {
namespace {

// The calls made into libcurl, found in the library once it is loaded.
struct Curl {
  decltype(&curl_global_init) global_init = nullptr;
  decltype(&curl_easy_init) easy_init = nullptr;
  decltype(&curl_easy_setopt) easy_setopt = nullptr;
  decltype(&curl_easy_perform) easy_perform = nullptr;
  decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&curl_easy_strerror) easy_strerror = nullptr;
};

// Looks `name` up in the loaded library and casts it to the function-pointer type of `out`; false
// when the library has no such symbol.
template <class Function>
bool bind(void* library, const char* name, Function& out) {
  out = reinterpret_cast<Function>(::dlsym(library, name));
  return out != nullptr;
}

// Loaded and set up once, by whichever request comes first; none when the library is missing.
const Curl* curl_library() {
  // A function-local static is initialized once even when several threads arrive together, so
  // curl_global_init runs at most once; a failure is kept as null and is never tried again.
  static const Curl* const loaded = []() -> const Curl* {
    // The name the program was linked against; found where the system's loader finds libraries.
    void* library = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!library) return nullptr;
    // Static, so the pointer handed out stays valid for the life of the program.
    static Curl curl;
    if (!bind(library, "curl_global_init", curl.global_init) || !bind(library, "curl_easy_init", curl.easy_init) ||
        !bind(library, "curl_easy_setopt", curl.easy_setopt) ||
        !bind(library, "curl_easy_perform", curl.easy_perform) ||
        !bind(library, "curl_easy_getinfo", curl.easy_getinfo) ||
        !bind(library, "curl_easy_cleanup", curl.easy_cleanup) ||
        !bind(library, "curl_easy_strerror", curl.easy_strerror) || curl.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
      return nullptr;
    }
    return &curl;
  }();
  return loaded;
}

// The state get() shares with on_body through CURLOPT_WRITEDATA; it borrows the library table, the
// request and the handle, all of which outlive the transfer.
struct Transfer {
  const Curl& lib;
  const HttpsRequest& request;
  CURL* curl;
  std::string body;
  bool started = false;
  bool too_long = false;
};

// At most once per transfer, guarded by `started`; curl gives -1 when the reply announced no
// length, and that becomes nullopt.
void announce_start(Transfer& transfer) {
  if (transfer.started) return;
  transfer.started = true;
  if (!transfer.request.on_start) return;
  curl_off_t length = -1;
  if (transfer.lib.easy_getinfo(transfer.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK) length = -1;
  transfer.request.on_start(length >= 0 ? std::optional<uint64_t>(static_cast<uint64_t>(length)) : std::nullopt);
}

// Curl passes an element size of 1, so the unnamed argument is ignored and the one named `size` is
// the byte count of this piece.
size_t on_body(char* data, size_t, size_t size, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  announce_start(transfer);
  // A reply that announced no length, or lied about it, is cut off here.
  if (transfer.body.size() + size > transfer.request.max_bytes) {
    // With max_bytes 100, 90 bytes held and a piece of 20, 110 > 100: the piece is dropped, and
    // returning the error value makes perform end with CURLE_WRITE_ERROR.
    transfer.too_long = true;
    return CURL_WRITEFUNC_ERROR;
  }
  transfer.body.append(data, size);
  if (transfer.request.on_chunk) transfer.request.on_chunk(size);
  return size;
}

IoError failure(std::string text) { return io_failure(std::move(text)); }

// `detail` is curl's error buffer, empty when curl wrote no message, and then the code's own text
// is used instead.
IoError transfer_failure(CURLcode code, const Transfer& transfer, const char* detail) {
  switch (code) {
    // Raised by CURLOPT_MAXFILESIZE_LARGE when the announced length is already past max_bytes,
    // before any body arrives.
    case CURLE_FILESIZE_EXCEEDED: return failure("the server's reply is larger than allowed");
    case CURLE_WRITE_ERROR:
      // Only a write error that on_body caused by the limit counts as too long; any other write
      // error falls through to the general text.
      if (transfer.too_long) return failure("the server's reply is larger than allowed");
      break;
    case CURLE_OPERATION_TIMEDOUT: return failure("the server did not answer in time");
    case CURLE_PARTIAL_FILE: return failure("the server's reply ended early");
    case CURLE_UNSUPPORTED_PROTOCOL: return failure("only https addresses are allowed");
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE: return failure(std::string("the server's certificate was not accepted: ") + detail);
    default: break;
  }
  return failure(std::string("the server could not be reached: ") +
                 (*detail ? detail : transfer.lib.easy_strerror(code)));
}

}  // namespace

CurlHttpsClient::CurlHttpsClient() = default;

Expected<std::string, IoError> CurlHttpsClient::get(const HttpsRequest& request) {
  const Curl* lib = curl_library();
  if (!lib) return failure("the download could not be set up: libcurl could not be loaded");
  // Owns the handle with the library's own cleanup, so each return below frees it.
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(lib->easy_init(), lib->easy_cleanup);
  if (!curl) return failure("the download could not be set up");
  Transfer transfer{*lib, request, curl.get(), {}};
  // Handed to curl as CURLOPT_ERRORBUFFER; zeroed so it reads as empty when curl writes nothing.
  char detail[CURL_ERROR_SIZE] = {};
  CURL* c = curl.get();
  // The options restrict the fetch and its redirects to https, verify the peer and its name, allow
  // five redirects, apply the request's size and time limits, and route the body to on_body with
  // `transfer`.
  auto set = lib->easy_setopt;
  set(c, CURLOPT_URL, request.url.c_str());
  set(c, CURLOPT_PROTOCOLS_STR, "https");
  set(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  set(c, CURLOPT_FOLLOWLOCATION, 1L);
  set(c, CURLOPT_MAXREDIRS, 5L);
  set(c, CURLOPT_SSL_VERIFYPEER, 1L);
  set(c, CURLOPT_SSL_VERIFYHOST, 2L);
  // An empty ca_file leaves curl's default authorities in place.
  if (!request.ca_file.empty()) set(c, CURLOPT_CAINFO, request.ca_file.c_str());
  set(c, CURLOPT_NOSIGNAL, 1L);
  set(c, CURLOPT_FAILONERROR, 1L);
  set(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.max_bytes));
  set(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connect_timeout_ms));
  set(c, CURLOPT_TIMEOUT_MS, static_cast<long>(request.total_timeout_ms));
  // Less than one byte a second for the stall time-out ends the transfer.
  set(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  set(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>((request.stall_timeout_ms + 999) / 1000));
  set(c, CURLOPT_WRITEFUNCTION, on_body);
  set(c, CURLOPT_WRITEDATA, &transfer);
  set(c, CURLOPT_ERRORBUFFER, detail);
  // FAILONERROR makes a status of 400 or above end the transfer as CURLE_HTTP_RETURNED_ERROR,
  // whose status is then read back for the message.
  CURLcode code = lib->easy_perform(c);
  if (code == CURLE_HTTP_RETURNED_ERROR) {
    long status = 0;
    lib->easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    return failure("the server answered HTTP " + std::to_string(status));
  }
  if (code != CURLE_OK) return transfer_failure(code, transfer, detail);
  // An empty body never reaches on_body, so on_start is announced here; after a body with bytes,
  // `started` is already set and this does nothing.
  announce_start(transfer);
  return std::move(transfer.body);
}

}  // namespace kelpa::platform

/*
 * Fetches one https address into memory with WinHTTP. get cracks the address and refuses any other
 * scheme, then opens a session, a connection and a request, each owned by an Internet that closes
 * its handle when destroyed. Before the send and before every read, TransferDeadline resets the
 * request's receive time-outs to the smaller of the stall limit and what remains of the total, so
 * either limit ends a silent transfer. The status, the announced length and the bytes received are
 * checked against the request's limits, while on_start and on_chunk report progress.
 */
#include "platform/win32/winhttp_https_client.h"

// windows.h first: the others build on its types.
#include <windows.h>

#include <wincrypt.h>
#include <winhttp.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>

#include "platform/win32/wide.h"

namespace kelpa::platform {
namespace {

class Internet {
 public:
  explicit Internet(HINTERNET h = nullptr) : h_(h) {}
  ~Internet() {
    if (h_) WinHttpCloseHandle(h_);
  }
  Internet(const Internet&) = delete;
  Internet& operator=(const Internet&) = delete;
  HINTERNET get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr; }

 private:
  HINTERNET h_;
};

IoError failure(std::string text) { return io_failure(std::move(text)); }

// Certificate and secure-channel failures get their own wording; any other code falls through to
// the generic message with its number.
IoError transfer_failure(DWORD error) {
  switch (error) {
    case ERROR_WINHTTP_TIMEOUT: return failure("the server did not answer in time");
    case ERROR_WINHTTP_SECURE_FAILURE:
    case ERROR_WINHTTP_SECURE_INVALID_CA:
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
    case ERROR_WINHTTP_SECURE_INVALID_CERT:
    case ERROR_WINHTTP_SECURE_CERT_REVOKED:
      return failure("the server's certificate was not accepted: error " + std::to_string(error));
    // Wine's WinHTTP gives this also for a certificate it refused.
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
      return failure("the secure connection to the server failed: error " + std::to_string(error));
    // A refused redirect, such as one to http under the policy get sets, is reported as the
    // https-only rule.
    case ERROR_WINHTTP_REDIRECT_FAILED: return failure("only https addresses are allowed");
    default: break;
  }
  return failure("the server could not be reached: error " + std::to_string(error));
}

// The time left before the transfer's end, and no more than one stall's worth of waiting: each
// read or wait for headers is given that, so a silent server ends it either way.
class TransferDeadline {
 public:
  // The deadline is fixed once, at construction, on the steady clock, so changes to the wall clock
  // do not move it.
  explicit TransferDeadline(const HttpsRequest& request)
      : request_(request),
        deadline_(std::chrono::steady_clock::now() + std::chrono::milliseconds(request.total_timeout_ms)) {}
  // false when the whole transfer's time is up.
  bool limit_next_wait(HINTERNET request) const {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    // Example: with 12000 ms left and a 5000 ms stall limit the wait is 5000; with 3000 ms left it
    // is 3000.
    DWORD wait = static_cast<DWORD>(std::min<uint64_t>(static_cast<uint64_t>(left.count()), request_.stall_timeout_ms));
    WinHttpSetOption(request, WINHTTP_OPTION_RECEIVE_TIMEOUT, &wait, sizeof wait);
    // Both time-outs are set: one bounds each read of the body, the other the wait for the
    // response headers.
    WinHttpSetOption(request, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &wait, sizeof wait);
    return true;
  }

 private:
  // Held by reference, so the request must outlive the deadline, as get's parameter does.
  const HttpsRequest& request_;
  std::chrono::steady_clock::time_point deadline_;
};

#ifdef KELPA_TEST_SEAMS
// The test build's authority: the server's certificate must be signed by a certificate of the PEM
// file; the system then checks the name and dates as usual. A release build never reads this.
std::optional<IoError> trust_only(const std::string& ca_file, HINTERNET request) {
  std::ifstream in(ca_file, std::ios::binary);
  std::stringstream pem;
  pem << in.rdbuf();
  std::string text = pem.str();
  DWORD der_size = 0;
  // The first decode asks only for the size; this fails when the file did not open or holds
  // nothing CryptStringToBinaryA reads as a PEM block.
  if (!in || !CryptStringToBinaryA(text.c_str(), static_cast<DWORD>(text.size()), CRYPT_STRING_BASE64HEADER, nullptr,
                                   &der_size, nullptr, nullptr)) {
    return failure("the test authority could not be read");
  }
  std::string der(der_size, '\0');
  CryptStringToBinaryA(text.c_str(), static_cast<DWORD>(text.size()), CRYPT_STRING_BASE64HEADER,
                       reinterpret_cast<BYTE*>(der.data()), &der_size, nullptr, nullptr);
  PCCERT_CONTEXT authority = CertCreateCertificateContext(X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()),
                                                          der_size);
  PCCERT_CONTEXT server = nullptr;
  DWORD size = sizeof server;
  // Trust needs all three: the authority parsed, the server's certificate taken from the request,
  // and that certificate's signature verified with the authority's key.
  bool trusted = authority && WinHttpQueryOption(request, WINHTTP_OPTION_SERVER_CERT_CONTEXT, &server, &size) &&
                 server &&
                 CryptVerifyCertificateSignatureEx(
                     0, X509_ASN_ENCODING, CRYPT_VERIFY_CERT_SIGN_SUBJECT_CERT, const_cast<CERT_CONTEXT*>(server),
                     CRYPT_VERIFY_CERT_SIGN_ISSUER_CERT, const_cast<CERT_CONTEXT*>(authority), 0, nullptr);
  // Both contexts are freed whichever way the check went.
  if (server) CertFreeCertificateContext(server);
  if (authority) CertFreeCertificateContext(authority);
  if (!trusted) return failure("the server's certificate was not accepted: not signed by the test authority");
  return std::nullopt;
}
#endif

}  // namespace

Expected<std::string, IoError> WinHttpClient::get(const HttpsRequest& request) {
  std::wstring url = widen(request.url);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  // Lengths of -1 make WinHttpCrackUrl point into url instead of copying, so host and path are
  // copied out below.
  parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (!WinHttpCrackUrl(url.c_str(), static_cast<DWORD>(url.size()), 0, &parts)) {
    return failure("the address is not valid");
  }
  if (parts.nScheme != INTERNET_SCHEME_HTTPS) return failure("only https addresses are allowed");
  std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
  // The request path is the URL path followed by its query part.
  std::wstring path = std::wstring(parts.lpszUrlPath, parts.dwUrlPathLength) +
                      std::wstring(parts.lpszExtraInfo, parts.dwExtraInfoLength);

  TransferDeadline deadline(request);
  Internet session(
      WinHttpOpen(L"Kelpa", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
  if (!session) return failure("the download could not be set up");
  int connect = static_cast<int>(request.connect_timeout_ms);
  int stall = static_cast<int>(request.stall_timeout_ms);
  // Name resolution and connecting get the connect limit; sending and receiving get the stall
  // limit.
  WinHttpSetTimeouts(session.get(), connect, connect, stall, stall);
  Internet connection(WinHttpConnect(session.get(), host.c_str(), parts.nPort, 0));
  if (!connection) return transfer_failure(GetLastError());
  Internet http(WinHttpOpenRequest(connection.get(), L"GET", path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                   WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_SECURE));
  if (!http) return failure("the download could not be set up");
  // Redirects stay on https (WinHTTP never follows one down to http by default) and are few.
  DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_DISALLOW_HTTPS_TO_HTTP;
  WinHttpSetOption(http.get(), WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof policy);
  DWORD redirects = 5;
  WinHttpSetOption(http.get(), WINHTTP_OPTION_MAX_HTTP_AUTOMATIC_REDIRECTS, &redirects, sizeof redirects);
#ifdef KELPA_TEST_SEAMS
  if (!request.ca_file.empty()) {
    DWORD flags = SECURITY_FLAG_IGNORE_UNKNOWN_CA;
    // With a test authority, an unknown root is let through the handshake so that trust_only can
    // check the signature itself after the response.
    WinHttpSetOption(http.get(), WINHTTP_OPTION_SECURITY_FLAGS, &flags, sizeof flags);
  }
#endif
  // This first limit also bounds the wait for the response headers.
  if (!deadline.limit_next_wait(http.get())) return failure("the server did not answer in time");
  if (!WinHttpSendRequest(http.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
      !WinHttpReceiveResponse(http.get(), nullptr)) {
    return transfer_failure(GetLastError());
  }
#ifdef KELPA_TEST_SEAMS
  if (!request.ca_file.empty()) {
    if (auto refused = trust_only(request.ca_file, http.get())) return *refused;
  }
#endif
  DWORD status = 0;
  DWORD size = sizeof status;
  if (!WinHttpQueryHeaders(http.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                           WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX)) {
    return transfer_failure(GetLastError());
  }
  if (status >= 400) return failure("the server answered HTTP " + std::to_string(status));
  std::optional<uint64_t> announced;
  wchar_t length_text[32] = {};
  size = sizeof length_text;
  if (WinHttpQueryHeaders(http.get(), WINHTTP_QUERY_CONTENT_LENGTH, WINHTTP_HEADER_NAME_BY_INDEX, length_text, &size,
                          WINHTTP_NO_HEADER_INDEX)) {
    // Content-Length arrives as text and is parsed in base 10, so a header of 2048 announces 2048
    // bytes.
    announced = std::wcstoull(length_text, nullptr, 10);
  }
  // A reply whose announced size is too large is refused before any body byte is read or on_start
  // is called.
  if (announced && *announced > request.max_bytes) return failure("the server's reply is larger than allowed");
  if (request.on_start) request.on_start(announced);

  std::string body;
  // Each read takes at most 64 KiB, so on_chunk never gets more than that at once.
  char buffer[64 * 1024];
  for (;;) {
    if (!deadline.limit_next_wait(http.get())) return failure("the server did not answer in time");
    DWORD read = 0;
    if (!WinHttpReadData(http.get(), buffer, sizeof buffer, &read)) return transfer_failure(GetLastError());
    // A successful read of zero bytes marks the end of the body.
    if (read == 0) break;
    // A reply that announced no length, or lied about it, is cut off here.
    if (body.size() + read > request.max_bytes) return failure("the server's reply is larger than allowed");
    body.append(buffer, read);
    if (request.on_chunk) request.on_chunk(read);
  }
  // Only a short body is caught here; a body longer than announced is bounded by max_bytes alone.
  if (announced && body.size() < *announced) return failure("the server's reply ended early");
  return body;
}

}  // namespace kelpa::platform

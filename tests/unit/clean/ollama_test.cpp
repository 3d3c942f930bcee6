// Ollama's backup copies: the exact HTTP/1.0 exchange with a real server on the loopback interface,
// the sizes only the backup manifests hold, and the removal through the server, including servers
// that never answer, close early or answer without a header block. Both hosts' socket clients.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#ifndef _WIN32
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <nlohmann/json.hpp>

#include "clean/ollama_backup_removal.h"
#include "clean/tool_fixture.h"
#include "scanners/tools/ollama_backups.h"
#include "support/loopback_server.h"

namespace kelpa {
namespace {

using testing::LoopbackServer;
using testing::ServerAction;

// A sha256 digest of 64 copies of c; blob_name is the Windows path of that blob's file under
// models, in the sha256- spelling.
std::string digest(char c) { return "sha256:" + std::string(64, c); }
std::string blob_name(char c) { return "models\\blobs\\sha256-" + std::string(64, c); }

// Points a client at the fixture's loopback and the test server's port.
OllamaServer at(testing::ToolFixture& f, const LoopbackServer& server) { return {f.loopback, server.port()}; }

TEST(OllamaRequest, SendsOneExactHttp10RequestAndReadsStatusAndBody) {
  testing::ToolFixture f;
  LoopbackServer server([](auto&, auto&, auto&) { return ServerAction::reply(200, "{\"models\":[]}"); });
  auto reply = ollama_request(at(f, server), "GET", "/api/tags", std::nullopt, 3);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 200);
  EXPECT_EQ(reply->body, "{\"models\":[]}");
  // A body with a space and quotes, to check its JSON escaping and that Content-Length counts the
  // 27 bytes sent.
  reply = ollama_request(at(f, server), "POST", "/api/show", Json{{"model", "llama3:8b \"q\""}}, 3);
  ASSERT_TRUE(reply);
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  // Even a GET carries Content-Type and a Content-Length of 0, and in both requests the Host is
  // localhost.
  EXPECT_EQ(requests[0],
            "GET /api/tags HTTP/1.0\r\nHost: localhost\r\nContent-Type: application/json\r\nContent-Length: 0\r\n\r\n");
  EXPECT_EQ(requests[1],
            "POST /api/show HTTP/1.0\r\nHost: localhost\r\nContent-Type: application/json\r\nContent-Length: 27\r\n\r\n"
            "{\"model\":\"llama3:8b \\\"q\\\"\"}");
}

TEST(OllamaRequest, BrokenServersGiveNoAnswer) {
  struct Case {
    const char* name;
    ServerAction action;
  } cases[] = {
      {"closes at once", ServerAction::close()},
      {"no header block", ServerAction::raw("HTTP/1.0 200 OK\r\n{}")},
      {"no status code", ServerAction::raw("HTTP/1.0\r\n\r\n{}")},
      {"status not a number", ServerAction::raw("HTTP/1.0 2OO OK\r\n\r\n{}")},
      {"status past 16 bits", ServerAction::raw("HTTP/1.0 70000 OK\r\n\r\n{}")},
      {"never answers", ServerAction::hang()},
  };
  // Each broken reply must give no answer well within 5 seconds with a deadline of 1; a status
  // past 65535 or not all digits fails like a missing header block.
  for (const auto& c : cases) {
    testing::ToolFixture f;
    LoopbackServer server([&](auto&, auto&, auto&) { return c.action; });
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ollama_request(at(f, server), "GET", "/api/tags", std::nullopt, 1).has_value(), false) << c.name;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << c.name;
  }
  testing::ToolFixture f;
  // A 404 is still an answer; the byte 0xff, not valid UTF-8, reaches the body as the replacement
  // character U+FFFD.
  LoopbackServer server([](auto&, auto&, auto&) { return ServerAction::raw("HTTP/1.0 404 Not Found\r\n\r\n \xff "); });
  auto reply = ollama_request(at(f, server), "GET", "/", std::nullopt, 1);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 404);
  EXPECT_EQ(reply->body, " \xEF\xBF\xBD ");
}

// A server that keeps every read alive with one byte a second holds no exchange past its deadline,
// and a raised cancel flag ends one at once.
TEST(OllamaRequest, ATrickleEndsAtTheExchangesDeadlineOrAtACancel) {
  testing::ToolFixture f;
  // At one byte a second the 100 body bytes would take about 100 seconds, so only the deadline of
  // 2 can end the exchange in under 4 seconds.
  LoopbackServer server([](auto&, auto&, auto&) { return ServerAction::trickle(200, std::string(100, ' ')); });
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(ollama_request(at(f, server), "GET", "/api/tags", std::nullopt, 2).has_value());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));

  std::atomic<bool> cancel{false};
  // The handler raises the flag as soon as the request arrives; with a deadline of 60, only the
  // cancel can end the exchange within 2 seconds.
  LoopbackServer cancelled([&](auto&, auto&, auto&) {
    cancel = true;
    return ServerAction::trickle(200, std::string(100, ' '));
  });
  start = std::chrono::steady_clock::now();
  // The cancel flag is the third field of the server address.
  EXPECT_FALSE(
      ollama_request({f.loopback, cancelled.port(), &cancel}, "DELETE", "/api/delete", Json{{"model", "m"}}, 60));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

#ifndef _WIN32
// Connects this machine's kernel dropped because a listener's queue was full: the count in
// /proc/net/netstat, none where it cannot be read.
std::optional<uint64_t> listen_overflows() {
  // The file lists each group as two lines, names then values under the same prefix; the words of
  // both lines are walked in step to find ListenOverflows under TcpExt.
  std::ifstream in("/proc/net/netstat");
  std::string names, values;
  while (std::getline(in, names) && std::getline(in, values)) {
    if (!names.starts_with("TcpExt:")) continue;
    std::istringstream name_words(names), value_words(values);
    std::string name, value;
    while (name_words >> name && value_words >> value) {
      if (name == "ListenOverflows") return std::stoull(value);
    }
  }
  // No readable file or no such field.
  return std::nullopt;
}

// A listener whose queue is full drops a connect's SYN, and the kernel sends it again only a
// second later, as a loaded machine can leave a connect unanswered: the request still reaches the
// server, on a later attempt, once the server takes what waits in its queue.
TEST(OllamaRequest, AConnectLeftUnansweredIsMadeAgain) {
  testing::ToolFixture f;
  const auto dropped_before = listen_overflows();
  if (!dropped_before) GTEST_SKIP() << "the kernel's count of dropped connects cannot be read";
  // A loopback listener on a port the kernel picks, since the zeroed address leaves the port at 0.
  int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // With a backlog of 0 the one connect below fills the queue, so the request's first connect is
  // dropped.
  ASSERT_EQ(::listen(listener, 0), 0);
  // Reads back the chosen port for the request.
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  int queued = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_EQ(::connect(queued, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  std::atomic<bool> answered{false};
  // Accepts only after the drop counter moves or once the request has given up; the queued connect
  // is taken and closed first, then the request's resent connect is served.
  std::thread server([&] {
    // Room in the queue only once a connect has been dropped.
    while (!answered && listen_overflows() == dropped_before) std::this_thread::yield();
    ::close(::accept(listener, nullptr, nullptr));
    int connection = ::accept(listener, nullptr, nullptr);
    char request[4096];
    if (::recv(connection, request, sizeof request, 0) > 0) {
      // A minimal reply with an empty JSON body, sent only if the request arrived.
      std::string reply = "HTTP/1.0 200 OK\r\n\r\n{}";
      ::send(connection, reply.data(), reply.size(), MSG_NOSIGNAL);
    }
    ::close(connection);
  });

  // A deadline of 30 leaves ample room for the kernel's one-second resend of the dropped connect.
  auto reply = ollama_request({f.loopback, ntohs(address.sin_port)}, "GET", "/api/tags", std::nullopt, 30);
  // Wakes a server still waiting, when the request gave up.
  answered = true;
  ::shutdown(listener, SHUT_RDWR);
  // Shutting the listener down makes a still-pending accept return, so this join cannot hang.
  server.join();
  ::close(queued);
  ::close(listener);
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->status, 200);
}
#endif

TEST(OllamaHeaderEnd, SplitsAtTheFirstEmptyLine) {
  // Splits at the first CRLF CRLF into the head without it and everything after, later blank lines
  // included; bare LF pairs end no header.
  EXPECT_EQ(find_header_end("A\r\n\r\nB\r\n\r\nC"), (std::pair<std::string, std::string>{"A", "B\r\n\r\nC"}));
  EXPECT_EQ(find_header_end("A\r\n\r\n"), (std::pair<std::string, std::string>{"A", ""}));
  EXPECT_EQ(find_header_end("A\n\nB"), std::nullopt);
}

TEST(OllamaManifest, ConfigAndLayersAsObjectOrListWithWholeSizesOnly) {
  // Config comes first, then the layers in order; a fractional or negative size, a non-string
  // digest or no digest drops a layer, while a size of 0 is kept.
  auto layers = parse_ollama_manifest(Json::parse(R"({
    "config": {"digest": "c", "size": 500},
    "layers": [{"digest": "a", "size": 4}, {"digest": "b", "size": 1.5}, {"digest": "d", "size": -1},
               {"digest": 7, "size": 1}, {"size": 2}, {"digest": "e", "size": 0}]})"));
  EXPECT_EQ(layers, (OllamaLayers{{"c", 500}, {"a", 4}, {"e", 0}}));
  // A single layer object reads like a one-element list, and a root that is no object gives
  // nothing.
  EXPECT_EQ(parse_ollama_manifest(Json::parse(R"({"layers": {"digest": "a", "size": 1}})")), (OllamaLayers{{"a", 1}}));
  EXPECT_TRUE(parse_ollama_manifest(Json::parse("[1,2]")).empty());
  // Sizes of digests not in the seen set, each digest once: a counts 1 despite appearing twice and
  // b is excluded, so 2.
  EXPECT_EQ(sum_unseen_sizes({{"a", 1}, {"a", 1}, {"b", 5}}, {"b"}), 2u);
}

TEST(OllamaDigest, OnlySha256AndSixtyFourHexDigits) {
  // Hex digits of either case pass, but the sha256: prefix must be lower case.
  EXPECT_TRUE(is_ollama_digest(digest('a')));
  EXPECT_TRUE(is_ollama_digest("sha256:" + std::string(32, 'F') + std::string(32, '0')));
  for (std::string bad :
       {std::string("../../x"), "sha256:" + std::string(63, 'a'), "sha256:" + std::string(65, 'a'),
        "sha256:" + std::string(63, 'a') + "/", "sha512:" + std::string(64, 'a'), "SHA256:" + std::string(64, 'a'),
        std::string(""), "sha256:" + std::string(62, 'a') + "\\x"}) {
    EXPECT_FALSE(is_ollama_digest(bad)) << bad;
  }
}

// One model served with a llamacpp manifest (blob 1) and a ggml backup (blob 2), the models folder
// in the fixture's folder through OLLAMA_MODELS.
struct OllamaScan : ::testing::Test {
  OllamaScan() { f.env.set("OLLAMA_MODELS", f.windows("models")); }

  // Plays the server: the model list from tags, a show reply from shows by model name or 404, and
  // 405 for anything else.
  ServerAction serve(const std::string& method, const std::string& path, const std::string& body) {
    if (method == "GET" && path == "/api/tags") return ServerAction::reply(200, tags);
    if (method == "POST" && path == "/api/show") {
      auto model = Json::parse(body)["model"].get<std::string>();
      if (auto it = shows.find(model); it != shows.end()) return ServerAction::reply(200, it->second);
      return ServerAction::reply(404, "{\"error\":\"model not found\"}");
    }
    return ServerAction::reply(405, "");
  }
  // A fresh server per scan, whose handler reads tags and shows when each request arrives, so a
  // test may change them between scans.
  std::optional<ScanItem> scan() {
    LoopbackServer server([this](auto& m, auto& p, auto& b) { return serve(m, p, b); });
    return scan_ollama_backups(f.platform, at(f, server), "C:\\Users\\ana");
  }

  testing::ToolFixture f;
  // A non-string name and a model the server cannot show sit beside llama3, and the scan still
  // yields llama3's item.
  std::string tags = R"({"models":[{"name":"llama3"},{"name":5},{"name":"gone"}]})";
  std::map<std::string, std::string> shows = {{"llama3", R"({"manifests":[{"runner":"llamacpp","digest":")" +
                                                             digest('1') + R"("},
                                  {"runner":"ggml","digest":")" +
                                                             digest('2') + R"("}]})"}};
};

TEST_F(OllamaScan, ABackupCopyIsSizedByTheLayersOnlyItHolds) {
  // The current manifest: config c1 and the shared layer.
  f.file(blob_name('1'),
         R"({"config":{"digest":"sha256:c1","size":300},"layers":[{"digest":"sha256:shared","size":1000}]})");
  // The backup: config c2 of 500, a layer big of 4000000000, and the shared layer.
  f.file(blob_name('2'), R"({"config":{"digest":"sha256:c2","size":500},
      "layers":[{"digest":"sha256:big","size":4000000000},{"digest":"sha256:shared","size":1000}]})");
  auto item = scan();
  ASSERT_TRUE(item);
  EXPECT_EQ(item->category_name, "Ollama Backup Copies");
  EXPECT_EQ(item->path, "ollama://backup/");
  // Only what the backup alone holds counts: 500 for its config plus 4000000000 for big; shared's
  // 1000 is also in the current manifest.
  EXPECT_EQ(item->size, 4'000'000'500u);
  EXPECT_EQ(item->reclaim, Reclaim::Free);
  EXPECT_TRUE(item->explanation.has_value());
  ASSERT_EQ(item->sub_items.size(), 1u);
  EXPECT_EQ(item->sub_items[0].name, "llama3 (backup copy)");
  EXPECT_EQ(item->sub_items[0].path, "ollama://backup/" + digest('2'));
  EXPECT_EQ(item->sub_items[0].type, "directory");
}

TEST_F(OllamaScan, NothingWhenTheCopyHoldsNothingOfItsOwnOrCannotBeRead) {
  const std::string backup = R"({"layers":[{"digest":"sha256:shared","size":1000}]})";
  const std::string current = R"({"layers":[{"digest":"sha256:shared","size":1000}]})";
  struct Case {
    const char* name;
    std::string current_blob, backup_blob;
    std::string show;
  } cases[] = {
      {"all layers shared", current, backup, shows["llama3"]},
      {"backup manifest not JSON", current, "{not json", shows["llama3"]},
      {"no llamacpp manifest", "", R"({"layers":[{"digest":"x","size":9}]})",
       R"({"manifests":[{"runner":"ggml","digest":")" + digest('2') + R"("}]})"},
      {"runner in other case", "", R"({"layers":[{"digest":"x","size":9}]})",
       R"({"manifests":[{"runner":"LlamaCpp"},{"runner":"ggml","digest":")" + digest('2') + R"("}]})"},
      {"show body not JSON", "", R"({"layers":[{"digest":"x","size":9}]})", "manifests"},
  };
  for (const auto& c : cases) {
    // An empty current blob writes no file 1 in this case; the cases that skip it name no llamacpp
    // manifest to compare with.
    if (!c.current_blob.empty()) f.file(blob_name('1'), c.current_blob);
    f.file(blob_name('2'), c.backup_blob);
    shows["llama3"] = c.show;
    EXPECT_EQ(scan(), std::nullopt) << c.name;
  }
}

TEST_F(OllamaScan, ADigestFromTheServerNeverNamesAFileOutsideTheBlobs) {
  // A well-formed manifest waits where a hostile digest would lead, with a large layer in it.
  f.file("models\\blobs\\sha256-..\\..\\x", R"({"layers":[{"digest":"y","size":9999}]})");
  f.file("x", R"({"layers":[{"digest":"y","size":9999}]})");
  // Only the llamacpp digest is well formed and blob 1 is never written here, so any item would
  // have to come from the traversing digests.
  shows["llama3"] = R"({"manifests":[{"runner":"llamacpp","digest":")" + digest('1') +
                    R"("},{"runner":"ggml","digest":"sha256:../../x"},{"runner":"ggml","digest":"../../x"}]})";
  EXPECT_EQ(scan(), std::nullopt);
}

TEST(OllamaScanServer, NoServerOrABadModelListGivesNoItem) {
  testing::ToolFixture f;
  std::optional<uint16_t> closed_port;
  {
    // The server closes at the end of this block, leaving its port with no listener.
    LoopbackServer gone([](auto&, auto&, auto&) { return ServerAction::close(); });
    closed_port = gone.port();
  }
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(scan_ollama_backups(f.platform, {f.loopback, *closed_port}, "C:\\Users\\ana"), std::nullopt);
  // A refused connect must fail fast, under 600 milliseconds.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(600));
  // A server error status and a body that is not JSON each give no item.
  for (auto action : {ServerAction::reply(500, "{}"), ServerAction::reply(200, "not json")}) {
    LoopbackServer server([&](auto&, auto&, auto&) { return action; });
    EXPECT_EQ(scan_ollama_backups(f.platform, at(f, server), "C:\\Users\\ana"), std::nullopt);
  }
}

RemovalOutcome remove_backup(testing::ToolFixture& f, const OllamaServer& server, std::string_view digest) {
  return remove_ollama_backup(f.platform, server, "C:\\Users\\ana", digest);
}

// Only the DELETE requests the server received, in order.
std::vector<std::string> deletes(LoopbackServer& server) {
  std::vector<std::string> out;
  for (const auto& request : server.requests()) {
    if (request.starts_with("DELETE ")) out.push_back(request);
  }
  return out;
}

TEST(OllamaRemoval, AsksTheServerAndReportsItsAnswer) {
  testing::ToolFixture f;
  LoopbackServer server([](auto& method, auto&, const std::string& body) {
    // Refuses removal of blob 2's digest with a body padded in whitespace, which the reported
    // message trims.
    if (method == "DELETE" && body.find(std::string(64, '2')) != std::string::npos)
      return ServerAction::reply(404, "  \n model not found \r\n");
    return ServerAction::reply(200, "");
  });
  // The model list is not JSON here: the copy cannot be measured, and a confirmed removal books 0.
  auto freed = remove_backup(f, at(f, server), digest('1'));
  EXPECT_EQ(freed.kind, RemovalOutcome::Kind::Freed);
  EXPECT_EQ(freed.bytes, 0u);
  EXPECT_EQ(remove_backup(f, at(f, server), digest('2')).message,
            "Ollama refused to remove the backup (404): model not found");
  auto requests = deletes(server);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_TRUE(requests[0].starts_with("DELETE /api/delete HTTP/1.0\r\n"));
  EXPECT_TRUE(requests[0].ends_with("\r\n\r\n{\"model\":\"" + digest('1') + "\"}"));

  // Malformed digests are refused before anything is sent, so the server's request count must not
  // move.
  size_t asked = server.requests().size();
  for (const char* bad : {"", "../../x", "sha256:abc"}) {
    EXPECT_EQ(remove_backup(f, at(f, server), bad).message, "Unrecognised Ollama backup copy.") << bad;
  }
  EXPECT_EQ(server.requests().size(), asked);
}

TEST_F(OllamaScan, AConfirmedRemovalBooksWhatTheCopyAloneHeld) {
  f.file(blob_name('1'),
         R"({"config":{"digest":"sha256:c1","size":300},"layers":[{"digest":"sha256:shared","size":1000}]})");
  f.file(blob_name('2'), R"({"config":{"digest":"sha256:c2","size":500},
      "layers":[{"digest":"sha256:big","size":4000000000},{"digest":"sha256:shared","size":1000}]})");
  std::atomic<bool> refuse = false;
  LoopbackServer server([&](auto& m, auto& p, auto& b) {
    if (m == "DELETE") return refuse ? ServerAction::reply(500, "busy") : ServerAction::reply(200, "");
    return serve(m, p, b);
  });
  // The same 4,000,000,500 bytes the scan measured for this copy.
  auto freed = remove_backup(f, at(f, server), digest('2'));
  EXPECT_EQ(freed.kind, RemovalOutcome::Kind::Freed);
  EXPECT_EQ(freed.bytes, 4'000'000'500u);
  // A digest the server does not list as a backup copy frees nothing it could name.
  EXPECT_EQ(remove_backup(f, at(f, server), digest('3')).bytes, 0u);
  // From here the server answers DELETE with 500, and a failed removal books nothing.
  refuse = true;
  auto refused = remove_backup(f, at(f, server), digest('2'));
  EXPECT_EQ(refused.kind, RemovalOutcome::Kind::Failed);
  EXPECT_EQ(refused.bytes, 0u);
}

TEST(OllamaRemoval, AStoppedOrSilentServerIsNotRunning) {
  testing::ToolFixture f;
  uint16_t closed_port;
  {
    LoopbackServer gone([](auto&, auto&, auto&) { return ServerAction::close(); });
    closed_port = gone.port();
  }
  // A port with no listener and a server that closes at once both read as Ollama not running.
  EXPECT_EQ(remove_backup(f, {f.loopback, closed_port}, digest('1')).message,
            "Ollama isn't running. Start Ollama, then clean again.");
  LoopbackServer early([](auto&, auto&, auto&) { return ServerAction::close(); });
  EXPECT_EQ(remove_backup(f, at(f, early), digest('1')).message,
            "Ollama isn't running. Start Ollama, then clean again.");
}

}  // namespace
}  // namespace kelpa

// The plugin hub against plain TCP clients on 127.0.0.1: the hello and its
// token, snapshots, queries and their failures, save requests, rename
// events, the announcement file, the token's form, and the bounds on line
// length, on what a connection without a hello may cost, and on the number
// of connections.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <future>
#include <thread>
#include <regex>

#include "base/read_file.h"
#include "hub_client.h"
#include "ls/announcement.h"
#include "ls/plugin.h"

namespace vantrel::ls {
namespace {

using testing::Client;

namespace fs = std::filesystem;
using json = nlohmann::json;

class PluginHubTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("vantrel-hub-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
             std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
    auto [sender, receiver] = base::channel<Event>();
    events_.emplace(std::move(receiver));
    hub_ = PluginHub::start(root_, std::move(sender));
    ASSERT_TRUE(hub_);
    announcement_ = json::parse(*base::read_file(announcement_path()));
  }
  void TearDown() override {
    hub_.reset();
    fs::remove_all(root_);
  }

  /// Replaces the hub with one under other limits.
  void restart(HubLimits limits) {
    hub_.reset();
    auto [sender, receiver] = base::channel<Event>();
    events_.emplace(std::move(receiver));
    hub_ = PluginHub::start(root_, std::move(sender), limits);
    ASSERT_TRUE(hub_);
    announcement_ = json::parse(*base::read_file(announcement_path()));
  }

  fs::path announcement_path() const { return root_ / "target/vantrel/ls.json"; }
  uint16_t port() const { return announcement_["port"].get<uint16_t>(); }
  std::string token() const { return announcement_["token"]; }

  /// A client that said hello. A plugin session is listed before it hears
  /// anything, so once it heard a snapshot stored after its hello (or as its
  /// hello's own), queries find it.
  std::unique_ptr<Client> connect(const std::string& kind = "plugin") {
    auto client = std::make_unique<Client>(port());
    EXPECT_TRUE(client->connected());
    json hello = {{"method", "hello"}, {"token", token()}};
    if (kind == "editor") hello["kind"] = "editor";
    client->send(hello);
    if (kind != "editor") {
      hub_->set_snapshot({{"method", "snapshot"}, {"sync", ++syncs_}});
      // The hello's snapshot (if any) and then the broadcast one.
      for (;;) {
        auto message = client->message();
        EXPECT_TRUE(message);
        if (!message || message->value("sync", 0) == syncs_) break;
      }
    }
    return client;
  }

  /// The query a client receives, for answering it.
  json query_seen_by(Client& client) {
    auto query = client.message();
    EXPECT_TRUE(query);
    return query ? *query : json();
  }

  std::future<base::Result<std::vector<PluginLocation>, std::string>> query(double timeout = 10) {
    return std::async(std::launch::async,
                      [this, timeout] { return hub_->query_rename_locations("/w/gen/types.ts", 42, timeout); });
  }

  fs::path root_;
  /// The next event that is not a plugin's request for a snapshot.
  std::optional<Event> next_rename() {
    for (;;) {
      auto event = events_->recv_for(std::chrono::seconds(10));
      if (!event) return std::nullopt;
      if (!std::holds_alternative<PluginConnected>(*event)) return std::move(event).value();
    }
  }

  std::optional<base::Receiver<Event>> events_;
  std::unique_ptr<PluginHub> hub_;
  json announcement_;
  int syncs_ = 0;
};

TEST_F(PluginHubTest, AnnouncesItselfToItsOwnerOnlyAndWithdrawsAtTheEnd) {
  std::string text = *base::read_file(announcement_path());
  EXPECT_EQ(text.back(), '}');  // compact, no trailing newline
  EXPECT_EQ(text, json::parse(text).dump());
  EXPECT_EQ(announcement_["pid"], ::getpid());
  EXPECT_EQ(announcement_["version"], "0.0.11");
  EXPECT_TRUE(std::regex_match(token(), std::regex("[0-9a-f]{32}"))) << token();
  EXPECT_EQ(text.find("\"pid\""), 1u);  // keys in their announced order
  EXPECT_LT(text.find("\"port\""), text.find("\"token\""));
  EXPECT_LT(text.find("\"token\""), text.find("\"version\""));
  struct stat info{};
  ASSERT_EQ(::stat(announcement_path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600);
  // No temporary file is left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(announcement_path().parent_path()), fs::directory_iterator()), 1);
  // Connected clients do not keep the hub from ending.
  auto plugin = connect();
  auto editor = connect("editor");
  hub_.reset();
  EXPECT_FALSE(fs::exists(announcement_path()));
  EXPECT_TRUE(plugin->closed_silently());
}

TEST_F(PluginHubTest, TwoHubsDrawDifferentTokens) {
  auto [sender, receiver] = base::channel<Event>();
  fs::path other = root_ / "other";
  auto second = PluginHub::start(other, sender);
  ASSERT_TRUE(second);
  std::string token2 = json::parse(*base::read_file(other / "target/vantrel/ls.json"))["token"];
  EXPECT_NE(token2, token());
}

TEST_F(PluginHubTest, NoHubWhereTheAnnouncementCannotBeWritten) {
  auto [sender, receiver] = base::channel<Event>();
  std::ofstream(root_ / "file") << "x";
  EXPECT_EQ(PluginHub::start(root_ / "file", sender), nullptr);
}

TEST_F(PluginHubTest, AWrongHelloGetsNothingAndIsClosed) {
  hub_->set_snapshot({{"method", "snapshot"}});
  const std::string hellos[] = {
      json{{"method", "hello"}, {"token", token() + "0"}}.dump(),
      json{{"method", "hello"}}.dump(),
      json{{"method", "hi"}, {"token", token()}}.dump(),
      "not json",
      json::array({"hello", token()}).dump(),
  };
  for (const std::string& hello : hellos) {
    Client client(port());
    client.send_raw(hello + "\n");
    EXPECT_TRUE(client.closed_silently()) << hello;
  }
  Client silent(port());  // the end of input before any hello
  silent.finish_sending();
  EXPECT_TRUE(silent.closed_silently());
}

TEST_F(PluginHubTest, APluginHearsTheSnapshotFirstAndEveryChange) {
  hub_->set_snapshot({{"generation", 1}, {"method", "snapshot"}});
  Client first(port());
  first.send({{"method", "hello"}, {"token", token()}, {"kind", "plugin"}});
  EXPECT_EQ(first.line(), R"({"generation":1,"method":"snapshot"})");
  auto second = connect();
  hub_->set_snapshot({{"generation", 2}, {"method", "snapshot"}});
  // `first` is listed: it hears the sync snapshots `connect` broadcast.
  EXPECT_EQ(first.message()->value("sync", 0), 1);
  EXPECT_EQ(first.message()->value("generation", 0), 2);
  EXPECT_EQ(second->message()->value("generation", 0), 2);
}

TEST_F(PluginHubTest, APluginArrivingWithoutACurrentSnapshotAsksTheServerForOne) {
  EXPECT_FALSE(hub_->has_plugin_session());
  Client editor(port());
  editor.send({{"method", "hello"}, {"token", token()}, {"kind", "editor"}});
  Client plugin(port());
  plugin.send({{"method", "hello"}, {"token", token()}});
  auto event = events_->recv_for(std::chrono::seconds(10));
  ASSERT_TRUE(event);
  EXPECT_TRUE(std::holds_alternative<PluginConnected>(*event));  // the editor asked for nothing
  EXPECT_TRUE(hub_->has_plugin_session());
  hub_->set_snapshot({{"generation", 1}, {"method", "snapshot"}});
  EXPECT_EQ(plugin.line(), R"({"generation":1,"method":"snapshot"})");
  // A snapshot that no longer holds is not handed to the next plugin.
  hub_->clear_snapshot();
  Client late(port());
  late.send({{"method", "hello"}, {"token", token()}});
  event = events_->recv_for(std::chrono::seconds(10));
  ASSERT_TRUE(event);
  EXPECT_TRUE(std::holds_alternative<PluginConnected>(*event));
  EXPECT_FALSE(late.line(0.2));
}

TEST_F(PluginHubTest, QueriesGoToTheNewestPluginAndItsAnswerComesBack) {
  auto older = connect();
  auto newer = connect();
  auto editor = connect("editor");  // newest of all, but no plugin
  auto answer = query();
  json seen = query_seen_by(*newer);
  EXPECT_EQ(seen, (json{{"file", "/w/gen/types.ts"},
                        {"id", seen["id"]},
                        {"kind", "renameLocations"},
                        {"method", "query"},
                        {"position", 42}}));
  EXPECT_TRUE(seen["id"].is_number_unsigned());
  newer->send({{"id", seen["id"]}, {"result", {{{"file", "/w/app/a.ts"}, {"start", 3}, {"length", 4}},
                                               {{"file", "/w/app/b.ts"}, {"start", 0}, {"length", 1}}}}});
  auto locations = answer.get();
  ASSERT_TRUE(locations) << locations.error();
  EXPECT_EQ(*locations, (std::vector<PluginLocation>{{"/w/app/a.ts", 3, 4}, {"/w/app/b.ts", 0, 1}}));
  while (auto line = older->message(0.2)) EXPECT_EQ(line->value("method", ""), "snapshot") << *line;
  // Each query has its own id.
  auto again = query();
  json next = query_seen_by(*newer);
  EXPECT_NE(next["id"], seen["id"]);
  newer->send({{"id", next["id"]}, {"result", json::array()}});
  ASSERT_TRUE(again.get());
  // With the newest plugin gone, the older one answers.
  newer.reset();
  bool answered = false;
  for (int tries = 0; tries < 100 && !answered; ++tries) {  // until the hub saw the connection end
    // A query still sent to the closed session fails as soon as its end is seen.
    auto later = query(5);
    if (auto q = older->message(0.5)) older->send({{"id", (*q)["id"]}, {"result", json::array()}});
    answered = static_cast<bool>(later.get());
  }
  EXPECT_TRUE(answered);
}

TEST_F(PluginHubTest, QueryFailures) {
  auto none = hub_->query_rename_locations("/w/gen/types.ts", 0, 10);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), "no TypeScript plugin connected");
  auto editor = connect("editor");
  EXPECT_EQ(hub_->query_rename_locations("/w/gen/types.ts", 0, 10).error(), "no TypeScript plugin connected");

  auto plugin = connect();
  auto silent = query(0.2);
  query_seen_by(*plugin);
  auto timed_out = silent.get();
  ASSERT_FALSE(timed_out);
  EXPECT_EQ(timed_out.error(), "TypeScript plugin did not answer in time");

  // Replies that are no list of locations.
  const json results[] = {
      nullptr,
      json::object(),
      json::array({{{"file", "/a.ts"}, {"start", -1}, {"length", 1}}}),
      json::array({{{"file", "/a.ts"}, {"start", 1}}}),
      json::array({{{"file", 7}, {"start", 1}, {"length", 1}}}),
      json::array({{{"file", "/a.ts"}, {"start", 1}, {"length", 4294967296}}}),
  };
  for (const json& result : results) {
    auto pending = query();
    json seen = query_seen_by(*plugin);
    plugin->send({{"id", seen["id"]}, {"result", result}});
    auto answer = pending.get();
    ASSERT_FALSE(answer) << result;
    EXPECT_TRUE(answer.error().starts_with("plugin returned invalid locations: ")) << answer.error();
  }
  // A missing result counts as null; an empty list is an empty answer.
  auto missing = query();
  plugin->send({{"id", query_seen_by(*plugin)["id"]}});
  EXPECT_FALSE(missing.get());
  auto empty = query();
  plugin->send({{"id", query_seen_by(*plugin)["id"]}, {"result", json::array()}});
  auto answer = empty.get();
  ASSERT_TRUE(answer);
  EXPECT_TRUE(answer->empty());
  // A late reply to the query that gave up, and junk, change nothing.
  plugin->send({{"id", 0}, {"result", json::array()}});
  plugin->send_raw("not json\n{\"id\": -1}\n");
  auto still = query();
  plugin->send({{"id", query_seen_by(*plugin)["id"]}, {"result", json::array()}});
  EXPECT_TRUE(still.get());
}

TEST_F(PluginHubTest, SaveRequestsReachOnlyEditors) {
  auto plugin = connect();
  auto editor = connect("editor");
  hub_->request_saves({});
  std::optional<json> saved;
  for (int tries = 0; tries < 100 && !saved; ++tries) {  // until the editor's session is listed
    hub_->request_saves({"/w/app/a.ts", "/w/app/b.ts"});
    saved = editor->message(0.05);
  }
  ASSERT_TRUE(saved);
  EXPECT_EQ(*saved, (json{{"files", {"/w/app/a.ts", "/w/app/b.ts"}}, {"method", "saveFiles"}}));
  hub_->set_snapshot({{"method", "snapshot"}, {"last", true}});
  EXPECT_EQ(plugin->message()->value("last", false), true);  // nothing else came before it
  EXPECT_EQ(editor->line(0.2).value_or("").find("snapshot"), std::string::npos);
}

TEST_F(PluginHubTest, RenameLandedBecomesAnEventWhenItNamesBoth) {
  auto plugin = connect();
  plugin->send({{"method", "renameLanded"}, {"symbol", "field:0123456789abcdef"}, {"newName", ""}, {"files", {"/a.ts"}}});
  plugin->send({{"method", "renameLanded"}, {"newName", "x"}, {"files", {"/a.ts"}}});
  plugin->send({{"method", "renameLanded"}, {"symbol", "field:0123456789abcdef"}, {"newName", "fullName"},
                {"files", {"/a.ts", 3, "/b.ts"}}});
  auto event = next_rename();
  ASSERT_TRUE(event);
  const auto* landed = std::get_if<PluginEvent>(&*event);
  ASSERT_TRUE(landed);
  EXPECT_EQ(landed->symbol, "field:0123456789abcdef");
  EXPECT_EQ(landed->new_name, "fullName");
  EXPECT_EQ(landed->files, (std::vector<std::string>{"/a.ts", "/b.ts"}));
  plugin->send({{"method", "renameLanded"}, {"symbol", "type:1"}, {"newName", "T"}, {"files", "not a list"}});
  event = next_rename();
  ASSERT_TRUE(event);
  EXPECT_TRUE(std::get<PluginEvent>(*event).files.empty());
}

TEST_F(PluginHubTest, ALineWithoutEndPastTheLimitClosesTheConnection) {
  auto plugin = connect();
  plugin->send_raw(std::string(kMaxPluginLine + 1, 'x'));
  EXPECT_TRUE(plugin->closed_silently());
  // The hub serves others as before.
  auto other = connect();
  EXPECT_TRUE(other->connected());
}

TEST(RandomToken, IsAlwaysThirtyTwoLowerCaseHexDigits) {
  // A draw with a leading zero nibble in either half is common enough that
  // a few hundred draws meet one.
  for (int i = 0; i < 512; ++i) {
    std::optional<std::string> token = random_token();
    ASSERT_TRUE(token);
    EXPECT_TRUE(std::regex_match(*token, std::regex("[0-9a-f]{32}"))) << *token;
  }
}

TEST_F(PluginHubTest, AConnectionWithoutAHelloGetsAFewKilobytesAndAFewMoments) {
  restart({.hello_bytes = 4096, .hello_time = std::chrono::milliseconds(200), .connections = 16});
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"a hello with the token, longer than what is read before it is checked",
       json{{"method", "hello"}, {"token", token()}, {"pad", std::string(4096, 'x')}}.dump() + "\n"},
      {"nothing at all", ""},
      {"a hello that never ends", json{{"method", "hello"}, {"token", token()}}.dump()},
  };
  for (const Case& c : cases) {
    Client client(port());
    client.send_raw(c.bytes);
    EXPECT_TRUE(client.closed_silently()) << c.what;
  }
  // Once it said hello, a plugin may stay quiet for as long as it likes.
  auto plugin = connect();
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  hub_->set_snapshot({{"method", "snapshot"}, {"late", true}});
  auto late = plugin->message();
  ASSERT_TRUE(late);
  EXPECT_EQ((*late)["late"], true);
}

TEST_F(PluginHubTest, ConnectionsPastTheCapAreClosedAtOnce) {
  restart({.connections = 2});
  auto first = connect();
  auto second = connect();
  Client third(port());
  third.send({{"method", "hello"}, {"token", token()}});
  EXPECT_TRUE(third.closed_silently());
  // A place that frees up goes to the next newcomer. The accept thread
  // learns that a connection ended only when that connection's thread did,
  // so a newcomer may still be turned away a few times first.
  first.reset();
  bool admitted = false;
  for (int attempt = 0; attempt < 500 && !admitted; ++attempt) {
    Client next(port());
    next.send({{"method", "hello"}, {"token", token()}});
    admitted = next.message().has_value();  // the stored snapshot
    if (!admitted) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(admitted);
}

}  // namespace
}  // namespace vantrel::ls

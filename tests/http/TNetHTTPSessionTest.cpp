// The session list, its sessions and their ids, without a server.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "http/RandomSessionId.h"
#include "http/TNetHTTPDefaultSessionList.h"
#include "http/TNetHTTPSession.h"

namespace {

using http::TNetHTTPDefaultSessionList;
using http::TNetHTTPSession;

TEST(RandomSessionId, FifteenUniformPicksFromTheFirst61Characters) {
  // Only the first 61 characters of the alphabet may occur. 2000 ids of 15 characters give 30000
  // picks, about 491.8 per character when uniform, well inside 300 to 700.
  const std::string alphabet = http::kSessionIdAlphabet;
  const std::string picked = alphabet.substr(0, 61);
  std::map<char, int> seen;
  std::set<std::string> ids;
  for (int i = 0; i < 2000; ++i) {
    const std::string id = http::RandomSessionId();
    ASSERT_EQ(id.size(), 15u);
    for (char c : id) {
      ASSERT_NE(picked.find(c), std::string::npos) << id;
      ++seen[c];
    }
    ids.insert(id);
  }
  EXPECT_EQ(ids.size(), 2000u);  // a fresh seed per id, even within one clock tick
  EXPECT_EQ(seen.size(), 61u);   // every allowed character, never the final "0"
  for (const auto& [c, count] : seen) {
    EXPECT_GT(count, 300) << c;  // about 492 each when the pick is uniform
    EXPECT_LT(count, 700) << c;
  }
}

// A list whose start and end events are counted per session id.
struct CountingList {
  // Counters are keyed by session id, so a second start or end of the same session shows up as 2.
  CountingList() {
    List.OnSessionStart = [this](TNetHTTPSession& s) { ++Started[s.SessionID]; };
    List.OnSessionEnd = [this](TNetHTTPSession& s) { ++Ended[s.SessionID]; };
  }
  std::map<std::string, int> Started;
  std::map<std::string, int> Ended;
  TNetHTTPDefaultSessionList List;  // last: its sessions end before the counters go
};

TEST(TNetHTTPDefaultSessionList, FindMatchesIdInAnyCaseAndOnlyTheSameAddress) {
  CountingList counting;
  TNetHTTPDefaultSessionList& list = counting.List;
  // NewSession sets the owner list and LastUsed and fires the start event.
  TNetHTTPSession* session = list.NewSession("127.0.0.1", "AbCdE");
  EXPECT_EQ(session->OwnerList, &list);
  EXPECT_GT(session->LastUsed, 0);
  EXPECT_EQ(counting.Started["AbCdE"], 1);

  // LastUsed is set to 1 so that the refresh made by the lookup is visible. The id matches in any
  // case and an empty address matches any client, but another address or a mere prefix of the id
  // finds nothing.
  session->LastUsed = 1;
  EXPECT_EQ(list.FindSession("abcde", "127.0.0.1"), session);
  EXPECT_GT(session->LastUsed, 1);  // a lookup counts as a use
  EXPECT_EQ(list.FindSession("abcde", ""), session);
  EXPECT_EQ(list.FindSession("abcde", "127.0.0.2"), nullptr);
  EXPECT_EQ(list.FindSession("abcd", "127.0.0.1"), nullptr);

  TNetHTTPSession* unique = list.NewUniqueSession("10.0.0.1");
  EXPECT_EQ(unique->SessionID.size(), 15u);
  EXPECT_EQ(unique->ClientAddress, "10.0.0.1");
  EXPECT_EQ(list.Count(), 2);
}

TEST(TNetHTTPDefaultSessionList, StaleSessionsEndOnceAndClearRestoresCapacity) {
  CountingList counting;
  TNetHTTPDefaultSessionList& list = counting.List;
  // Timeout 50 ms, with 201 sessions. First, only s7, with LastUsed 0, is stale; after 120 ms
  // every session but "fresh", which FindSession has just refreshed, is stale. s7 must not end a
  // second time.
  list.SessionTimeout = 50;
  for (int i = 0; i < 200; ++i) {
    list.NewSession("127.0.0.1", "s" + std::to_string(i));
  }
  TNetHTTPSession* fresh = list.NewSession("127.0.0.1", "fresh");
  list.FindSession("s7", "")->LastUsed = 0;  // unused since long ago
  list.DropStaleSessions(false);
  EXPECT_EQ(list.Count(), 200);
  EXPECT_EQ(counting.Ended["s7"], 1);

  std::this_thread::sleep_for(std::chrono::milliseconds(120));
  list.FindSession("fresh", "");
  list.DropStaleSessions(false);
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.FindSession("fresh", ""), fresh);
  EXPECT_EQ(counting.Ended["s7"], 1);
  EXPECT_EQ(counting.Ended["s8"], 1);

  // The list grew to hold 201 sessions; ClearSessions ends the rest, here "fresh", and shrinks the
  // list back to kInitialCapacity.
  EXPECT_GE(list.Capacity(), 201u);
  list.ClearSessions();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Capacity(), TNetHTTPDefaultSessionList::kInitialCapacity);
  EXPECT_EQ(counting.Ended["fresh"], 1);
}

TEST(TNetHTTPDefaultSessionList, DetachedSessionEndsOnceWhenFreed) {
  CountingList counting;
  TNetHTTPSession* session = counting.List.NewSession("127.0.0.1", "mine");
  // Detaching hands ownership to the caller and removes the session from the list, so a second
  // detach returns null; the end event is still counted once, when the unique_ptr frees the
  // session.
  std::unique_ptr<TNetHTTPSession> taken = counting.List.DetachSession(*session);
  ASSERT_EQ(taken.get(), session);
  EXPECT_EQ(counting.List.Count(), 0);
  EXPECT_EQ(counting.List.DetachSession(*session), nullptr);
  taken.reset();
  EXPECT_EQ(counting.Ended["mine"], 1);
}

TEST(TNetHTTPDefaultSessionList, AddedSessionJoinsTheListWithoutStartEvent) {
  CountingList counting;
  counting.List.SessionTimeout = 60000;
  // AddSession fires no start event but does set OwnerList.
  auto made = std::make_unique<TNetHTTPSession>(nullptr);
  made->SessionID = "made";
  TNetHTTPSession* added = counting.List.AddSession(std::move(made));
  EXPECT_EQ(counting.Started.count("made"), 0u);
  // Owned by the list and just used, so the next purge keeps it.
  EXPECT_EQ(added->OwnerList, &counting.List);
  counting.List.DropStaleSessions(false);
  EXPECT_EQ(counting.List.FindSession("made", ""), added);
}

}  // namespace

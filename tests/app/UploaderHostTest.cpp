// The uploader's server host: what the window serves, without the window.
#include "app/UploaderHost.h"

#include <gtest/gtest.h>

#include <clocale>
#include <stdexcept>

#include "app/DescriptorLimit.h"
#include "app/Uploader.h"
#include "base/Exception.h"
#include "http/TNetHTTPServer.h"
#include "tests/support/FakeView.h"
#include "tests/support/HandsetClient.h"
#include "tests/support/RawClient.h"
#include "tests/support/TempDir.h"

namespace {

TEST(UploaderHost, ServesTheQueueOnTheSystemsPortUntilStopped) {
  std::setlocale(LC_ALL, "C");
  testsupport::TempDir dir;
  testsupport::FakeView view;
  app::UploaderHost host(view);
  EXPECT_EQ(host.Port(), 0);
  EXPECT_FALSE(host.Serving());

  host.Start("127.0.0.1", 0);
  ASSERT_TRUE(host.Serving());
  const int port = host.Port();
  ASSERT_GT(port, 0);

  // The queue exists from the start: an empty one refuses as documented.
  testsupport::HttpReply reply = testsupport::HttpGet(port, "/test/getNextApp.jad");
  EXPECT_EQ(reply.Status, 500);
  EXPECT_EQ(reply.Body, "List index out of bounds (0)");

  dir.Write("Game.jar", "archive");
  dir.Write("Game.jad", "MIDlet-Name: Game\nMIDlet-Jar-URL: http://example.invalid/x/Game.jar\n");
  host.Core().FileAdd(dir.Path("Game.jar"));
  reply = testsupport::HttpGet(port, "/test/getNextApp.jad");
  EXPECT_EQ(reply.Status, 200);
  EXPECT_EQ(reply.Header("Content-Type"), "text/vnd.sun.j2me.app-descriptor");
  EXPECT_EQ(reply.Body, "MIDlet-Name: Game\r\nMIDlet-Jar-URL: Game.jar\r\n");
  reply = testsupport::HttpGet(port, "/test/Game.jar");
  EXPECT_EQ(reply.Body, "archive");
  EXPECT_EQ(host.Core().QueueCount(), 0u);

  host.Stop();
  EXPECT_FALSE(host.Serving());
  EXPECT_EQ(host.Port(), port);
  EXPECT_THROW(testsupport::RawClient{port}, std::runtime_error);  // the port is released
  host.Stop();                                                     // a second stop does nothing
}

// The server has the window's settings: no TCP greeting before the
// request, and errors answered as HTTP.
TEST(UploaderHost, GivesTheServerTheWindowsSettings) {
  testsupport::FakeView view;
  app::UploaderHost host(view);
  const http::TNetHTTPServer& server = host.Server();
  EXPECT_TRUE(server.AutoStartSession);
  EXPECT_EQ(server.Greeting.NumericCode(), 0);
  EXPECT_EQ(server.ReplyExceptionCode, 0);
  // The limits no handset comes near.
  EXPECT_EQ(server.RequestTimeout, 60 * 1000);
  EXPECT_EQ(server.SendTimeout, 120 * 1000);
  EXPECT_EQ(server.RequestLimits.MaxBodySize, 1024 * 1024);
  EXPECT_EQ(server.MaxConnections, app::ConnectionCap(app::DescriptorLimit()));
  EXPECT_TRUE(static_cast<bool>(server.OnCreatePostStream));
}

// Connections stay below the descriptor limit less a reserve for the
// window, its display and the suites' files, and never exceed 1000.
TEST(UploaderHost, ConnectionCapKeepsAReserveBelowTheDescriptorLimit) {
  struct Case {
    long Limit;
    int Cap;
  };
  for (const Case& c : {Case{1048576, 1000}, Case{20000, 1000}, Case{1065, 1000}, Case{1024, 959},
                        Case{256, 191}, Case{66, 1}, Case{10, 1}}) {
    EXPECT_EQ(app::ConnectionCap(c.Limit), c.Cap) << c.Limit;
  }
}

TEST(UploaderHost, PortInUseRaisesTheBindErrorAndServesNothing) {
  testsupport::FakeView view;
  app::UploaderHost first(view);
  first.Start("127.0.0.1", 0);
  app::UploaderHost second(view);
  try {
    second.Start("127.0.0.1", first.Port());
    FAIL() << "a second host listened on a port in use";
  } catch (const base::Exception& error) {
    EXPECT_NE(std::string(error.what()).find("Could not bind socket"), std::string::npos)
        << error.what();
  }
  EXPECT_FALSE(second.Serving());
}

}  // namespace
